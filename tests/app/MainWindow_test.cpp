// The main window driven through real key and mouse events on the offscreen platform.
#include "Clipboard.h"
#include "InputFieldHint.h"
#include "TestDataRegistry.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include "rtl/ErrorBox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh window, since GoogleTest builds a new fixture object per test. The
// members are built in the order of their declaration and destroyed in reverse, so registry is in
// force before window starts and until after it is gone; moving it below window would break that.
class MainWindowTest : public ::testing::Test {
protected:
  void SetUp() override {
    // Error texts land in FErrors, where a test can compare them. The hook captures this, so
    // TearDown must put the previous one back before the fixture is destroyed.
    FPreviousHook = rtl::SetErrorBoxHook([this](const QString &text) { FErrors << text; });
    // The clipboard belongs to the application and outlives a test, so text left by one test would
    // be seen by the next.
    QGuiApplication::clipboard()->clear();
    window.show();
    // A failed ASSERT here makes GoogleTest skip the test body, while TearDown still runs and
    // restores the hook.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }
  void TearDown() override {
    rtl::SetErrorBoxHook(std::move(FPreviousHook));
  }

  // The order is dashes upper case, colons lower case, colons upper case, plain digits. The
  // expected lists in the tests rely on it.
  QStringList outputs() const {
    return {window.ui.edtMACcd->text(), window.ui.edtMACsc->text(), window.ui.edtMACcc->text(),
            window.ui.edtMACdhcp->text()};
  }
  static QString clipboard() { return QGuiApplication::clipboard()->text(); }
  static void setClipboard(const QString &text) { QGuiApplication::clipboard()->setText(text); }
  static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }
  // Through the window, so that Qt turns press, release, press, release into
  // the event sequence a real double click gives (press, release, double click, release).
  static void doubleClick(QWidget *widget) {
    // The event goes to the window handle, which exists only once the window is shown, so the
    // widget's centre has to be mapped to window coordinates.
    QTest::mouseDClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                       widget->mapTo(widget->window(), widget->rect().center()));
  }

  TestDataRegistry registry;
  TfrmMain window;
  QStringList FErrors;

private:
  rtl::ErrorBoxHook FPreviousHook;
};

// What outputs() gives as long as the input is not a complete address.
const QStringList noOutputs{"", "", "", ""};

TEST_F(MainWindowTest, LayoutAsStored) {
  EXPECT_EQ(window.windowTitle(), "input MAC");
  EXPECT_EQ(window.size(), QSize(132, 121));
  // Equal limits mean that the user cannot resize the window.
  EXPECT_EQ(window.minimumSize(), window.maximumSize());
  EXPECT_TRUE(window.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint));
  EXPECT_EQ(window.font().family(), "Segoe UI");
  EXPECT_EQ(window.font().pointSize(), 9);

  struct Expected {
    QWidget *widget;
    QRect geometry;
    bool tabStop;
    QString hint;
  };
  const QString outputHint = "click to copy to clipboard";
  // Rectangles are x, y, width, height. The fields step down by 24 pixels (2, 26, 50, 74, 98) at a
  // height of 23, which leaves one pixel between them, and the last one ends at 98 + 23 = 121, the
  // window's height.
  const Expected controls[] = {
      {window.ui.edtMACsd, {1, 2, 105, 23}, true, "input MAC; double click to clear and insert from clipboard"},
      {window.ui.btnCPsd, {107, 2, 23, 23}, false, "copy to clipboard"},
      {window.ui.edtMACcd, {1, 26, 105, 23}, false, outputHint},
      {window.ui.edtMACsc, {1, 50, 105, 23}, false, outputHint},
      {window.ui.edtMACcc, {1, 74, 105, 23}, false, outputHint},
      {window.ui.edtMACdhcp, {1, 98, 105, 23}, false, outputHint},
      {window.ui.btnHelp, {107, 98, 23, 23}, false, ""},
  };
  for (const Expected &c : controls) {
    SCOPED_TRACE(c.widget->objectName().toStdString());
    EXPECT_EQ(c.widget->geometry(), c.geometry);
    // Only the tab bit of the policy is compared; whether a control takes the focus by a click is
    // left open.
    EXPECT_EQ(bool(c.widget->focusPolicy() & Qt::TabFocus), c.tabStop);
    EXPECT_EQ(c.widget->toolTip(), c.hint);
  }
  // The pictures are the program's own PNGs, 16 by 16 on the buttons.
  EXPECT_FALSE(window.windowIcon().isNull());
  for (QToolButton *button : {window.ui.btnCPsd, window.ui.btnHelp}) {
    SCOPED_TRACE(button->objectName().toStdString());
    EXPECT_EQ(button->iconSize(), QSize(16, 16));
    // An icon without a picture gives an empty pixmap, and QIcon does not enlarge a smaller one,
    // so this size needs a picture of at least 16 by 16.
    EXPECT_EQ(button->icon().pixmap(16, 16).size(), QSize(16, 16));
  }
  EXPECT_FALSE(window.ui.edtMACsd->isReadOnly());
  for (QLineEdit *field : {window.ui.edtMACcd, window.ui.edtMACsc, window.ui.edtMACcc, window.ui.edtMACdhcp})
    EXPECT_TRUE(field->isReadOnly());
  EXPECT_TRUE(window.ui.edtMACsd->hasFocus());
  EXPECT_EQ(window.ui.edtMACsd->text(), "");
  EXPECT_EQ(outputs(), noOutputs);
}

// Typed key by key, as a user would; each row gives the field contents afterwards.
struct TypingCase {
  // Becomes part of the test's name, so it must be unique and hold only letters, digits and
  // underscores.
  const char *name;
  QString typed;
  QString input;
  QStringList outputs;
};

// The outputs when the single last digit 5 has been padded to 05. Defined before typingCases
// because that table copies it while it is initialised, and objects in one source file are
// initialised from top to bottom.
const QStringList zeroToFive{"00-11-22-33-44-05", "00:11:22:33:44:05", "00:11:22:33:44:05", "001122334405"};

const TypingCase typingCases[] = {
    {"SingleDigitGroups", "1:2:3:4:5:6", "01-02-03-04-05-06",
     {"01-02-03-04-05-06", "01:02:03:04:05:06", "01:02:03:04:05:06", "010203040506"}},
    {"MixedSeparatorsAndCase", "AA:bb-Cc:dd-EE:f", "aa-bb-cc-dd-ee-0f",
     {"AA-BB-CC-DD-EE-0F", "aa:bb:cc:dd:ee:0f", "AA:BB:CC:DD:EE:0F", "aabbccddee0f"}},
    {"SixthGroupCompleteAtFirstDigit", "00-11-22-33-44-5", "00-11-22-33-44-05", zeroToFive},
    {"TypingOnAfterTheRewrite", "00-11-22-33-44-55", "00-11-22-33-44-055", noOutputs},
    {"TwelveDigits", "AABBCCDDEEFF", "aa-bb-cc-dd-ee-ff",
     {"AA-BB-CC-DD-EE-FF", "aa:bb:cc:dd:ee:ff", "AA:BB:CC:DD:EE:FF", "aabbccddeeff"}},
    {"ElevenDigits", "AABBCCDDEEF", "AABBCCDDEEF", noOutputs},
    {"DotsAreNoSeparators", "aabb.ccdd.eeff", "aabb.ccdd.eeff", noOutputs},
    {"LeadingSpace", " aa-bb-cc-dd-ee-ff", " aa-bb-cc-dd-ee-ff", noOutputs},
};

// Adds only the parameter interface, because MainWindowTest already derives from ::testing::Test;
// TestWithParam would bring in a second copy of that base.
class MainWindowTyping : public MainWindowTest, public ::testing::WithParamInterface<TypingCase> {};

TEST_P(MainWindowTyping, KeyByKey) {
  const TypingCase &c = GetParam();
  // The refresh meets every intermediate text. "00-11-22-33-44-5" is complete at its last digit
  // and becomes "...-05", so a further 5 makes "...-055", a group of three digits, and the outputs
  // go empty again. Without separators nothing is complete before the twelfth digit.
  QTest::keyClicks(window.ui.edtMACsd, c.typed);
  EXPECT_EQ(window.ui.edtMACsd->text(), c.input);
  EXPECT_EQ(outputs(), c.outputs);
}

INSTANTIATE_TEST_SUITE_P(Table, MainWindowTyping, ::testing::ValuesIn(typingCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(MainWindowTest, RewriteRunsOneRefreshPerChange) {
  // Five groups and a separator are one digit short of an address, so the spies created next see
  // the effect of a single key.
  QTest::keyClicks(window.ui.edtMACsd, "00-11-22-33-44-");
  // Slots run in the order they were connected, so whatever the window connected earlier has run
  // before this spy is told.
  QSignalSpy inputChanges(window.ui.edtMACsd, &QLineEdit::textChanged);
  QSignalSpy dhcpChanges(window.ui.edtMACdhcp, &QLineEdit::textChanged);
  QTest::keyClick(window.ui.edtMACsd, Qt::Key_5);
  // The typed text and the program's rewrite (reported to the spy from within
  // the first change, so it comes first); the rewrite's own change event does
  // not run the refresh again, so every output changes once.
  ASSERT_EQ(inputChanges.count(), 2);
  EXPECT_EQ(inputChanges.at(0).at(0).toString(), "00-11-22-33-44-05");
  EXPECT_EQ(inputChanges.at(1).at(0).toString(), "00-11-22-33-44-5");
  // The field goes from empty to 001122334405 in one step, with no text in between.
  EXPECT_EQ(dhcpChanges.count(), 1);
}

TEST_F(MainWindowTest, EveryNotationFitsItsField) {
  // Setting the text from code triggers the same refresh as typing, so all five fields are filled
  // at once.
  window.ui.edtMACsd->setText("0A:BB:CC:DD:EE:FF");
  for (QLineEdit *field : {window.ui.edtMACsd, window.ui.edtMACcd, window.ui.edtMACsc, window.ui.edtMACcc,
                           window.ui.edtMACdhcp}) {
    // The frame counts on both sides. With a frame of 2, for example, a field 105 wide leaves 105
    // - 4 - 5 = 96 pixels for the text.
    const int frame = field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
    EXPECT_LE(QFontMetrics(field->font()).horizontalAdvance(field->text()), field->width() - 2 * frame - 5)
        << field->objectName().toStdString();
  }
}

TEST_F(MainWindowTest, EditingToIncompleteAndBack) {
  window.ui.edtMACsd->setText("aa-bb-cc-dd-ee-ff");
  EXPECT_EQ(window.ui.edtMACdhcp->text(), "aabbccddeeff");
  // Deleting only the last digit would leave a complete one-digit group.
  window.ui.edtMACsd->setSelection(14, 3);
  // The selection covers positions 14 to 16, the last dash and both f digits, and one Backspace
  // removes it whole, leaving five groups.
  QTest::keyClick(window.ui.edtMACsd, Qt::Key_Backspace);
  EXPECT_EQ(window.ui.edtMACsd->text(), "aa-bb-cc-dd-ee");
  EXPECT_EQ(outputs(), noOutputs);
  // The colon alone completes nothing; the 1 does, and the rewrite then turns ":1" into "-01".
  QTest::keyClicks(window.ui.edtMACsd, ":1");
  EXPECT_EQ(window.ui.edtMACsd->text(), "aa-bb-cc-dd-ee-01");
  EXPECT_EQ(window.ui.edtMACdhcp->text(), "aabbccddee01");
  window.ui.edtMACsd->clear();
  EXPECT_EQ(outputs(), noOutputs);
}

TEST_F(MainWindowTest, ClickOnOutputCopiesIt) {
  QTest::keyClicks(window.ui.edtMACsd, "0a1b2c3d4e5f");
  const std::pair<QLineEdit *, QString> fields[] = {{window.ui.edtMACcd, "0A-1B-2C-3D-4E-5F"},
                                                    {window.ui.edtMACsc, "0a:1b:2c:3d:4e:5f"},
                                                    {window.ui.edtMACcc, "0A:1B:2C:3D:4E:5F"},
                                                    {window.ui.edtMACdhcp, "0a1b2c3d4e5f"}};
  // Each expected text differs from the one before, so a click that copied nothing would leave the
  // previous text and fail the comparison.
  for (const auto &[field, text] : fields) {
    click(field);
    EXPECT_EQ(clipboard(), text);
  }
  // The button copies the input field as it now stands, with the dashes of the rewrite and not the
  // twelve digits as typed.
  click(window.ui.btnCPsd);
  EXPECT_EQ(clipboard(), "0a-1b-2c-3d-4e-5f");
  EXPECT_TRUE(FErrors.isEmpty());
}

TEST_F(MainWindowTest, CopyButtonCopiesWhatWasTypedOrNothing) {
  // Text that is no address is not rewritten, so the button has to copy it unchanged.
  QTest::keyClicks(window.ui.edtMACsd, "not a MAC");
  click(window.ui.btnCPsd);
  EXPECT_EQ(clipboard(), "not a MAC");

  window.ui.edtMACsd->clear();
  // The clipboard still holds "not a MAC" here, so an empty result shows that the empty text was
  // really written.
  click(window.ui.btnCPsd);
  EXPECT_EQ(clipboard(), "");

  // An empty output field replaces the clipboard's contents with an empty text.
  setClipboard("kept?");
  click(window.ui.edtMACcc);
  EXPECT_EQ(clipboard(), "");
}

TEST_F(MainWindowTest, DoubleClickOnOutputCopiesThenLoads) {
  QTest::keyClicks(window.ui.edtMACsd, "0a1b2c3d4e5f");
  // The first click copies the field's colon notation; the double click then loads that text into
  // the input field, where it is rewritten with dashes and lower case. The outputs come out the
  // same as before.
  doubleClick(window.ui.edtMACcc);
  EXPECT_EQ(clipboard(), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(window.ui.edtMACsd->text(), "0a-1b-2c-3d-4e-5f");
  EXPECT_EQ(window.ui.edtMACcc->text(), "0A:1B:2C:3D:4E:5F");
}

TEST_F(MainWindowTest, DoubleClickOnInputLoadsClipboard) {
  QTest::keyClicks(window.ui.edtMACsd, "something");
  window.ui.edtMACsd->selectAll();
  // A line break at the end must not keep loaded text from being recognised, whereas a leading
  // space in typed text does.
  setClipboard("11:22:33:44:55:66\r\n");
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(window.ui.edtMACsd->text(), "11-22-33-44-55-66");
  EXPECT_EQ(window.ui.edtMACdhcp->text(), "112233445566");
  EXPECT_EQ(clipboard(), "11:22:33:44:55:66\r\n") << "a double click on the input field copies nothing";

  // Loading notation 1 itself leaves it as it is and fills the outputs.
  window.ui.edtMACsd->clear();
  setClipboard("0a-0b-0c-0d-0e-0f");
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(window.ui.edtMACsd->text(), "0a-0b-0c-0d-0e-0f");
  EXPECT_EQ(window.ui.edtMACcd->text(), "0A-0B-0C-0D-0E-0F");

  // The clipboard holding exactly the input field's text changes nothing.
  QSignalSpy changes(window.ui.edtMACsd, &QLineEdit::textChanged);
  setClipboard("0a-0b-0c-0d-0e-0f");
  // QLineEdit reports textChanged only when the text differs, so a load of the same text stays
  // silent.
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(changes.count(), 0);
}

// The double click is the load and nothing else: the field the text is loaded
// into keeps the caret where replacing its text leaves it (at the end), and no
// word of either field is selected (which on X11 would also become the
// primary selection in place of what the click copied).
TEST_F(MainWindowTest, DoubleClickSelectsNoWord) {
  setClipboard("11:22:33:44:55:66\r\n");
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(window.ui.edtMACsd->text(), "11-22-33-44-55-66");
  EXPECT_FALSE(window.ui.edtMACsd->hasSelectedText()) << window.ui.edtMACsd->selectedText().toStdString();
  // Six pairs of digits and five dashes make 17 characters, so the caret stands after the last
  // one.
  EXPECT_EQ(window.ui.edtMACsd->cursorPosition(), 17);

  // A line edit normally selects the word under a double click. Text with many words would show
  // that, and as it is no address it is loaded unchanged.
  const QString words = "several words of text, none of them an address";
  setClipboard(words);
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(window.ui.edtMACsd->text(), words);
  EXPECT_FALSE(window.ui.edtMACsd->hasSelectedText()) << window.ui.edtMACsd->selectedText().toStdString();
  EXPECT_EQ(window.ui.edtMACsd->cursorPosition(), words.size());

  window.ui.edtMACsd->setText("0a1b2c3d4e5f");
  doubleClick(window.ui.edtMACcc);
  EXPECT_EQ(clipboard(), "0A:1B:2C:3D:4E:5F");
  EXPECT_FALSE(window.ui.edtMACcc->hasSelectedText()) << window.ui.edtMACcc->selectedText().toStdString();
  EXPECT_FALSE(window.ui.edtMACsd->hasSelectedText());
}

TEST_F(MainWindowTest, DoubleClickWithEmptyClipboardEmptiesEverything) {
  // Fills all five fields first, so that there is something for the empty clipboard to clear.
  QTest::keyClicks(window.ui.edtMACsd, "1:2:3:4:5:6");
  QGuiApplication::clipboard()->clear();
  doubleClick(window.ui.edtMACsd);
  EXPECT_EQ(window.ui.edtMACsd->text(), "");
  EXPECT_EQ(outputs(), noOutputs);
}

TEST_F(MainWindowTest, OutputTextCanBeSelectedButNotEdited) {
  QTest::keyClicks(window.ui.edtMACsd, "1:2:3:4:5:6");
  // The keys are sent straight to the read-only field, which must ignore them.
  QTest::keyClicks(window.ui.edtMACcd, "xyz");
  EXPECT_EQ(window.ui.edtMACcd->text(), "01-02-03-04-05-06");
  QLineEdit *field = window.ui.edtMACcd;
  // Drags from 3 pixels inside the left edge to 3 pixels before the right one, at half height;
  // being read-only does not stop a selection with the mouse.
  QTest::mousePress(field, Qt::LeftButton, {}, QPoint(3, field->height() / 2));
  QTest::mouseMove(field, QPoint(field->width() - 3, field->height() / 2));
  QTest::mouseRelease(field, Qt::LeftButton, {}, QPoint(field->width() - 3, field->height() / 2));
  EXPECT_TRUE(field->hasSelectedText());
}

TEST_F(MainWindowTest, CopyHandlerFindsControlsByNameRegardlessOfCase) {
  QTest::keyClicks(window.ui.edtMACsd, "1:2:3:4:5:6");
  // A plain object will do, because the handler finds the field to copy through the sender's name.
  QObject sender;
  sender.setObjectName("btnCPDHCP"); // "btnCP" replaced gives "edtMACDHCP"
  window.btnCPsdClick(&sender);
  EXPECT_EQ(clipboard(), "010203040506");

  setClipboard("unchanged");
  // The name becomes "edtMACnone", which no control has, so the clipboard must keep its text.
  sender.setObjectName("btnCPnone");
  window.btnCPsdClick(&sender);
  EXPECT_EQ(clipboard(), "unchanged");
  sender.setObjectName("BTNCPdhcp"); // the replacement itself is case-sensitive: no such control
  window.btnCPsdClick(&sender);
  EXPECT_EQ(clipboard(), "unchanged");
}

TEST_F(MainWindowTest, ClipboardFailureIsReportedAndChangesNothing) {
  QTest::keyClicks(window.ui.edtMACsd, "1:2:3:4:5:6");
  const auto fail = [] { throw EClipboardException("Cannot open clipboard"); };
  // Replaces both reading and writing. The functions refer to the local fail, so the previous
  // access has to be back in place before this test returns.
  ClipboardAccess previous =
      SetClipboardAccess({[&]() -> QString { fail(); return {}; }, [&](const QString &) { fail(); }});
  doubleClick(window.ui.edtMACcd);
  SetClipboardAccess(std::move(previous));

  // The click fails while copying and the double click while loading, each reporting once; neither
  // may alter the fields.
  EXPECT_EQ(FErrors, QStringList({"Cannot open clipboard", "Cannot open clipboard"})); // the click, the double click
  EXPECT_EQ(window.ui.edtMACsd->text(), "01-02-03-04-05-06");
  EXPECT_EQ(window.ui.edtMACcd->text(), "01-02-03-04-05-06");
  // Typing still refreshes afterwards.
  window.ui.edtMACsd->clear();
  // A failure must not leave the refresh switched off, so a new address is still rewritten.
  QTest::keyClicks(window.ui.edtMACsd, "aabbccddeeff");
  EXPECT_EQ(window.ui.edtMACsd->text(), "aa-bb-cc-dd-ee-ff");
}

} // namespace
