// TResourceHelper::MakeCSV over real SQLite queries: the exact bytes of the
// file, the dataset's position, failures that must not report success.
#include "Dataset.h"
#include "ResourceHelper.h"
#include "SqlQueryDataSet.h"
#include "TempDir.h"
#include "rtl/CodePage.h"
#include "rtl/FileStream.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <gtest/gtest.h>

#include <csignal>
#include <stdexcept>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A SQLite database in a fresh folder, with the table people(Name TEXT,
// Count INTEGER) and a table of the declared types that SQLite knows by
// affinity only.
class CsvDatabase {
public:
  CsvDatabase() {
    static int serial = 0;
    FConnection = QStringLiteral("csv-test-%1").arg(++serial);
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    FDb.setDatabaseName(FDir.file(QStringLiteral("test.db")));
    if (!FDb.open())
      throw std::runtime_error("cannot open the test database");
    Exec("CREATE TABLE people(Name TEXT, Count INTEGER)");
    Exec("CREATE TABLE kinds(big BIGINT, small SMALLINT, tiny TINYINT, dec DECIMAL(10,2), num NUMERIC, "
         "dbl DOUBLE PRECISION, flt FLOAT, vc VARCHAR(10), clob CLOB, untyped)");
  }
  ~CsvDatabase() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
  }

  void Exec(const QString &aSql) {
    QSqlQuery query(FDb);
    if (!query.exec(aSql))
      throw std::runtime_error(("SQL failed: " + aSql + ": " + query.lastError().text()).toStdString());
  }
  std::unique_ptr<TSqlQueryDataSet> Open(const QString &aSql) { return std::make_unique<TSqlQueryDataSet>(FDb, aSql); }
  QString File(const char *aName) const { return FDir.file(QString::fromUtf8(aName)); }
  const QSqlDatabase &Database() const { return FDb; }

private:
  TempDir FDir;
  QString FConnection;
  QSqlDatabase FDb;
};

QByteArray ReadAll(const QString &aPath) {
  QFile file(aPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ---------------------------------------------------------------------------
// The lines: one table of records, query, options and the expected bytes.

// A scrollable query read to its end, then taken over by the dataset.
constexpr int ReadToEnd = -1;

struct CsvCase {
  const char *name;
  const char *setup; // one SQL statement that fills the tables, or empty
  const char *query;
  bool header;
  const char *separator; // null: the short overload
  const char *quote;
  int skip; // records moved over before the export, or ReadToEnd
  QByteArray expected;
};

const CsvCase csvCases[] = {
    {"ShortOverloadWithHeader", "INSERT INTO people VALUES ('Anna', 3)", "SELECT Name, Count FROM people", true, nullptr, nullptr, 0,
     "Name;Count\r\nAnna;3\r\n"},
    {"CommaAndDoubleQuote", "INSERT INTO people VALUES ('Anna', 3)", "SELECT Name, Count FROM people", true, ",", "\"", 0,
     "Name,Count\r\n\"Anna\",3\r\n"},
    {"WithoutHeader", "INSERT INTO people VALUES ('Anna', 3), ('Bo', 12)", "SELECT Name, Count FROM people", false, nullptr, nullptr, 0,
     "Anna;3\r\nBo;12\r\n"},
    {"NullsContributeNothing", "INSERT INTO people VALUES (NULL, 3), ('Bob', NULL), (NULL, NULL)", "SELECT Name, Count FROM people", false,
     ",", "'", 0, ",3\r\n'Bob',\r\n,\r\n"},
    {"NullInTheMiddle", "INSERT INTO people VALUES ('a', NULL)", "SELECT Name, Count, 'c' AS Tail FROM people", false, ";", "\"", 0,
     "\"a\";;\"c\"\r\n"},
    {"StartsAtTheCurrentRecord", "INSERT INTO people VALUES ('r1', 1), ('r2', 2), ('r3', 3), ('r4', 4)",
     "SELECT Name, Count FROM people ORDER BY Count", true, nullptr, nullptr, 2, "Name;Count\r\nr3;3\r\nr4;4\r\n"},
    {"AfterLastRecordHeaderOnly", "INSERT INTO people VALUES ('r1', 1)", "SELECT Name, Count FROM people", true, nullptr, nullptr, 1,
     "Name;Count\r\n"},
    {"AfterLastRecordNoHeaderEmptyFile", "INSERT INTO people VALUES ('r1', 1)", "SELECT Name, Count FROM people", false, nullptr, nullptr, 1,
     ""},
    {"NothingEscaped", "INSERT INTO people VALUES ('say \"hi\", a;b', 3)", "SELECT Name, Count FROM people", true, ",", "\"", 0,
     "Name,Count\r\n\"say \"hi\", a;b\",3\r\n"},
    {"LineBreakInValueKept", "INSERT INTO people VALUES ('two' || char(10) || 'lines', 1)", "SELECT Name FROM people", false, ";", "", 0,
     "two\nlines\r\n"},
    {"HeaderNamesNotQuoted", "INSERT INTO people VALUES ('x', 1)", "SELECT Name AS \"First Name\", Count FROM people", true, "|", "\"", 0,
     "First Name|Count\r\n\"x\"|1\r\n"},
    {"OnlyTextIsQuoted", "INSERT INTO people VALUES ('Anna', 3)", "SELECT Name, Count, CAST(2.5 AS REAL) AS Price FROM people", false, ",",
     "\"", 0, "\"Anna\",3,2.5\r\n"},
    {"LongSeparatorAndQuote", "INSERT INTO people VALUES ('Anna', 3)", "SELECT Name, Count FROM people", false, " <> ", "**", 0,
     "**Anna** <> 3\r\n"},
    {"DeclaredNumberKindsUnquoted",
     "INSERT INTO kinds VALUES (9000000000, -7, 1, 12.5, 3, 2.25, 1.5, 'v', 'c', NULL)",
     "SELECT big, small, tiny, dec, num, dbl, flt, vc, clob FROM kinds", false, ",", "\"", 0,
     "9000000000,-7,1,12.5,3,2.25,1.5,\"v\",\"c\"\r\n"},
    {"UntypedColumnsByEachValue", "INSERT INTO kinds(untyped) VALUES (NULL), ('text'), (42), (0.5)",
     "SELECT untyped, untyped || '' AS expr FROM kinds", false, ",", "'", 0,
     ",\r\n'text','text'\r\n42,'42'\r\n0.5,'0.5'\r\n"},
    {"ExpressionFirstNullThenText", "INSERT INTO people VALUES ('a', NULL), ('b', 2)",
     "SELECT nullif(Name, 'a') AS n, coalesce(Count, 'none') AS c FROM people ORDER BY Name", false, ",", "\"", 0,
     ",\"none\"\r\n\"b\",2\r\n"},
    {"ScrollableAfterLastRecordHeaderOnly", "INSERT INTO people VALUES ('r1', 1)", "SELECT Name, Count FROM people",
     true, nullptr, nullptr, ReadToEnd, "Name;Count\r\n"},
};

// The process-wide ANSI code page, set for a scope.
class AnsiCodePageScope {
public:
  explicit AnsiCodePageScope(int aCodePage) : FSaved(rtl::AnsiCodePage()) { rtl::SetAnsiCodePage(aCodePage); }
  ~AnsiCodePageScope() { rtl::SetAnsiCodePage(FSaved); }

private:
  int FSaved;
};

// A dataset that hands on another's records, so that the export reads them
// through the fields as it does for any source, not straight from SQLite.
class TForwardingDataSet : public TDataSet {
public:
  explicit TForwardingDataSet(TDataSet &aInner) : FInner(aInner) {}
  int FieldCount() const override { return FInner.FieldCount(); }
  TField &Field(int aIndex) override { return FInner.Field(aIndex); }
  bool Bof() const override { return FInner.Bof(); }
  bool Eof() const override { return FInner.Eof(); }
  void Next() override { FInner.Next(); }

private:
  TDataSet &FInner;
};

class MakeCsvLines : public ::testing::TestWithParam<CsvCase> {};

// Each case through both readings of a SQLite query: straight from its
// statement, and through the fields.
TEST_P(MakeCsvLines, WritesExactlyTheseBytes) {
  const CsvCase &c = GetParam();
  CsvDatabase db;
  if (*c.setup)
    db.Exec(QString::fromUtf8(c.setup));
  for (const bool throughFields : {false, true}) {
    std::unique_ptr<TSqlQueryDataSet> dataset;
    if (c.skip == ReadToEnd) {
      QSqlQuery query(db.Database());
      ASSERT_TRUE(query.exec(QString::fromUtf8(c.query)));
      while (query.next()) {
      }
      dataset = std::make_unique<TSqlQueryDataSet>(std::move(query));
    } else {
      dataset = db.Open(QString::fromUtf8(c.query));
      for (int i = 0; i < c.skip; ++i)
        dataset->Next();
    }
    TForwardingDataSet forwarding(*dataset);
    TDataSet *source = throughFields ? static_cast<TDataSet *>(&forwarding) : dataset.get();
    const QString file = db.File("out.csv");

    const bool written =
        c.separator ? TResourceHelper::MakeCSV(source, c.header, QString::fromUtf8(c.separator),
                                               QString::fromUtf8(c.quote), file)
                    : TResourceHelper::MakeCSV(source, c.header, file);
    EXPECT_TRUE(written) << throughFields;
    EXPECT_EQ(ReadAll(file), c.expected) << "through the fields: " << throughFields;
    EXPECT_TRUE(dataset->Eof()) << "the dataset is left after its last record";
  }
}

// Every storage class in declared and untyped columns, non-ASCII text and
// blobs, NUL bytes, extreme integers and floats, in two code pages and with
// a non-ASCII separator: the same bytes whether the records are read from
// the statement or through the fields.
TEST(MakeCsv, SameBytesFromTheStatementAndThroughTheFields) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO kinds VALUES "
                         "(-9223372036854775807 - 1, 0, 1e300, 'x', -0.0, 1.0/3, 123456789012345678, 'Zoë', "
                         "x'41004243', x'C3A9FF'), "
                         "(9223372036854775807, -1, 'text in int', x'00', 1e-7, 2.5e20, 7, 'a' || char(0) || 'b', "
                         "'Łódź 日 😀', 12.0), "
                         "(NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, x'')"));
  const QString query = QStringLiteral("SELECT *, untyped AS again, big + 0.5 AS expr FROM kinds");
  for (const int codePage : {1252, 1250}) {
    AnsiCodePageScope scope(codePage);
    for (const QString &separator : {QStringLiteral(","), QStringLiteral("\u00a7")}) {
      auto statement = db.Open(query);
      ASSERT_TRUE(TResourceHelper::MakeCSV(statement.get(), true, separator, "\"", db.File("a.csv")));
      auto fields = db.Open(query);
      TForwardingDataSet forwarding(*fields);
      ASSERT_TRUE(TResourceHelper::MakeCSV(&forwarding, true, separator, "\"", db.File("b.csv")));
      const QByteArray bytes = ReadAll(db.File("a.csv"));
      EXPECT_EQ(bytes, ReadAll(db.File("b.csv"))) << codePage;
      EXPECT_TRUE(bytes.contains("-9223372036854775808")) << bytes.constData();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, MakeCsvLines, ::testing::ValuesIn(csvCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A record source without fields: MakeCSV gives one empty line per record.
class TFieldlessDataSet : public TDataSet {
public:
  explicit TFieldlessDataSet(int aRecords) : FRecords(aRecords) {}
  int FieldCount() const override { return 0; }
  TField &Field(int) override { throw std::out_of_range("no fields"); }
  bool Bof() const override { return FAt == 0; }
  bool Eof() const override { return FAt >= FRecords; }
  void Next() override { FAt += FAt < FRecords ? 1 : 0; }

private:
  int FRecords;
  int FAt = 0;
};

TEST(MakeCsv, DatasetWithoutFieldsGivesEmptyLines) {
  TempDir dir;
  TFieldlessDataSet withHeader(3);
  ASSERT_TRUE(TResourceHelper::MakeCSV(&withHeader, true, dir.file("a.csv")));
  EXPECT_EQ(ReadAll(dir.file("a.csv")), QByteArray("\r\n\r\n\r\n\r\n"));
  TFieldlessDataSet withoutHeader(2);
  ASSERT_TRUE(TResourceHelper::MakeCSV(&withoutHeader, false, dir.file("b.csv")));
  EXPECT_EQ(ReadAll(dir.file("b.csv")), QByteArray("\r\n\r\n"));
}

TEST(MakeCsv, AbsentOrEmptyDatasetGivesFalseAndTouchesNoFile) {
  CsvDatabase db;
  const QString existing = db.File("existing.csv");
  {
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep me");
  }
  EXPECT_FALSE(TResourceHelper::MakeCSV(nullptr, true, db.File("none.csv")));
  auto empty = db.Open(QStringLiteral("SELECT Name, Count FROM people"));
  ASSERT_TRUE(empty->Bof() && empty->Eof());
  EXPECT_FALSE(TResourceHelper::MakeCSV(empty.get(), true, db.File("none.csv")));
  EXPECT_FALSE(TResourceHelper::MakeCSV(empty.get(), true, existing));
  EXPECT_FALSE(QFile::exists(db.File("none.csv")));
  EXPECT_EQ(ReadAll(existing), QByteArray("keep me"));
}

// ---------------------------------------------------------------------------
// The code page: the process-wide ANSI setting, its default character for
// what it cannot hold (no best fit).

TEST(MakeCsv, EncodesInTheAnsiCodePage) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('Zoë Łódź 日', 1)"));
  const struct {
    int codePage;
    QByteArray expected;
  } pages[] = {
      {1252, "Zo\xEB ?\xF3" "d? ?;1\r\n"},      // no Ł, ź or 日 in Western European
      {1250, "Zo\xEB \xA3\xF3" "d\x9F ?;1\r\n"}, // Central European holds Ł and ź
  };
  for (const auto &page : pages) {
    AnsiCodePageScope scope(page.codePage);
    auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people"));
    ASSERT_TRUE(TResourceHelper::MakeCSV(dataset.get(), false, db.File("cp.csv")));
    EXPECT_EQ(ReadAll(db.File("cp.csv")), page.expected) << "code page " << page.codePage;
  }
}

TEST(MakeCsv, UnusableCodePageGivesFalseAndNoFile) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('Anna', 1)"));
  AnsiCodePageScope scope(99999);
  auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people"));
  EXPECT_FALSE(TResourceHelper::MakeCSV(dataset.get(), true, db.File("cp.csv")));
  EXPECT_FALSE(QFile::exists(db.File("cp.csv")));
  EXPECT_TRUE(dataset->Eof());
}

// A text of several pieces, ASCII and encoded ones mixed, comes out whole
// and in order.
TEST(MakeCsv, ManyRecordsInOrder) {
  CsvDatabase db;
  db.Exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 80000) "
                         "INSERT INTO people SELECT CASE WHEN i % 7 = 0 THEN 'namé ' ELSE 'name ' END || i, i FROM c"));
  auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people ORDER BY Count"));
  ASSERT_TRUE(TResourceHelper::MakeCSV(dataset.get(), false, ",", "\"", db.File("many.csv")));
  QByteArray expected;
  for (int i = 1; i <= 80000; ++i)
    expected += (i % 7 == 0 ? "\"nam\xE9 " : "\"name ") + QByteArray::number(i) + "\"," + QByteArray::number(i) + "\r\n";
  ASSERT_GT(expected.size(), 1 << 20);
  EXPECT_TRUE(ReadAll(db.File("many.csv")) == expected);
}

// ---------------------------------------------------------------------------
// Failures: never true for a file that was not written whole.

// Every failure leaves an earlier export as it was, and no file of its own.
class MakeCsvFailure : public ::testing::Test {
protected:
  void SetUp() override {
    FDb.Exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 2000) "
                            "INSERT INTO people SELECT 'a rather long name number ' || i, i FROM c"));
  }
  bool Export(const QString &aFile) {
    auto dataset = FDb.Open(QStringLiteral("SELECT Name, Count FROM people"));
    return TResourceHelper::MakeCSV(dataset.get(), true, aFile);
  }
  // Export under a file size limit of 4 KiB, which stops the write part-way
  // as a disk that fills up does.
  bool ExportCutOff(const QString &aFile) {
    rlimit saved{};
    EXPECT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved;
    limited.rlim_cur = 4096;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool written = Export(aFile);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, savedSignal);
    return written;
  }
  CsvDatabase FDb;
};

TEST_F(MakeCsvFailure, MissingFolder) {
  EXPECT_FALSE(Export(FDb.File("no such folder/out.csv")));
  EXPECT_FALSE(QFile::exists(FDb.File("no such folder")));
}

TEST_F(MakeCsvFailure, TargetIsAFolder) {
  ASSERT_TRUE(QDir().mkpath(FDb.File("folder")));
  EXPECT_FALSE(Export(FDb.File("folder")));
}

TEST_F(MakeCsvFailure, FileHeldByAnotherOpen) {
  const QString path = FDb.File("held.csv");
  rtl::TFileStream holder(path, rtl::fmCreate | rtl::fmShareExclusive);
  holder.WriteBuffer("holder's data", 13);
  EXPECT_FALSE(Export(path));
  EXPECT_EQ(ReadAll(path), QByteArray("holder's data"));
}

TEST_F(MakeCsvFailure, FullDisk) {
  // /dev/full refuses every write with "No space left on device".
  if (!QFile::exists(QStringLiteral("/dev/full")))
    GTEST_SKIP() << "no /dev/full";
  EXPECT_FALSE(Export(QStringLiteral("/dev/full")));
  EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
}

TEST_F(MakeCsvFailure, ShortWriteRemovesTheCutOffFile) {
  const QString path = FDb.File("short.csv");
  EXPECT_FALSE(ExportCutOff(path));
  EXPECT_FALSE(QFile::exists(path)) << "a cut-off export is not left behind";
  EXPECT_EQ(QDir(FDb.File("")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("test.db")});
}

TEST_F(MakeCsvFailure, AFailedExportKeepsTheEarlierOne) {
  const QString path = FDb.File("earlier.csv");
  {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier export\r\n");
  }
  EXPECT_FALSE(ExportCutOff(path));
  EXPECT_EQ(ReadAll(path), QByteArray("earlier export\r\n"));
  EXPECT_EQ(QDir(FDb.File("")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("earlier.csv"), QStringLiteral("test.db")}));
}

TEST(MakeCsv, NoRightToWrite) {
  // A folder that only its owner may write to, written to by someone else:
  // the superuser may write anywhere, so then a child process gives up its
  // rights first.
  TempDir dir;
  const QString folder = dir.file(QStringLiteral("read-only"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto readAndEnter = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                            QFile::ReadOther | QFile::ExeOther;
  ASSERT_TRUE(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(folder, readAndEnter));
  const QString path = folder + QStringLiteral("/out.csv");
  TFieldlessDataSet dataset(2);

  if (geteuid() != 0) {
    EXPECT_FALSE(TResourceHelper::MakeCSV(&dataset, true, path));
  } else {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t nobody = 65534;
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        _exit(2);
      _exit(TResourceHelper::MakeCSV(&dataset, true, path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: reported as written, 2: could not give up the rights";
  }
  EXPECT_FALSE(QFile::exists(path));
}

// An error of the dataset while it is read reaches the caller; no file is written.
TEST(MakeCsv, DatasetErrorPassesAndWritesNoFile) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('r1', 1), ('r2', 2), ('r3', 3), ('r4', 4)"));
  // abs() of the smallest integer overflows when the third record is fetched
  // (no ORDER BY, so that the records are computed one by one).
  auto dataset = db.Open(QStringLiteral("SELECT Name, CASE WHEN Count = 3 THEN abs(-9223372036854775807 - 1) "
                                        "ELSE Count END FROM people"));
  const QString path = db.File("error.csv");
  EXPECT_THROW(TResourceHelper::MakeCSV(dataset.get(), true, path), rtl::EDatabaseError);
  EXPECT_FALSE(QFile::exists(path));

  const QString earlier = db.File("earlier.csv");
  {
    QFile f(earlier);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("earlier export");
  }
  auto again = db.Open(QStringLiteral("SELECT Name, CASE WHEN Count = 3 THEN abs(-9223372036854775807 - 1) "
                                      "ELSE Count END FROM people"));
  EXPECT_THROW(TResourceHelper::MakeCSV(again.get(), true, earlier), rtl::EDatabaseError);
  EXPECT_EQ(ReadAll(earlier), QByteArray("earlier export"));
  EXPECT_EQ(QDir(db.File("")).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("earlier.csv"), QStringLiteral("test.db")}));
}

// ---------------------------------------------------------------------------
// The dataset over Qt SQL: position, field types.

TEST(SqlQueryDataSet, TakesOverAQueryWhereItStands) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('r1', 1), ('r2', 2), ('r3', 3)"));
  QSqlQuery query(db.Database());
  query.setForwardOnly(true);
  ASSERT_TRUE(query.exec(QStringLiteral("SELECT Name FROM people ORDER BY Count")));
  ASSERT_TRUE(query.next());
  ASSERT_TRUE(query.next());
  TSqlQueryDataSet onSecond(std::move(query));
  EXPECT_FALSE(onSecond.Bof());
  EXPECT_FALSE(onSecond.Eof());
  EXPECT_EQ(onSecond.Field(0).AsString(), QStringLiteral("r2"));

  // After the end: a scrollable query can tell whether it had records, a
  // forward-only one cannot and counts as empty.
  const struct {
    const char *sql;
    bool forwardOnly;
    bool bof;
  } atEndCases[] = {
      {"SELECT Name FROM people", false, false},
      {"SELECT Name FROM people WHERE 0", false, true},
      {"SELECT Name FROM people", true, true},
  };
  for (const auto &c : atEndCases) {
    QSqlQuery readToEnd(db.Database());
    readToEnd.setForwardOnly(c.forwardOnly);
    ASSERT_TRUE(readToEnd.exec(QString::fromUtf8(c.sql)));
    while (readToEnd.next()) {
    }
    TSqlQueryDataSet atEnd(std::move(readToEnd));
    EXPECT_EQ(atEnd.Bof(), c.bof) << c.sql << (c.forwardOnly ? ", forward only" : "");
    EXPECT_TRUE(atEnd.Eof());
  }

  QSqlQuery notRun(db.Database());
  EXPECT_THROW(TSqlQueryDataSet{std::move(notRun)}, rtl::EDatabaseError);
  EXPECT_THROW(db.Open(QStringLiteral("SELECT nothing FROM nowhere")), rtl::EDatabaseError);
}

TEST(SqlQueryDataSet, SqliteColumnTypes) {
  CsvDatabase db;
  db.Exec(QStringLiteral("CREATE TABLE basic(t TEXT, v VARCHAR(20), i INTEGER, r REAL, b BLOB)"));
  db.Exec(QStringLiteral("INSERT INTO basic VALUES ('x', 'y', 1, 1.5, x'00')"));
  auto dataset = db.Open(QStringLiteral("SELECT t, v, i, r, b FROM basic"));
  ASSERT_EQ(dataset->FieldCount(), 5);
  EXPECT_EQ(dataset->Field(0).FieldName(), QStringLiteral("t"));
  EXPECT_TRUE(IsStringFieldType(dataset->Field(0).DataType()));
  EXPECT_TRUE(IsStringFieldType(dataset->Field(1).DataType()));
  EXPECT_FALSE(IsStringFieldType(dataset->Field(2).DataType()));
  EXPECT_FALSE(IsStringFieldType(dataset->Field(3).DataType()));
  EXPECT_EQ(dataset->Field(4).DataType(), ftBlob);
}

} // namespace
