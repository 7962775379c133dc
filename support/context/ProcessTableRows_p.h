// The process table's rows as the process context takes them: the platform
// reads a row, the context keeps it as its own TPE.
#pragma once

#include "EarlyExaminer.h"
#include "platform/ProcessTable.h"

#include <optional>

namespace context {

// The row of process aProcessId under aProcRoot (platform::ReadProcessRow)
// as a TPE; none when there is none. Never raises.
inline std::optional<EarlyExaminer::TPE> ReadProcessEntry(quint32 aProcessId, const QString &aProcRoot) {
  const std::optional<platform::ProcessRow> row = platform::ReadProcessRow(aProcessId, aProcRoot);
  if (!row)
    return std::nullopt;
  return EarlyExaminer::TPE{row->ExeName, row->ParentProcess};
}

} // namespace context
