// The sources file beside a catalogue: read, edited and written back, with
// lines out of order, a record read twice, a bare CR, bytes that are not
// UTF-8 and idents whose bytes order otherwise than their UTF-16 units.
#include "TranslationSources.h"

#include "FileBytes.h"
#include "TempDir.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

using trntool::TTranslationSource;
using trntool::TTranslationSources;

const QByteArray Head = "# trntool translation sources 1\n";

// Each test gets its own temporary directory and a freshly written sources file, so the edits and
// the Save of one test cannot reach the other.
class SourcesFile : public ::testing::Test {
protected:
  void SetUp() override {
    // The final record has neither a value in its last field nor a closing newline, and an empty
    // line stands before it. Both tests expect that record to be kept and the empty line to leave
    // no trace.
    WriteFileBytes(TTranslationSources::FileNameFor(catalogue),
              Head + "Zeta\tDE\t\tZeta\tZ\t\n"
                     "Alpha\tDE\tEN\tA\tAlt\tfirst\\nsecond\n"
                     "Alpha\tDE\tEN\tA2\tNeu\t\n" // read twice: the later fields, the earlier comments
                     "Crlf\tDE\t\tCrlf\tText\tnote\r\n"
                     "Bad\xff\tDE\t\tBad\tx\t\n"
                     "\xef\xbc\xa1wide\tDE\t\tw\tw\t\n"        // U+FF21
                     "\xf0\x9f\x98\x80smile\tDE\t\ts\ts\t\n" // U+1F600, whose units come before U+FF21
                     "A b\tDE\t\tsp\tsp\t\n"
                     "A\\tb\tDE\t\tt\tt\t\n" // a tab, which comes before the space
                     "\n"
                     "Alpha\tEN\t\tAlpha\tAlpha\t");
  }
  TempDir dir;
  // Initialised from dir, so it has to stay declared after it: members are constructed in the
  // order of their declaration.
  const QString catalogue = dir.file(QStringLiteral("app.trn"));
};

TEST_F(SourcesFile, IsWrittenBackSortedByUnitsWithEachRecordOnce) {
  TTranslationSources sources = TTranslationSources::Load(catalogue);
  const auto alpha = sources.Find(QStringLiteral("Alpha"), QStringLiteral("DE"));
  ASSERT_TRUE(alpha);
  EXPECT_EQ(alpha->SourceLanguage, u"EN");
  EXPECT_EQ(alpha->Msgid, u"A2");
  EXPECT_EQ(alpha->Translation, u"Neu");
  EXPECT_EQ(alpha->Comments, QStringList({QStringLiteral("first"), QStringLiteral("second")}));
  // Lookups take the unescaped ident: the file holds a backslash and a t, the key in memory a real
  // tab.
  EXPECT_EQ(sources.Find(QStringLiteral("A\tb"), QStringLiteral("DE"))->Msgid, u"t");
  // Only the line feed ends a record, so the CR stays as the last character of the comment and is
  // written back escaped.
  EXPECT_EQ(sources.Find(QStringLiteral("Crlf"), QStringLiteral("DE"))->Comments, QStringList(QStringLiteral("note\r")));
  EXPECT_FALSE(sources.Find(QStringLiteral("Alpha"), QStringLiteral("FR")));
  EXPECT_FALSE(sources.Find(QStringLiteral("alpha"), QStringLiteral("DE")));

  // Equal in every field to the loaded record, so it does not count as a change. This must come
  // before Beta is set, which turns Changed() true.
  sources.Set(QStringLiteral("Zeta"), QStringLiteral("DE"), {{}, QStringLiteral("Zeta"), QStringLiteral("Z"), {}});
  EXPECT_FALSE(sources.Changed());
  sources.Set(QStringLiteral("Beta"), QStringLiteral("DE"),
              {{}, QStringLiteral("Beta"), QStringLiteral("B"), {QStringLiteral("c1"), QStringLiteral("c2")}});
  EXPECT_TRUE(sources.Changed());
  sources.Save(catalogue);
  // Idents sort by UTF-16 unit, then by language: tab (0009) precedes space (0020), and U+1F600
  // starts with the unit D83D, below FF21, although its first UTF-8 byte F0 is above EF. The
  // invalid byte ff comes back as U+FFFD, written ef bf bd.
  EXPECT_EQ(FileBytes(TTranslationSources::FileNameFor(catalogue)),
            Head + "A\\tb\tDE\t\tt\tt\t\n"
                   "A b\tDE\t\tsp\tsp\t\n"
                   "Alpha\tDE\tEN\tA2\tNeu\tfirst\\nsecond\n"
                   "Alpha\tEN\t\tAlpha\tAlpha\t\n"
                   "Bad\xef\xbf\xbd\tDE\t\tBad\tx\t\n"
                   "Beta\tDE\t\tBeta\tB\tc1\\nc2\n"
                   "Crlf\tDE\t\tCrlf\tText\tnote\\r\n"
                   "Zeta\tDE\t\tZeta\tZ\t\n"
                   "\xf0\x9f\x98\x80smile\tDE\t\ts\ts\t\n"
                   "\xef\xbc\xa1wide\tDE\t\tw\tw\t\n");
}

TEST_F(SourcesFile, DropsAndMovesRecords) {
  TTranslationSources sources = TTranslationSources::Load(catalogue);
  // With a language given, only that record goes; Alpha in EN is still in the saved file.
  sources.Remove(QStringLiteral("Alpha"), QStringLiteral("DE"));
  sources.Remove(QStringLiteral("Crlf"));
  // An ident without records is accepted and changes nothing.
  sources.Remove(QStringLiteral("Nothing"));
  // The records of the new name give way to the moved ones.
  sources.Rename(QStringLiteral("Zeta"), QStringLiteral("A b"));
  // The ident is addressed in its decoded form, with U+FFFD for the invalid byte. Renaming leaves
  // the other fields alone, so Omega keeps the msgid Bad.
  sources.Rename(QStringLiteral("Bad\ufffd"), QStringLiteral("Omega"));
  EXPECT_TRUE(sources.Changed());
  EXPECT_FALSE(sources.Find(QStringLiteral("Zeta"), QStringLiteral("DE")));
  EXPECT_EQ(sources.Find(QStringLiteral("A b"), QStringLiteral("DE"))->Translation, u"Z");
  // The old name is free again after the rename, and a new record under it stays apart from the
  // one moved to "A b".
  sources.Set(QStringLiteral("Zeta"), QStringLiteral("FR"), {{}, QStringLiteral("Zeta"), QStringLiteral("Zed"), {}});
  sources.Save(catalogue);
  EXPECT_EQ(FileBytes(TTranslationSources::FileNameFor(catalogue)),
            Head + "A\\tb\tDE\t\tt\tt\t\n"
                   "A b\tDE\t\tZeta\tZ\t\n"
                   "Alpha\tEN\t\tAlpha\tAlpha\t\n"
                   "Omega\tDE\t\tBad\tx\t\n"
                   "Zeta\tFR\t\tZeta\tZed\t\n"
                   "\xf0\x9f\x98\x80smile\tDE\t\ts\ts\t\n"
                   "\xef\xbc\xa1wide\tDE\t\tw\tw\t\n");
}

} // namespace
