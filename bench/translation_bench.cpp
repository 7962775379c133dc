// The translation catalogue at 10,000, 100,000 and 1,000,000 idents, each
// with a German and an English text:
//   - loading (at start, and by a catalogue object) and saving, in MB/s of
//     the file, each in a fresh process (the file in the page cache) and in
//     a warm loop (fresh ones also in processor time), with the memory that
//     the loaded catalogue takes against the file's size (the private
//     resident growth; also with the pages of library code that the load
//     meets for the first time, which other processes share);
//   - look-ups by ident and language at 100,000 idents, hits and misses in
//     random order, against GNU gettext's dgettext on a .mo compiled by
//     msgfmt from the same English texts. Both sides first look up every
//     ident once (gettext's first look-up of an ident is slow), then ours
//     and gettext's alternate, round by round (each first in every other
//     round), over the same shuffled idents;
//     the ratio (gettext's time / ours, > 1: ours is faster) is taken per
//     round. Hits are timed twice on gettext's side: as it hands back a
//     pointer, and with the text read, as ours hands the text over.
// Every figure is the median of several runs, with the spread (lowest and
// highest) beside it. Keys compare by the collation of the user's locale
// (LC_COLLATE / LANG), as in use.
//   translation_bench [--quick] [--lookups]   (--lookups: the look-ups alone)
#include "PairedRuns.h"
#include "Spread.h"
#include "TranslationFiles.h"
#include "rtl/ErrorBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <libintl.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr char gettextDomain[] = "macformatter_bench";
constexpr int runs = 7;

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()> &aWork) {
  const auto start = Clock::now();
  aWork();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

QString identOf(int aIndex) {
  static const char *const verbs[] = {"Load", "Save", "Open", "Close", "Read", "Write", "Find", "Sort"};
  static const char *const reasons[] = {"Failed", "NotFound", "Denied", "Busy", "Damaged", "Skipped"};
  return QStringLiteral("TUnit%1.%2-%3-%s(FileName)")
      .arg(aIndex, 7, 10, QChar(u'0'))
      .arg(QLatin1String(verbs[aIndex % 8]), QLatin1String(reasons[aIndex % 6]));
}
QString germanOf(int aIndex) { return QStringLiteral("Beim Bearbeiten der Datei %s ist der Fehler %1 aufgetreten.").arg(aIndex); }
QString englishOf(int aIndex) { return QStringLiteral("The error %1 occurred while the file %s was being processed.").arg(aIndex); }

void appendU32(QByteArray &aTo, quint32 aValue) {
  char bytes[4];
  qToLittleEndian(aValue, bytes);
  aTo.append(bytes, 4);
}

void appendText(QByteArray &aTo, const QString &aText) {
  for (const QChar c : aText) {
    aTo.append(static_cast<char>(c.unicode() & 0xFF));
    aTo.append(static_cast<char>(c.unicode() >> 8));
  }
}

// A catalogue file of aCount idents as a catalogue writes it (sorted: the
// idents differ first in their fixed-width numbers), built byte by byte.
void writeCatalogue(const QString &aPath, int aCount) {
  QFile out(aPath);
  out.open(QIODevice::WriteOnly | QIODevice::Truncate);
  QByteArray bytes;
  for (int i = 0; i < aCount; ++i) {
    const QString ident = identOf(i), german = germanOf(i), english = englishOf(i);
    appendU32(bytes, static_cast<quint32>(2 * ident.size()));
    appendText(bytes, ident);
    appendU32(bytes, static_cast<quint32>(8 + 2 * ident.size() + 16 + 2 * german.size() + 2 * english.size()));
    bytes.append("DE");
    appendU32(bytes, static_cast<quint32>(2 * german.size()));
    appendText(bytes, german);
    bytes.append(2, '\0');
    bytes.append("EN");
    appendU32(bytes, static_cast<quint32>(2 * english.size()));
    appendText(bytes, english);
    bytes.append(2, '\0');
    if (bytes.size() > (8 << 20)) {
      out.write(bytes);
      bytes.clear();
    }
  }
  bytes.chop(1); // the final filler byte, which the writer never stores
  out.write(bytes);
}

// Resident memory of this process, in bytes: all of it, and its private
// part (resident less the pages of files, such as library code met for the
// first time, which other processes share).
struct Resident {
  qint64 all = 0, own = 0;
};
Resident residentBytes() {
  QFile status(QStringLiteral("/proc/self/statm"));
  status.open(QIODevice::ReadOnly);
  const QList<QByteArray> fields = status.readAll().split(' ');
  if (fields.size() < 3)
    return {};
  return {fields[1].toLongLong() * 4096, (fields[1].toLongLong() - fields[2].toLongLong()) * 4096};
}

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// --- The fresh process: one operation, its time and memory printed ----------

int runChild(const QString &aMode, const QString &aFile) {
  rtl::SetErrorBoxHook([](const QString &aText) { std::fprintf(stderr, "box: %s\n", qPrintable(aText)); });
  const QString program = aFile.chopped(4) + QStringLiteral(".exe");
  const Resident before = residentBytes();
  const double cpuBefore = processCpuSeconds();
  double seconds = 0;
  Resident after;
  if (aMode == QLatin1String("load-start")) {
    seconds = secondsOf([&] { TTranslationFile::ClassCreate(program); });
    after = residentBytes();
  } else if (aMode == QLatin1String("load-file")) {
    TTranslationFile file;
    seconds = secondsOf([&] { file.LoadFromFile(aFile); });
    after = residentBytes();
  } else { // save: a loaded catalogue with one change written back
    TTranslationFile file(aFile);
    file.AddOrSet(identOf(0), TLangString("EN"), englishOf(0));
    const double cpuStart = processCpuSeconds();
    seconds = secondsOf([&] { file.Save(); });
    std::printf("%.6f %.6f 0 0\n", seconds, processCpuSeconds() - cpuStart);
    return 0;
  }
  std::printf("%.6f %.6f %lld %lld\n", seconds, processCpuSeconds() - cpuBefore,
              static_cast<long long>(after.all - before.all), static_cast<long long>(after.own - before.own));
  return 0;
}

struct ChildResult {
  double seconds, cpu;
  qint64 kept, keptOwn; // resident growth: all of it, and the private part
};

ChildResult runFresh(const QString &aMode, const QString &aFile) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), aMode, aFile});
  child.waitForFinished(-1);
  const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
  if (child.exitCode() != 0 || fields.size() != 4) {
    std::fprintf(stderr, "the %s child failed: %s\n", qPrintable(aMode), child.readAllStandardError().constData());
    std::exit(1);
  }
  return {fields[0].toDouble(), fields[1].toDouble(), fields[2].toLongLong(), fields[3].toLongLong()};
}

void readIntoPageCache(const QString &aPath) {
  QFile f(aPath);
  f.open(QIODevice::ReadOnly);
  while (!f.read(1 << 20).isEmpty()) {
  }
}

// --- Load and save ------------------------------------------------------------

void benchFiles(const QString &aFolder, int aCount) {
  const QString file = aFolder + QStringLiteral("/cat%1.trn").arg(aCount);
  writeCatalogue(file, aCount);
  const double megabytes = QFile(file).size() / 1e6;
  readIntoPageCache(file);

  std::vector<double> freshStart, freshFile, freshSave, freshStartCpu, freshFileCpu, freshSaveCpu, memory, resident;
  for (int i = 0; i < runs; ++i) {
    const ChildResult start = runFresh(QStringLiteral("load-start"), file);
    freshStart.push_back(megabytes / start.seconds);
    freshStartCpu.push_back(megabytes / start.cpu);
    memory.push_back(start.keptOwn / (megabytes * 1e6));
    resident.push_back(start.kept / (megabytes * 1e6));
    const ChildResult load = runFresh(QStringLiteral("load-file"), file);
    freshFile.push_back(megabytes / load.seconds);
    freshFileCpu.push_back(megabytes / load.cpu);
    const ChildResult save = runFresh(QStringLiteral("save"), file);
    freshSave.push_back(megabytes / save.seconds);
    freshSaveCpu.push_back(megabytes / save.cpu);
    readIntoPageCache(file);
  }

  std::vector<double> warmStart, warmFile, warmSave;
  const QString program = file.chopped(4) + QStringLiteral(".exe");
  for (int i = 0; i < runs; ++i) {
    warmStart.push_back(megabytes / secondsOf([&] { TTranslationFile::ClassCreate(program); }));
    TTranslationFile::ClassDestroy();
    auto loaded = std::make_unique<TTranslationFile>();
    warmFile.push_back(megabytes / secondsOf([&] { loaded->LoadFromFile(file); }));
    loaded->Add(identOf(0)); // marks it changed, changes nothing
    warmSave.push_back(megabytes / secondsOf([&] { loaded->Save(); }));
  }

  const auto line = [&](const char *aWhat, const std::vector<double> &aValues, const char *aUnit) {
    const bench::TSpread s = bench::SpreadOf(aValues);
    std::printf("%9d %-22s %9.2f %s  (%.2f - %.2f)\n", aCount, aWhat, s.Median, aUnit, s.Low, s.High);
  };
  std::printf("\n%9s %-22s %9s\n", "idents", "case", "median");
  std::printf("%9d %-22s %9.1f MB\n", aCount, "file size", megabytes);
  line("load at start, fresh", freshStart, "MB/s");
  line("  in processor time", freshStartCpu, "MB/s");
  line("load at start, warm", warmStart, "MB/s");
  line("LoadFromFile, fresh", freshFile, "MB/s");
  line("  in processor time", freshFileCpu, "MB/s");
  line("LoadFromFile, warm", warmFile, "MB/s");
  line("Save, fresh", freshSave, "MB/s");
  line("  in processor time", freshSaveCpu, "MB/s");
  line("Save, warm", warmSave, "MB/s");
  line("memory / file size", memory, "x   ");
  line("  with code first met", resident, "x   ");
  QFile::remove(file);
}

// --- Look-ups against gettext -----------------------------------------------

void benchLookups(const QString &aFolder, int aCount) {
  const QString file = aFolder + QStringLiteral("/bench.trn");
  writeCatalogue(file, aCount);
  const QString po = aFolder + QStringLiteral("/bench.po");
  {
    QFile out(po);
    out.open(QIODevice::WriteOnly);
    QTextStream text(&out);
    text << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
    for (int i = 0; i < aCount; ++i)
      text << "#, no-c-format\nmsgid \"" << identOf(i) << "\"\nmsgstr \"" << englishOf(i) << "\"\n\n";
  }
  const QString moFolder = aFolder + QStringLiteral("/en/LC_MESSAGES");
  QDir().mkpath(moFolder);
  if (QProcess::execute(QStringLiteral("msgfmt"),
                        {QStringLiteral("-o"), moFolder + u'/' + QLatin1String(gettextDomain) + QStringLiteral(".mo"), po}) != 0) {
    std::fprintf(stderr, "msgfmt failed (is the gettext package installed?)\n");
    std::exit(1);
  }
  std::setlocale(LC_MESSAGES, "C.UTF-8");
  setenv("LANGUAGE", "en", 1);
  bindtextdomain(gettextDomain, aFolder.toLocal8Bit().constData());
  TTranslationFile::ClassCreate(aFolder + QStringLiteral("/bench.exe"));

  std::mt19937 random(7);
  QStringList hits, misses;
  for (int i = 0; i < aCount; ++i) {
    hits << identOf(i);
    misses << identOf(i) + QStringLiteral("-absent");
  }
  std::shuffle(hits.begin(), hits.end(), random);
  std::shuffle(misses.begin(), misses.end(), random);
  std::vector<QByteArray> hitsUtf8, missesUtf8;
  for (const QString &ident : std::as_const(hits))
    hitsUtf8.push_back(ident.toUtf8());
  for (const QString &ident : std::as_const(misses))
    missesUtf8.push_back(ident.toUtf8());

  const TLangString english("EN");
  std::size_t found = 0;
  const auto ours = [&](const QStringList &aIdents) {
    QString result;
    for (const QString &ident : aIdents)
      found += TTranslationFile::ClassGetString(ident, english, result);
  };
  // gettext hands back a pointer into its file; "text read" also reads the
  // text (its length), the least that a caller does with it, as ours hands
  // the text over in a QString.
  const auto theirs = [&](const std::vector<QByteArray> &aIdents, bool aReadText) {
    for (const QByteArray &ident : aIdents) {
      const char *text = dgettext(gettextDomain, ident.constData());
      found += aReadText ? std::strlen(text) : text != ident.constData();
    }
  };
  // Every ident once on both sides before anything is timed.
  ours(hits);
  ours(misses);
  theirs(hitsUtf8, false);
  theirs(missesUtf8, false);
  if (std::string(dgettext(gettextDomain, hitsUtf8[0].constData())) == hitsUtf8[0].toStdString()) {
    std::fprintf(stderr, "gettext found no translation: the comparison would be void\n");
    std::exit(1);
  }

  std::printf("\n%9s %-16s %12s %14s %9s %18s\n", "idents", "look-up", "ours ns/op", "gettext ns/op", "ratio",
              "ratio spread");
  struct Case {
    const char *Name;
    bool Hit, ReadText;
  };
  for (const Case &c : {Case{"hit", true, false}, Case{"hit, text read", true, true}, Case{"miss", false, false}}) {
    const TPairedRuns rounds =
        RunPaired(runs, [&] { return secondsOf([&] { ours(c.Hit ? hits : misses); }); },
                  [&] { return secondsOf([&] { theirs(c.Hit ? hitsUtf8 : missesUtf8, c.ReadText); }); });
    const bench::TSpread r = bench::SpreadOf(bench::RatiosOf(rounds.Peer, rounds.Ours));
    std::printf("%9d %-16s %12.1f %14.1f %8.2fx %8.2f - %.2f\n", aCount, c.Name,
                bench::SpreadOf(rounds.Ours).Median * 1e9 / aCount, bench::SpreadOf(rounds.Peer).Median * 1e9 / aCount,
                r.Median, r.Low, r.High);
  }
  if (found == 0)
    std::printf("(nothing found)\n");
  TTranslationFile::ClassDestroy();
}

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QLatin1String("--child"))
    return runChild(args[2], args[3]);
  const bool quick = args.contains(QStringLiteral("--quick"));

  QTemporaryDir folder;
  std::printf("translation catalogue, %d runs each; median (lowest - highest)\n", runs);
  if (!args.contains(QStringLiteral("--lookups"))) {
    for (const int count : quick ? std::vector<int>{10000} : std::vector<int>{10000, 100000, 1000000})
      benchFiles(folder.path(), count);
  }
  benchLookups(folder.path(), quick ? 10000 : 100000);
  return 0;
}
