// TResourceHelper's file types: loadable image extensions, content types by
// the MIME database's rules, and the shared image lists.
#include "ResourceHelper.h"
#include "TempDir.h"

#include <QCoreApplication>
#include <QFile>
#include <QImageReader>

#include <gtest/gtest.h>

namespace {

// The using-declarations stand in a public section, so the two inherited static members can be
// called from the tests as TExposedHelper::GetMimeType and TExposedHelper::GetCommonImageIndex.
// The struct adds no state: what these calls read or fill is the static data of TResourceHelper
// itself.
struct TExposedHelper : TResourceHelper {
  using TResourceHelper::GetCommonImageIndex;
  using TResourceHelper::GetMimeType;
};

// The test data folder; the source tree's when the environment does not name it.
QString testData(const char *aName) {
  // The compiled-in folder is used just when the variable is unset. A variable that is set but
  // empty counts as set, and the path then begins at the root.
  const QString folder = qEnvironmentVariable("MACFORMATTER_TEST_DATA", QStringLiteral(QT_TESTCASE_SOURCEDIR "/data"));
  return folder + u'/' + aName;
}

TEST(GraphicExtensions, RegisteredFormats) {
  // Called here although other tests call it too, so that this test also passes when it is run
  // alone. It must therefore bear being called several times in one process.
  TResourceHelper::ClassInitialize();
  for (const char *extension : {".png", ".PNG", ".Jpeg", ".jpg", ".gif", ".bmp", ".ico", ".tiff", ".tif"})
    EXPECT_TRUE(TResourceHelper::IsRegisteredFormat(extension)) << extension;
  // A match needs the dot and the whole extension: "png" has no dot, ".jpe" is just the beginning
  // of ".jpeg", and "*.png" is a filter pattern.
  for (const char *extension : {"png", "", ".jpe", ".", ".txt", "*.png"})
    EXPECT_FALSE(TResourceHelper::IsRegisteredFormat(extension)) << extension;
  for (const QString &item : TResourceHelper::GraphicExtensions()) {
    // Entries are held in one form, a dot and then upper case. That is what lets ".Jpeg" and
    // ".PNG" above be found whatever their case.
    EXPECT_TRUE(item.startsWith(u'.') && item.size() > 1 && item == item.toUpper()) << qPrintable(item);
  }
}

// Whether an image-format plugin is loaded into this process.
bool ImagePluginLoaded() {
  // The kernel lists each file mapped into the process here, shared libraries included, and Qt
  // keeps its image plugins in a folder named imageformats. A loaded plugin thus shows up by its
  // path.
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

// The list is built by the start-up work from the registry of that moment,
// without loading a plugin: a host that narrows its plugin paths afterwards
// gets the same answers.
TEST(GraphicExtensions, BuiltAtStartUpWithoutLoadingPlugins) {
  // The library paths belong to the whole application, so they are put back at the end; later
  // tests need them to find the plugins.
  const QStringList paths = QCoreApplication::libraryPaths();
  TResourceHelper::ClassInitialize();
  // This holds only while nothing earlier in the process has loaded an image plugin. The test that
  // asks QImageReader does load them, which is why it has to come after this one.
  EXPECT_FALSE(ImagePluginLoaded());
  // With no library paths Qt finds no plugins. A list built on first use, instead of in
  // ClassInitialize, would now lack the formats that plugins bring.
  QCoreApplication::setLibraryPaths({});
  for (const char *extension : {".jpg", ".gif", ".tiff", ".ico", ".webp"})
    EXPECT_TRUE(TResourceHelper::IsRegisteredFormat(extension)) << extension;
  QCoreApplication::setLibraryPaths(paths);
  // Checked a second time because the lookups in between must not load a plugin either.
  EXPECT_FALSE(ImagePluginLoaded());
}

// What the plugins' metadata says is what the registry answers when it
// loads each plugin and asks it.
TEST(GraphicExtensions, SameAsTheRegistryLoadingEachPlugin) {
  QStringList asked;
  // Asking QImageReader loads the plugins. Each format name becomes an extension in the list's own
  // form, for example "jpeg" becomes ".JPEG".
  for (const QByteArray &format : QImageReader::supportedImageFormats())
    asked << u'.' + QString::fromLatin1(format).toUpper();
  // Comparing the lists also compares order and repeats, so LoadableImageExtensions has to keep
  // the order in which the registry names the formats.
  EXPECT_EQ(TResourceHelper::LoadableImageExtensions(), asked);
}

// One row for MimeTypeTest. The name becomes the end of the test's name, so it must be unique and
// made of letters, digits or underscores.
struct MimeCase {
  const char *name;
  QString fileName;
  QString contentType;
};

// The expected types rest on the entries of mime/mime.types in the test data. The extension is
// sought after the last folder delimiter, slash or backslash: "/dir.png/file" has none and falls
// back to application/octet-stream, as do a lone trailing dot and an extension that the table does
// not know.
const MimeCase mimeCases[] = {
    {"LowerCase", "photo.jpg", "image/jpeg"},
    {"UpperCase", "PHOTO.JPG", "image/jpeg"},
    {"FirstContentTypeKeepsTheExtension", "a.jpg", "image/jpeg"},
    {"SeveralExtensionsPerType", "notes.conf", "text/plain"},
    {"FullPath", "/home/user/p.png", "image/png"},
    {"WindowsPath", "C:\\pics\\p.PnG", "image/png"},
    {"ExtensionOnly", ".png", "image/png"},
    {"NoExtension", "README", "application/octet-stream"},
    {"DotOnlyInFolder", "C:\\dir.d\\file", "application/octet-stream"},
    {"DotOnlyInUnixFolder", "/dir.png/file", "application/octet-stream"},
    {"TrailingDot", "name.", "application/octet-stream"},
    {"OneCharacterSubtypeIgnored", "a.xy", "application/octet-stream"},
    {"LeadingSlashIgnored", "a.lead", "application/octet-stream"},
    {"TwoCharacterSubtypeCounts", "a.twochar", "a/xy"},
    {"ContentTypeSpelledAsInTheDatabase", "a.mixed", "Application/MixedCase"},
    {"CommentLineIgnored", "a.gif", "application/octet-stream"},
    {"Empty", "", "application/octet-stream"},
};

class MimeTypeTest : public ::testing::TestWithParam<MimeCase> {};

TEST_P(MimeTypeTest, ContentTypeOf) {
  // Each case fills a table of its own, so the rows do not depend on each other or on the table
  // that TResourceHelper keeps.
  TMimeTypeTable table;
  table.AddFromDatabase(testData("mime/mime.types"));
  EXPECT_EQ(table.ContentTypeOf(GetParam().fileName), GetParam().contentType);
}

INSTANTIATE_TEST_SUITE_P(FileTypes, MimeTypeTest, ::testing::ValuesIn(mimeCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(MimeTypes, KeysAreKeptAsGiven) {
  TMimeTypeTable table;
  // Surrounding spaces stay in the key, so no file name's extension meets it.
  table.Add("image/jpeg", " .jpg ");
  table.Add("text/plain", "   ");
  table.Add("text/plain", "");
  // Of the three calls only the first adds an entry: a key that is empty or made of spaces alone
  // is dropped.
  EXPECT_EQ(table.Count(), 1);
  // The lookup ignores case but not the spaces, so " .JPG " meets " .jpg ".
  EXPECT_EQ(table.Value(" .JPG "), "image/jpeg");
  EXPECT_EQ(table.ContentTypeOf("a.jpg"), "application/octet-stream");
  // Only a to z change case.
  table.Add("text/x-e", QString::fromUtf8(".\xC3\xA9z"));
  EXPECT_EQ(table.Value(QString::fromUtf8(".\xC3\xA9Z")), "text/x-e");
}

TEST(MimeTypes, DamagedOrMissingDatabases) {
  TempDir dir;
  QFile file(dir.file("mime.types"));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(200000, 'x'));       // one line far past the line limit
  // The length is given because the text holds zero bytes, at which a plain C string would end. It
  // counts 15 bytes up to and including the second line feed, then two zeros, one 0xFF and a last
  // line feed, 19 in all.
  file.write(QByteArray("\nimage/png png\n\0\0\xff\n", 19)); // then a good line and binary bytes
  // Closing writes out what is still buffered; the table opens the file by name and would
  // otherwise miss the end.
  file.close();
  TMimeTypeTable table;
  table.AddFromDatabase(file.fileName());
  EXPECT_EQ(table.ContentTypeOf("a.png"), "image/png");
  TMimeTypeTable none;
  none.AddFromDatabase(dir.file("missing"));
  // This device never ends and never yields a line feed, so the reader needs a limit of its own to
  // return at all. The missing file and the folder must likewise leave the table empty without
  // raising.
  none.AddFromDatabase(QStringLiteral("/dev/zero"));
  none.AddFromDatabase(dir.path());
  EXPECT_EQ(none.Count(), 0);
}

TEST(MimeTypes, ClassTableIsReadOnceFromTheSetting) {
  TResourceHelper::ClassInitialize();
  // This has to be set before the first GetMimeType of the process, because that call fills the
  // class's table for good.
  TResourceHelper::MimeTypesFile = testData("mime/mime.types");
  EXPECT_EQ(TExposedHelper::GetMimeType("photo.JPG"), "image/jpeg");
  // Never refilled: a later change of the setting does not count.
  TResourceHelper::MimeTypesFile = QStringLiteral("/etc/mime.types");
  EXPECT_EQ(TExposedHelper::GetMimeType("a.twochar"), "a/xy");
}

// Records the loader's calls.
struct LoaderCall {
  bool alternate;
  QString pattern;
  // Kept just to compare addresses with the list the test assigned; the record does not own it.
  TImageList *images;
  bool withIdents;
};

// The image lists, the ident list and the loader are static members of TResourceHelper, so each
// test starts and ends with all four empty. A test assigns the ones it needs, installs a loader
// and reads from calls what RefreshCommonImages did.
class CommonImagesTest : public ::testing::Test {
protected:
  void SetUp() override {
    TResourceHelper::CommonImages.reset();
    TResourceHelper::CommonImagesAlt.reset();
    TResourceHelper::CommonImageIdents.reset();
    TResourceHelper::CommonImagesLoader = nullptr;
  }
  // The installed loader holds a pointer to this fixture, which is gone after the test, so it must
  // be removed here.
  void TearDown() override { SetUp(); }

  // A loader that adds two images named "Common.A" and "Common.B" and returns aResult.
  void installLoader(bool aResult) {
    TResourceHelper::CommonImagesLoader = [this, aResult](bool alternate, const QString &pattern,
                                                          TImageList *images, QStringList *idents) {
      calls.push_back({alternate, pattern, images, idents != nullptr});
      identsAtCall.push_back(idents ? *idents : QStringList{QStringLiteral("<none>")});
      QImage image(1, 1, QImage::Format_ARGB32);
      images->Add(image);
      images->Add(image);
      if (idents)
        *idents << QStringLiteral("Common.A") << QStringLiteral("Common.B");
      // The images and idents are already added when false is returned, as by a load that fails
      // half way.
      return aResult;
    };
  }

  std::vector<LoaderCall> calls;
  std::vector<QStringList> identsAtCall;
};

TEST_F(CommonImagesTest, NothingAssignedDoesNothing) {
  // The ident list alone does not start a refresh: with both image lists null it is not even
  // cleared.
  TResourceHelper::CommonImageIdents = std::make_unique<QStringList>(QStringList{"kept"});
  installLoader(true);
  TResourceHelper::RefreshCommonImages();
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(*TResourceHelper::CommonImageIdents, QStringList{"kept"});
}

TEST_F(CommonImagesTest, SecondLoadWithoutIdentsAfterASuccessfulFirst) {
  TResourceHelper::CommonImages = std::make_unique<TImageList>();
  TResourceHelper::CommonImagesAlt = std::make_unique<TImageList>();
  TResourceHelper::CommonImageIdents = std::make_unique<QStringList>(QStringList{"stale"});
  // One image put in beforehand makes the clearing visible: the count ends at 2 and would be 3
  // without it.
  TResourceHelper::CommonImagesAlt->Add(QImage());
  installLoader(true);
  TResourceHelper::RefreshCommonImages();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_FALSE(calls[0].alternate);
  EXPECT_EQ(calls[0].pattern, "Common.%");
  EXPECT_EQ(calls[0].images, TResourceHelper::CommonImages.get());
  EXPECT_TRUE(calls[0].withIdents);
  EXPECT_TRUE(identsAtCall[0].isEmpty()); // cleared before the load
  EXPECT_TRUE(calls[1].alternate);
  EXPECT_EQ(calls[1].images, TResourceHelper::CommonImagesAlt.get());
  EXPECT_FALSE(calls[1].withIdents);
  EXPECT_EQ(TResourceHelper::CommonImagesAlt->Count(), 2); // cleared, then loaded
  EXPECT_EQ(*TResourceHelper::CommonImageIdents, QStringList({"Common.A", "Common.B"}));
}

TEST_F(CommonImagesTest, FailedFirstLoadClearsTheIdentsAgain) {
  TResourceHelper::CommonImages = std::make_unique<TImageList>();
  TResourceHelper::CommonImagesAlt = std::make_unique<TImageList>();
  TResourceHelper::CommonImageIdents = std::make_unique<QStringList>();
  installLoader(false);
  TResourceHelper::RefreshCommonImages();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].alternate);
  EXPECT_TRUE(calls[1].withIdents);
  // The failed first load left two idents behind. They are cleared before the second load, which
  // gets the list in its place; otherwise the list would end with four entries.
  EXPECT_TRUE(identsAtCall[1].isEmpty());
  EXPECT_EQ(*TResourceHelper::CommonImageIdents, QStringList({"Common.A", "Common.B"}));
}

TEST_F(CommonImagesTest, ImageListWithoutIdentListOrLoader) {
  TResourceHelper::CommonImages = std::make_unique<TImageList>();
  TResourceHelper::CommonImages->Add(QImage());
  TResourceHelper::RefreshCommonImages(); // no loader: only clears
  EXPECT_EQ(TResourceHelper::CommonImages->Count(), 0);
  installLoader(true);
  TResourceHelper::RefreshCommonImages(); // no ident list: skipped, not touched
  // One call in all: the first refresh had no loader, and the alternate list is null, so the
  // second refresh loads the normal list alone.
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_FALSE(calls[0].withIdents);
  EXPECT_EQ(TResourceHelper::CommonImages->Count(), 2);
}

TEST_F(CommonImagesTest, ImageIndexByIdent) {
  EXPECT_EQ(TExposedHelper::GetCommonImageIndex("Common.A"), -1); // no ident list
  TResourceHelper::CommonImageIdents = std::make_unique<QStringList>(QStringList{"Common.A", "Common.B", "common.b"});
  // Case is ignored and the first match wins: both index 1 and index 2 fit, and 1 is returned.
  EXPECT_EQ(TExposedHelper::GetCommonImageIndex("COMMON.B"), 1);
  EXPECT_EQ(TExposedHelper::GetCommonImageIndex("Common.C"), -1);
}

} // namespace
