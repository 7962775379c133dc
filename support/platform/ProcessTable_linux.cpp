// The process table from /proc: <pid>/stat for the parent id and the short
// name, <pid>/exe and <pid>/cmdline for the executable's file name.
#include "platform/ProcessTable.h"

#include <QByteArray>
#include <QList>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// Reads at most aLimit bytes of a small /proc file; none when it cannot be opened.
std::optional<QByteArray> readSmallFile(const QByteArray &aPath, qsizetype aLimit) {
  const int fd = ::open(aPath.constData(), O_RDONLY | O_CLOEXEC);
  if (fd < 0)
    return std::nullopt;
  QByteArray data(aLimit, Qt::Uninitialized);
  qsizetype filled = 0;
  while (filled < aLimit) {
    const ssize_t n = ::read(fd, data.data() + filled, static_cast<size_t>(aLimit - filled));
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    filled += n;
  }
  ::close(fd);
  data.truncate(filled);
  return data;
}

QString baseName(const QByteArray &aPath) {
  return QString::fromLocal8Bit(aPath.mid(aPath.lastIndexOf('/') + 1));
}

// The file name of the link target, without the mark the kernel adds when
// the file was deleted after the start.
QString exeLinkName(const QByteArray &aLinkPath) {
  char target[4096];
  const ssize_t n = ::readlink(aLinkPath.constData(), target, sizeof target);
  if (n <= 0 || n == static_cast<ssize_t>(sizeof target))
    return {};
  QByteArray path(target, n);
  static const QByteArray deletedMark(" (deleted)");
  if (path.endsWith(deletedMark))
    path.chop(deletedMark.size());
  return baseName(path);
}

} // namespace

quint32 CurrentProcessId() { return static_cast<quint32>(::getpid()); }

QString DefaultProcRoot() { return QStringLiteral("/proc"); }

std::optional<ProcessRow> ReadProcessRow(quint32 aProcessId, const QString &aProcRoot) {
  const QByteArray folder = aProcRoot.toLocal8Bit() + '/' + QByteArray::number(aProcessId) + '/';
  // "pid (comm) state ppid ...": the short name may hold spaces and
  // parentheses, so the fields after it are found from the last ")".
  const auto stat = readSmallFile(folder + "stat", 1024);
  if (!stat)
    return std::nullopt;
  const qsizetype open = stat->indexOf('(');
  const qsizetype close = stat->lastIndexOf(')');
  if (open < 0 || close < open)
    return std::nullopt;
  const QList<QByteArray> fields = stat->mid(close + 1).simplified().split(' ');
  bool numeric = false;
  const qulonglong parent = fields.size() >= 2 ? fields[1].toULongLong(&numeric) : 0;
  if (!numeric || parent > 0xFFFFFFFFu)
    return std::nullopt;

  ProcessRow row;
  row.ParentProcess = static_cast<quint32>(parent);
  row.ExeName = exeLinkName(folder + "exe");
  if (row.ExeName.isEmpty()) {
    // Another user's process: its link cannot be read, its arguments can.
    if (const auto cmdline = readSmallFile(folder + "cmdline", 4096))
      row.ExeName = baseName(QByteArray(cmdline->constData(), qstrnlen(cmdline->constData(), cmdline->size())));
  }
  if (row.ExeName.isEmpty())
    row.ExeName = QString::fromLocal8Bit(stat->mid(open + 1, close - open - 1));
  return row;
}

} // namespace platform
