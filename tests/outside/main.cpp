// A program outside the project, built against the installed support library:
// it loads a translation catalogue, copies the German and English texts into
// an SQLite database and exports that table as CSV.
//   outside CATALOGUE DATABASE CSV
#include <tarnwick-support/LibraryStartup.h>
#include <tarnwick-support/ResourceHelper.h>
#include <tarnwick-support/SqlQueryDataSet.h>
#include <tarnwick-support/TranslationFiles.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cstdio>

static int exportCatalogue(const QString &aCatalogue, const QString &aDatabase, const QString &aCsv) {
  const TTranslationFile catalogue(aCatalogue);

  QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
  db.setDatabaseName(aDatabase);
  QSqlQuery insert(db);
  if (!db.open() || !insert.exec(QStringLiteral("CREATE TABLE texts (ident TEXT, language TEXT, text TEXT)"))) {
    std::fprintf(stderr, "outside: %s\n", qPrintable(db.lastError().text()));
    return 1;
  }
  insert.prepare(QStringLiteral("INSERT INTO texts VALUES (?, ?, ?)"));
  for (qint32 i = 0; i < catalogue.Count(); ++i) {
    const QString ident = catalogue.Getident(i);
    for (const char *language : {"DE", "EN"}) {
      if (!catalogue.HasTranslation(ident, language))
        continue;
      insert.addBindValue(ident);
      insert.addBindValue(QString::fromLatin1(language));
      insert.addBindValue(catalogue.GetTranslation(ident, language));
      insert.exec();
    }
  }

  TSqlQueryDataSet rows(db, QStringLiteral("SELECT ident, language, text FROM texts ORDER BY ident, language"));
  return TResourceHelper::MakeCSV(&rows, true, QStringLiteral(","), QStringLiteral("\""), aCsv) ? 0 : 1;
}

int main(int argc, char *argv[]) {
  QCoreApplication app(argc, argv);
  if (argc != 4) {
    std::fprintf(stderr, "usage: outside CATALOGUE DATABASE CSV\n");
    return 2;
  }
  try {
    const TLibraryStartup library; // the library's start-up work, undone at the end of the block
    const int status = exportCatalogue(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2]),
                                       QString::fromLocal8Bit(argv[3]));
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return status;
  } catch (const rtl::Exception &error) {
    std::fprintf(stderr, "outside: %s: %s\n", qPrintable(error.className()), error.what());
    return 1;
  }
}
