// rtl::Format: the placeholders messages and notations use, and its errors.
#include "rtl/Format.h"

#include <gtest/gtest.h>

namespace {

// Compares whole results of rtl::Format for valid formats, then expects EConvertError for formats
// that do not fit their arguments.
TEST(Format, Placeholders) {
  using rtl::Format;
  EXPECT_EQ(Format("%s and %s", {"a", "b"}), "a and b");
  EXPECT_EQ(Format("%1:s before %0:s", {"a", "b"}), "b before a");
  // An explicit index also moves the position: after %1:s takes "b", the plain %s takes "c", not
  // "a".
  EXPECT_EQ(Format("%1:s then %s", {"a", "b", "c"}), "b then c");
  EXPECT_EQ(Format("%.2x-%.2x", {10, 255}), "0A-FF");
  EXPECT_EQ(Format("%x", {0}), "0");
  // Width pads with blanks, on the right after a minus; precision pads with zeros.
  EXPECT_EQ(Format("%d|%5d|%-5d|%.3d", {-7, 42, 42, 5}), "-7|   42|42   |005");
  // The int's 32 bits are read as unsigned: 2^32 - 1.
  EXPECT_EQ(Format("%u", {-1}), "4294967295");
  EXPECT_EQ(Format("100%%", {}), "100%");
  EXPECT_EQ(Format("%.2s", {"abcdef"}), "ab");
  EXPECT_EQ(Format("no placeholders", {"unused"}), "no placeholders");
}

TEST(Format, ErrorsNameTheFormat) {
  using rtl::Format;
  EXPECT_THROW(Format("%s %s", {"only one"}), rtl::EConvertError);
  EXPECT_THROW(Format("%d", {"text"}), rtl::EConvertError);
  // %s does not turn a number into text.
  EXPECT_THROW(Format("%s", {5}), rtl::EConvertError);
  EXPECT_THROW(Format("trailing %", {}), rtl::EConvertError);
  EXPECT_THROW(Format("%q", {1}), rtl::EConvertError);
  try {
    Format("%d", {"x"});
  } catch (const rtl::EConvertError &e) {
    // The message quotes the format, not the argument "x".
    EXPECT_EQ(e.message(), "Format '%d' invalid or incompatible with argument");
    EXPECT_EQ(e.className(), "EConvertError");
  }
}

} // namespace
