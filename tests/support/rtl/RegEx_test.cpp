// rtl::TRegEx / TRegExMatch: walking the matches of a text when empty
// matches are allowed, and the options being the caller's.
#include "rtl/Exception.h"
#include "rtl/RegEx.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList allMatches(const QString &aPattern, rtl::TRegExCompileOptions aCompile, const QString &aText,
                       rtl::TRegExMatchOptions aMatch) {
  const rtl::TRegEx regex(aPattern, aCompile);
  rtl::TRegExMatch match(regex);
  QStringList found;
  for (bool more = match.Find(aText, aMatch); more; more = match.FindNext())
    found << match.Group(0);
  return found;
}

TEST(RegEx, EmptyMatchesMoveTheSearchOn) {
  // Empty at 0, "aa" from 1, then empty at 3 and at the end; no endless loop.
  EXPECT_EQ(allMatches("a*", rtl::rcoNone, "baab", rtl::rmoNone), QStringList({"", "aa", "", ""}));
  EXPECT_EQ(allMatches("a*", rtl::rcoNone, "baab", rtl::rmoNotEmpty), QStringList({"aa"}));
  EXPECT_EQ(allMatches("", rtl::rcoNone, "", rtl::rmoNone), QStringList({""}));
}

TEST(RegEx, OptionsAreTheCallers) {
  const QString crLf = QStringLiteral("abc\r\n");
  // The engine's own line break is LF alone; with any Unicode line break,
  // "$" also stands before a final CR LF.
  EXPECT_TRUE(allMatches("^abc$", rtl::rcoNone, crLf, rtl::rmoNone).isEmpty());
  EXPECT_EQ(allMatches("^abc$", rtl::rcoAnyNewline, crLf, rtl::rmoNone), QStringList({"abc"}));
  // Unicode mode: a dot takes a surrogate pair whole, and a text with a lone
  // surrogate holds no match (no error either).
  const QString pair = QStringLiteral("\U0001F600");
  EXPECT_EQ(allMatches(".", rtl::rcoNone, pair, rtl::rmoNone).size(), 2);
  EXPECT_EQ(allMatches(".", rtl::rcoUtf, pair, rtl::rmoNone), QStringList({pair}));
  EXPECT_EQ(allMatches(".", rtl::rcoNone, QString(QChar(0xD800)), rtl::rmoNone).size(), 1);
  EXPECT_TRUE(allMatches(".", rtl::rcoUtf, QString(QChar(0xD800)), rtl::rmoNone).isEmpty());
  EXPECT_TRUE(allMatches("b", rtl::rcoUtf, QStringLiteral("ab") + QChar(0xDC00), rtl::rmoNone).isEmpty());
}

} // namespace
