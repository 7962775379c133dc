// Export of a catalogue's texts in one language as a PO file, and import
// of a PO file's translations.
#include "PoCatalogue.h"

#include "CatalogueAccess.h"
#include "PoFile.h"
#include "rtl/StringList.h"

#include <QHash>
#include <QStringDecoder>
#include <algorithm>

namespace trntool {

namespace {

// Why aText cannot go into a PO file; empty when it can.
QString UnfitForPo(const QString &aText) {
  // The reason returned here is worded to follow "holds" in ExportPo's message, as in "the ident
  // holds a NUL character".
  if (aText.contains(QChar(0)))
    return QStringLiteral("a NUL character");
  // toUtf8 puts a replacement character in place of a lone surrogate, so without this test the
  // text would come back from an import altered.
  if (!aText.isValidUtf16())
    return QStringLiteral("a broken UTF-16 surrogate");
  return {};
}

// aMsgid with a line break added or removed at either end where aMsgstr
// has one and aMsgid does not, or the other way round.
QString MatchLineBreaks(QString aMsgid, const QString &aMsgstr) {
  // An empty msgstr means untranslated, so there is nothing to match; going on would strip the
  // line breaks of the msgid for no reason.
  if (aMsgstr.isEmpty())
    return aMsgid;
  const bool starts = aMsgstr.startsWith(u'\n');
  const bool ends = aMsgstr.endsWith(u'\n');
  // One break is enough to make both sides start alike, but taking breaks away has to go on until
  // none is left: with the msgstr "B", a msgid "\n\nA" becomes "A".
  if (starts && !aMsgid.startsWith(u'\n'))
    aMsgid.prepend(u'\n');
  while (!starts && aMsgid.startsWith(u'\n'))
    aMsgid.remove(0, 1);
  if (ends && !aMsgid.endsWith(u'\n'))
    aMsgid.append(u'\n');
  // A msgid made of nothing but line breaks can end up empty here, as "\n" does with the msgstr
  // "Save". ExportPo has to test for that, since an empty msgid is no longer a usable one.
  while (!ends && aMsgid.endsWith(u'\n'))
    aMsgid.chop(1);
  return aMsgid;
}


// The text that the entry of aIdent files under the language key aKey, as
// TextOf finds it in the entry, or nothing.
std::optional<QString> TextIn(const TTranslationFile &aCatalogue, const QString &aIdent, const QString &aKey) {
  std::optional<QString> text;
  aCatalogue.ForEachTranslation(aIdent, [&](QStringView aLanguage, QStringView aText) {
    if (!text && aLanguage.compare(aKey, Qt::CaseInsensitive) == 0)
      text = aText.toString();
  });
  return text;
}

QByteArray HeaderOf(const TPoExportOptions &aOptions) {
  QString project = aOptions.ProjectName;
  for (QChar &c : project) {
    if (c.unicode() < 0x20)
      c = u' ';
  }
  QByteArray header = "Project-Id-Version: " + project.toUtf8() + "\n";
  if (aOptions.Template) {
    // As xgettext leaves them, for msginit to fill in.
    header += "PO-Revision-Date: YEAR-MO-DA HO:MI+ZONE\nLast-Translator: FULL NAME <EMAIL@ADDRESS>\n"
              "Language-Team: LANGUAGE <LL@li.org>\nLanguage: \n";
    header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
    if (aOptions.Source)
      header += "X-Source-Language: " + aOptions.Source->toString().toLatin1() + "\n";
    return header;
  }
  header += "PO-Revision-Date: " + aOptions.RevisionDate.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toLatin1() +
            "+0000\n";
  header += "Last-Translator: \nLanguage-Team: \n";
  header += "Language: " + aOptions.Language.toString().trimmed().toLower().toLatin1() + "\n";
  header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
  if (aOptions.Source)
    header += "X-Source-Language: " + aOptions.Source->toString().toLatin1() + "\n";
  return header;
}

} // namespace

QString PoMsgidFor(const QString &aSource, const QString &aIdent, const QString &aMsgstr) {
  QString msgid = MatchLineBreaks(aSource.isEmpty() ? aIdent : aSource, aMsgstr);
  if (msgid.isEmpty())
    msgid = MatchLineBreaks(aIdent, aMsgstr);
  return msgid;
}

TPoExport ExportPo(const TTranslationFile &aCatalogue, const TPoExportOptions &aOptions) {
  TPoExport result;
  result.Po = po::PoStatement("msgid", {}) + po::PoStatement("msgstr", HeaderOf(aOptions));
  rtl::TStringList idents;
  aCatalogue.FillIdents(&idents);
  for (qsizetype i = 0; i < idents.Count(); ++i) {
    const auto *entry = static_cast<const TTranslationEntry *>(idents.Objects(i));
    const QString &ident = entry->Ident();
    const QString msgstr = aOptions.Template ? QString() : TextOf(*entry, aOptions.Language).value_or(QString());
    QString source;
    if (aOptions.Source)
      source = TextOf(*entry, *aOptions.Source).value_or(QString());

    QString why;
    if (ident.isEmpty())
      why = QStringLiteral("an entry with an empty ident has no PO context");
    for (const auto &[what, text] : {std::pair{"the ident", ident}, {"the source text", source}, {"the text", msgstr}}) {
      if (const QString unfit = UnfitForPo(text); why.isEmpty() && !unfit.isEmpty())
        why = QStringLiteral("%1 holds %2").arg(QLatin1String(what), unfit);
    }
    const QString msgid = PoMsgidFor(source, ident, msgstr);
    if (why.isEmpty() && msgid.isEmpty())
      why = QStringLiteral("no msgid can be made that msgfmt accepts with this text");
    if (!why.isEmpty()) {
      result.Skipped << QStringLiteral("\"%1\": %2").arg(ident, why);
      continue;
    }
    result.Po += '\n';
    const auto record = aOptions.Sources && !aOptions.Template
                            ? aOptions.Sources->Find(ident, aOptions.Language.toString())
                            : std::nullopt;
    if (record && record->Translation == msgstr) {
      QByteArrayList comments;
      for (const QString &comment : record->Comments)
        comments << comment.toUtf8();
      result.Po += po::PoComments(comments);
      if (!msgstr.isEmpty() && aOptions.Source && record->SourceLanguage == aOptions.Source->toString() &&
          record->Msgid != msgid) {
        result.Po += "#, fuzzy\n";
        result.Po += po::PoPreviousMsgid(record->Msgid.toUtf8());
        ++result.Fuzzy;
      }
    }
    result.Po += po::PoStatement("msgctxt", ident.toUtf8());
    result.Po += po::PoStatement("msgid", msgid.toUtf8());
    result.Po += po::PoStatement("msgstr", msgstr.toUtf8());
  }
  return result;
}

namespace {

// "FILE:LINE" of a message.
QString Where(const QString &aPoName, int aLine) { return QStringLiteral("%1:%2").arg(aPoName).arg(aLine); }

// The UTF-8 bytes of a PO string as text; raises EToolFailure naming the
// message's line when they are not UTF-8.
QString DecodeUtf8(const QByteArray &aBytes, const QString &aPoName, int aLine) {
  // Most strings are ASCII, which reads the same in Latin-1, without checks.
  if (std::all_of(aBytes.begin(), aBytes.end(), [](char c) { return static_cast<uchar>(c) < 0x80; }))
    return QString::fromLatin1(aBytes);
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(aBytes);
  if (decoder.hasError())
    throw EToolFailure(QStringLiteral("%1: the text is not valid UTF-8").arg(Where(aPoName, aLine)));
  return text;
}

void CheckHeader(const po::TPoMessage &aHeader, const QString &aPoName, const TLangString &aLanguage) {
  const QString where = QStringLiteral("%1:%2").arg(aPoName).arg(aHeader.Line);
  const QByteArray contentType = po::PoHeaderField(aHeader.Str, "Content-Type");
  // The position is found in a lower-case copy and used on the original, which works because
  // lowering a byte array keeps its length. The 8 below is the length of "charset=", so
  // "text/plain; charset=UTF-8" yields "UTF-8".
  const qsizetype at = contentType.toLower().indexOf("charset=");
  if (at >= 0) {
    const QByteArray charset = contentType.mid(at + 8).split(';').first().trimmed();
    // "charset" is what an unfilled template has in this place. A header that names no charset
    // passes as well; DecodeUtf8 still tests the bytes of the messages.
    static const QByteArrayList readable = {"utf-8", "utf8", "us-ascii", "ascii", "charset"};
    if (!readable.contains(charset.toLower()))
      throw EToolFailure(QStringLiteral("%1: the file is in %2; convert it first with 'msgconv --to-code=UTF-8'")
                             .arg(where, QString::fromLatin1(charset)));
  }
  // "de", "de_AT", "de_DE.UTF-8@euro": the code before any region.
  const QByteArray language = po::PoHeaderField(aHeader.Str, "Language");
  qsizetype primaryEnd = 0;
  while (primaryEnd < language.size() && !QByteArrayView("_@.").contains(language[primaryEnd]))
    ++primaryEnd;
  const QByteArray primary = language.left(primaryEnd);
  // A header without a language is accepted, and the caller's aLanguage then decides alone.
  if (!primary.isEmpty() && QString::fromLatin1(primary).compare(aLanguage.toString(), Qt::CaseInsensitive) != 0)
    throw EToolFailure(QStringLiteral("%1: the file holds language %2, not %3")
                           .arg(where, QString::fromUtf8(language), aLanguage.toString()));
}

// The source language that a header's X-Source-Language names; nothing when
// it is absent or no language code.
std::optional<TLangString> SourceLanguageOf(const po::TPoMessage &aHeader) {
  const QByteArray code = po::PoHeaderField(aHeader.Str, "X-Source-Language");
  const bool letters = code.size() == 2 && std::all_of(code.begin(), code.end(), [](char c) {
                         return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
                       });
  return letters ? std::optional(TLangString(QString::fromLatin1(code).toUpper())) : std::nullopt;
}

bool IsAscii(QStringView aText) {
  return std::all_of(aText.begin(), aText.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char16_t LowerAscii(char16_t u) { return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u; }

// An ident as a hash key that equals another when the two case-fold to the
// same text. An ASCII ident folds to its lower case, which is hashed and
// compared in place, without a folded copy; any other as QString folds it.
struct FoldedIdent {
  QString Ident;
};

bool operator==(const FoldedIdent &a, const FoldedIdent &b) {
  const QString &x = a.Ident;
  const QString &y = b.Ident;
  if (IsAscii(x) && IsAscii(y)) {
    if (x.size() != y.size())
      return false;
    for (qsizetype i = 0; i < x.size(); ++i) {
      if (LowerAscii(x[i].unicode()) != LowerAscii(y[i].unicode()))
        return false;
    }
    return true;
  }
  return x.toCaseFolded() == y.toCaseFolded();
}

size_t qHash(const FoldedIdent &aKey, size_t aSeed) {
  const QString &ident = aKey.Ident;
  constexpr qsizetype Room = 256;
  if (ident.size() > Room || !IsAscii(ident))
    return qHash(ident.toCaseFolded(), aSeed);
  char16_t folded[Room];
  for (qsizetype i = 0; i < ident.size(); ++i)
    folded[i] = LowerAscii(ident[i].unicode());
  return qHash(QStringView(folded, ident.size()), aSeed);
}

// The idents taken from a file, letter case folded, with the line that
// took each: open addressing over their hashes, so that an ident is looked
// at only when its hash matches.
class TakenIdents {
public:
  explicit TakenIdents(std::size_t aExpected) {
    std::size_t size = 16;
    while (size < 2 * aExpected)
      size *= 2;
    FSlots.assign(size, Slot{});
    FTaken.reserve(aExpected);
  }

  // Takes aIdent for aLine and returns 0; or, when an ident equal to it
  // was taken before, the line that took that one.
  int Take(const QString &aIdent, int aLine) {
    if (2 * (FTaken.size() + 1) > FSlots.size())
      Grow();
    const FoldedIdent key{aIdent};
    const quint64 hash = qHash(key, 0);
    const std::size_t mask = FSlots.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    for (; FSlots[i].Index >= 0; i = (i + 1) & mask) {
      const auto &[ident, line] = FTaken[static_cast<std::size_t>(FSlots[i].Index)];
      if (FSlots[i].Hash == hash && FoldedIdent{ident} == key)
        return line;
    }
    FSlots[i] = {hash, static_cast<qint32>(FTaken.size())};
    FTaken.emplace_back(aIdent, aLine);
    return 0;
  }

private:
  struct Slot {
    quint64 Hash = 0;
    qint32 Index = -1; // in FTaken; -1 for an empty slot
  };

  void Grow() {
    std::vector<Slot> grown(2 * FSlots.size());
    const std::size_t mask = grown.size() - 1;
    for (const Slot &slot : FSlots) {
      if (slot.Index < 0)
        continue;
      std::size_t i = static_cast<std::size_t>(slot.Hash) & mask;
      while (grown[i].Index >= 0)
        i = (i + 1) & mask;
      grown[i] = slot;
    }
    FSlots = std::move(grown);
  }

  std::vector<Slot> FSlots;
  std::vector<std::pair<QString, int>> FTaken;
};

// What the entry of aIdent files under the language key aKey, as TextIn
// would find it, against aText: seen in the entry, without a copy.
struct FiledText {
  bool Found = false;
  bool Empty = true; // the text found is empty
  bool Same = false; // the text found is aText
};

FiledText FiledTextIn(const TTranslationFile &aCatalogue, const QString &aIdent, const QString &aKey,
                      const QString &aText) {
  FiledText filed;
  aCatalogue.ForEachTranslation(aIdent, [&](QStringView aLanguage, QStringView aFiled) {
    if (!filed.Found && aLanguage.compare(aKey, Qt::CaseInsensitive) == 0)
      filed = {true, aFiled.isEmpty(), aFiled == aText};
  });
  return filed;
}

// The source language of a file whose header names none: the language
// (other than aLanguage) whose texts equal the msgids of the most messages,
// as an export would write them beside each translation; the idents where
// no language's texts equal more msgids than the idents do.
TPoSourceChoice FindSourceLanguage(const TTranslationFile &aCatalogue, const std::vector<po::TPoMessage> &aMessages,
                                   const QString &aPoName, const TLangString &aLanguage) {
  QHash<QString, int> agreeing; // language key, upper case -> messages
  int identsAgreeing = 0;
  int compared = 0;
  const QString languageKey = aLanguage.toString();
  for (const po::TPoMessage &message : aMessages) {
    if (message.IsHeader() || !message.HasContext || message.Plural)
      continue;
    const QString ident = DecodeUtf8(message.Context, aPoName, message.Line);
    if (!aCatalogue.FindIdent(ident))
      continue;
    const QString text = DecodeUtf8(message.Str, aPoName, message.Line);
    const QString msgid = message.Id == message.Context ? ident : DecodeUtf8(message.Id, aPoName, message.Line);
    ++compared;
    if (PoMsgidFor(QString(), ident, text) == msgid)
      ++identsAgreeing;
    aCatalogue.ForEachTranslation(ident, [&](QStringView aKey, QStringView aText) {
      if (!aText.isEmpty() && aKey.compare(languageKey, Qt::CaseInsensitive) != 0 &&
          PoMsgidFor(aText.toString(), ident, text) == msgid)
        ++agreeing[aKey.toString().toUpper()];
    });
  }
  TPoSourceChoice choice;
  choice.Compared = compared;
  choice.Agreeing = identsAgreeing;
  QStringList languages = agreeing.keys();
  languages.sort();
  for (const QString &language : languages) {
    const int count = agreeing.value(language);
    if (count > 0 && count >= identsAgreeing && (!choice.Language || count > choice.Agreeing)) {
      choice.Taken = TPoSourceChoice::Found;
      choice.Language = TLangString(language);
      choice.Agreeing = count;
    }
  }
  return choice;
}

} // namespace

TPoImport ImportPo(TTranslationFile &aCatalogue, const QByteArray &aPo, const QString &aPoName,
                   const TLangString &aLanguage, const TPoImportOptions &aOptions) {
  std::vector<po::TPoMessage> messages;
  try {
    messages = po::ReadPoMessagesSharing(aPo); // aPo outlives the messages
  } catch (const po::EPoSyntaxError &e) {
    throw EToolFailure(QStringLiteral("%1:%2").arg(aPoName, e.message()));
  }

  TPoImport result;
  for (const po::TPoMessage &message : messages) {
    if (message.IsHeader()) {
      CheckHeader(message, aPoName, aLanguage);
      if (const auto named = SourceLanguageOf(message)) {
        result.Source.Taken = TPoSourceChoice::Header;
        result.Source.Language = named;
      }
    }
  }
  if (!result.Source.Language && aOptions.Source) {
    result.Source.Taken = TPoSourceChoice::Option;
    result.Source.Language = aOptions.Source;
  }
  if (!result.Source.Language)
    result.Source = FindSourceLanguage(aCatalogue, messages, aPoName, aLanguage);

  TakenIdents taken(messages.size()); // the idents given their text, and by which line
  std::vector<std::pair<QString, QString>> changes; // (ident, text), set at the end in one pass
  std::vector<std::pair<QString, QString>> sourceTexts; // (ident, msgid) of idents added
  struct Record {
    QString Ident;
    TTranslationSource Source;
  };
  std::vector<Record> records;
  const std::optional<TLangString> &sourceLanguage = result.Source.Language;
  // The source language's code, one text for every record.
  const QString sourceKey = sourceLanguage ? sourceLanguage->toString() : QString();
  const QString languageKey = aLanguage.toString();
  changes.reserve(messages.size());
  records.reserve(messages.size());
  for (const po::TPoMessage &message : messages) {
    if (message.IsHeader())
      continue;
    const QString ident = DecodeUtf8(message.Context, aPoName, message.Line);
    const QString text = DecodeUtf8(message.Str, aPoName, message.Line);
    // A msgid that is the ident (no source language) shares its text.
    const QString msgid = message.Id == message.Context ? ident : DecodeUtf8(message.Id, aPoName, message.Line);
    auto skip = [&](TPoSkipKind aKind, const QString &aWhy) {
      result.Skipped.push_back(
          {aKind, QStringLiteral("%1: skipped \"%2\": %3").arg(Where(aPoName, message.Line), ident, aWhy)});
    };
    if (message.Fuzzy) {
      skip(TPoSkipKind::Fuzzy, QStringLiteral("marked fuzzy"));
      ++result.Fuzzy;
      continue;
    }
    if (!message.HasContext) {
      result.Skipped.push_back({TPoSkipKind::NoContext, QStringLiteral("%1: skipped \"%2\": no msgctxt, so no ident")
                                                            .arg(Where(aPoName, message.Line), msgid)});
      continue;
    }
    if (message.Plural) {
      skip(TPoSkipKind::Plural, QStringLiteral("plural forms are not supported"));
      continue;
    }
    // The catalogue is only read until the end, so what it holds is what it
    // held before the file.
    const std::optional<QString> filed = aCatalogue.FindIdent(ident);
    if (!filed && !aOptions.AddIdents) {
      skip(TPoSkipKind::Unknown, QStringLiteral("no such ident in the catalogue"));
      ++result.Unknown;
      continue;
    }
    if (!filed && ident.isEmpty()) {
      skip(TPoSkipKind::EmptyIdent, QStringLiteral("an empty ident cannot be added"));
      continue;
    }
    const QString catalogueIdent = filed ? *filed : ident;
    if (const int earlier = taken.Take(catalogueIdent, message.Line); earlier != 0) {
      skip(TPoSkipKind::Repeated, QStringLiteral("the same ident as line %1, which counts").arg(earlier));
      continue;
    }
    QStringList comments;
    for (const QByteArray &comment : message.Comments)
      comments << DecodeUtf8(comment, aPoName, message.Line);
    const FiledText present = filed ? FiledTextIn(aCatalogue, catalogueIdent, languageKey, text) : FiledText();
    if (text.isEmpty()) {
      ++result.Untranslated;
      if (!comments.isEmpty() && filed && present.Empty)
        records.push_back({catalogueIdent, {sourceKey, msgid, text, comments}});
      continue;
    }
    if (text.contains(QChar(0))) {
      skip(TPoSkipKind::Nul, QStringLiteral("the text holds a NUL character"));
      continue;
    }
    QString today;
    if (filed) {
      const QString source =
          sourceLanguage ? TextIn(aCatalogue, catalogueIdent, sourceKey).value_or(QString()) : QString();
      today = PoMsgidFor(source, catalogueIdent, text);
    } else {
      today = MatchLineBreaks(ident, text);
      // An ident added from a file whose source language is known takes its
      // msgid as its text in that language: the text it is translated from.
      if (sourceLanguage && msgid != today && sourceKey != languageKey) {
        sourceTexts.emplace_back(catalogueIdent, msgid);
        today = msgid;
      }
    }
    if (msgid != today && !aOptions.Force) {
      skip(TPoSkipKind::Stale,
           QStringLiteral("translated from \"%1\", but the source text is now \"%2\"; --force takes it")
               .arg(msgid, today));
      ++result.Stale;
      continue;
    }
    records.push_back({catalogueIdent, {sourceKey, msgid, text, comments}});
    if (!filed)
      ++result.Added;
    if (filed && present.Same)
      ++result.Unchanged;
    else
      changes.emplace_back(catalogueIdent, text);
  }
  aCatalogue.SetTranslations(aLanguage, changes);
  if (!sourceTexts.empty())
    aCatalogue.SetTranslations(*sourceLanguage, sourceTexts);
  if (aOptions.Sources) {
    for (const Record &record : records)
      aOptions.Sources->Set(record.Ident, languageKey, record.Source);
  }
  result.Changed = static_cast<int>(changes.size());
  return result;
}

} // namespace trntool
