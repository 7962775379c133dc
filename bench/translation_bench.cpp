// The translation catalogue with 100,000 idents, each with a German and an
// English text: saving and loading a catalogue file (MB/s of the file), the
// load at start, look-ups by ident and language (hits and misses) against
// GNU gettext's dgettext on a .mo compiled by msgfmt from the same English
// texts, and a rename (one entry moved) against sorting the whole list
// again. Ratios of ours to each peer are printed at the end. Keys compare by
// the collation of the user's locale (LC_COLLATE / LANG), as in use.
#include "TranslationFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>
#include <libintl.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int identCount = 100000;
constexpr char gettextDomain[] = "macformatter_bench";

// The catalogue's texts, the file written from them, and the same English
// texts as a gettext catalogue.
struct Data {
  QTemporaryDir folder;
  QString catalogueFile;
  QString reversedFile; // the same records, last first
  qint64 catalogueBytes = 0;
  QStringList idents;             // in random order
  QStringList absentIdents;       // never in the catalogue
  std::vector<QByteArray> identsUtf8, absentUtf8;
};

Data &data() {
  static Data d = [] {
    Data x;
    std::mt19937 random(7);
    const char *const verbs[] = {"Load", "Save", "Open", "Close", "Read", "Write", "Find", "Sort"};
    const char *const reasons[] = {"Failed", "NotFound", "Denied", "Busy", "Damaged", "Skipped"};
    QStringList german, english;
    for (int i = 0; i < identCount; ++i) {
      const QString ident = QStringLiteral("TUnit%1.%2-%3-%s(FileName)")
                                .arg(i, 6, 10, QChar(u'0'))
                                .arg(QLatin1String(verbs[random() % 8]), QLatin1String(reasons[random() % 6]));
      x.idents << ident;
      x.absentIdents << ident + QStringLiteral("-absent");
      german << QStringLiteral("Beim Bearbeiten der Datei %s ist der Fehler %1 aufgetreten.").arg(i);
      english << QStringLiteral("The error %1 occurred while the file %s was being processed.").arg(i);
    }

    // The catalogue file, written by a catalogue.
    x.catalogueFile = x.folder.filePath(QStringLiteral("bench.trn"));
    {
      TTranslationFile file(x.catalogueFile);
      for (int i = 0; i < identCount; ++i) {
        const quint32 index = file.AddOrSet(x.idents[i], TLangString("DE"), german[i]);
        file.SetTranslation(index, TLangString("EN"), english[i]);
      }
      file.Save();
    }
    x.catalogueBytes = QFile(x.catalogueFile).size();
    {
      QFile in(x.catalogueFile);
      in.open(QIODevice::ReadOnly);
      rtl::TMemoryStream sorted(in.readAll());
      std::vector<std::unique_ptr<TTranslationEntry>> entries;
      for (qint64 offset = 0; offset < sorted.Size(); offset = entries.back()->Read(sorted, offset))
        entries.push_back(std::make_unique<TTranslationEntry>(QString()));
      rtl::TMemoryStream reversed;
      qint64 offset = 0;
      for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        offset = (*it)->Write(reversed, offset);
      x.reversedFile = x.folder.filePath(QStringLiteral("reversed.trn"));
      QFile out(x.reversedFile);
      out.open(QIODevice::WriteOnly);
      out.write(reversed.Bytes());
    }

    // The gettext catalogue: <folder>/en/LC_MESSAGES/<domain>.mo.
    const QString po = x.folder.filePath(QStringLiteral("bench.po"));
    {
      QFile out(po);
      out.open(QIODevice::WriteOnly);
      QTextStream text(&out);
      text << "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n";
      for (int i = 0; i < identCount; ++i)
        text << "#, no-c-format\nmsgid \"" << x.idents[i] << "\"\nmsgstr \"" << english[i] << "\"\n\n";
    }
    const QString moFolder = x.folder.filePath(QStringLiteral("en/LC_MESSAGES"));
    QDir().mkpath(moFolder);
    if (QProcess::execute(QStringLiteral("msgfmt"),
                          {QStringLiteral("-o"), moFolder + u'/' + QLatin1String(gettextDomain) + QStringLiteral(".mo"), po}) != 0) {
      std::fprintf(stderr, "msgfmt failed (is the gettext package installed?)\n");
      std::exit(1);
    }
    std::setlocale(LC_ALL, "C.UTF-8");
    setenv("LANGUAGE", "en", 1);
    bindtextdomain(gettextDomain, x.folder.path().toLocal8Bit().constData());

    std::shuffle(x.idents.begin(), x.idents.end(), random);
    for (const QString &ident : std::as_const(x.idents))
      x.identsUtf8.push_back(ident.toUtf8());
    for (const QString &ident : std::as_const(x.absentIdents))
      x.absentUtf8.push_back(ident.toUtf8());
    // The application-wide catalogue: the program "bench.exe" beside bench.trn.
    TTranslationFile::ClassCreate(x.folder.filePath(QStringLiteral("bench.exe")));
    if (std::string(dgettext(gettextDomain, x.identsUtf8[0].constData())) == x.identsUtf8[0].toStdString()) {
      std::fprintf(stderr, "gettext found no translation: the comparison would be void\n");
      std::exit(1);
    }
    return x;
  }();
  return d;
}

void BM_Save(benchmark::State &state) {
  Data &d = data();
  TTranslationFile file(d.catalogueFile);
  for (auto _ : state) {
    file.Add(d.idents[0]); // marks it changed, changes nothing
    file.Save();
  }
  state.SetBytesProcessed(state.iterations() * d.catalogueBytes);
}

// Loading the file as written (sorted), or with its records in reverse
// order, which costs O(n log n) comparisons instead of n.
void BM_Load(benchmark::State &state, bool reversed) {
  Data &d = data();
  for (auto _ : state) {
    auto file = std::make_unique<TTranslationFile>();
    file->LoadFromFile(reversed ? d.reversedFile : d.catalogueFile);
    benchmark::DoNotOptimize(file->Count());
    state.PauseTiming();
    file.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * d.catalogueBytes);
}

void BM_LoadAtStart(benchmark::State &state) {
  Data &d = data();
  for (auto _ : state) {
    TTranslationFile::ClassCreate(d.folder.filePath(QStringLiteral("bench.exe")));
    state.PauseTiming();
    TTranslationFile::ClassDestroy();
    state.ResumeTiming();
  }
  TTranslationFile::ClassCreate(d.folder.filePath(QStringLiteral("bench.exe")));
  state.SetBytesProcessed(state.iterations() * d.catalogueBytes);
}

void BM_LookupOurs(benchmark::State &state, bool hit) {
  Data &d = data();
  const QStringList &idents = hit ? d.idents : d.absentIdents;
  const TLangString english("EN");
  std::size_t i = 0;
  QString result;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TTranslationFile::ClassGetString(idents[static_cast<qsizetype>(i)], english, result));
    i = (i + 1) % identCount;
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_LookupGettext(benchmark::State &state, bool hit) {
  Data &d = data();
  const std::vector<QByteArray> &idents = hit ? d.identsUtf8 : d.absentUtf8;
  std::size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(dgettext(gettextDomain, idents[i].constData()));
    i = (i + 1) % identCount;
  }
  state.SetItemsProcessed(state.iterations());
}

// Renaming one ident of 100,000 to a name that sorts elsewhere, and back:
// ours moves the one entry; the peer renames the key and sorts the whole
// list again.
void BM_Rename(benchmark::State &state, bool fullSort) {
  Data &d = data();
  rtl::TStringList list(rtl::TDuplicates::dupError, false);
  list.SetSorted(false);
  for (const QString &ident : std::as_const(d.idents))
    list.Add(ident);
  list.SetSorted(true);
  std::size_t i = 0;
  for (auto _ : state) {
    const qsizetype index = list.IndexOf(d.idents[static_cast<qsizetype>(i)]);
    const qsizetype moved = list.SetKey(index, d.absentIdents[static_cast<qsizetype>(i)]);
    if (fullSort) {
      list.SetSorted(false);
      list.SetSorted(true);
    }
    list.SetKey(moved, d.idents[static_cast<qsizetype>(i)]);
    i = (i + 1) % identCount;
  }
}

// After the usual table: ours against each peer of the same case, as time
// per operation (ratio > 1: ours is faster), and the file speeds.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
      const std::string name = run.benchmark_name();
      const auto slash = name.rfind('/');
      if (slash != std::string::npos)
        FTimes[name.substr(0, slash)][name.substr(slash + 1)] = run.GetAdjustedCPUTime();
    }
  }

  void Finalize() override {
    std::printf("\n%-16s %-9s %14s %14s %9s\n", "case", "peer", "ours ns/op", "peer ns/op", "ratio");
    for (const auto &[caseName, times] : FTimes) {
      const auto ours = times.find("ours");
      if (ours == times.end())
        continue;
      for (const auto &[peer, time] : times) {
        if (peer != "ours")
          std::printf("%-16s %-9s %14.1f %14.1f %8.2fx\n", caseName.c_str(), peer.c_str(), ours->second, time,
                      time / ours->second);
      }
    }
    ConsoleReporter::Finalize();
  }

private:
  std::map<std::string, std::map<std::string, double>> FTimes;
};

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::RegisterBenchmark("Save", BM_Save)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("Load", BM_Load, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadReversed", BM_Load, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LoadAtStart", BM_LoadAtStart)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("LookupHit/ours", BM_LookupOurs, true);
  benchmark::RegisterBenchmark("LookupHit/gettext", BM_LookupGettext, true);
  benchmark::RegisterBenchmark("LookupMiss/ours", BM_LookupOurs, false);
  benchmark::RegisterBenchmark("LookupMiss/gettext", BM_LookupGettext, false);
  benchmark::RegisterBenchmark("Rename/ours", BM_Rename, false)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("Rename/fullsort", BM_Rename, true)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
