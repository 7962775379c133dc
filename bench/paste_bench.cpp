// A double click on the window's input field with a long text of mixed
// scripts on the clipboard: how long the event loop is blocked, from the
// mouse events of the double click (which load the system clipboard's text,
// put there by this process, into the field) until the window has refreshed
// and painted, once, as the event loop paints after a real double click.
// The peer is the toolkit alone: a bare line edit of the same size and font
// that loads the clipboard's text on the same double click, as its whole
// answer to it, and is painted: what any window that does this with a line
// edit pays.
//
// Texts of 1 kB to 1 MB of UTF-8 (Latin, Cyrillic, Greek, Arabic, Hebrew,
// Devanagari, Han, Hangul, emoji, with a MAC address now and then); each
// size in a warm loop (one window, the field emptied between rounds) and in
// fresh processes (the window shown, then the one double click timed). Ours
// and the peer run in turn, the peer first in every other round; medians
// with their spread (lowest to highest), the ratio round by round, in
// processor time of the process (a busy machine's waits are not ours) and in
// wall time. Runs on the offscreen platform unless one is chosen.
//
//   paste_bench [--rounds N] [--sizes 1000,32000,1000000]
//   paste_bench --child ours|peer BYTES      (one fresh measurement)
#include "uMain.h"

#include "PairedRuns.h"
#include "Spread.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QProcess>
#include <QTest>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

double processCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double wallSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// About aBytes of UTF-8: words of several scripts separated by blanks, a
// line break now and then, and a MAC address among them.
QString mixedText(qint64 aBytes) {
  static const char *const words[] = {
      "address",       "Gr\xC3\xBC\xC3\x9F" "e",
      "\xD0\xB0\xD0\xB4\xD1\x80\xD0\xB5\xD1\x81",                     // Cyrillic
      "\xCE\xB4\xCE\xB9\xCE\xB5\xCF\x8D\xCE\xB8\xCF\x85\xCE\xBD\xCF\x83\xCE\xB7", // Greek
      "\xD8\xB9\xD9\x86\xD9\x88\xD8\xA7\xD9\x86",                     // Arabic
      "\xD7\x9B\xD7\xAA\xD7\x95\xD7\x91\xD7\xAA",                     // Hebrew
      "\xE0\xA4\xAA\xE0\xA4\xA4\xE0\xA4\xBE",                         // Devanagari
      "\xE5\x9C\xB0\xE5\x9D\x80",                                     // Han
      "\xEC\xA3\xBC\xEC\x86\x8C",                                     // Hangul
      "\xF0\x9F\x98\x80\xF0\x9F\x8C\x8D",                             // emoji
      "00:1a:2b:3c:4d:5e"};
  std::mt19937 random(7);
  QByteArray utf8;
  utf8.reserve(aBytes + 64);
  while (utf8.size() < aBytes) {
    utf8 += words[random() % std::size(words)];
    utf8 += random() % 16 == 0 ? '\n' : ' ';
  }
  return QString::fromUtf8(utf8);
}

struct Cost {
  double cpu = 0, wall = 0; // seconds
  int paints = 0;           // how often the field that took the text was painted
};

// Counts the paint events of aWidget while it lives.
class PaintCount : public QObject {
public:
  explicit PaintCount(QWidget &aWidget) : FWidget(aWidget) { FWidget.installEventFilter(this); }
  ~PaintCount() override { FWidget.removeEventFilter(this); }
  int count() const { return FCount; }

protected:
  bool eventFilter(QObject * /*aWatched*/, QEvent *aEvent) override {
    FCount += aEvent->type() == QEvent::Paint;
    return false;
  }

private:
  QWidget &FWidget;
  int FCount = 0;
};

// Times aWork and everything that it leaves for the event loop (the
// refresh, the repaint of what changed), as long as the loop stays blocked.
// The test library's mouse events already run the event loop, which paints
// what the load changed; a second, forced repaint would time a paint that
// no double click causes, so the window is painted here only when aField,
// which takes the text, was not.
template <typename Work> Cost timed(QWidget &aWindow, QWidget &aField, Work aWork) {
  PaintCount paints(aField);
  const double cpu = processCpuSeconds(), wall = wallSeconds();
  aWork();
  QCoreApplication::processEvents();
  if (paints.count() == 0)
    aWindow.repaint();
  return {processCpuSeconds() - cpu, wallSeconds() - wall, paints.count()};
}

// The window's input field, by its name in the stored layout.
QLineEdit &inputField(TfrmMain &aWindow) { return *aWindow.findChild<QLineEdit *>(QStringLiteral("edtMACsd")); }

// The window with the system clipboard holding aText; the field empty.
class OursSetup {
public:
  explicit OursSetup(const QString &aText) : FText(aText) {
    FWindow.show();
    if (!QTest::qWaitForWindowExposed(&FWindow))
      qFatal("the window was not shown");
  }
  Cost Run() {
    QGuiApplication::clipboard()->setText(FText);
    inputField(FWindow).clear();
    QCoreApplication::processEvents();
    // Through the window, so that the toolkit makes of it what a real double
    // click gives (press, release, double click, release) and the window's
    // click filter calls its handler.
    QLineEdit &field = inputField(FWindow);
    const QPoint at = field.mapTo(&FWindow, field.rect().center());
    return timed(FWindow, field, [this, at] { QTest::mouseDClick(FWindow.windowHandle(), Qt::LeftButton, {}, at); });
  }
  qsizetype Loaded() { return inputField(FWindow).text().size(); }

private:
  QString FText;
  TfrmMain FWindow;
};

// The least a program does for the same double click: a bare line edit as
// large as the input field, in its font, that takes the clipboard's text
// when double-clicked and, as the window's fields do, keeps the event from
// the line edit (whose own word selection in the new text would cost about
// as much as the load).
class PeerSetup : public QObject {
public:
  explicit PeerSetup(const QString &aText) : FText(aText) {
    TfrmMain reference;
    FEdit.setFont(inputField(reference).font());
    FEdit.resize(inputField(reference).size());
    FEdit.installEventFilter(this);
    FEdit.show();
    if (!QTest::qWaitForWindowExposed(&FEdit))
      qFatal("the line edit was not shown");
  }
  Cost Run() {
    QGuiApplication::clipboard()->setText(FText);
    FEdit.clear();
    QCoreApplication::processEvents();
    const QPoint at = FEdit.rect().center();
    return timed(FEdit, FEdit, [this, at] { QTest::mouseDClick(FEdit.windowHandle(), Qt::LeftButton, {}, at); });
  }

protected:
  bool eventFilter(QObject *aWatched, QEvent *aEvent) override {
    if (aEvent->type() == QEvent::MouseButtonDblClick) {
      FEdit.setText(QGuiApplication::clipboard()->text());
      return true;
    }
    return QObject::eventFilter(aWatched, aEvent);
  }

private:
  QString FText;
  QLineEdit FEdit;
};

int runChild(bool aPeer, qint64 aBytes) {
  const QString text = mixedText(aBytes);
  Cost cost;
  if (aPeer) {
    PeerSetup peer(text);
    cost = peer.Run();
  } else {
    OursSetup ours(text);
    cost = ours.Run();
    if (ours.Loaded() == 0) {
      std::fprintf(stderr, "the double click loaded nothing\n");
      return 1;
    }
  }
  std::printf("%.6f %.6f\n", cost.cpu, cost.wall);
  return 0;
}

// One fresh process of ours or the peer: its cost, or a negative cpu on failure.
Cost fresh(bool aPeer, qint64 aBytes) {
  QProcess child;
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--child"), aPeer ? QStringLiteral("peer") : QStringLiteral("ours"), QString::number(aBytes)});
  // The toolkit's notes on fonts are left unread unless the child fails.
  if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
    std::fprintf(stderr, "%s", child.readAllStandardError().constData());
    return {-1, -1};
  }
  const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
  if (fields.size() != 2)
    return {-1, -1};
  return {fields[0].toDouble(), fields[1].toDouble()};
}

// Both figures of a paired series: processor time and wall time.
void report(const char *aLabel, const std::vector<Cost> &aOurs, const std::vector<Cost> &aPeer) {
  TPairedRuns cpu, wall;
  for (std::size_t i = 0; i < aOurs.size(); ++i) {
    cpu.Ours.push_back(aOurs[i].cpu);
    cpu.Peer.push_back(aPeer[i].cpu);
    wall.Ours.push_back(aOurs[i].wall);
    wall.Peer.push_back(aPeer[i].wall);
  }
  PrintPaired((std::string(aLabel) + ", cpu").c_str(), "line edit", cpu, 1e3, "ms");
  PrintPaired((std::string(aLabel) + ", wall").c_str(), "line edit", wall, 1e3, "ms");
}

// aRounds paired rounds of aOurs and aPeer; false when one failed.
template <typename Ours, typename Peer>
bool paired(int aRounds, Ours aOursRun, Peer aPeerRun, std::vector<Cost> &aOurs, std::vector<Cost> &aPeer) {
  for (int round = 0; round < aRounds; ++round) {
    Cost ours, peer;
    if (round % 2 == 0) {
      ours = aOursRun();
      peer = aPeerRun();
    } else {
      peer = aPeerRun();
      ours = aOursRun();
    }
    if (ours.cpu < 0 || peer.cpu < 0)
      return false;
    aOurs.push_back(ours);
    aPeer.push_back(peer);
  }
  return true;
}

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() == 4 && args[1] == QStringLiteral("--child"))
    return runChild(args[2] == QStringLiteral("peer"), args[3].toLongLong());

  int rounds = 7;
  std::vector<qint64> sizes = {1000, 32000, 1000000};
  for (qsizetype i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == QStringLiteral("--rounds")) {
      rounds = std::max(1, args[i + 1].toInt());
    } else if (args[i] == QStringLiteral("--sizes")) {
      sizes.clear();
      for (const QString &size : args[i + 1].split(u','))
        sizes.push_back(size.toLongLong());
    } else {
      std::fprintf(stderr, "usage: paste_bench [--rounds N] [--sizes BYTES,...]\n");
      return 2;
    }
  }

  std::printf("A double click loading the clipboard's mixed-script text into the input field, until painted\n"
              "(platform %s); ours: the window, peer: a bare line edit that loads it on a double click\n",
              qPrintable(QGuiApplication::platformName()));
  for (const qint64 bytes : sizes) {
    const QString text = mixedText(bytes);
    std::printf("\n%lld bytes of UTF-8 (%lld UTF-16 units), %d rounds: median [lowest..highest]\n",
                static_cast<long long>(bytes), static_cast<long long>(text.size()), rounds);
    std::vector<Cost> ours, peer;
    {
      OursSetup window(text);
      PeerSetup edit(text);
      window.Run(); // the fonts of every script found once, as after the first paste
      edit.Run();
      paired(rounds, [&] { return window.Run(); }, [&] { return edit.Run(); }, ours, peer);
      std::printf("  the field holds %lld units, painted per double click: ours %dx, line edit %dx\n",
                  static_cast<long long>(window.Loaded()), ours.empty() ? 0 : ours.back().paints,
                  peer.empty() ? 0 : peer.back().paints);
    }
    report("  warm", ours, peer);
    ours.clear();
    peer.clear();
    if (!paired(rounds, [&] { return fresh(false, bytes); }, [&] { return fresh(true, bytes); }, ours, peer)) {
      std::fprintf(stderr, "a fresh process failed\n");
      return 1;
    }
    report("  fresh process", ours, peer);
    std::fflush(stdout);
  }
  return 0;
}
