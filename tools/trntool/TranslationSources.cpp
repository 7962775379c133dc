// The sources file: a first line naming the format, then one line per
// record, its fields separated by tabs (ident, language, source language,
// msgid, translation, comments joined by line breaks), with backslash,
// tab, CR and LF escaped as \\ \t \r \n.
#include "TranslationSources.h"

#include "CatalogueAccess.h"
#include "FileChecks.h"
#include "rtl/Exception.h"
#include "rtl/SafeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace trntool {

namespace {

const QByteArray FormatLine = "# trntool translation sources 1";
// The second format's first line: the fingerprints (64 hexadecimal digits
// each) of the catalogue that the records belong to and of the one before.
const QByteArray FormatLine2 = "# trntool translation sources 2 catalogue=";
const QByteArray PreviousField = " previous=";
constexpr qsizetype FingerprintDigits = 64;

bool IsFingerprint(QByteArrayView aText) {
  return aText.size() == FingerprintDigits &&
         std::all_of(aText.begin(), aText.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}
constexpr int FieldCount = 6;

QString Escaped(const QString &aText) {
  // Most fields hold nothing to escape: they are shared, not copied.
  if (std::none_of(aText.begin(), aText.end(),
                   [](QChar c) { return c == u'\\' || c == u'\t' || c == u'\r' || c == u'\n'; }))
    return aText;
  QString escaped;
  escaped.reserve(aText.size());
  for (const QChar c : aText) {
    switch (c.unicode()) {
    case '\\': escaped += QLatin1String("\\\\"); break;
    case '\t': escaped += QLatin1String("\\t"); break;
    case '\r': escaped += QLatin1String("\\r"); break;
    case '\n': escaped += QLatin1String("\\n"); break;
    default: escaped += c;
    }
  }
  return escaped;
}

std::optional<QString> Unescaped(const QString &aText) {
  if (!aText.contains(u'\\'))
    return aText;
  QString text;
  text.reserve(aText.size());
  for (qsizetype i = 0; i < aText.size(); ++i) {
    if (aText[i] != u'\\') {
      text += aText[i];
      continue;
    }
    if (++i >= aText.size())
      return std::nullopt;
    switch (aText[i].unicode()) {
    case '\\': text += u'\\'; break;
    case 't': text += u'\t'; break;
    case 'r': text += u'\r'; break;
    case 'n': text += u'\n'; break;
    default: return std::nullopt;
    }
  }
  return text;
}

// Appends aText to aOut as a field of the file: in UTF-8, escaped.
void AppendField(QByteArray &aOut, QStringView aText) {
  // A text without escapes and surrogates is encoded here, unit by unit,
  // straight into the file's bytes; any other, found on the way, as toUtf8
  // encodes it.
  const qsizetype start = aOut.size();
  aOut.resize(start + 3 * aText.size());
  char *to = aOut.data() + start;
  bool plain = true;
  for (const QChar c : aText) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      if (u == u'\\' || u == u'\t' || u == u'\r' || u == u'\n') {
        plain = false;
        break;
      }
      *to++ = static_cast<char>(u);
    } else if (u < 0x800) {
      *to++ = static_cast<char>(0xC0 | (u >> 6));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    } else {
      if (c.isSurrogate()) {
        plain = false;
        break;
      }
      *to++ = static_cast<char>(0xE0 | (u >> 12));
      *to++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      *to++ = static_cast<char>(0x80 | (u & 0x3F));
    }
  }
  if (!plain) {
    aOut.truncate(start);
    aOut += Escaped(aText.toString()).toUtf8();
    return;
  }
  aOut.truncate(to - aOut.constData());
}

// Whether a orders before b by their UTF-16 units, as QString orders them.
// Four units are compared at once until they differ: idents share long
// beginnings.
bool UnitsBefore(std::u16string_view a, std::u16string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  std::size_t i = 0;
  for (; i + 4 <= common; i += 4) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, sizeof x);
    std::memcpy(&y, b.data() + i, sizeof y);
    if (x != y)
      break;
  }
  for (; i < common; ++i) {
    if (a[i] != b[i])
      return a[i] < b[i];
  }
  return a.size() < b.size();
}

std::u16string_view UnitsOf(const QString &aText) {
  return {reinterpret_cast<const char16_t *>(aText.utf16()), static_cast<std::size_t>(aText.size())};
}

// The text of a field of the file, or nothing for an unknown escape.
std::optional<QString> DecodedField(QByteArrayView aField) {
  const QString decoded = QString::fromUtf8(aField);
  return aField.contains('\\') ? Unescaped(decoded) : decoded;
}

// The fields of a line (views of it), or nothing when it has more or fewer
// than six.
std::optional<std::array<QByteArrayView, FieldCount>> FieldsOf(QByteArrayView aLine) {
  std::array<QByteArrayView, FieldCount> fields;
  qsizetype start = 0;
  for (int i = 0; i < FieldCount; ++i) {
    const qsizetype tab = aLine.indexOf('\t', start);
    if ((tab < 0) != (i == FieldCount - 1))
      return std::nullopt;
    const qsizetype end = tab < 0 ? aLine.size() : tab;
    fields[static_cast<std::size_t>(i)] = aLine.sliced(start, end - start);
    start = end + 1;
  }
  return fields;
}

// The comments a comments field holds, none for an empty one.
QStringList CommentsOf(QByteArrayView aField) {
  const QString comments = DecodedField(aField).value_or(QString());
  return comments.isEmpty() ? QStringList() : comments.split(u'\n');
}

// The source a record's fields hold.
TTranslationSource SourceOf(const std::array<QByteArrayView, FieldCount> &aFields) {
  return {DecodedField(aFields[2]).value_or(QString()), DecodedField(aFields[3]).value_or(QString()),
          DecodedField(aFields[4]).value_or(QString()), CommentsOf(aFields[5])};
}

// aText as a field of the file's bytes.
QByteArray FieldBytes(const QString &aText) {
  QByteArray field;
  AppendField(field, aText);
  return field;
}

// Appends the line of a record: its fields encoded as AppendField does, tabs between.
void AppendLine(QByteArray &aOut, const QString &aIdent, const QString &aLanguage, const TTranslationSource &aSource) {
  AppendField(aOut, aIdent);
  for (const QString *field : {&aLanguage, &aSource.SourceLanguage, &aSource.Msgid, &aSource.Translation}) {
    aOut += '\t';
    AppendField(aOut, *field);
  }
  aOut += '\t';
  if (aSource.Comments.size() == 1)
    AppendField(aOut, aSource.Comments.first());
  else if (!aSource.Comments.isEmpty())
    AppendField(aOut, aSource.Comments.join(u'\n'));
}

// The length of the well-formed UTF-8 sequence that starts at aAt (before
// aEnd) with a lead byte of 0x80 or above; 0 when it is not one. U+FEFF,
// U+FFFE and U+FFFF count as not well-formed, to be decoded the long way.
int Utf8SequenceAt(const uchar *aAt, const uchar *aEnd) {
  const uchar lead = aAt[0];
  const auto continuation = [&](int i, uchar aLow = 0x80, uchar aHigh = 0xBF) {
    return aAt + i < aEnd && aAt[i] >= aLow && aAt[i] <= aHigh;
  };
  if (lead >= 0xC2 && lead <= 0xDF)
    return continuation(1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const uchar low = lead == 0xE0 ? 0xA0 : 0x80;
    const uchar high = lead == 0xED ? 0x9F : 0xBF;
    if (!continuation(1, low, high) || !continuation(2))
      return 0;
    if (lead == 0xEF && ((aAt[1] == 0xBB && aAt[2] == 0xBF) || (aAt[1] == 0xBF && aAt[2] >= 0xBE)))
      return 0;
    return 3;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const uchar low = lead == 0xF0 ? 0x90 : 0x80;
    const uchar high = lead == 0xF4 ? 0x8F : 0xBF;
    return continuation(1, low, high) && continuation(2) && continuation(3) ? 4 : 0;
  }
  return 0;
}

// Whether decoding the line's fields and encoding them again gives its
// bytes back: UTF-8 that is well-formed, only the four escapes, no bare CR.
bool ReadsBackAsWritten(QByteArrayView aLine) {
  const auto *at = reinterpret_cast<const uchar *>(aLine.data());
  const uchar *end = at + aLine.size();
  while (at < end) {
    const uchar c = *at;
    if (c < 0x80) {
      if (c == '\r')
        return false;
      if (c == '\\') {
        if (at + 1 >= end || !QByteArrayView("\\trn").contains(static_cast<char>(at[1])))
          return false;
        ++at;
      }
      ++at;
      continue;
    }
    const int length = Utf8SequenceAt(at, end);
    if (length == 0)
      return false;
    at += length;
  }
  return true;
}

// Whether the bytes of a field order as the UTF-16 units of its text do.
bool OrdersAsUnits(QByteArrayView aField) {
  return std::none_of(aField.begin(), aField.end(), [](char c) { return c == '\\' || static_cast<uchar>(c) >= 0xF0; });
}

QByteArrayView LanguageOf(QByteArrayView aLine, qsizetype aIdentSize) {
  const QByteArrayView rest = aLine.sliced(aIdentSize + 1);
  const qsizetype tab = rest.indexOf('\t');
  return rest.first(tab < 0 ? rest.size() : tab);
}

// The first 24 bytes of aBytes, zeros after them, as three big-endian words:
// in the order of the bytes, as a prefix orders.
std::array<quint64, 3> BytePrefix(QByteArrayView aBytes) {
  std::array<uchar, 24> bytes{};
  std::memcpy(bytes.data(), aBytes.data(), static_cast<std::size_t>(std::min<qsizetype>(aBytes.size(), 24)));
  std::array<quint64, 3> words;
  for (std::size_t i = 0; i < words.size(); ++i)
    words[i] = qFromBigEndian<quint64>(bytes.data() + 8 * i);
  return words;
}


// The first 24 bytes of aIdent's UTF-16 units each encoded as UTF-8 encodes
// a code point (surrogates one by one), zeros after them, as three
// big-endian words: in the order of the units, as a prefix orders.
std::array<quint64, 3> UnitPrefix(QStringView aIdent) {
  std::array<uchar, 24> bytes{};
  std::size_t n = 0;
  for (const QChar c : aIdent) {
    const char16_t u = c.unicode();
    uchar encoded[3];
    std::size_t length;
    if (u < 0x80) {
      encoded[0] = static_cast<uchar>(u);
      length = 1;
    } else if (u < 0x800) {
      encoded[0] = static_cast<uchar>(0xC0 | (u >> 6));
      encoded[1] = static_cast<uchar>(0x80 | (u & 0x3F));
      length = 2;
    } else {
      encoded[0] = static_cast<uchar>(0xE0 | (u >> 12));
      encoded[1] = static_cast<uchar>(0x80 | ((u >> 6) & 0x3F));
      encoded[2] = static_cast<uchar>(0x80 | (u & 0x3F));
      length = 3;
    }
    for (std::size_t i = 0; i < length && n < bytes.size(); ++i)
      bytes[n++] = encoded[i];
    if (n == bytes.size())
      break;
  }
  return BytePrefix(QByteArrayView(bytes.data(), static_cast<qsizetype>(n)));
}
} // namespace

// Memory for the lines of records set: pieces that never move, so that the
// views of them stay valid.
class TTranslationSources::Arena {
public:
  const char *Keep(QByteArrayView aLine) {
    if (aLine.isEmpty())
      return "";
    if (FUsed + aLine.size() > FSize) {
      FSize = std::max(PieceBytes, aLine.size());
      FPieces.push_back(std::make_unique<char[]>(static_cast<std::size_t>(FSize)));
      FUsed = 0;
    }
    char *to = FPieces.back().get() + FUsed;
    std::memcpy(to, aLine.data(), static_cast<std::size_t>(aLine.size()));
    FUsed += aLine.size();
    return to;
  }

private:
  static constexpr qsizetype PieceBytes = qsizetype(1) << 20;
  std::vector<std::unique_ptr<char[]>> FPieces;
  qsizetype FUsed = 0;
  qsizetype FSize = 0;
};

TTranslationSources::TTranslationSources() : FArena(std::make_unique<Arena>()) {}
TTranslationSources::~TTranslationSources() = default;
TTranslationSources::TTranslationSources(TTranslationSources &&) noexcept = default;
TTranslationSources &TTranslationSources::operator=(TTranslationSources &&) noexcept = default;

const char *TTranslationSources::Keep(QByteArrayView aLine) { return FArena->Keep(aLine); }

TTranslationSources::Record TTranslationSources::RecordFor(const char *aLine, qsizetype aSize) const {
  Record record;
  record.Line = aLine;
  record.Size = aSize;
  record.IdentSize = QByteArrayView(aLine, aSize).indexOf('\t');
  record.PlainIdent = OrdersAsUnits(record.Ident());
  return record;
}

qint32 TTranslationSources::RecordOf(qint32 aFirst, QByteArrayView aLanguage) const {
  for (qint32 at = aFirst; at >= 0; at = FRecords[static_cast<std::size_t>(at)].Next) {
    const Record &record = FRecords[static_cast<std::size_t>(at)];
    if (LanguageOf(record.Bytes(), record.IdentSize) == aLanguage)
      return at;
  }
  return -1;
}

void TTranslationSources::Append(const char *aLine, qsizetype aSize) {
  Record record = RecordFor(aLine, aSize);
  const auto index = static_cast<qint32>(FRecords.size());
  auto ident = FIdents.find(record.Ident());
  if (ident == FIdents.end()) {
    FIdents.insert(record.Ident(), index);
  } else {
    // Last in its ident's chain, as the records came.
    qint32 last = *ident;
    while (FRecords[static_cast<std::size_t>(last)].Next >= 0)
      last = FRecords[static_cast<std::size_t>(last)].Next;
    FRecords[static_cast<std::size_t>(last)].Next = index;
  }
  FRecords.push_back(record);
}

bool TTranslationSources::Before(const Record &a, const Record &b) const {
  int idents;
  if (a.PlainIdent && b.PlainIdent) {
    idents = a.Ident().compare(b.Ident());
  } else {
    const QString x = DecodedField(a.Ident()).value_or(QString());
    const QString y = DecodedField(b.Ident()).value_or(QString());
    idents = UnitsBefore(UnitsOf(x), UnitsOf(y)) ? -1 : (UnitsBefore(UnitsOf(y), UnitsOf(x)) ? 1 : 0);
  }
  if (idents != 0)
    return idents < 0;
  const QByteArrayView x = LanguageOf(a.Bytes(), a.IdentSize);
  const QByteArrayView y = LanguageOf(b.Bytes(), b.IdentSize);
  if (OrdersAsUnits(x) && OrdersAsUnits(y))
    return x.compare(y) < 0;
  return DecodedField(x).value_or(QString()) < DecodedField(y).value_or(QString());
}

std::vector<qint32> TTranslationSources::Ordered() const {
  // The records to sort, with the first bytes of their idents beside them
  // so that most comparisons need not reach the lines.
  struct Item {
    std::array<quint64, 3> Prefix;
    qint32 Index;
  };
  const qint32 sortedCount = FReadInOrder ? FReadCount : 0;
  std::vector<Item> items;
  items.reserve(FRecords.size() - static_cast<std::size_t>(sortedCount));
  for (auto i = static_cast<std::size_t>(sortedCount); i < FRecords.size(); ++i) {
    const Record &record = FRecords[i];
    if (!record.Live)
      continue;
    const auto prefix = record.PlainIdent ? BytePrefix(record.Ident())
                                          : UnitPrefix(DecodedField(record.Ident()).value_or(QString()));
    items.push_back({prefix, static_cast<qint32>(i)});
  }
  std::sort(items.begin(), items.end(), [this](const Item &a, const Item &b) {
    if (a.Prefix != b.Prefix)
      return a.Prefix < b.Prefix;
    return Before(FRecords[static_cast<std::size_t>(a.Index)], FRecords[static_cast<std::size_t>(b.Index)]);
  });
  // The records read, in order already, merged with them.
  std::vector<qint32> ordered;
  ordered.reserve(FRecords.size());
  std::size_t next = 0;
  for (qint32 i = 0; i < sortedCount; ++i) {
    const Record &record = FRecords[static_cast<std::size_t>(i)];
    if (!record.Live)
      continue;
    while (next < items.size() && Before(FRecords[static_cast<std::size_t>(items[next].Index)], record))
      ordered.push_back(items[next++].Index);
    ordered.push_back(i);
  }
  for (; next < items.size(); ++next)
    ordered.push_back(items[next].Index);
  return ordered;
}

QString TTranslationSources::FileNameFor(const QString &aCatalogueName) { return aCatalogueName + QLatin1String(".sources"); }

TTranslationSources TTranslationSources::Load(const QString &aCatalogueName) {
  return LoadFile(FileNameFor(aCatalogueName));
}

TTranslationSources TTranslationSources::LoadFile(const QString &aFileName) {
  TTranslationSources sources;
  const QString &name = aFileName;
  if (!QFileInfo::exists(name) && !QFileInfo(name).isSymLink())
    return sources;
  // As for the catalogue: while the copy of a save in place that was cut off
  // exists, the file may be incomplete.
  if (const QString copy = rtl::TSafeFileWriter::InterruptedSaveCopy(name); !copy.isEmpty())
    throw EToolFailure(QStringLiteral("%1 may be incomplete: a save of it was cut off; its content from before that "
                                      "save is kept in %2, and 'trntool repair' of its catalogue puts it back")
                           .arg(name, copy));
  sources.FRead = ReadRegularFile(name);
  auto damaged = [&name](qsizetype aLine) {
    return EToolFailure(QStringLiteral("%1:%2: damaged; the translations' sources cannot be read "
                                       "(remove the file to start afresh)")
                            .arg(name)
                            .arg(aLine + 1));
  };
  // A line that reads back as it was written is kept as a view of the
  // file's bytes; any other is decoded and kept as Save would write it.
  const QByteArrayView text(sources.FRead);
  const auto lines = std::count(text.begin(), text.end(), '\n');
  sources.FRecords.reserve(static_cast<std::size_t>(lines));
  sources.FIdents.reserve(lines);
  qsizetype lineStart = 0;
  QByteArray written;
  for (qsizetype i = 0; lineStart <= text.size(); ++i) {
    qsizetype lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd < 0)
      lineEnd = text.size();
    const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (i == 0) {
      if (line == FormatLine)
        continue;
      const qsizetype previousAt = FormatLine2.size() + FingerprintDigits;
      if (!line.startsWith(FormatLine2) || line.size() != previousAt + PreviousField.size() + FingerprintDigits ||
          line.sliced(previousAt, PreviousField.size()) != PreviousField)
        throw damaged(0);
      const QByteArrayView catalogue = line.sliced(FormatLine2.size(), FingerprintDigits);
      const QByteArrayView previous = line.sliced(previousAt + PreviousField.size());
      if (!IsFingerprint(catalogue) || !IsFingerprint(previous))
        throw damaged(0);
      sources.FCatalogue = catalogue.toByteArray();
      sources.FPrevious = previous.toByteArray();
      continue;
    }
    if (line.isEmpty())
      continue;
    const auto fields = FieldsOf(line);
    if (!fields || (*fields)[0].isEmpty() || (*fields)[1].isEmpty())
      throw damaged(i);
    const char *kept = line.data();
    qsizetype keptSize = line.size();
    std::array<QString, FieldCount> values;
    const bool asWritten = ReadsBackAsWritten(line);
    if (!asWritten) {
      for (std::size_t f = 0; f < values.size(); ++f) {
        auto value = DecodedField((*fields)[f]);
        if (!value)
          throw damaged(i);
        values[f] = std::move(*value);
      }
      TTranslationSource source{values[2], values[3], values[4], {}};
      if (!values[5].isEmpty())
        source.Comments = values[5].split(u'\n');
      written.resize(0);
      AppendLine(written, values[0], values[1], source);
      kept = sources.Keep(written);
      keptSize = written.size();
    }
    const Record record = sources.RecordFor(kept, keptSize);
    const auto ident = sources.FIdents.constFind(record.Ident());
    const qint32 same = ident == sources.FIdents.constEnd()
                            ? -1
                            : sources.RecordOf(*ident, LanguageOf(record.Bytes(), record.IdentSize));
    if (same >= 0) {
      // A language read twice for an ident: the later line's fields, its
      // comments only when it has some.
      Record &earlier = sources.FRecords[static_cast<std::size_t>(same)];
      const auto old = FieldsOf(earlier.Bytes());
      const auto now = FieldsOf(record.Bytes());
      const QString language = DecodedField((*now)[1]).value_or(QString());
      TTranslationSource source = SourceOf(*now);
      if ((*now)[5].isEmpty())
        source.Comments = CommentsOf((*old)[5]);
      written.resize(0);
      AppendLine(written, DecodedField(earlier.Ident()).value_or(QString()), language, source);
      earlier.Line = sources.Keep(written);
      earlier.Size = written.size();
      sources.FReadInOrder = false;
      continue;
    }
    if (sources.FReadInOrder && !sources.FRecords.empty())
      sources.FReadInOrder = sources.Before(sources.FRecords.back(), record);
    sources.Append(kept, keptSize);
  }
  sources.FReadCount = static_cast<qint32>(sources.FRecords.size());
  return sources;
}

QByteArray TTranslationSources::Serialized(const QByteArray &aCatalogue, const QByteArray &aPrevious) const {
  const std::vector<qint32> ordered = Ordered();
  QByteArray head = FormatLine;
  if (!aCatalogue.isEmpty() || !aPrevious.isEmpty())
    head = FormatLine2 + aCatalogue + PreviousField + aPrevious;
  qsizetype total = head.size() + 1;
  for (const qint32 i : ordered)
    total += FRecords[static_cast<std::size_t>(i)].Size + 1;
  QByteArray text;
  text.reserve(total);
  text += head;
  text += '\n';
  for (const qint32 i : ordered) {
    text += FRecords[static_cast<std::size_t>(i)].Bytes();
    text += '\n';
  }
  return text;
}

std::vector<std::pair<QString, QString>> TTranslationSources::Keys() const {
  std::vector<std::pair<QString, QString>> keys;
  for (const qint32 i : Ordered()) {
    const Record &record = FRecords[static_cast<std::size_t>(i)];
    keys.emplace_back(DecodedField(record.Ident()).value_or(QString()),
                      DecodedField(LanguageOf(record.Bytes(), record.IdentSize)).value_or(QString()));
  }
  return keys;
}

QString TTranslationSources::MostNamedSourceLanguage() const {
  QHash<QByteArrayView, qsizetype> named;
  for (const Record &record : FRecords) {
    if (!record.Live)
      continue;
    if (const auto fields = FieldsOf(record.Bytes()); fields && !(*fields)[2].isEmpty())
      ++named[(*fields)[2]];
  }
  QByteArrayView most;
  qsizetype count = 0;
  for (auto it = named.constBegin(); it != named.constEnd(); ++it) {
    if (it.value() > count || (it.value() == count && it.key().compare(most) < 0)) {
      most = it.key();
      count = it.value();
    }
  }
  return count == 0 ? QString() : DecodedField(most).value_or(QString());
}

void TTranslationSources::Save(const QString &aCatalogueName) const {
  const QByteArray text = Serialized(FCatalogue, FPrevious);
  const QString name = FileNameFor(aCatalogueName);
  try {
    rtl::TSafeFileWriter out(name);
    out.WriteBuffer(text.constData(), text.size());
    out.Commit();
  } catch (const rtl::Exception &e) {
    throw EToolFailure(QStringLiteral("%1: %2").arg(name, e.message()));
  }
}

std::optional<TTranslationSource> TTranslationSources::Find(const QString &aIdent, const QString &aLanguage) const {
  const auto first = FIdents.constFind(FieldBytes(aIdent));
  if (first == FIdents.constEnd())
    return std::nullopt;
  const qint32 at = RecordOf(*first, FieldBytes(aLanguage));
  if (at < 0)
    return std::nullopt;
  return SourceOf(*FieldsOf(FRecords[static_cast<std::size_t>(at)].Bytes()));
}

void TTranslationSources::Set(const QString &aIdent, const QString &aLanguage, const TTranslationSource &aSource) {
  QByteArray &line = FLine;
  line.resize(0); // its capacity kept
  AppendLine(line, aIdent, aLanguage, aSource);
  const qsizetype identSize = line.indexOf('\t');
  const auto first = FIdents.constFind(QByteArrayView(line).first(identSize));
  const qint32 at = first == FIdents.constEnd() ? -1 : RecordOf(*first, LanguageOf(line, identSize));
  if (at >= 0) {
    Record &record = FRecords[static_cast<std::size_t>(at)];
    if (record.Bytes() == QByteArrayView(line))
      return;
    record.Line = Keep(line);
    record.Size = line.size();
    FChanged = true;
    return;
  }
  // A new record; one of empty fields alone is no change to write.
  Append(Keep(line), line.size());
  if (!aSource.SourceLanguage.isEmpty() || !aSource.Msgid.isEmpty() || !aSource.Translation.isEmpty() ||
      !aSource.Comments.isEmpty())
    FChanged = true;
}

void TTranslationSources::Remove(const QString &aIdent, const QString &aLanguage) {
  const auto first = FIdents.find(FieldBytes(aIdent));
  if (first == FIdents.end())
    return;
  if (aLanguage.isEmpty()) {
    for (qint32 at = *first; at >= 0; at = FRecords[static_cast<std::size_t>(at)].Next)
      FRecords[static_cast<std::size_t>(at)].Live = false;
    FIdents.erase(first);
    FChanged = true;
    return;
  }
  const qint32 at = RecordOf(*first, FieldBytes(aLanguage));
  if (at < 0)
    return;
  Record &record = FRecords[static_cast<std::size_t>(at)];
  record.Live = false;
  FChanged = true;
  if (*first == at) {
    if (record.Next < 0)
      FIdents.erase(first);
    else
      *first = record.Next;
    return;
  }
  qint32 before = *first;
  while (FRecords[static_cast<std::size_t>(before)].Next != at)
    before = FRecords[static_cast<std::size_t>(before)].Next;
  FRecords[static_cast<std::size_t>(before)].Next = record.Next;
}

void TTranslationSources::Rename(const QString &aOldIdent, const QString &aNewIdent) {
  const auto old = FIdents.constFind(FieldBytes(aOldIdent));
  if (old == FIdents.constEnd() || aOldIdent == aNewIdent)
    return;
  const qint32 moved = *old;
  FIdents.erase(old);
  const QByteArray newIdent = FieldBytes(aNewIdent);
  // The new ident's own records give way to the moved ones.
  if (const auto present = FIdents.find(newIdent); present != FIdents.end()) {
    for (qint32 at = *present; at >= 0; at = FRecords[static_cast<std::size_t>(at)].Next)
      FRecords[static_cast<std::size_t>(at)].Live = false;
    FIdents.erase(present);
  }
  for (qint32 at = moved; at >= 0; at = FRecords[static_cast<std::size_t>(at)].Next) {
    Record &record = FRecords[static_cast<std::size_t>(at)];
    QByteArray line = newIdent;
    line += record.Bytes().sliced(record.IdentSize);
    const qint32 next = record.Next;
    record = RecordFor(Keep(line), line.size());
    record.Next = next;
  }
  FIdents.insert(FRecords[static_cast<std::size_t>(moved)].Ident(), moved);
  FReadInOrder = false;
  FChanged = true;
}

} // namespace trntool
