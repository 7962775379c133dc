// TResourceHelper::IsRegExMatch: options, the shape of the match list, errors.
#include "ResourceHelper.h"

#include <gtest/gtest.h>

namespace {

struct RegExCase {
  const char *name;
  QString pattern;
  QString text;
  bool matches;
  QStringList list; // expected list; ignored when matches is false (then it must be empty)
};

const QString macPattern = QStringLiteral(
    "^([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})(?>:|-)"
    "([0-9a-fA-F]{1,2})(?>:|-)([0-9a-fA-F]{1,2})$");

const RegExCase cases[] = {
    {"EmptyOnlyPatternNeverMatches", "a*", "bbb", false, {}},
    {"EveryMatchLeftToRight", "b", "abcb", true, {"b", "b"}},
    {"UnsetLowerGroupIsEmpty", "(x)?(b)", "ab", true, {"b", "", "b"}},
    {"GroupsAboveHighestSetAreLeftOut", "(a)|(b)", "a", true, {"a", "a"}},
    {"LetterCaseCounts", "abc", "ABC", false, {}},
    {"DollarBeforeFinalLf", "^abc$", "abc\n", true, {"abc"}},
    {"DollarBeforeFinalCrLf", "^abc$", "abc\r\n", true, {"abc"}},
    {"DollarBeforeFinalUnicodeLineBreak", "^abc$", QStringLiteral("abc") + QChar(0x2028), true, {"abc"}},
    {"DollarBeforeFinalNel", "^abc$", QStringLiteral("abc") + QChar(0x85), true, {"abc"}},
    {"TwoLineBreaksDoNotMatch", "^abc$", "abc\n\n", false, {}},
    {"CaretOnlyAtStart", "^b", "a\nb", false, {}},
    {"DotDoesNotMatchLineBreak", "a.b", "a\nb", false, {}},
    {"WhiteSpaceInPatternIsSignificant", "a b", "ab", false, {}},
    {"NonEmptyAlternativeChosen", "x*|b", "b", true, {"b"}},
    {"MatchesDoNotOverlap", "aa", "aaaaa", true, {"aa", "aa"}},
    {"MacPatternListsWholeTextAndSixGroups", macPattern, "1:2:3:4:5:6", true,
     {"1:2:3:4:5:6", "1", "2", "3", "4", "5", "6"}},
    {"UnicodeModeMatchesWholeCharacters", QStringLiteral("^.$"), QString::fromUtf8("\xF0\x9F\x98\x80"), true,
     {QString::fromUtf8("\xF0\x9F\x98\x80")}},
    {"EmptyText", "a", "", false, {}},
};

class IsRegExMatchTest : public ::testing::TestWithParam<RegExCase> {};

TEST_P(IsRegExMatchTest, WithAndWithoutList) {
  const RegExCase &c = GetParam();
  EXPECT_EQ(TResourceHelper::IsRegExMatch(c.pattern, c.text), c.matches);

  QStringList list{QStringLiteral("left over")};
  EXPECT_EQ(TResourceHelper::IsRegExMatch(c.pattern, c.text, &list), c.matches);
  EXPECT_EQ(list, c.matches ? c.list : QStringList());
}

INSTANTIATE_TEST_SUITE_P(Table, IsRegExMatchTest, ::testing::ValuesIn(cases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(IsRegExMatch, InvalidPatternRaisesWithOffsetAndReason) {
  QStringList list{QStringLiteral("left over")};
  try {
    TResourceHelper::IsRegExMatch(QStringLiteral("ab(c"), QStringLiteral("abc"), &list);
    FAIL() << "no error raised";
  } catch (const rtl::ERegExError &e) {
    EXPECT_TRUE(e.message().contains(QStringLiteral("offset 4"))) << e.what();
    EXPECT_TRUE(e.message().contains(QStringLiteral("missing closing parenthesis"))) << e.what();
  }
  EXPECT_TRUE(list.isEmpty());
  EXPECT_THROW(TResourceHelper::IsRegExMatch(QStringLiteral("[z-a]"), QStringLiteral("x")), rtl::ERegExError);
}

// A text that is not valid UTF-16 holds no match: false, the list emptied,
// no error (no text the window reads may end in an error box).
TEST(IsRegExMatch, TextsThatAreNotValidUtf16HoldNoMatch) {
  const QString texts[] = {QStringLiteral("xa") + QChar(0xD800), QChar(0xDC00) + QStringLiteral("a"),
                           QStringLiteral("aa-bb-cc-dd-ee-ff") + QChar(0xDBFF)};
  for (const QString &text : texts) {
    QStringList list{QStringLiteral("left over")};
    EXPECT_FALSE(TResourceHelper::IsRegExMatch(QStringLiteral("a"), text));
    EXPECT_FALSE(TResourceHelper::IsRegExMatch(QStringLiteral("a"), text, &list));
    EXPECT_TRUE(list.isEmpty());
  }
}

// Errors of the match itself raise, also where no match would have been
// found, and also on the path with a list (left empty).
TEST(IsRegExMatch, MatchErrorsRaise) {
  const struct {
    const char *name;
    QString pattern;
    QString text;
    const char *reason;
  } errors[] = {
      {"MatchLimit", "(*LIMIT_MATCH=100)(a|b|ab)*c", QStringLiteral("ab").repeated(50) + u'c', "limit"},
      {"DepthLimit", "(*LIMIT_DEPTH=10)(a|b|ab)*c", QStringLiteral("ab").repeated(50) + u'c', "limit"},
  };
  for (const auto &e : errors) {
    for (const bool withList : {false, true}) {
      QStringList list{QStringLiteral("left over")};
      try {
        TResourceHelper::IsRegExMatch(e.pattern, e.text, withList ? &list : nullptr);
        ADD_FAILURE() << e.name << ": no error raised";
      } catch (const rtl::ERegExError &error) {
        EXPECT_TRUE(error.message().contains(QLatin1StringView(e.reason))) << e.name << ": " << error.what();
      }
      if (withList) {
        EXPECT_TRUE(list.isEmpty()) << e.name;
      }
    }
  }
  // A surrogate pair is one valid character, not an error.
  EXPECT_TRUE(TResourceHelper::IsRegExMatch("a", QStringLiteral("\U0001F600a")));
}

// Every match of a long text is listed, the last one at its very end (each
// search carries on where the previous match ended, without checking the
// text again).
TEST(IsRegExMatch, ListsEveryMatchOfALongText) {
  const QString text = QStringLiteral("ab\U0001F600,").repeated(20000);
  QStringList list;
  ASSERT_TRUE(TResourceHelper::IsRegExMatch(QStringLiteral("b(.),"), text, &list));
  ASSERT_EQ(list.size(), 40000);
  EXPECT_EQ(list.back(), QStringLiteral("\U0001F600"));
}

} // namespace
