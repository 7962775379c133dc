// Process context recorded at start.
#include "EarlyExaminer.h"

#include "context/ProcessTableRows_p.h"
#include "platform/ModulePath.h"
#include "rtl/AsciiText.h"

#include <QHash>
#include <QRegularExpression>

namespace EarlyExaminer {

QString ProcessChain;
QString ProcessExeName;
QString ParentExeName;
QString ModulePath;
QString WebServerProcesses = QStringLiteral("w3wp.exe");
QString ServiceProcessChain = QStringLiteral("wininit.exe/services.exe/");

namespace {
bool processInfoDone = false;
bool modulePathDone = false;
bool initialized = false;
bool finalized = false;
} // namespace

TProcessChainResult ExamineProcessChain(quint32 aProcessId, const TProcessRowReader &aReadRow) {
  TProcessChainResult result;
  QHash<quint32, TPE> table; // the rows walked, also the ids visited
  QStringList names;
  for (quint32 id = aProcessId; !table.contains(id);) {
    const std::optional<TPE> row = aReadRow(id);
    if (!row)
      break;
    table.insert(id, *row);
    names.prepend(row->ExeName);
    id = row->ParentProcess;
  }
  const auto self = table.constFind(aProcessId);
  if (self == table.constEnd()) {
    result.Failed = true;
    return result;
  }
  result.ProcessChain = names.join(u'/');
  result.ProcessExeName = self->ExeName;
  const auto parent = table.constFind(self->ParentProcess);
  if (parent != table.constEnd())
    result.ParentExeName = parent->ExeName;
  return result;
}

void SetProcessInfo() {
  if (processInfoDone)
    return;
  // Set first: a failed attempt is not repeated.
  processInfoDone = true;
  try {
    const QString procRoot = platform::DefaultProcRoot();
    const TProcessChainResult found = ExamineProcessChain(
        platform::CurrentProcessId(), [&procRoot](quint32 id) { return context::ReadProcessEntry(id, procRoot); });
    if (found.Failed) {
      ProcessChain = QStringLiteral("Error");
      return;
    }
    ProcessChain = found.ProcessChain;
    ProcessExeName = found.ProcessExeName;
    ParentExeName = found.ParentExeName;
  } catch (...) {
    ProcessChain = QStringLiteral("Error");
  }
}

void SetModulePath() {
  if (modulePathDone)
    return;
  ModulePath = platform::CurrentModulePath();
  modulePathDone = true;
}

QString GetModulePath() {
  SetModulePath();
  return ModulePath;
}

bool ChainContains(const QString &Lines) {
  static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
  const QString chain = rtl::AsciiUpperCase(ProcessChain);
  for (const QString &line : Lines.split(lineBreak)) {
    const QString part = rtl::TrimBlanksAndControls(rtl::AsciiUpperCase(line));
    if (!part.isEmpty() && chain.contains(part))
      return true;
  }
  return false;
}

bool IsWebProcess() {
  SetProcessInfo();
  return ChainContains(WebServerProcesses);
}

bool IsServiceProcess() {
  SetProcessInfo();
  return ChainContains(ServiceProcessChain);
}

bool IsDesktopProcess() { return !IsWebProcess() && !IsServiceProcess(); }

void Initialize() {
  if (initialized)
    return;
  initialized = true;
  SetProcessInfo();
  SetModulePath();
}

void Finalize() {
  if (!initialized || finalized)
    return;
  finalized = true;
  ProcessExeName.clear();
  ParentExeName.clear();
  ProcessChain.clear();
  ModulePath.clear();
}

} // namespace EarlyExaminer
