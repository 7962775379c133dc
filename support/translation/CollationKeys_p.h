// Sort keys of texts: bytes made once per text whose order is the order of
// a collation, so that sorting many idents compares bytes instead of
// collating each pair anew.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QLocale>
#include <QStringView>

#include <array>
#include <functional>

struct UCollator;

class TCollationKeys {
public:
  using Comparison = std::function<int(QStringView, QStringView)>;

  // Keys for the collation of aLocale with letter case ignored, as a
  // QCollator of that locale compares. aCompare is the comparison they must
  // agree with: keys are offered only when they order a set of probe texts
  // (letter case, accents, ignorable characters, expansions, surrogates)
  // exactly as it does.
  TCollationKeys(const QLocale &aLocale, const Comparison &aCompare);
  ~TCollationKeys();
  TCollationKeys(const TCollationKeys &) = delete;
  TCollationKeys &operator=(const TCollationKeys &) = delete;

  // The keys of the catalogue's order of idents: the comparison of sorted
  // string lists (rtl::TStringList::CompareKeys) under the user's locale.
  static const TCollationKeys &ForIdents();

  // False when no keys agree with the comparison; callers then compare
  // the texts themselves.
  bool Available() const { return FKind != Kind::None; }

  // Appends the key of aText to aKeys. Only when Available.
  void Append(QStringView aText, QByteArray &aKeys) const;

  // Texts of printable ASCII characters alone have keys of their own, a
  // byte per character, made without the collator: where the collation
  // orders them character by character (no ASCII contractions or
  // expansions, each character with a weight of its own or that of its
  // other letter case). AppendAscii appends such a key and returns True for
  // a text of printable ASCII; appends nothing and returns False for any
  // other text or when the collation has no such keys. These keys compare
  // with one another only.
  bool AppendAscii(QStringView aText, QByteArray &aKeys) const;

  // Below zero, zero or above zero as the texts of aA and aB compare: the
  // bytes compared unsigned, a key that is the start of the other first.
  static int Compare(QByteArrayView aA, QByteArrayView aB);

private:
  enum class Kind {
    None,
    Collator, // the collator's own sort keys, after a byte that sets empty texts first
    Folded    // each UTF-16 unit case-folded, in three bytes: the plain comparison of the C locale
  };

  void AppendAs(Kind aKind, QStringView aText, QByteArray &aKeys) const;
  bool AgreesOnProbes(Kind aKind, const Comparison &aCompare) const;
  // Fills FAsciiRanks when the collation orders printable ASCII character
  // by character; leaves them zero otherwise.
  void RankAsciiCharacters(const Comparison &aCompare);

  Kind FKind = Kind::None;
  UCollator *FCollator = nullptr;
  // The key byte of each printable ASCII character (from 0x20), ranked by
  // the collation, equal for characters it holds equal; all zero without.
  std::array<unsigned char, 95> FAsciiRanks{};
};
