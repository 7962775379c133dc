// TResourceHelper's text table: class-wide and instance tables, the
// catalogue fallback and the host callbacks.
#include "ResourceHelper.h"

#include "TranslationFiles.h"
#include "rtl/AsciiText.h"
#include "rtl/RegEx.h"

#include <algorithm>

TResourceHelper::TStringDictionary TResourceHelper::ClassStrings;
QString TResourceHelper::ClassIdentPattern;
TResourceHelper::TStringSource TResourceHelper::StringSource = TResourceHelper::ssTable;
TResourceHelper::TNotFoundResult TResourceHelper::NotFoundResult = TResourceHelper::nfrEmpty;
TResourceHelper::TFillStringsEvent TResourceHelper::OnFillStrings = nullptr;
TResourceHelper::TGetStringEvent TResourceHelper::OnGetString = nullptr;
TResourceHelper::TPushIdentEvent TResourceHelper::OnPushIdent = nullptr;

namespace {

// Adds aKey, failing as a dictionary does on a key it holds already.
void addEntry(TResourceHelper::TStringDictionary &aDict, const QString &aKey, const QString &aValue) {
  if (aDict.contains(aKey))
    throw rtl::EListError(QStringLiteral("Duplicates not allowed: %1").arg(aKey));
  aDict.insert(aKey, aValue);
}

// Fills aDict through OnFillStrings; the lists live only for this call.
void fillThroughCallback(TResourceHelper::TStringDictionary &aDict, const QString &aPattern) {
  QStringList idents;
  QStringList results;
  TResourceHelper::OnFillStrings(aPattern, CurrentLanguage, idents, results);
  TResourceHelper::FillStrings(&aDict, &idents, &results);
}

} // namespace

std::vector<TResourceHelper *> &TResourceHelper::liveInstanceList() {
  // Never destroyed: an instance that outlives static destruction still
  // finds the list when it leaves it.
  static auto *list = new std::vector<TResourceHelper *>();
  return *list;
}

const std::vector<TResourceHelper *> &TResourceHelper::LiveInstances() { return liveInstanceList(); }

void TResourceHelper::initializeStrings() {
  OnFillStrings = nullptr;
  OnGetString = nullptr;
  OnPushIdent = nullptr;
  ClassStrings.clear();
  liveInstanceList().clear();
  ClassIdentPattern.clear();
}

void TResourceHelper::finalizeStrings() {
  // Instances still alive belong to their owners; they only leave the list.
  ClassStrings.clear();
  liveInstanceList().clear();
}

QString TResourceHelper::ClassGetString(const QString &Ident) {
  if (StringSource != ssCallback) {
    const auto found = ClassStrings.constFind(Ident);
    if (found != ClassStrings.constEnd())
      return *found;
  }
  QString result;
  if (GetStringNotFoundResult(Ident, result))
    return result;
  PushIdent(Ident);
  return result;
}

QString TResourceHelper::ClassGetString(const QString &Ident, const QString &Default) {
  if (StringSource != ssCallback) {
    const auto found = ClassStrings.constFind(Ident);
    if (found != ClassStrings.constEnd())
      return *found;
  }
  QString ident = Ident;
  QString text;
  const bool supplied = StringSource != ssTable && OnGetString && OnGetString(ident, text, CurrentLanguage);
  PushIdent(ident, Default);
  return supplied ? text : Default;
}

bool TResourceHelper::GetStringNotFoundResult(const QString &Ident, QString &Result_) {
  if (TTranslationFile::ClassGetString(Ident, CurrentLanguage, Result_))
    return true;
  switch (NotFoundResult) {
  case nfrEmpty:
    Result_.clear();
    return false;
  case nfrIdent:
    Result_ = Ident;
    return false;
  case nfrCallback:
    break;
  }
  QString ident = Ident;
  QString text;
  if (OnGetString && OnGetString(ident, text, CurrentLanguage)) {
    Result_ = text;
    return true;
  }
  Result_ = ident;
  return false;
}

void TResourceHelper::PushIdent(const QString &Ident) { PushIdent(Ident, Ident, CurrentLanguage); }

void TResourceHelper::PushIdent(const QString &Ident, const QString &Result) {
  PushIdent(Ident, Result, CurrentLanguage);
}

void TResourceHelper::PushIdent(const QString &Ident, const QString &Result, const TLangString &Language) {
  if (OnPushIdent)
    OnPushIdent(rtl::AsciiUpperCase(Ident), Result, Language);
}

void TResourceHelper::InitClassStrings() {
  if (!OnFillStrings || ClassIdentPattern.isEmpty())
    return;
  fillThroughCallback(ClassStrings, ClassIdentPattern);
}

void TResourceHelper::FillStrings(TStringDictionary *Dict, const QStringList *Idents, const QStringList *Results) {
  if (!Dict)
    return;
  Dict->clear();
  const qsizetype identCount = Idents ? Idents->size() : 0;
  const qsizetype resultCount = Results ? Results->size() : 0;
  if (identCount == 0) {
    for (qsizetype i = 0; i < resultCount; ++i)
      addEntry(*Dict, QString::number(i), Results->at(i));
    return;
  }
  for (qsizetype i = 0; i < identCount; ++i)
    addEntry(*Dict, Idents->at(i), i < resultCount ? Results->at(i) : QString());
}

void TResourceHelper::ClearStrings() {
  ClassStrings.clear();
  for (TResourceHelper *instance : liveInstanceList())
    instance->FInstanceStrings.clear();
}

void TResourceHelper::RefreshStrings() {
  ClassStrings.clear();
  InitClassStrings();
  // A callback may create or destroy instances meanwhile: the walk goes over
  // the instances alive at its start and skips each that has gone since.
  // One created meanwhile has loaded its table from the fresh ClassStrings.
  const std::vector<TResourceHelper *> snapshot = liveInstanceList();
  for (TResourceHelper *instance : snapshot) {
    const auto &live = liveInstanceList();
    if (std::find(live.begin(), live.end(), instance) == live.end())
      continue;
    instance->FInstanceStrings.clear();
    instance->InitInstanceStrings();
  }
}

TResourceHelper::TResourceHelper(const QString &IdentPattern, TIdentPatternType PatternType)
    : FIdentPattern(IdentPattern), FPatternType(PatternType) {
  liveInstanceList().push_back(this);
  try {
    InitInstanceStrings();
  } catch (...) {
    // No instance results: the destructor's work is done here.
    auto &instances = liveInstanceList();
    instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
    throw;
  }
}

TResourceHelper::~TResourceHelper() {
  auto &instances = liveInstanceList();
  instances.erase(std::remove(instances.begin(), instances.end(), this), instances.end());
}

void TResourceHelper::InitInstanceStrings() {
  switch (FPatternType) {
  case iptRegEx: {
    if (ClassStrings.isEmpty())
      return;
    // The engine's default options, as the selection of idents asks for them,
    // not IsRegExMatch's: no Unicode mode (an ident that is not valid UTF-16
    // is matched unit by unit, never an error), the default line break, and
    // empty matches allowed, so that an empty pattern selects every ident.
    const rtl::TRegEx regex(FIdentPattern, rtl::rcoNone);
    rtl::TRegExMatch match(regex);
    for (auto entry = ClassStrings.constBegin(); entry != ClassStrings.constEnd(); ++entry) {
      if (match.Find(entry.key(), rtl::rmoNone))
        addEntry(FInstanceStrings, entry.key(), entry.value());
    }
    return;
  }
  case iptSQL:
    if (OnFillStrings)
      fillThroughCallback(FInstanceStrings, FIdentPattern);
    return;
  }
}

QString TResourceHelper::GetString(const QString &Ident) const {
  const auto found = FInstanceStrings.constFind(Ident);
  return found != FInstanceStrings.constEnd() ? *found : ClassGetString(Ident);
}

QString TResourceHelper::GetString(const QString &Ident, const QString &Default) const {
  const auto found = FInstanceStrings.constFind(Ident);
  return found != FInstanceStrings.constEnd() ? *found : ClassGetString(Ident, Default);
}
