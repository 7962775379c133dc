// The operating system's process table, read one process at a time, so that
// walking a process's ancestors costs by their number, not by the number of
// processes running.
#pragma once

#include <QString>
#include <optional>

namespace platform {

// One row of the process table.
struct ProcessRow {
  // The executable's file name without its folder.
  QString ExeName;
  // The id of the process that started it.
  quint32 ParentProcess = 0;
};

quint32 CurrentProcessId();

// Where the process table is read from: "/proc" on Linux.
QString DefaultProcRoot();

// The row of process aProcessId in the process table found under aProcRoot;
// none when the process does not exist there or its entry cannot be read.
// The name is the executable's file name where the process's executable link
// can be read, else the file name of its first argument, else the short name
// the kernel keeps for it. Never raises.
std::optional<ProcessRow> ReadProcessRow(quint32 aProcessId, const QString &aProcRoot);

} // namespace platform
