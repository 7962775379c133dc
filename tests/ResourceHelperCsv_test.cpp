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

// A SQLite database in a fresh folder, with the table people(Name TEXT, Count INTEGER).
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
  }
  ~CsvDatabase() {
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
  }

  // A failing statement throws instead of returning false, so a mistake in a test's setup shows up
  // as an error there and not as a puzzling difference in the exported bytes.
  void Exec(const QString &aSql) {
    QSqlQuery query(FDb);
    if (!query.exec(aSql))
      throw std::runtime_error(("SQL failed: " + aSql + ": " + query.lastError().text()).toStdString());
  }
  std::unique_ptr<TSqlQueryDataSet> Open(const QString &aSql) { return std::make_unique<TSqlQueryDataSet>(FDb, aSql); }
  QString File(const char *aName) const { return FDir.file(QString::fromUtf8(aName)); }
  const QSqlDatabase &Database() const { return FDb; }

private:
  // Declared first, so the folder exists before the database file is created in it and outlives
  // the FDb member on destruction.
  TempDir FDir;
  QString FConnection;
  QSqlDatabase FDb;
};

// The marker keeps a file that cannot be opened apart from an empty one.
// AfterLastRecordNoHeaderEmptyFile expects zero bytes, and would also pass without any file if
// this returned an empty array.
QByteArray ReadAll(const QString &aPath) {
  QFile file(aPath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// ---------------------------------------------------------------------------
// The lines: one table of records, query, options and the expected bytes.

struct CsvCase {
  const char *name;
  const char *rows; // INSERT values for people, or empty
  const char *query;
  bool header;
  const char *separator; // null: the short overload
  const char *quote;
  int skip; // records moved over before the export
  QByteArray expected;
};

const CsvCase csvCases[] = {
    {"ShortOverloadWithHeader", "('Anna', 3)", "SELECT Name, Count FROM people", true, nullptr, nullptr, 0,
     "Name;Count\r\nAnna;3\r\n"},
    {"CommaAndDoubleQuote", "('Anna', 3)", "SELECT Name, Count FROM people", true, ",", "\"", 0,
     "Name,Count\r\n\"Anna\",3\r\n"},
    {"WithoutHeader", "('Anna', 3), ('Bo', 12)", "SELECT Name, Count FROM people", false, nullptr, nullptr, 0,
     "Anna;3\r\nBo;12\r\n"},
    {"NullsContributeNothing", "(NULL, 3), ('Bob', NULL), (NULL, NULL)", "SELECT Name, Count FROM people", false,
     ",", "'", 0, ",3\r\n'Bob',\r\n,\r\n"},
    {"NullInTheMiddle", "('a', NULL)", "SELECT Name, Count, 'c' AS Tail FROM people", false, ";", "\"", 0,
     "\"a\";;\"c\"\r\n"},
    {"StartsAtTheCurrentRecord", "('r1', 1), ('r2', 2), ('r3', 3), ('r4', 4)",
     "SELECT Name, Count FROM people ORDER BY Count", true, nullptr, nullptr, 2, "Name;Count\r\nr3;3\r\nr4;4\r\n"},
    {"AfterLastRecordHeaderOnly", "('r1', 1)", "SELECT Name, Count FROM people", true, nullptr, nullptr, 1,
     "Name;Count\r\n"},
    {"AfterLastRecordNoHeaderEmptyFile", "('r1', 1)", "SELECT Name, Count FROM people", false, nullptr, nullptr, 1,
     ""},
    {"NothingEscaped", "('say \"hi\", a;b', 3)", "SELECT Name, Count FROM people", true, ",", "\"", 0,
     "Name,Count\r\n\"say \"hi\", a;b\",3\r\n"},
    {"LineBreakInValueKept", "('two' || char(10) || 'lines', 1)", "SELECT Name FROM people", false, ";", "", 0,
     "two\nlines\r\n"},
    {"HeaderNamesNotQuoted", "('x', 1)", "SELECT Name AS \"First Name\", Count FROM people", true, "|", "\"", 0,
     "First Name|Count\r\n\"x\"|1\r\n"},
    {"OnlyTextIsQuoted", "('Anna', 3)", "SELECT Name, Count, CAST(2.5 AS REAL) AS Price FROM people", false, ",",
     "\"", 0, "\"Anna\",3,2.5\r\n"},
    {"LongSeparatorAndQuote", "('Anna', 3)", "SELECT Name, Count FROM people", false, " <> ", "**", 0,
     "**Anna** <> 3\r\n"},
};

class MakeCsvLines : public ::testing::TestWithParam<CsvCase> {};

TEST_P(MakeCsvLines, WritesExactlyTheseBytes) {
  const CsvCase &c = GetParam();
  CsvDatabase db;
  if (*c.rows)
    db.Exec(QStringLiteral("INSERT INTO people VALUES ") + QString::fromUtf8(c.rows));
  auto dataset = db.Open(QString::fromUtf8(c.query));
  for (int i = 0; i < c.skip; ++i)
    dataset->Next();
  const QString file = db.File("out.csv");

  const bool written =
      c.separator ? TResourceHelper::MakeCSV(dataset.get(), c.header, QString::fromUtf8(c.separator),
                                             QString::fromUtf8(c.quote), file)
                  : TResourceHelper::MakeCSV(dataset.get(), c.header, file);
  EXPECT_TRUE(written);
  EXPECT_EQ(ReadAll(file), c.expected);
  EXPECT_TRUE(dataset->Eof()) << "the dataset is left after its last record";
}

INSTANTIATE_TEST_SUITE_P(Table, MakeCsvLines, ::testing::ValuesIn(csvCases),
                         [](const auto &row) { return std::string(row.param.name); });

// A record source without fields: MakeCSV gives one empty line per record.
class TFieldlessDataSet : public TDataSet {
public:
  // Keeps just a record count and a position from 0 to aRecords. With a count of 0, Bof and Eof
  // are both true from the start, which is how an empty dataset looks.
  explicit TFieldlessDataSet(int aRecords) : FRecords(aRecords) {}
  int FieldCount() const override { return 0; }
  // Throws so that an export asking for a field in spite of a FieldCount of 0 fails the test
  // visibly.
  TField &Field(int) override { throw std::out_of_range("no fields"); }
  bool Bof() const override { return FAt == 0; }
  bool Eof() const override { return FAt >= FRecords; }
  // Stops at FRecords, so further calls after the end leave the position where it is.
  void Next() override { FAt += FAt < FRecords ? 1 : 0; }

private:
  int FRecords;
  int FAt = 0;
};

// Three records with a header give four line breaks, because the header of no names is an empty
// line too; two records without a header give two.
TEST(MakeCsv, DatasetWithoutFieldsGivesEmptyLines) {
  TempDir dir;
  TFieldlessDataSet withHeader(3);
  ASSERT_TRUE(TResourceHelper::MakeCSV(&withHeader, true, dir.file("a.csv")));
  EXPECT_EQ(ReadAll(dir.file("a.csv")), QByteArray("\r\n\r\n\r\n\r\n"));
  TFieldlessDataSet withoutHeader(2);
  ASSERT_TRUE(TResourceHelper::MakeCSV(&withoutHeader, false, dir.file("b.csv")));
  EXPECT_EQ(ReadAll(dir.file("b.csv")), QByteArray("\r\n\r\n"));
}

// An empty dataset is recognised by Bof and Eof both being true. It must give false before the
// target is opened for writing, otherwise the existing file would lose its content; even a
// requested header is not written.
TEST(MakeCsv, AbsentOrEmptyDatasetGivesFalseAndTouchesNoFile) {
  CsvDatabase db;
  const QString existing = db.File("existing.csv");
  {
    // The inner block destroys the QFile before the exports start, so its data is flushed and the
    // file is no longer open.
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
// The code page: the process-wide ANSI setting, best fit, else "?".

class AnsiCodePageScope {
public:
  // FSaved is initialised before the constructor body runs, so it holds the page in force until
  // then. The setting is process-wide; without restoring it in the destructor, later tests would
  // encode with this one.
  explicit AnsiCodePageScope(int aCodePage) : FSaved(rtl::AnsiCodePage()) { rtl::SetAnsiCodePage(aCodePage); }
  ~AnsiCodePageScope() { rtl::SetAnsiCodePage(FSaved); }

private:
  int FSaved;
};

TEST(MakeCsv, EncodesInTheAnsiCodePage) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('Zoë Łódź 日', 1)"));
  const struct {
    int codePage;
    QByteArray expected;
  } pages[] = {
      {1252, "Zo\xEB L\xF3" "dz ?;1\r\n"},     // Ł and ź by best fit, 日 not at all
      {1250, "Zo\xEB \xA3\xF3" "d\x9F ?;1\r\n"}, // Central European holds Ł and ź
  };
  for (const auto &page : pages) {
    AnsiCodePageScope scope(page.codePage);
    auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people"));
    ASSERT_TRUE(TResourceHelper::MakeCSV(dataset.get(), false, db.File("cp.csv")));
    EXPECT_EQ(ReadAll(db.File("cp.csv")), page.expected) << "code page " << page.codePage;
  }
}

// The records are still read to the end, as the last check shows, but no file appears at the
// target when their text cannot be encoded.
TEST(MakeCsv, UnusableCodePageGivesFalseAndNoFile) {
  CsvDatabase db;
  db.Exec(QStringLiteral("INSERT INTO people VALUES ('Anna', 1)"));
  AnsiCodePageScope scope(99999);
  auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people"));
  EXPECT_FALSE(TResourceHelper::MakeCSV(dataset.get(), true, db.File("cp.csv")));
  EXPECT_FALSE(QFile::exists(db.File("cp.csv")));
  EXPECT_TRUE(dataset->Eof());
}

// A text larger than one encoding piece comes out whole and in order.
TEST(MakeCsv, ManyRecordsInOrder) {
  CsvDatabase db;
  db.Exec(QStringLiteral("WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 20000) "
                         "INSERT INTO people SELECT 'name ' || i, i FROM c"));
  auto dataset = db.Open(QStringLiteral("SELECT Name, Count FROM people ORDER BY Count"));
  ASSERT_TRUE(TResourceHelper::MakeCSV(dataset.get(), false, ",", "\"", db.File("many.csv")));
  QByteArray expected;
  for (int i = 1; i <= 20000; ++i)
    expected += "\"name " + QByteArray::number(i) + "\"," + QByteArray::number(i) + "\r\n";
  EXPECT_EQ(ReadAll(db.File("many.csv")), expected);
}

// ---------------------------------------------------------------------------
// Failures: never true for a file that was not written whole.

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
  CsvDatabase FDb;
};

// The export must not create missing parent folders on its way to failing.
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
  // The holder stays open until the test ends, so the export meets a file that is in use under an
  // exclusive share mode. Its 13 bytes must still be there afterwards.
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
  // Cleaning up after a failed write must not delete the target itself when that is a device.
  EXPECT_TRUE(QFile::exists(QStringLiteral("/dev/full")));
}

TEST_F(MakeCsvFailure, ShortWriteRemovesTheCutOffFile) {
  // A file size limit stops the write part-way, as a disk that fills up does.
  const QString path = FDb.File("short.csv");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto savedSignal = std::signal(SIGXFSZ, SIG_IGN);
  rlimit limited = saved;
  limited.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  const bool written = Export(path);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedSignal);

  EXPECT_FALSE(written);
  EXPECT_FALSE(QFile::exists(path)) << "a cut-off export is not left behind";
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
  // The outer folder is opened to others for reading and entering (mode 0755). Otherwise a child
  // with another user id might fail there already, and the test would say nothing about the
  // read-only folder inside.
  ASSERT_TRUE(QFile::setPermissions(dir.path(), readAndEnter | QFile::WriteOwner));
  ASSERT_TRUE(QFile::setPermissions(folder, readAndEnter));
  const QString path = folder + QStringLiteral("/out.csv");
  TFieldlessDataSet dataset(2);

  if (geteuid() != 0) {
    EXPECT_FALSE(TResourceHelper::MakeCSV(&dataset, true, path));
  } else {
    // The rights are given up in a child because the change cannot be undone after setuid; the
    // test process itself goes on as superuser.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const gid_t nobody = 65534;
      // The user id must change last: once it is no longer 0, the process may not clear its groups
      // or change its group id. Without setgroups it would keep the superuser's supplementary
      // groups.
      if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
        _exit(2);
      // The exit code is inverted: 0 means that MakeCSV returned false, as it should. _exit ends
      // the child without running destructors or exit handlers, so the copied TempDir cannot
      // remove the folder that the parent still uses.
      _exit(TResourceHelper::MakeCSV(&dataset, true, path) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WEXITSTATUS has a meaning only after a normal exit, so a child ended by a signal fails the
    // test here.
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

  QSqlQuery readToEnd(db.Database());
  ASSERT_TRUE(readToEnd.exec(QStringLiteral("SELECT Name FROM people")));
  while (readToEnd.next()) {
  }
  TSqlQueryDataSet atEnd(std::move(readToEnd));
  EXPECT_TRUE(atEnd.Bof() && atEnd.Eof()) << "indistinguishable from an empty query, so taken as one";

  QSqlQuery notRun(db.Database());
  EXPECT_THROW(TSqlQueryDataSet{std::move(notRun)}, rtl::EDatabaseError);
  EXPECT_THROW(db.Open(QStringLiteral("SELECT nothing FROM nowhere")), rtl::EDatabaseError);
}

TEST(SqlQueryDataSet, SqliteColumnTypes) {
  CsvDatabase db;
  db.Exec(QStringLiteral("CREATE TABLE kinds(t TEXT, v VARCHAR(20), i INTEGER, r REAL, b BLOB)"));
  db.Exec(QStringLiteral("INSERT INTO kinds VALUES ('x', 'y', 1, 1.5, x'00')"));
  auto dataset = db.Open(QStringLiteral("SELECT t, v, i, r, b FROM kinds"));
  ASSERT_EQ(dataset->FieldCount(), 5);
  EXPECT_EQ(dataset->Field(0).FieldName(), QStringLiteral("t"));
  EXPECT_TRUE(IsStringFieldType(dataset->Field(0).DataType()));
  EXPECT_TRUE(IsStringFieldType(dataset->Field(1).DataType()));
  EXPECT_FALSE(IsStringFieldType(dataset->Field(2).DataType()));
  EXPECT_FALSE(IsStringFieldType(dataset->Field(3).DataType()));
  EXPECT_EQ(dataset->Field(4).DataType(), ftBlob);
}

} // namespace
