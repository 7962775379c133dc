// Every character of the window's fields is seen: the window rendered on
// the offscreen platform with the font that the package installs, at the
// scale the test runs with (1, 1.5 and 2: 96, 144 and 192 dots per inch).
#include "NotationFont.h"
#include "ui_uMain.h" // before uMain.h, whose global frmMain it would shadow
#include "uMain.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace {

// The columns (in device pixels, from the left of aField's text rectangle)
// where the rendered field shows ink: its first and last dark column.
std::optional<std::pair<int, int>> InkColumns(QLineEdit &aField) {
  const QPixmap pixmap = aField.grab();
  const QImage image = pixmap.toImage();
  const qreal scale = pixmap.devicePixelRatio();
  QStyleOptionFrame option;
  option.initFrom(&aField);
  option.lineWidth = aField.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &aField);
  option.state |= QStyle::State_Sunken;
  const QRect contents = aField.style()->subElementRect(QStyle::SE_LineEditContents, &option, &aField);
  const int left = qRound(contents.left() * scale);
  const int right = qRound((contents.right() + 1) * scale);
  const int textLeft = qRound(NotationTextRect(aField).left() * scale);
  std::optional<std::pair<int, int>> ink;
  for (int x = left; x < right; ++x) {
    for (int y = qRound(contents.top() * scale); y < qRound((contents.bottom() + 1) * scale); ++y) {
      if (qGray(image.pixel(x, y)) < 128) {
        if (!ink)
          ink = std::pair{x - textLeft, x - textLeft};
        ink->second = x - textLeft;
        break;
      }
    }
  }
  return ink;
}

class NotationFontTest : public ::testing::Test {
protected:
  void SetUp() override {
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  }

  TfrmMain window; // before the fields, which name its controls
  const std::pair<QLineEdit *, mac::MacNotation> fields[5] = {
      {window.ui.edtMACsd, mac::mnDashLower},   {window.ui.edtMACcd, mac::mnDashUpper},
      {window.ui.edtMACsc, mac::mnColonLower},  {window.ui.edtMACcc, mac::mnColonUpper},
      {window.ui.edtMACdhcp, mac::mnPlainLower},
  };
};

TEST_F(NotationFontTest, WindowKeepsItsSizesAndFontName) {
  EXPECT_EQ(window.size(), QSize(132, 121));
  EXPECT_EQ(window.font().family(), "Segoe UI");
  EXPECT_EQ(QFontInfo(window.font()).pixelSize(), 12);
  for (const auto &[field, notation] : fields) {
    EXPECT_EQ(field->size(), QSize(105, 23)) << field->objectName().toStdString();
    EXPECT_EQ(QFontInfo(field->font()).pixelSize(), 12) << field->objectName().toStdString();
  }
}

TEST_F(NotationFontTest, PackagedStandInIsUsedWhereSegoeUiIsMissing) {
  if (QFontDatabase::families().contains("Segoe UI"))
    GTEST_SKIP() << "Segoe UI is installed here";
  ASSERT_TRUE(QFontDatabase::families().contains(NotationFallbackFamilies().first()))
      << "the package's font is not installed";
  for (const auto &[field, notation] : fields)
    EXPECT_EQ(QFontInfo(field->font()).family(), NotationFallbackFamilies().first()) << field->objectName().toStdString();
}

// Each notation of every address made of one repeated digit: the text and
// the caret after it fit the text rectangle, and the field shows exactly
// the ink that the same text shows in a field wide enough for anything, so
// nothing is scrolled out of sight or cut off.
TEST_F(NotationFontTest, WidestAddressOfEveryNotationIsShownWhole) {
  for (const auto &[field, notation] : fields) {
    const QString widest = WidestNotation(notation, QFontMetricsF(field->font()));
    EXPECT_TRUE(NotationFits(*field, field->font(), widest))
        << field->objectName().toStdString() << ": " << widest.toStdString() << " is "
        << QFontMetricsF(field->font()).horizontalAdvance(widest) << " px wide, the text rectangle "
        << NotationTextRect(*field).width() << " px";
  }
  QLineEdit wide;
  wide.resize(400, 23);
  wide.show();
  for (int digit = 0; digit < 16; ++digit) {
    const QString pair = QString::number(digit, 16).repeated(2);
    window.ui.edtMACsd->setText(QStringList(6, pair).join(u':'));
    // The caret, drawn only with the focus, is no part of the text's ink.
    window.ui.edtMACsd->clearFocus();
    for (const auto &[field, notation] : fields) {
      wide.setFont(field->font());
      wide.setText(field->text());
      wide.setCursorPosition(static_cast<int>(field->text().size()));
      EXPECT_EQ(field->cursorPosition(), field->text().size());
      const auto shown = InkColumns(*field);
      const auto whole = InkColumns(wide);
      ASSERT_TRUE(shown && whole) << field->text().toStdString();
      EXPECT_EQ(*shown, *whole) << field->objectName().toStdString() << ": " << field->text().toStdString();
    }
  }
}

} // namespace
