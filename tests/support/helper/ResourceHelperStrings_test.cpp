// TResourceHelper's text table: lookups by StringSource and NotFoundResult,
// the catalogue fallback, pushes, fills, instances and their lifetime.
#include "ResourceHelper.h"
#include "TempDir.h"
#include "TranslationFiles.h"

#include <gtest/gtest.h>

namespace {

using TH = TResourceHelper;

// What the plain-function callbacks saw and are to answer.
struct Recorder {
  QStringList pushes; // "IDENT|result|language"
  QStringList fillPatterns;
  QStringList fillIdents;
  QStringList fillResults;
  QString callbackText;   // OnGetString supplies this when not null
  QString callbackRename; // OnGetString changes the ident to this when not null
  int getStringCalls = 0;
};
Recorder rec;

void pushIdent(const QString &Ident, const QString &Result, const TLangString &Language) {
  rec.pushes << Ident + u'|' + Result + u'|' + Language.toString();
}

bool getString(QString &Ident, QString &Text, const TLangString &) {
  ++rec.getStringCalls;
  if (!rec.callbackRename.isNull())
    Ident = rec.callbackRename;
  if (rec.callbackText.isNull())
    return false;
  Text = rec.callbackText;
  return true;
}

void fillStrings(const QString &Pattern, const TLangString &Language, QStringList &Idents, QStringList &Results) {
  rec.fillPatterns << Pattern + u'|' + Language.toString();
  Idents << rec.fillIdents;
  Results << rec.fillResults;
}

class TextTable : public ::testing::Test {
protected:
  void SetUp() override {
    rec = Recorder();
    TH::ClassStrings.clear();
    TH::ClassIdentPattern.clear();
    TH::StringSource = TH::ssTable;
    TH::NotFoundResult = TH::nfrEmpty;
    TH::OnFillStrings = nullptr;
    TH::OnGetString = nullptr;
    TH::OnPushIdent = pushIdent;
    CurrentLanguage = TLangString();
  }
  void TearDown() override {
    TH::OnPushIdent = nullptr;
    TH::ClassStrings.clear();
    CurrentLanguage = TLangString();
  }
};

TEST_F(TextTable, NothingSetUp) {
  TH::OnPushIdent = nullptr;
  EXPECT_EQ(TH::ClassGetString("Some.Ident"), "");
  EXPECT_EQ(TH::ClassGetString("Some.Ident", "Default"), "Default");
}

TEST_F(TextTable, StoredEmptyTextCountsAsFound) {
  TH::ClassStrings.insert("Empty", "");
  TH::ClassStrings.insert("Full", "text");
  EXPECT_EQ(TH::ClassGetString("Empty", "Default"), "");
  EXPECT_EQ(TH::ClassGetString("Full"), "text");
  EXPECT_TRUE(rec.pushes.isEmpty());
}

TEST_F(TextTable, IdentsDifferingInCaseAreDifferentButPushAlike) {
  TH::ClassStrings.insert("Ab", "upper");
  EXPECT_EQ(TH::ClassGetString("Ab"), "upper");
  EXPECT_EQ(TH::ClassGetString("ab"), "");
  EXPECT_EQ(TH::ClassGetString("aB"), "");
  EXPECT_EQ(rec.pushes, QStringList({"AB|ab|", "AB|aB|"}));
}

// ClassGetString(Ident) after a miss, by StringSource and NotFoundResult.
struct LookupCase {
  const char *name;
  TH::TStringSource source;
  TH::TNotFoundResult notFound;
  bool callbackSupplies;
  QString result;
  QStringList pushes;
};

const LookupCase lookupCases[] = {
    {"TableEmpty", TH::ssTable, TH::nfrEmpty, true, "", {"MISSING|Missing|EN"}},
    {"TableIdent", TH::ssTable, TH::nfrIdent, false, "Missing", {"MISSING|Missing|EN"}},
    {"TableCallbackSupplies", TH::ssTable, TH::nfrCallback, true, "from callback", {}},
    {"TableCallbackFails", TH::ssTable, TH::nfrCallback, false, "Missing", {"MISSING|Missing|EN"}},
    {"ThenCallbackEmpty", TH::ssTableThenCallback, TH::nfrEmpty, true, "", {"MISSING|Missing|EN"}},
    {"CallbackOnlyIdent", TH::ssCallback, TH::nfrIdent, true, "Missing", {"MISSING|Missing|EN"}},
    {"CallbackOnlySupplies", TH::ssCallback, TH::nfrCallback, true, "from callback", {}},
};

class ClassGetStringTest : public TextTable, public ::testing::WithParamInterface<LookupCase> {};

TEST_P(ClassGetStringTest, AfterAMiss) {
  const LookupCase &c = GetParam();
  TH::StringSource = c.source;
  TH::NotFoundResult = c.notFound;
  TH::OnGetString = getString;
  CurrentLanguage = "EN";
  if (c.callbackSupplies)
    rec.callbackText = "from callback";
  EXPECT_EQ(TH::ClassGetString("Missing"), c.result);
  EXPECT_EQ(rec.pushes, c.pushes);
}

INSTANTIATE_TEST_SUITE_P(TextTable, ClassGetStringTest, ::testing::ValuesIn(lookupCases),
                         [](const auto &row) { return std::string(row.param.name); });

// ClassGetString(Ident, Default) by StringSource: always pushed with Default.
struct DefaultCase {
  const char *name;
  TH::TStringSource source;
  bool inTable;
  bool callbackSupplies;
  QString result;
  int callbackCalls;
  QStringList pushes;
};

const DefaultCase defaultCases[] = {
    {"TableHit", TH::ssTable, true, true, "stored", 0, {}},
    {"TableMissSkipsCallback", TH::ssTable, false, true, "Default", 0, {"KEY|Default|"}},
    {"ThenCallbackHit", TH::ssTableThenCallback, true, true, "stored", 0, {}},
    {"ThenCallbackSupplies", TH::ssTableThenCallback, false, true, "from callback", 1, {"KEY|Default|"}},
    {"ThenCallbackFails", TH::ssTableThenCallback, false, false, "Default", 1, {"KEY|Default|"}},
    {"CallbackIgnoresTable", TH::ssCallback, true, true, "from callback", 1, {"KEY|Default|"}},
    {"CallbackFails", TH::ssCallback, true, false, "Default", 1, {"KEY|Default|"}},
};

class ClassGetStringDefaultTest : public TextTable, public ::testing::WithParamInterface<DefaultCase> {};

TEST_P(ClassGetStringDefaultTest, Decides) {
  const DefaultCase &c = GetParam();
  TH::StringSource = c.source;
  TH::OnGetString = getString;
  if (c.inTable)
    TH::ClassStrings.insert("Key", "stored");
  if (c.callbackSupplies)
    rec.callbackText = "from callback";
  EXPECT_EQ(TH::ClassGetString("Key", "Default"), c.result);
  EXPECT_EQ(rec.getStringCalls, c.callbackCalls);
  EXPECT_EQ(rec.pushes, c.pushes);
}

INSTANTIATE_TEST_SUITE_P(TextTable, ClassGetStringDefaultTest, ::testing::ValuesIn(defaultCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(TextTable, CallbackMayChangeTheIdent) {
  TH::OnGetString = getString;
  rec.callbackRename = "Renamed";
  // Without a default: the changed ident is the text, the caller's is pushed.
  TH::NotFoundResult = TH::nfrCallback;
  QString result;
  EXPECT_FALSE(TH::GetStringNotFoundResult("Original", result));
  EXPECT_EQ(result, "Renamed");
  EXPECT_EQ(TH::ClassGetString("Original"), "Renamed");
  // With a default: the changed ident is pushed.
  TH::StringSource = TH::ssTableThenCallback;
  EXPECT_EQ(TH::ClassGetString("Original", "Default"), "Default");
  EXPECT_EQ(rec.pushes, QStringList({"ORIGINAL|Original|", "RENAMED|Default|"}));
}

TEST_F(TextTable, PushIdentForms) {
  CurrentLanguage = "DE";
  TH::PushIdent(QString::fromUtf8("stra\xC3\x9F" "e.\xC3\xA9x"));
  TH::PushIdent("b", "result");
  TH::PushIdent("c", "result", QStringLiteral("ENG"));
  EXPECT_EQ(rec.pushes, QStringList({QString::fromUtf8("STRA\xC3\x9F" "E.\xC3\xA9X|stra\xC3\x9F" "e.\xC3\xA9x|DE"),
                                     "B|result|DE", "C|result|EN"}));
  TH::OnPushIdent = nullptr;
  EXPECT_NO_THROW(TH::PushIdent("nobody listens"));
}

TEST_F(TextTable, CatalogueFallbackInTheCurrentLanguage) {
  TempDir dir;
  {
    TTranslationFile file(dir.file("app.trn"));
    file.AddOrSet("Greeting", "DE", "Hallo");
    file.Save();
  }
  TTranslationFile::ClassCreate(dir.file("app"));
  TH::NotFoundResult = TH::nfrIdent;
  EXPECT_EQ(TH::ClassGetString("Greeting"), "Greeting"); // no language: nothing found
  CurrentLanguage = "de";
  EXPECT_EQ(TH::ClassGetString("Greeting"), "Hallo");
  EXPECT_EQ(TH::ClassGetString("Greeting", "Default"), "Default"); // not asked with a default
  TH::ClassStrings.insert("Greeting", "from table");
  EXPECT_EQ(TH::ClassGetString("Greeting"), "from table");
  // ClearStrings keeps the settings; the next lookup goes to the catalogue.
  TH::ClearStrings();
  EXPECT_EQ(TH::NotFoundResult, TH::nfrIdent);
  EXPECT_EQ(TH::ClassGetString("Greeting"), "Hallo");
  TTranslationFile::ClassDestroy();
  EXPECT_EQ(rec.pushes, QStringList({"GREETING|Greeting|", "GREETING|Default|de"}));
}

struct FillCase {
  const char *name;
  QStringList idents;
  QStringList results;
  TH::TStringDictionary expected;
};

const FillCase fillCases[] = {
    {"NoneNone", {}, {}, {}},
    {"ResultsOnlyKeyedByPosition", {}, {"r0", "r1"}, {{"0", "r0"}, {"1", "r1"}}},
    {"IdentsOnlyGetEmptyTexts", {"a", "b"}, {}, {{"a", ""}, {"b", ""}}},
    {"FewerResults", {"a", "b", "c"}, {"r0"}, {{"a", "r0"}, {"b", ""}, {"c", ""}}},
    {"MoreResultsDropped", {"a"}, {"r0", "r1", "r2"}, {{"a", "r0"}}},
    {"Pairs", {"a", "b"}, {"r0", "r1"}, {{"a", "r0"}, {"b", "r1"}}},
};

class FillStringsTest : public ::testing::TestWithParam<FillCase> {};

TEST_P(FillStringsTest, Adds) {
  TH::TStringDictionary dict{{"old", "entry"}};
  TH::FillStrings(&dict, &GetParam().idents, &GetParam().results);
  EXPECT_EQ(dict, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(TextTable, FillStringsTest, ::testing::ValuesIn(fillCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(FillStrings, AbsentArgumentsAndDuplicates) {
  EXPECT_NO_THROW(TH::FillStrings(nullptr, nullptr, nullptr));
  TH::TStringDictionary dict{{"old", "entry"}};
  const QStringList results{"r0"};
  TH::FillStrings(&dict, nullptr, &results);
  EXPECT_EQ(dict, TH::TStringDictionary({{"0", "r0"}}));
  // A repeated ident fails; the entries before it stay.
  const QStringList idents{"a", "b", "a", "c"};
  EXPECT_THROW(TH::FillStrings(&dict, &idents, nullptr), rtl::EListError);
  EXPECT_EQ(dict, TH::TStringDictionary({{"a", ""}, {"b", ""}}));
}

TEST_F(TextTable, InitClassStringsNeedsCallbackAndPattern) {
  rec.fillIdents = {"A.One", "A.Two"};
  rec.fillResults = {"one", "two"};
  TH::RefreshStrings(); // neither set
  TH::OnFillStrings = fillStrings;
  TH::RefreshStrings(); // no pattern
  EXPECT_TRUE(rec.fillPatterns.isEmpty());
  TH::ClassIdentPattern = "A.%";
  CurrentLanguage = "EN";
  TH::RefreshStrings();
  EXPECT_EQ(rec.fillPatterns, QStringList{"A.%|EN"});
  EXPECT_EQ(TH::ClassStrings, TH::TStringDictionary({{"A.One", "one"}, {"A.Two", "two"}}));
}

TEST_F(TextTable, RegExInstancesSelectFromClassStrings) {
  TH::ClassStrings = {{"Form.Caption", "c"}, {"Form.Button", "b"}, {"MyForm.Caption", "m"}, {"form.x", "x"}};
  TH anchored("^Form\\.", TH::iptRegEx);
  TH anywhere("Caption", TH::iptRegEx);
  EXPECT_EQ(anchored.InstanceStrings(), TH::TStringDictionary({{"Form.Caption", "c"}, {"Form.Button", "b"}}));
  EXPECT_EQ(anywhere.InstanceStrings(), TH::TStringDictionary({{"Form.Caption", "c"}, {"MyForm.Caption", "m"}}));
  // Default options: an empty pattern matches every ident.
  TH everything("", TH::iptRegEx);
  EXPECT_EQ(everything.InstanceStrings().size(), 4);
  // A second load into a table that holds the idents fails on the duplicate.
  EXPECT_THROW(anchored.InitInstanceStrings(), rtl::EListError);
}

TEST_F(TextTable, RegExInstancesUseTheEngineDefaults) {
  // No Unicode mode: an ident that is not valid UTF-16 is matched unit by
  // unit; a dot matches one unit of a surrogate pair.
  const QString loneSurrogate = QStringLiteral("Bad") + QChar(0xD800);
  const QString pair = QStringLiteral("P\U0001F600");
  TH::ClassStrings = {{loneSurrogate, "b"}, {pair, "p"}, {"Other", "o"}};
  TH bad("^Bad", TH::iptRegEx);
  EXPECT_EQ(bad.InstanceStrings(), TH::TStringDictionary({{loneSurrogate, "b"}}));
  TH twoUnits("^P..$", TH::iptRegEx);
  EXPECT_EQ(twoUnits.InstanceStrings(), TH::TStringDictionary({{pair, "p"}}));
  // A match the engine cannot finish is an error, not "no match".
  TH::ClassStrings = {{QStringLiteral("ab").repeated(50) + u'c', "x"}};
  EXPECT_THROW(TH("(*LIMIT_MATCH=100)(a|b|ab)*c", TH::iptRegEx), rtl::ERegExError);
}

// Fills record their pattern; the fill of "Y" destroys the instances that
// doomed lists, one before it in the walk and one after it.
std::vector<TH *> doomed;
void fillAndDestroy(const QString &Pattern, const TLangString &, QStringList &Idents, QStringList &) {
  rec.fillPatterns << Pattern;
  Idents << Pattern + QStringLiteral(".ident");
  if (Pattern == u"Y") {
    for (TH *instance : doomed)
      delete instance;
    doomed.clear();
  }
}

TEST_F(TextTable, RefreshSurvivesInstancesDestroyedByACallback) {
  const auto before = TH::LiveInstances().size();
  auto *x = new TH("X", TH::iptSQL);
  TH y("Y", TH::iptSQL);
  TH z("Z", TH::iptSQL);
  auto *w = new TH("W", TH::iptSQL);
  TH::OnFillStrings = fillAndDestroy;
  doomed = {x, w};
  TH::RefreshStrings();
  TH::OnFillStrings = nullptr;
  EXPECT_EQ(rec.fillPatterns, QStringList({"X", "Y", "Z"}));
  EXPECT_EQ(z.GetString("Z.ident", "d"), "");
  EXPECT_EQ(TH::LiveInstances().size(), before + 2);
}

TEST_F(TextTable, InstanceLookupsAndLifetime) {
  TH::ClassStrings = {{"A.x", "ax"}, {"B.x", "bx"}};
  const auto before = TH::LiveInstances().size();
  {
    TH first("^A", TH::iptRegEx);
    TH second("^B", TH::iptRegEx);
    ASSERT_EQ(TH::LiveInstances().size(), before + 2);
    EXPECT_EQ(TH::LiveInstances()[before], &first);
    {
      TH third("^C", TH::iptRegEx);
      EXPECT_EQ(third.InstanceStrings().size(), 0);
      // An empty table answers exactly as the class lookup does.
      TH::ClassStrings.remove("A.x");
      EXPECT_EQ(third.GetString("A.x"), TH::ClassGetString("A.x"));
      EXPECT_EQ(third.GetString("A.x", "d"), TH::ClassGetString("A.x", "d"));
    }
    ASSERT_EQ(TH::LiveInstances().size(), before + 2);
    // first still holds its copy; second's table was untouched.
    EXPECT_EQ(first.GetString("A.x"), "ax");
    EXPECT_EQ(second.GetString("B.x", "d"), "bx");
    EXPECT_EQ(second.GetString("A.x"), "");
    // RefreshStrings reloads every instance from the class table (no source: empty).
    TH::RefreshStrings();
    EXPECT_EQ(first.InstanceStrings().size(), 0);
    TH::ClassStrings = {{"A.y", "ay"}};
    EXPECT_EQ(first.InstanceStrings().size(), 0); // copies change only at a refresh
  }
  EXPECT_EQ(TH::LiveInstances().size(), before);
}

TEST_F(TextTable, SqlInstancesFillThroughTheCallback) {
  TH::OnFillStrings = fillStrings;
  rec.fillIdents = {"Q.one"};
  rec.fillResults = {"eins"};
  CurrentLanguage = "DE";
  TH instance("", TH::iptSQL); // an empty pattern is handed over as it is
  EXPECT_EQ(rec.fillPatterns, QStringList{"|DE"});
  EXPECT_EQ(instance.GetString("Q.one"), "eins");
  TH::OnFillStrings = nullptr;
  TH none("select", TH::iptSQL);
  EXPECT_TRUE(none.InstanceStrings().isEmpty());
}

TEST_F(TextTable, FailingConstructorLeavesNoInstance) {
  const auto before = TH::LiveInstances().size();
  // An invalid pattern fails only once there is an ident to test.
  EXPECT_NO_THROW(TH("([", TH::iptRegEx));
  TH::ClassStrings = {{"A", "a"}};
  EXPECT_THROW(TH("([", TH::iptRegEx), rtl::ERegExError);
  EXPECT_EQ(TH::LiveInstances().size(), before);
  TH::OnFillStrings = fillStrings;
  rec.fillIdents = {"dup", "dup"};
  EXPECT_THROW(TH("x", TH::iptSQL), rtl::EListError);
  EXPECT_EQ(TH::LiveInstances().size(), before);
  // A refresh reaches the failing fill too, and the error reaches its caller.
  TH::OnFillStrings = nullptr;
  TH survivor("x", TH::iptSQL);
  TH::OnFillStrings = fillStrings;
  EXPECT_THROW(TH::RefreshStrings(), rtl::EListError);
}

} // namespace
