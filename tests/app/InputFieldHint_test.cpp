// The input field's tooltip and accessible description in the shown window:
// the vendor with its block and the kind for an address, why a text is none,
// the stored texts for the empty field; the registry opened only on first
// need, and a missing or damaged one leaving the vendor out without a message.
#include "InputFieldHint.h"
#include "TestDataRegistry.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include "TempDir.h"
#include "rtl/ErrorBox.h"

#include <QAccessible>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString storedToolTip = "input MAC; double click to clear and insert from clipboard";
const QString storedDescription =
    "Type or paste a MAC address. A complete address is rewritten here in lower case with dashes and shown "
    "below in four more notations. Double click loads the clipboard. Ctrl+1 copies this field.";

QString fixtures() { return qEnvironmentVariable("MACFORMATTER_TEST_DATA") + QStringLiteral("/vendors"); }

// The date of the fixture data: the newest of its files (UTC).
QString fixturesDate() {
  QDateTime newest;
  for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"})
    newest = std::max(newest, QFileInfo(fixtures() + u'/' + QLatin1String(name)).lastModified());
  return newest.toUTC().toString(QStringLiteral("yyyy-MM-dd"));
}

// The window over the registry files of aFolder, parsed in memory (no index
// file is written).
class HintWindow {
public:
  explicit HintWindow(const QString &aFolder) : FRegistry(aFolder) {
    FPreviousHook = rtl::SetErrorBoxHook([this](const QString &text) { errors << text; });
    window = std::make_unique<TfrmMain>();
    window->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  ~HintWindow() {
    window.reset();
    rtl::SetErrorBoxHook(std::move(FPreviousHook));
  }

  QLineEdit &input() { return *window->ui.edtMACsd; }
  InputFieldHint &hint() { return *window->findChild<InputFieldHint *>(); }
  // What the hint adds below the stored tooltip; empty when it adds nothing.
  QString added() {
    const QString tip = input().toolTip();
    EXPECT_TRUE(tip.startsWith(storedToolTip)) << tip.toStdString();
    return tip.mid(storedToolTip.size()).remove(0, 1);
  }
  // The description as a screen reader gets it.
  QString description() {
    return QAccessible::queryAccessibleInterface(&input())->text(QAccessible::Description);
  }

  std::unique_ptr<TfrmMain> window;
  QStringList errors;

private:
  TestDataRegistry FRegistry;
  rtl::ErrorBoxHook FPreviousHook;
};

TEST(InputFieldHint, NamesVendorBlockAndKindOfAnAddress) {
  HintWindow w(fixtures());
  QTest::keyClicks(&w.input(), "00d0ef0c47d5");
  EXPECT_EQ(w.input().text(), "00-d0-ef-0c-47-d5");
  EXPECT_EQ(w.window->ui.edtMACdhcp->text(), "00d0ef0c47d5");
  EXPECT_EQ(w.input().toolTip(),
            storedToolTip + "\nvendor: Fernwald Instruments (MA-L 00:D0:EF)\nunicast, universally administered");
  EXPECT_EQ(w.description(), storedDescription + " Vendor: Fernwald Instruments (MA-L 00:D0:EF). Unicast, "
                                                 "universally administered.");

  // Blocks of every size: the longest prefix, with its length.
  const std::pair<const char *, QString> vendors[] = {
      {"70:b3:d5:f2:f0:11", "vendor: Marlin Telemetry s.r.o. (MA-S 70:B3:D5:F2:F0:00/36)"},
      {"74-1A-E0-9F-FF-FF", "vendor: Tern Avionics GmbH (MA-M 74:1A:E0:90:00:00/28)"},
      {"0050c27d5000", "vendor: Brightwater Signal GmbH (IAB 00:50:C2:7D:50:00/36)"},
      {"00:11:22:33:44:55", "vendor: not in the registry of " + fixturesDate()},
  };
  for (const auto &[address, line] : vendors) {
    w.input().setText(address);
    EXPECT_EQ(w.added().section(u'\n', 0, 0), line) << address;
  }
  // A reserved use, and no vendor where none can be.
  w.input().setText("33:33:00:00:00:01");
  EXPECT_EQ(w.added(), "vendor: none (locally administered)\nmulticast, locally administered\n"
                       "IPv6 multicast: all nodes (ff02::1)");
  EXPECT_TRUE(w.errors.isEmpty());
}

TEST(InputFieldHint, SaysWhyATextIsNoAddress) {
  HintWindow w(fixtures());
  QTest::keyClicks(&w.input(), "00-11-22-33-44");
  EXPECT_EQ(w.added(), "five groups; an address has six");
  EXPECT_EQ(w.description(), storedDescription + " Not an address: five groups; an address has six.");
  EXPECT_EQ(w.window->ui.edtMACcd->text(), "");

  w.input().setText("0a1b.2c3d.4e5f");
  EXPECT_EQ(w.input().text(), "0a1b.2c3d.4e5f") << "the field keeps what was typed";
  EXPECT_EQ(w.added(), "dots are not read here: separate the groups with colons or dashes\n"
                       "macfmt reads it as 0a-1b-2c-3d-4e-5f");
  w.input().setText(" 00:d0:ef:00:00:01");
  EXPECT_EQ(w.added(), "spaces are not read here: paste the address alone\nmacfmt reads it as 00-d0-ef-00-00-01");

  // The empty field shows the stored texts again.
  w.input().clear();
  EXPECT_EQ(w.input().toolTip(), storedToolTip);
  EXPECT_EQ(w.description(), storedDescription);
  EXPECT_FALSE(w.hint().registryOpened()) << "no address was read";
}

TEST(InputFieldHint, OpensTheRegistryOnFirstNeedOnly) {
  HintWindow w(fixtures());
  QTest::qWait(50); // the message loop has run after the window was shown
  EXPECT_FALSE(w.hint().registryOpened());
  EXPECT_EQ(w.input().toolTip(), storedToolTip);
  // The all-zero address and broadcast have no vendor to look up.
  w.input().setText("00:00:00:00:00:00");
  EXPECT_FALSE(w.hint().registryOpened());
  EXPECT_EQ(w.added().section(u'\n', 0, 0), "vendor: none (all zeros: no address)");
  w.input().setText("ff:ff:ff:ff:ff:ff");
  EXPECT_FALSE(w.hint().registryOpened());
  // A locally administered address is looked up: a few old blocks have
  // those bits.
  w.input().setText("02:42:ac:11:00:02");
  EXPECT_TRUE(w.hint().registryOpened());
  EXPECT_EQ(w.added(), "vendor: none (locally administered)\nunicast, locally administered");
}

TEST(InputFieldHint, MissingOrDamagedRegistryLeavesTheVendorOut) {
  TempDir empty;
  TempDir damaged;
  {
    QFile file(damaged.file("oui.csv"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray("\x00\xFF\x01garbage,\"unclosed\n", 19));
  }
  for (const QString &folder : {empty.path(), damaged.path(), empty.file("absent")}) {
    SCOPED_TRACE(folder.toStdString());
    HintWindow w(folder);
    w.input().setText("00:d0:ef:00:00:01");
    EXPECT_EQ(w.input().text(), "00-d0-ef-00-00-01");
    EXPECT_EQ(w.added(), "unicast, universally administered");
    EXPECT_EQ(w.errors, QStringList());
  }
}

} // namespace
