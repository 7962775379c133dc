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
#include <array>
#include <iterator>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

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

} // namespace

void TTranslationSources::ForgetOrder() {
  FOrderKnown = false;
  FReadIdents = {};
  FAddedIdents = {};
}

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
  const QByteArray bytes = file.readAll();
  auto damaged = [&name](qsizetype aLine) {
    return EToolFailure(QStringLiteral("%1:%2: damaged; the translations' sources cannot be read "
                                       "(remove the file to start afresh)")
                            .arg(name)
                            .arg(aLine + 1));
  };
  // The lines and their fields are views of the file's bytes; only the
  // values are made.
  const QByteArrayView text(bytes);
  sources.FRecords.reserve(std::count(text.begin(), text.end(), '\n'));
  qsizetype lineStart = 0;
  // Texts that most records repeat are shared, not decoded again: the
  // language codes as the line before has them, a msgid that is the ident.
  std::array<QString, 3> previous;
  std::array<QByteArrayView, 3> previousBytes;
  for (qsizetype i = 0; lineStart <= text.size(); ++i) {
    qsizetype lineEnd = text.indexOf('\n', lineStart);
    if (lineEnd < 0)
      lineEnd = text.size();
    const QByteArrayView line = text.sliced(lineStart, lineEnd - lineStart);
    lineStart = lineEnd + 1;
    if (i == 0) {
      if (line != FormatLine)
        throw damaged(0);
      continue;
    }
    if (line.isEmpty())
      continue;
    std::array<QString, 6> values;
    qsizetype fieldStart = 0;
    std::size_t count = 0;
    QByteArrayView identBytes;
    for (;;) {
      const qsizetype tab = line.indexOf('\t', fieldStart);
      const qsizetype fieldEnd = tab < 0 ? line.size() : tab;
      if (count == values.size())
        throw damaged(i);
      const QByteArrayView field = line.sliced(fieldStart, fieldEnd - fieldStart);
      if ((count == 1 || count == 2) && previousBytes[count].data() && field == previousBytes[count]) {
        values[count] = previous[count];
      } else if (count == 3 && field == identBytes) {
        values[count] = values[0];
      } else {
        QString decoded = QString::fromUtf8(field);
        if (field.contains('\\')) {
          const auto value = Unescaped(decoded);
          if (!value)
            throw damaged(i);
          decoded = *value;
        }
        if (count == 1 || count == 2) {
          previous[count] = decoded;
          previousBytes[count] = field;
        }
        values[count] = std::move(decoded);
      }
      if (count == 0)
        identBytes = field;
      ++count;
      if (tab < 0)
        break;
      fieldStart = tab + 1;
    }
    if (count != values.size())
      throw damaged(i);
    if (values[0].isEmpty() || values[1].isEmpty())
      throw damaged(i);
    if (sources.FOrderKnown) {
      // A file that Save wrote holds its idents in order, each ident's
      // records in a row.
      if (sources.FReadIdents.empty() || UnitsBefore(UnitsOf(sources.FReadIdents.back()), UnitsOf(values[0])))
        sources.FReadIdents.push_back(values[0]);
      else if (sources.FReadIdents.back() != values[0])
        sources.ForgetOrder();
    }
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
  // The idents in order (of their UTF-16 units, as QString orders them),
  // as views of the hash's own keys and records.
  std::vector<std::pair<std::u16string_view, const LanguageRecords *>> idents;
  idents.reserve(static_cast<std::size_t>(FRecords.size()));
  const auto before = [](const auto &a, const auto &b) { return UnitsBefore(a.first, b.first); };
  if (FOrderKnown && FReadIdents.size() + FAddedIdents.size() == static_cast<std::size_t>(FRecords.size())) {
    // The idents read are in order: only the added ones are sorted, then
    // merged in.
    std::vector<std::pair<std::u16string_view, const LanguageRecords *>> read;
    std::vector<std::pair<std::u16string_view, const LanguageRecords *>> added;
    read.reserve(FReadIdents.size());
    added.reserve(FAddedIdents.size());
    for (const auto &[from, to] : {std::pair{&FReadIdents, &read}, {&FAddedIdents, &added}}) {
      for (const QString &ident : *from)
        to->emplace_back(UnitsOf(ident), &*FRecords.constFind(ident));
    }
    std::sort(added.begin(), added.end(), before);
    std::merge(read.begin(), read.end(), added.begin(), added.end(), std::back_inserter(idents), before);
  } else {
    for (auto it = FRecords.cbegin(); it != FRecords.cend(); ++it)
      idents.emplace_back(UnitsOf(it.key()), &it.value());
    std::sort(idents.begin(), idents.end(), before);
  }
  text.reserve(text.size() + 128 * static_cast<qsizetype>(idents.size()));
  std::vector<const std::pair<QString, TTranslationSource> *> languages;
  for (const auto &[ident, records] : idents) {
    languages.clear();
    for (const auto &record : *records)
      languages.push_back(&record);
    std::sort(languages.begin(), languages.end(), [](const auto *a, const auto *b) { return a->first < b->first; });
    for (const auto *record : languages) {
      const TTranslationSource &source = record->second;
      AppendField(text, QStringView(ident.data(), static_cast<qsizetype>(ident.size())));
      for (const QString *field : {&record->first, &source.SourceLanguage, &source.Msgid, &source.Translation}) {
        text += '\t';
        AppendField(text, *field);
      }
      text += '\t';
      AppendField(text, source.Comments.join(u'\n'));
      text += '\n';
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
  auto ident = FRecords.find(aIdent);
  if (ident == FRecords.end()) {
    ident = FRecords.insert(aIdent, {});
    if (FOrderKnown)
      FAddedIdents.push_back(aIdent);
  }
  LanguageRecords &records = *ident;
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
  ForgetOrder();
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
  ForgetOrder();
  const auto records = *ident;
  FRecords.remove(aOldIdent);
  FRecords[aNewIdent] = records;
  FChanged = true;
}

} // namespace trntool
