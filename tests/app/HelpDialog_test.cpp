// The copyright and help dialog, alone and opened from the main window.
#include "uHelpCopyright.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include <QDesktopServices>
#include <QFile>
#include <QSplitterHandle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Receives the addresses that QDesktopServices would hand to the browser.
class UrlRecorder : public QObject {
  Q_OBJECT
public:
  // In order of opening and with repeats, so a test can count the clicks as well as compare the
  // addresses.
  QList<QUrl> urls;
public slots:
  // Must remain a slot with this name: setUrlHandler() is given "open" as a string and finds the
  // method through Qt's meta-object system.
  void open(const QUrl &url) { urls << url; }
};

class HelpDialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The help address may be a local page or a web address, depending on the build, so all three
    // schemes are caught. Otherwise a test's click would start a real browser.
    for (const char *scheme : {"http", "https", "file"})
      QDesktopServices::setUrlHandler(scheme, &recorder, "open");
  }
  void TearDown() override {
    // Handlers are registered for the whole process, while recorder lives for one test only.
    for (const char *scheme : {"http", "https", "file"})
      QDesktopServices::unsetUrlHandler(scheme);
  }
  UrlRecorder recorder;
};

TEST_F(HelpDialogTest, LayoutAndTexts) {
  TfrmHelpCopyright dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
  EXPECT_EQ(dialog.windowTitle(), "Copyright & Help");
  EXPECT_EQ(dialog.size(), QSize(485, 441));
  // Equal minimum and maximum sizes mean that the user cannot resize the dialog.
  EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
  EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(dialog.ui.StaticText1->height(), 19);
  EXPECT_EQ(dialog.ui.GroupBox1->height(), 134);
  EXPECT_EQ(dialog.ui.GroupBox1->title(), "Icons Copyright");
  EXPECT_EQ(dialog.ui.GroupBox2->title(), "License terms");
  EXPECT_EQ(dialog.ui.Panel1->height(), 35);
  EXPECT_EQ(dialog.ui.btnHelp->text(), "open online help");
  // QIcon::pixmap() does not enlarge an image, so a missing icon or one smaller than 16 pixels
  // fails here.
  EXPECT_EQ(dialog.windowIcon().pixmap(16, 16).size(), QSize(16, 16));
  EXPECT_EQ(dialog.ui.btnHelp->icon().pixmap(16, 16).size(), QSize(16, 16));
  EXPECT_EQ(dialog.ui.btnClose->text(), "Close");
  EXPECT_EQ(dialog.ui.btnClose->geometry(), QRect(8, 5, 75, 25));
  EXPECT_EQ(dialog.ui.btnHelp->geometry(), QRect(336, 5, 140, 25));
  EXPECT_TRUE(dialog.ui.StaticText1->text().contains("Copyright"));
  EXPECT_TRUE(dialog.ui.Memo1->toPlainText().contains("GNU LESSER GENERAL PUBLIC LICENSE"));
  EXPECT_TRUE(dialog.ui.Memo1->toPlainText().contains("Version 2.1, February 1999"));
  EXPECT_TRUE(dialog.ui.btnClose->hasFocus());
  // Only "Close" is reached by tabbing.
  for (QWidget *w : dialog.findChildren<QWidget *>())
    EXPECT_EQ(bool(w->focusPolicy() & Qt::TabFocus), w == dialog.ui.btnClose) << w->objectName().toStdString();
}

TEST_F(HelpDialogTest, MemosAndSplitter) {
  TfrmHelpCopyright dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  // Memo1 is read-only and must ignore the typed keys, while Memo2 accepts them. Its edits are not
  // kept, as the test with the main window shows.
  const QString licence = dialog.ui.Memo1->toPlainText();
  dialog.ui.Memo1->setFocus();
  QTest::keyClicks(dialog.ui.Memo1, "typed");
  EXPECT_EQ(dialog.ui.Memo1->toPlainText(), licence);
  dialog.ui.Memo2->setFocus();
  QTest::keyClicks(dialog.ui.Memo2, "typed");
  EXPECT_TRUE(dialog.ui.Memo2->toPlainText().contains("typed"));

  // Handle 1 lies between the first and the second widget. QSplitter keeps handle 0 hidden, so it
  // cannot be dragged.
  QSplitterHandle *handle = dialog.ui.Splitter1->handle(1);
  EXPECT_EQ(handle->height(), 3);
  EXPECT_EQ(handle->cursor().shape(), Qt::SplitVCursor);
  const int box1 = dialog.ui.GroupBox1->height();
  const int box2 = dialog.ui.GroupBox2->height();
  const QPoint grab = handle->rect().center();
  QTest::mousePress(handle, Qt::LeftButton, {}, grab);
  QTest::mouseMove(handle, grab + QPoint(0, 60));
  QTest::mouseRelease(handle, Qt::LeftButton, {}, grab + QPoint(0, 60));
  // One pixel of tolerance is allowed for the drag itself. The sum of both heights must match
  // exactly: what one box gains the other loses, and the button panel keeps its height.
  EXPECT_NEAR(dialog.ui.GroupBox1->height(), box1 + 60, 1);
  EXPECT_EQ(dialog.ui.GroupBox1->height() + dialog.ui.GroupBox2->height(), box1 + box2);
  EXPECT_EQ(dialog.ui.Panel1->height(), 35);
}

TEST_F(HelpDialogTest, KeysAndHelpButton) {
  TfrmHelpCopyright dialog;
  dialog.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

  QTest::keyClick(&dialog, Qt::Key_Escape);
  EXPECT_TRUE(dialog.isVisible()) << "Escape must not close the dialog";

  // Clicked twice to show that the button stays usable: each click must hand over the address
  // once, and the dialog stays open.
  QTest::mouseClick(dialog.ui.btnHelp, Qt::LeftButton);
  QTest::mouseClick(dialog.ui.btnHelp, Qt::LeftButton);
  EXPECT_EQ(recorder.urls, QList<QUrl>({TfrmHelpCopyright::HelpUrl(), TfrmHelpCopyright::HelpUrl()}));
  EXPECT_TRUE(dialog.isVisible());

  // The clicks leave the keyboard focus on "Close": Space closes the dialog
  // rather than opening the help once more.
  EXPECT_EQ(QApplication::focusWidget(), dialog.ui.btnClose);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
  EXPECT_FALSE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), QDialog::Rejected);

  // The same object is shown again, since closing only hid it. Return is sent to the dialog and
  // not to the focused button as Space was, so the dialog's own handling of the key must lead to
  // "Close".
  dialog.show();
  dialog.ui.btnClose->setFocus();
  QTest::keyClick(&dialog, Qt::Key_Return);
  EXPECT_FALSE(dialog.isVisible());
}

// The licence terms are the licence the program is distributed under: a
// German translation of the MIT licence, then LICENSE word for word.
TEST_F(HelpDialogTest, LicenceTermsAreTheDistributedLicence) {
  // Never shown: the texts are already in place once the constructor has run.
  TfrmHelpCopyright dialog;
  QFile licenceFile(QStringLiteral(MACFORMATTER_LICENSE_FILE));
  ASSERT_TRUE(licenceFile.open(QIODevice::ReadOnly));
  const QString licence = QString::fromUtf8(licenceFile.readAll());
  const QString terms = dialog.ui.Memo2->toPlainText();
  // Guards the next check, because endsWith() is true for an empty text and an empty licence file
  // would pass unnoticed.
  ASSERT_TRUE(licence.startsWith("MIT License"));
  // Both sides are trimmed, so line breaks at the end of the file or the memo do not matter.
  EXPECT_TRUE(terms.trimmed().endsWith(licence.trimmed())) << terms.toStdString();
  EXPECT_TRUE(terms.contains("MIT-Lizenz"));
  EXPECT_TRUE(terms.contains("GNU Lesser General Public License Version 2.1"));
  EXPECT_TRUE(terms.indexOf("Hiermit wird unentgeltlich") < terms.indexOf(licence));
  for (const char *withdrawn : {"Freeware", "unverändert", "all rights reserved"}) {
    EXPECT_FALSE(terms.contains(withdrawn, Qt::CaseInsensitive)) << withdrawn;
    EXPECT_FALSE(dialog.ui.StaticText1->text().contains(withdrawn, Qt::CaseInsensitive)) << withdrawn;
  }
}

// Without an address set at build time, the help is the page that the build
// makes from the README, found from the program's folder.
TEST_F(HelpDialogTest, DefaultHelpIsTheLocalPage) {
  const QUrl url = TfrmHelpCopyright::HelpUrl();
  // A build with its own help address is checked for that address alone. The return skips the
  // rest, which needs a local page.
  if (!QStringLiteral(MACFORMATTER_HELP_URL).isEmpty()) {
    EXPECT_EQ(url, QUrl(QStringLiteral(MACFORMATTER_HELP_URL)));
    return;
  }
  ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
  EXPECT_TRUE(url.toLocalFile().endsWith("/share/doc/macformatter/help.html")) << url.toString().toStdString();
  QFile page(url.toLocalFile());
  // The page must really exist where the address points, so the build has to create it before this
  // test runs.
  ASSERT_TRUE(page.open(QIODevice::ReadOnly)) << url.toLocalFile().toStdString();
  const QByteArray html = page.readAll();
  EXPECT_TRUE(html.startsWith("<!DOCTYPE html>"));
  for (const char *part : {"<h2>The window in detail</h2>", "Typing key by key", "<td>Ctrl+5</td>"})
    EXPECT_TRUE(html.contains(part)) << part;
  EXPECT_FALSE(html.contains("<h2>Quick start</h2>")) << "only the window's section";
}

TEST_F(HelpDialogTest, HelpButtonOfMainWindowShowsDialogModally) {
  TfrmMain window;
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  bool sawModal = false;
  QString memo2Text;
  // Queued before the click, because the click returns only after the modal dialog has closed. The
  // timer fires inside the dialog's own event loop, the one place from which the test can inspect
  // and close it.
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<TfrmHelpCopyright *>(QApplication::activeModalWidget());
    // Leaves only the lambda. sawModal then stays false, so the check after the click fails too.
    ASSERT_NE(dialog, nullptr);
    sawModal = dialog->isModal() && dialog->isVisible();
    // The main window takes no input while the dialog is open.
    QTest::keyClicks(window.ui.edtMACsd, "1:2:3:4:5:6");
    QTest::keyClicks(dialog->ui.Memo2, "lost on close");
    QTest::mouseClick(dialog->ui.btnClose, Qt::LeftButton);
  });
  QTest::mouseClick(window.ui.btnHelp, Qt::LeftButton);
  EXPECT_TRUE(sawModal);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The dialog must be destroyed, not just hidden; otherwise each use of the button would leave
  // another child in the window.
  EXPECT_TRUE(window.findChildren<TfrmHelpCopyright *>().isEmpty());

  // A new dialog starts from its stored texts again.
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<TfrmHelpCopyright *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    // Copied out, because the dialog no longer exists when the text is checked.
    memo2Text = dialog->ui.Memo2->toPlainText();
    dialog->close();
  });
  QTest::mouseClick(window.ui.btnHelp, Qt::LeftButton);
  EXPECT_FALSE(memo2Text.contains("lost on close"));
  // Needed beside the check above, which an empty text would also pass, for example if the timer's
  // code had not reached the dialog.
  EXPECT_FALSE(memo2Text.isEmpty());
}

} // namespace

#include "HelpDialog_test.moc"
