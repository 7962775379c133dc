// Export of a catalogue's texts in one language as a PO file, and import
// of a PO file's translations.
#include "PoCatalogue.h"

#include "CatalogueAccess.h"
#include "PoFile.h"
#include "rtl/StringList.h"

#include <QHash>
#include <QStringDecoder>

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

QByteArray HeaderOf(const TPoExportOptions &aOptions) {
  QString project = aOptions.ProjectName;
  // The header is a list of lines, so a line break in the project name would begin a field of its
  // own. Control characters become spaces before the name goes in.
  for (QChar &c : project) {
    if (c.unicode() < 0x20)
      c = u' ';
  }
  QByteArray header = "Project-Id-Version: " + project.toUtf8() + "\n";
  // The offset is written as a fixed +0000, which is right only because the time is converted to
  // UTC first.
  header += "PO-Revision-Date: " + aOptions.RevisionDate.toUTC().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toLatin1() +
            "+0000\n";
  header += "Last-Translator: \nLanguage-Team: \n";
  // The code goes out in lower case, so DE is written as "de"; CheckHeader compares without regard
  // to case and accepts it on the way back.
  header += "Language: " + aOptions.Language.toString().trimmed().toLower().toLatin1() + "\n";
  header += "MIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
  if (aOptions.Source)
    header += "X-Source-Language: " + aOptions.Source->toString().toLatin1() + "\n";
  return header;
}

} // namespace

TPoExport ExportPo(const TTranslationFile &aCatalogue, const TPoExportOptions &aOptions) {
  TPoExport result;
  // The header is the message with an empty msgid and has to come first. No entry below may be
  // written with an empty msgid.
  result.Po = po::PoStatement("msgid", {}) + po::PoStatement("msgstr", HeaderOf(aOptions));
  rtl::TStringList idents;
  aCatalogue.FillIdents(&idents);
  for (qsizetype i = 0; i < idents.Count(); ++i) {
    const auto *entry = static_cast<const TTranslationEntry *>(idents.Objects(i));
    const QString &ident = entry->Ident();
    const QString msgstr = TextOf(*entry, aOptions.Language).value_or(QString());
    QString source;
    if (aOptions.Source)
      source = TextOf(*entry, *aOptions.Source).value_or(QString());

    QString why;
    if (ident.isEmpty())
      why = QStringLiteral("an entry with an empty ident has no PO context");
    // All three strings are tested, but only the first reason found is kept, so an entry gives one
    // line in Skipped however many faults it has.
    for (const auto &[what, text] : {std::pair{"the ident", ident}, {"the source text", source}, {"the text", msgstr}}) {
      if (const QString unfit = UnfitForPo(text); why.isEmpty() && !unfit.isEmpty())
        why = QStringLiteral("%1 holds %2").arg(QLatin1String(what), unfit);
    }
    QString msgid = MatchLineBreaks(source.isEmpty() ? ident : source, msgstr);
    // A source text of line breaks alone can be used up by the matching: the source "\n" with the
    // msgstr "Open" leaves nothing. The ident is then tried in its place.
    if (msgid.isEmpty())
      msgid = MatchLineBreaks(ident, msgstr);
    // This is reached when the ident too consists of line breaks that the msgstr does not have,
    // for example the ident "\n" with the text "Open".
    if (why.isEmpty() && msgid.isEmpty())
      why = QStringLiteral("no msgid can be made that msgfmt accepts with this text");
    if (!why.isEmpty()) {
      result.Skipped << QStringLiteral("\"%1\": %2").arg(ident, why);
      continue;
    }
    result.Po += '\n';
    result.Po += po::PoStatement("msgctxt", ident.toUtf8());
    result.Po += po::PoStatement("msgid", msgid.toUtf8());
    result.Po += po::PoStatement("msgstr", msgstr.toUtf8());
  }
  return result;
}

namespace {

// The UTF-8 bytes of a PO string as text; raises EToolFailure when they
// are not UTF-8.
QString DecodeUtf8(const QByteArray &aBytes, const QString &aWhere) {
  // Stateless makes a multi-byte sequence cut off at the end count as an error; otherwise the
  // decoder would hold it back for a next call that never comes.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  QString text = decoder.decode(aBytes);
  if (decoder.hasError())
    throw EToolFailure(QStringLiteral("%1: the text is not valid UTF-8").arg(aWhere));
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

} // namespace

TPoImport ImportPo(TTranslationFile &aCatalogue, const QByteArray &aPo, const QString &aPoName,
                   const TLangString &aLanguage) {
  std::vector<po::TPoMessage> messages;
  try {
    messages = po::ReadPoMessages(aPo);
  } catch (const po::EPoSyntaxError &e) {
    throw EToolFailure(QStringLiteral("%1:%2").arg(aPoName, e.message()));
  }

  rtl::TStringList idents;
  aCatalogue.FillIdents(&idents);
  QHash<const TTranslationEntry *, int> takenAt; // the line that gave each entry its text
  struct Change {
    const TTranslationEntry *Entry;
    QString Text;
  };
  // Changes are gathered first and applied after the loop, because a later message can still raise
  // an error for its encoding or header; the catalogue must be untouched in that case.
  std::vector<Change> changes;
  TPoImport result;
  for (const po::TPoMessage &message : messages) {
    const QString where = QStringLiteral("%1:%2").arg(aPoName).arg(message.Line);
    // The header is tested before the fuzzy flag, so a header marked fuzzy still has its charset
    // and language checked.
    if (message.IsHeader()) {
      CheckHeader(message, aPoName, aLanguage);
      continue;
    }
    const QString ident = DecodeUtf8(message.Context, where);
    const QString text = DecodeUtf8(message.Str, where);
    DecodeUtf8(message.Id, where); // not used, but bytes that are not UTF-8 mean another charset
    auto skip = [&](const QString &aWhy) {
      result.Skipped << QStringLiteral("%1: skipped \"%2\": %3").arg(where, ident, aWhy);
    };
    if (message.Fuzzy) {
      skip(QStringLiteral("marked fuzzy"));
      continue;
    }
    // There is no ident to show here, so the line quotes the msgid instead.
    if (!message.HasContext) {
      result.Skipped << QStringLiteral("%1: skipped \"%2\": no msgctxt, so no ident")
                            .arg(where, DecodeUtf8(message.Id, where));
      continue;
    }
    if (message.Plural) {
      skip(QStringLiteral("plural forms are not supported"));
      continue;
    }
    qsizetype index;
    if (!idents.Find(ident, index)) {
      skip(QStringLiteral("no such ident in the catalogue"));
      continue;
    }
    const auto *entry = static_cast<const TTranslationEntry *>(idents.Objects(index));
    // Repeats are recognised by the entry found, not by the spelling of the context, so two
    // spellings that lead to one entry count as the same ident.
    if (const auto taken = takenAt.constFind(entry); taken != takenAt.constEnd()) {
      skip(QStringLiteral("the same ident as line %1, which counts").arg(*taken));
      continue;
    }
    takenAt.insert(entry, message.Line);
    if (text.isEmpty()) {
      ++result.Untranslated;
      continue;
    }
    if (text.contains(QChar(0))) {
      skip(QStringLiteral("the text holds a NUL character"));
      continue;
    }
    // An entry without this language gives an empty optional, which never equals a text, so a new
    // translation is counted as a change.
    if (TextOf(*entry, aLanguage) == text)
      ++result.Unchanged;
    else
      changes.push_back({entry, text});
  }
  for (const Change &change : changes)
    aCatalogue.AddOrSet(change.Entry->Ident(), aLanguage, change.Text);
  result.Changed = static_cast<int>(changes.size());
  return result;
}

} // namespace trntool
