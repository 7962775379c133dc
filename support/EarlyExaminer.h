// EarlyExaminer: how the program was started (its chain of ancestor
// executables) and where its module file lives, recorded once at start.
// Nothing here raises, shows a message or waits: what cannot be found stays
// empty or is marked "Error".
#pragma once

#include "SupportExport.h"

#include <QString>
#include <functional>
#include <optional>

namespace EarlyExaminer {

// One row of the process table.
struct TPE {
  // The executable's file name without its folder.
  QString ExeName;
  // The id of the process that started it.
  quint32 ParentProcess = 0;
};

// File names of the ancestor executables, farthest first, the program's own
// last, joined by "/"; "Error" when the program's own process could not be read.
extern TARNWICK_SUPPORT_EXPORT QString ProcessChain;
// The program's own executable file name as the process table lists it.
extern TARNWICK_SUPPORT_EXPORT QString ProcessExeName;
// The parent process's executable file name; empty when the parent is gone.
extern TARNWICK_SUPPORT_EXPORT QString ParentExeName;
// Canonical path of the running module file; empty when it cannot be found.
extern TARNWICK_SUPPORT_EXPORT QString ModulePath;
// Settings, read anew by each question: one alternative per line. A line
// counts when it occurs anywhere in ProcessChain, letter case aside.
extern TARNWICK_SUPPORT_EXPORT QString WebServerProcesses;  // initially "w3wp.exe"
extern TARNWICK_SUPPORT_EXPORT QString ServiceProcessChain; // initially "wininit.exe/services.exe/"

// Builds ProcessChain, ProcessExeName and ParentExeName once; later calls
// return at once, also after a failed attempt.
TARNWICK_SUPPORT_EXPORT void SetProcessInfo();
// Computes ModulePath once; later calls return at once.
TARNWICK_SUPPORT_EXPORT void SetModulePath();
// SetModulePath, then ModulePath.
TARNWICK_SUPPORT_EXPORT QString GetModulePath();

// True when ProcessChain contains one of Lines (split at line breaks, each
// trimmed of blanks and control characters, blank lines never match); the
// letters a to z compare without regard to case.
TARNWICK_SUPPORT_EXPORT bool ChainContains(const QString &Lines);
// SetProcessInfo, then ChainContains(WebServerProcesses). No web framework
// runs in this library, so its application object never exists.
TARNWICK_SUPPORT_EXPORT bool IsWebProcess();
// SetProcessInfo, then ChainContains(ServiceProcessChain).
TARNWICK_SUPPORT_EXPORT bool IsServiceProcess();
// Neither IsWebProcess nor IsServiceProcess.
TARNWICK_SUPPORT_EXPORT bool IsDesktopProcess();

// Start-up work: SetProcessInfo, then SetModulePath. Exit work: empties the
// four recorded values. Each runs once per process; exit only after start-up.
TARNWICK_SUPPORT_EXPORT void Initialize();
TARNWICK_SUPPORT_EXPORT void Finalize();

// What a walk up the process tree found.
struct TProcessChainResult {
  bool Failed = false; // the process itself had no row
  QString ProcessChain;
  QString ProcessExeName;
  QString ParentExeName;
};
// Source of one process's row, none when the process has no (readable) row.
using TProcessRowReader = std::function<std::optional<TPE>(quint32 aProcessId)>;
// Walks from aProcessId up through its parents, reading only those rows. The
// walk ends at the first id without a row (a parent no longer running) or at
// an id it has visited already (id reuse can close a circle); the chain then
// holds the processes walked so far.
TARNWICK_SUPPORT_EXPORT TProcessChainResult ExamineProcessChain(quint32 aProcessId, const TProcessRowReader &aReadRow);

} // namespace EarlyExaminer
