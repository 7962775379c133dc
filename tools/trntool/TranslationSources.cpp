// The sources file: a first line naming the format, then one line per
// record, its fields separated by tabs (ident, language, source language,
// msgid, translation, comments joined by line breaks), with backslash,
// tab, CR and LF escaped as \\ \t \r \n.
#include "TranslationSources.h"

#include "CatalogueAccess.h"
#include "rtl/Exception.h"
#include "rtl/SafeFileWriter.h"

#include <QFile>
#include <algorithm>

namespace trntool {

namespace {

const QByteArray FormatLine = "# trntool translation sources 1";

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

} // namespace

TTranslationSource *TTranslationSources::RecordOf(LanguageRecords &aRecords, const QString &aLanguage) {
  for (auto &[language, record] : aRecords) {
    if (language == aLanguage)
      return &record;
  }
  return nullptr;
}

QString TTranslationSources::FileNameFor(const QString &aCatalogueName) { return aCatalogueName + QLatin1String(".sources"); }

TTranslationSources TTranslationSources::Load(const QString &aCatalogueName) {
  TTranslationSources sources;
  const QString name = FileNameFor(aCatalogueName);
  QFile file(name);
  if (!file.exists())
    return sources;
  if (!file.open(QIODevice::ReadOnly))
    throw EToolFailure(QStringLiteral("%1: %2").arg(name, file.errorString()));
  const QList<QByteArray> lines = file.readAll().split('\n');
  auto damaged = [&name](qsizetype aLine) {
    return EToolFailure(QStringLiteral("%1:%2: damaged; the translations' sources cannot be read "
                                       "(remove the file to start afresh)")
                            .arg(name)
                            .arg(aLine + 1));
  };
  if (lines.first() != FormatLine)
    throw damaged(0);
  for (qsizetype i = 1; i < lines.size(); ++i) {
    if (lines[i].isEmpty())
      continue;
    const QStringList fields = QString::fromUtf8(lines[i]).split(u'\t');
    if (fields.size() != 6)
      throw damaged(i);
    QStringList values;
    for (const QString &field : fields) {
      const auto value = Unescaped(field);
      if (!value)
        throw damaged(i);
      values << *value;
    }
    if (values[0].isEmpty() || values[1].isEmpty())
      throw damaged(i);
    LanguageRecords &records = sources.FRecords[values[0]];
    TTranslationSource *found = RecordOf(records, values[1]);
    TTranslationSource &source = found ? *found : records.emplace_back(values[1], TTranslationSource{}).second;
    source.SourceLanguage = values[2];
    source.Msgid = values[3];
    source.Translation = values[4];
    if (!values[5].isEmpty())
      source.Comments = values[5].split(u'\n');
  }
  return sources;
}

void TTranslationSources::Save(const QString &aCatalogueName) const {
  QByteArray text = FormatLine + '\n';
  QStringList idents = FRecords.keys();
  std::sort(idents.begin(), idents.end());
  for (const QString &ident : idents) {
    LanguageRecords languages = FRecords.value(ident);
    std::sort(languages.begin(), languages.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    for (const auto &[code, source] : languages) {
      const QStringList fields = {ident, code, source.SourceLanguage, source.Msgid, source.Translation,
                                  source.Comments.join(u'\n')};
      QStringList escaped;
      for (const QString &field : fields)
        escaped << Escaped(field);
      text += escaped.join(u'\t').toUtf8() + '\n';
    }
  }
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
  const auto ident = FRecords.constFind(aIdent);
  if (ident == FRecords.constEnd())
    return std::nullopt;
  for (const auto &[language, record] : *ident) {
    if (language == aLanguage)
      return record;
  }
  return std::nullopt;
}

void TTranslationSources::Set(const QString &aIdent, const QString &aLanguage, const TTranslationSource &aSource) {
  LanguageRecords &records = FRecords[aIdent];
  TTranslationSource *found = RecordOf(records, aLanguage);
  TTranslationSource &record = found ? *found : records.emplace_back(aLanguage, TTranslationSource{}).second;
  if (record.SourceLanguage != aSource.SourceLanguage || record.Msgid != aSource.Msgid ||
      record.Translation != aSource.Translation || record.Comments != aSource.Comments) {
    record = aSource;
    FChanged = true;
  }
}

void TTranslationSources::Remove(const QString &aIdent, const QString &aLanguage) {
  const auto ident = FRecords.find(aIdent);
  if (ident == FRecords.end())
    return;
  if (aLanguage.isEmpty()) {
    FRecords.erase(ident);
    FChanged = true;
    return;
  }
  const auto kept =
      std::remove_if(ident->begin(), ident->end(), [&](const auto &aRecord) { return aRecord.first == aLanguage; });
  if (kept != ident->end()) {
    ident->erase(kept, ident->end());
    FChanged = true;
  }
  if (ident->empty())
    FRecords.erase(ident);
}

void TTranslationSources::Rename(const QString &aOldIdent, const QString &aNewIdent) {
  const auto ident = FRecords.constFind(aOldIdent);
  if (ident == FRecords.constEnd() || aOldIdent == aNewIdent)
    return;
  const auto records = *ident;
  FRecords.remove(aOldIdent);
  FRecords[aNewIdent] = records;
  FChanged = true;
}

} // namespace trntool
