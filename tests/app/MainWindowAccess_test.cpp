// The main window's keyboard shortcuts, and what the main window and the help
// dialog tell screen readers.
#include "Clipboard.h"
#include "InputFieldHint.h"
#include "TestDataRegistry.h"
#include "uHelpCopyright.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class MainWindowAccessTest : public ::testing::Test {
protected:
  void SetUp() override {
    FPrevious = SetClipboardAccess({[this] { return FClipboard; }, [this](const QString &text) {
                                      FClipboard = text;
                                      ++FWrites;
                                    }});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  }
  void TearDown() override {
    SetClipboardAccess(std::move(FPrevious));
  }

  TestDataRegistry registry;
  TfrmMain window;
  QString FClipboard = QStringLiteral("before");
  int FWrites = 0;

private:
  ClipboardAccess FPrevious;
};

TEST_F(MainWindowAccessTest, CtrlDigitsCopyTheFieldsTopToBottom) {
  QTest::keyClicks(window.ui.edtMACsd, "0A1B2C3D4E5F");
  const std::pair<Qt::Key, QString> keys[] = {
      {Qt::Key_1, "0a-1b-2c-3d-4e-5f"}, {Qt::Key_2, "0A-1B-2C-3D-4E-5F"}, {Qt::Key_3, "0a:1b:2c:3d:4e:5f"},
      {Qt::Key_4, "0A:1B:2C:3D:4E:5F"}, {Qt::Key_5, "0a1b2c3d4e5f"},
  };
  for (const auto &[key, expected] : keys) {
    SCOPED_TRACE(expected.toStdString());
    QTest::keyClick(window.ui.edtMACsd, key, Qt::ControlModifier);
    EXPECT_EQ(FClipboard, expected);
  }
  // The keys neither type into the input field nor change it.
  EXPECT_EQ(window.ui.edtMACsd->text(), "0a-1b-2c-3d-4e-5f");
}

TEST_F(MainWindowAccessTest, KeysCopyWhatTheMouseCopies) {
  // An incomplete address: Ctrl+1 copies the typed text as the copy button
  // does, an empty output field copies an empty text as its click does.
  QTest::keyClicks(window.ui.edtMACsd, "00-11-22");
  QTest::keyClick(window.ui.edtMACsd, Qt::Key_1, Qt::ControlModifier);
  EXPECT_EQ(FClipboard, "00-11-22");
  QTest::keyClick(window.ui.edtMACsd, Qt::Key_5, Qt::ControlModifier);
  EXPECT_EQ(FClipboard, "");
  EXPECT_EQ(FWrites, 2);
}

TEST_F(MainWindowAccessTest, F1OpensTheHelpDialogModally) {
  bool sawDialog = false;
  QTimer::singleShot(0, [&] {
    auto *dialog = qobject_cast<TfrmHelpCopyright *>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    sawDialog = dialog->isVisible();
    dialog->close();
  });
  QTest::keyClick(window.ui.edtMACsd, Qt::Key_F1);
  EXPECT_TRUE(sawDialog);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(MainWindowAccessTest, EveryControlHasAnAccessibleNameAndDescription) {
  const QList<QWidget *> controls = {window.ui.edtMACsd, window.ui.btnCPsd,   window.ui.edtMACcd, window.ui.edtMACsc,
                                     window.ui.edtMACcc, window.ui.edtMACdhcp, window.ui.btnHelp};
  EXPECT_EQ(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), controls.size());
  QStringList names;
  for (QWidget *control : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    // What a screen reader gets, through Qt's accessibility interface.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_FALSE(accessible->text(QAccessible::Name).isEmpty());
    EXPECT_FALSE(accessible->text(QAccessible::Description).isEmpty());
    names << accessible->text(QAccessible::Name);
  }
  names.removeDuplicates();
  EXPECT_EQ(names.size(), controls.size());
  // Each description names the key that does the same.
  EXPECT_TRUE(window.ui.edtMACcc->accessibleDescription().contains("Ctrl+4"));
  EXPECT_TRUE(window.ui.btnHelp->accessibleDescription().contains("F1"));
}

TEST(HelpDialogAccess, ControlsHaveAccessibleNamesAndDescriptions) {
  TfrmHelpCopyright dialog(nullptr);
  // The notice keeps its own text as its name; the two texts are named after
  // their group boxes; the buttons by their captions.
  const std::pair<QWidget *, QString> controls[] = {
      {dialog.ui.StaticText1, dialog.ui.StaticText1->text()},
      {dialog.ui.Memo1, "Icons copyright"},
      {dialog.ui.Memo2, "License terms"},
      {dialog.ui.btnHelp, "open online help"},
      {dialog.ui.btnClose, "Close"},
  };
  for (const auto &[control, name] : controls) {
    SCOPED_TRACE(control->objectName().toStdString());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Name), name);
  }
  for (QWidget *control : {static_cast<QWidget *>(dialog.ui.Memo1), static_cast<QWidget *>(dialog.ui.Memo2),
                           static_cast<QWidget *>(dialog.ui.btnHelp), static_cast<QWidget *>(dialog.ui.btnClose)})
    EXPECT_FALSE(control->accessibleDescription().isEmpty()) << control->objectName().toStdString();
}

} // namespace
