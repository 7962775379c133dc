// TResourceHelper::GetModuleInfo and the pieces under it: the version
// resource that the build puts into this very program (tests/CMakeLists.txt
// gives its fields), the lookup rules, and ELF files that are damaged,
// cut short or lack the section.
#include "EarlyExaminer.h"
#include "ResourceHelper.h"
#include "TempDir.h"
#include "versionresource/VersionResource.h"
#include "versionresource/VersionResourceFormat.h"
#include "platform/VersionInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>

#include <functional>

namespace {

using TModuleInfo = TResourceHelper::TModuleInfo;

// Points GetModuleInfo at another module file for one scope.
class ModulePathScope {
public:
  explicit ModulePathScope(const QString &aPath) : FSaved(EarlyExaminer::GetModulePath()) {
    EarlyExaminer::ModulePath = aPath;
  }
  ~ModulePathScope() { EarlyExaminer::ModulePath = FSaved; }

private:
  QString FSaved;
};

QByteArray Encode(const versionresource::Resource &aResource) {
  QByteArray bytes(static_cast<qsizetype>(versionresource::EncodedSize(aResource)), '\0');
  versionresource::EncodeTo(aResource, reinterpret_cast<unsigned char *>(bytes.data()));
  return bytes;
}

void WriteFile(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << aPath.toStdString();
  ASSERT_EQ(file.write(aBytes), aBytes.size());
}

// ---------------------------------------------------------------------------
// A small ELF file made in the test: header, the section's bytes, the
// section-name table, then the section header table (null, names, section).

struct ElfLayout {
  bool is64 = true;
  bool bigEndian = false;
  QByteArray sectionName = VERSION_RESOURCE_SECTION_NAME;
  quint32 sectionType = 1; // SHT_PROGBITS
};

class ElfImage {
public:
  ElfImage(const ElfLayout &aLayout, const QByteArray &aContent) : FLayout(aLayout) {
    const int headerSize = Is64() ? 64 : 52;
    FContentOffset = headerSize;
    const QByteArray names = QByteArray(1, '\0') + ".shstrtab" + '\0' + aLayout.sectionName + '\0';
    FNamesOffset = FContentOffset + aContent.size();
    FTableOffset = FNamesOffset + names.size();
    FBytes = QByteArray(FTableOffset + 3 * EntrySize(), '\0');
    FBytes.replace(FContentOffset, aContent.size(), aContent);
    FBytes.replace(FNamesOffset, names.size(), names);

    const unsigned char ident[] = {0x7F, 'E', 'L', 'F', static_cast<unsigned char>(Is64() ? 2 : 1),
                                   static_cast<unsigned char>(aLayout.bigEndian ? 2 : 1), 1};
    FBytes.replace(0, sizeof ident, QByteArray(reinterpret_cast<const char *>(ident), sizeof ident));
    Put(16, 2, 1); // relocatable
    Put(18, 2, 62);
    Put(20, 4, 1);
    Put(TableOffsetField(), Is64() ? 8 : 4, static_cast<quint64>(FTableOffset));
    Put(Is64() ? 52 : 40, 2, static_cast<quint64>(headerSize));
    Put(EntrySizeField(), 2, static_cast<quint64>(EntrySize()));
    Put(CountField(), 2, 3);
    Put(NamesIndexField(), 2, 1);
    SetSection(1, 1, 3, static_cast<quint64>(FNamesOffset), static_cast<quint64>(names.size()));
    SetSection(2, 11, aLayout.sectionType, static_cast<quint64>(FContentOffset), static_cast<quint64>(aContent.size()));
  }

  const QByteArray &Bytes() const { return FBytes; }
  bool Is64() const { return FLayout.is64; }
  int EntrySize() const { return Is64() ? 64 : 40; }
  qsizetype TableOffsetField() const { return Is64() ? 40 : 32; }
  qsizetype EntrySizeField() const { return Is64() ? 58 : 46; }
  qsizetype CountField() const { return Is64() ? 60 : 48; }
  qsizetype NamesIndexField() const { return Is64() ? 62 : 50; }
  qsizetype Header(int aIndex) const { return FTableOffset + aIndex * EntrySize(); }
  // Fields of a section header, as offsets into the file.
  qsizetype NameField(int aIndex) const { return Header(aIndex); }
  qsizetype TypeField(int aIndex) const { return Header(aIndex) + 4; }
  qsizetype OffsetField(int aIndex) const { return Header(aIndex) + (Is64() ? 24 : 16); }
  qsizetype SizeField(int aIndex) const { return Header(aIndex) + (Is64() ? 32 : 20); }
  qsizetype LinkField(int aIndex) const { return Header(aIndex) + (Is64() ? 40 : 24); }
  int WordSize() const { return Is64() ? 8 : 4; }

  // Writes an unsigned number of aSize bytes in the file's byte order.
  void Put(qsizetype aAt, int aSize, quint64 aValue) {
    for (int i = 0; i < aSize; ++i) {
      const int at = FLayout.bigEndian ? aSize - 1 - i : i;
      FBytes[aAt + at] = static_cast<char>((aValue >> (8 * i)) & 0xFF);
    }
  }

private:
  void SetSection(int aIndex, quint32 aName, quint32 aType, quint64 aOffset, quint64 aSize) {
    Put(NameField(aIndex), 4, aName);
    Put(TypeField(aIndex), 4, aType);
    Put(OffsetField(aIndex), WordSize(), aOffset);
    Put(SizeField(aIndex), WordSize(), aSize);
  }

  ElfLayout FLayout;
  QByteArray FBytes;
  qsizetype FContentOffset = 0, FNamesOffset = 0, FTableOffset = 0;
};

const versionresource::Field oneField[] = {{"CompanyName", "Tarnwick"}};
const versionresource::StringTable oneTable[] = {{0x0409, 1252, oneField}};
const QByteArray sampleResource = Encode({oneTable});

TEST(ElfVersionSection, FoundInEveryClassAndByteOrder) {
  for (bool is64 : {true, false}) {
    for (bool bigEndian : {false, true}) {
      const ElfImage image({is64, bigEndian}, sampleResource);
      EXPECT_EQ(platform::ReadVersionInfoFromImage(image.Bytes()), sampleResource)
          << "64-bit " << is64 << ", big-endian " << bigEndian;
    }
  }
}

TEST(ElfVersionSection, CountAndNamesIndexInTheFirstHeader) {
  ElfImage image({}, sampleResource);
  image.Put(image.CountField(), 2, 0);
  image.Put(image.NamesIndexField(), 2, 0xFFFF);
  image.Put(image.SizeField(0), 8, 3);
  image.Put(image.LinkField(0), 4, 1);
  EXPECT_EQ(platform::ReadVersionInfoFromImage(image.Bytes()), sampleResource);
}

struct DamageCase {
  const char *name;
  std::function<void(ElfImage &)> damage;
};

const DamageCase damageCases[] = {
    {"NotElf", [](ElfImage &e) { e.Put(0, 1, 0x7E); }},
    {"UnknownClass", [](ElfImage &e) { e.Put(4, 1, 3); }},
    {"UnknownByteOrder", [](ElfImage &e) { e.Put(5, 1, 0); }},
    {"NoSectionTable", [](ElfImage &e) { e.Put(e.TableOffsetField(), 8, 0); }},
    {"TableBeyondTheEnd", [](ElfImage &e) { e.Put(e.TableOffsetField(), 8, e.Bytes().size()); }},
    {"TableOffsetWrapsAround", [](ElfImage &e) { e.Put(e.TableOffsetField(), 8, ~quint64(0) - 16); }},
    {"EntrySizeTooSmall", [](ElfImage &e) { e.Put(e.EntrySizeField(), 2, 16); }},
    {"TooManyEntries", [](ElfImage &e) { e.Put(e.CountField(), 2, 0xFF00); }},
    {"EscapedCountHuge",
     [](ElfImage &e) {
       e.Put(e.CountField(), 2, 0);
       e.Put(e.SizeField(0), 8, quint64(1) << 40);
     }},
    {"NamesIndexOutOfRange", [](ElfImage &e) { e.Put(e.NamesIndexField(), 2, 3); }},
    {"EscapedNamesIndexOutOfRange",
     [](ElfImage &e) {
       e.Put(e.NamesIndexField(), 2, 0xFFFF);
       e.Put(e.LinkField(0), 4, 0xFFFFFFF0);
     }},
    {"NamesBeyondTheEnd", [](ElfImage &e) { e.Put(e.OffsetField(1), 8, e.Bytes().size() + 1); }},
    {"NamesSizeHuge", [](ElfImage &e) { e.Put(e.SizeField(1), 8, ~quint64(0)); }},
    {"NameOffsetOutsideTheNames", [](ElfImage &e) { e.Put(e.NameField(2), 4, 4000); }},
    {"NameUnterminated",
     [](ElfImage &e) {
       e.Put(e.SizeField(1), 8, 11 + 5); // cuts ".version_resource" before its zero
     }},
    {"AnotherName", [](ElfImage &e) { e.Put(e.NameField(2), 4, 2); }},
    {"SectionWithoutFileBytes", [](ElfImage &e) { e.Put(e.TypeField(2), 4, 8); }},
    {"SectionBeyondTheEnd", [](ElfImage &e) { e.Put(e.OffsetField(2), 8, e.Bytes().size() - 4); }},
    {"SectionSizeWrapsAround", [](ElfImage &e) { e.Put(e.SizeField(2), 8, ~quint64(0) - 8); }},
    {"SectionAboveTheLimit", [](ElfImage &e) { e.Put(e.SizeField(2), 8, platform::MaxVersionInfoSize + 1); }},
};

class ElfDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(ElfDamage, GivesNothing) {
  ElfImage image({}, sampleResource);
  GetParam().damage(image);
  EXPECT_TRUE(platform::ReadVersionInfoFromImage(image.Bytes()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Table, ElfDamage, ::testing::ValuesIn(damageCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(ElfVersionSection, EveryCutAndEveryFlippedByteIsHandled) {
  const QByteArray whole = ElfImage({}, sampleResource).Bytes();
  for (qsizetype n = 0; n < whole.size(); ++n)
    EXPECT_TRUE(platform::ReadVersionInfoFromImage(whole.left(n)).isEmpty()) << "cut at " << n;
  for (qsizetype at = 0; at < whole.size(); ++at) {
    QByteArray flipped = whole;
    flipped[at] = static_cast<char>(flipped[at] ^ 0xFF);
    const QByteArray section = platform::ReadVersionInfoFromImage(flipped);
    EXPECT_LE(section.size(), whole.size()) << "flipped at " << at;
  }
}

// ---------------------------------------------------------------------------
// The resource's own blocks.

TEST(VersionResource, PathsAndKeys) {
  using versionresource::QueryValue;
  EXPECT_EQ(QueryValue(sampleResource, u"\\VarFileInfo\\Translation"), QByteArray("\x09\x04\xE4\x04", 4));
  EXPECT_EQ(QueryValue(sampleResource, u"\\StringFileInfo\\040904E4\\CompanyName"), QByteArray("Tarnwick", 9));
  EXPECT_EQ(QueryValue(sampleResource, u"stringfileinfo\\\\040904e4\\COMPANYNAME\\"), QByteArray("Tarnwick", 9));
  EXPECT_EQ(QueryValue(sampleResource, u"\\"), QByteArray());
  EXPECT_FALSE(QueryValue(sampleResource, u"\\StringFileInfo\\040904E4\\ProductName"));
  EXPECT_FALSE(QueryValue(sampleResource, u"\\StringFileInfo\\040704E4\\CompanyName"));
  EXPECT_FALSE(QueryValue(sampleResource, u"\\StringFileInfo\\040904E4\\CompanyName\\Deeper"));
  EXPECT_FALSE(QueryValue(QByteArray("TVRSRC02") + sampleResource.mid(8), u"\\"));
}

TEST(VersionResource, DamagedBlocksGiveNothingAndReadNothingOutside) {
  for (qsizetype n = 0; n < sampleResource.size(); ++n) {
    // A copy of exactly n bytes, so that reading past it is caught by the sanitizer.
    const QByteArray cut(sampleResource.constData(), n);
    const auto value = versionresource::QueryValue(cut, u"\\StringFileInfo\\040904E4\\CompanyName");
    EXPECT_FALSE(value) << "cut at " << n;
  }
  for (qsizetype at = 8; at < sampleResource.size(); ++at) {
    QByteArray damaged = sampleResource;
    damaged[at] = static_cast<char>(0xFF);
    const auto value = versionresource::QueryValue(damaged, u"\\StringFileInfo\\040904E4\\CompanyName");
    if (value) {
      EXPECT_LE(value->size(), sampleResource.size());
    }
  }
}

// ---------------------------------------------------------------------------
// GetModuleInfo on this program's own file.

struct FieldCase {
  const char *name;
  TModuleInfo field;
  QString expected;
};

const FieldCase fieldCases[] = {
    {"Comments", TResourceHelper::miComments, QStringLiteral("Fields left out read back empty")},
    {"InternalName", TResourceHelper::miInternalName, QStringLiteral("ResourceHelperModuleInfo_test")},
    {"ProductName", TResourceHelper::miProductName, QStringLiteral("Modulinfo-Prüfung")},
    {"CompanyName", TResourceHelper::miCompanyName, QStringLiteral("Tarnwick <Test>\t\"Labs\"|")},
    {"LegalCopyright", TResourceHelper::miLegalCopyright, QStringLiteral("© 2026 Tarnwick")},
    {"ProductVersion", TResourceHelper::miProductVersion, QStringLiteral("2.5.1")},
    {"FileDescription", TResourceHelper::miFileDescription, QStringLiteral("Module information test")},
    {"LegalTrademarksLeftOut", TResourceHelper::miLegalTrademarks, QString()},
    {"PrivateBuildLeftOut", TResourceHelper::miPrivateBuild, QString()},
    {"FileVersion", TResourceHelper::miFileVersion, QStringLiteral("2.5.1.77")},
    {"OriginalFilename", TResourceHelper::miOriginalFilename, QStringLiteral("ResourceHelperModuleInfo_test")},
    {"SpecialBuildLeftOut", TResourceHelper::miSpecialBuild, QString()},
};

class OwnModuleInfo : public ::testing::TestWithParam<FieldCase> {};

TEST_P(OwnModuleInfo, ReadsTheBuiltInResource) {
  EXPECT_EQ(TResourceHelper::GetModuleInfo(GetParam().field), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Fields, OwnModuleInfo, ::testing::ValuesIn(fieldCases),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(GetModuleInfo, OrdinalsAndOutOfRange) {
  EXPECT_EQ(TResourceHelper::miComments, 0);
  EXPECT_EQ(TResourceHelper::miCompanyName, 3);
  EXPECT_EQ(TResourceHelper::miSpecialBuild, 11);
  EXPECT_EQ(TResourceHelper::GetModuleInfo(static_cast<TModuleInfo>(12)), QString());
  EXPECT_EQ(TResourceHelper::GetModuleInfo(static_cast<TModuleInfo>(-1)), QString());
}

TEST(GetModuleInfo, OnlyTheFirstTranslationCounts) {
  const versionresource::Field first[] = {{"CompanyName", "First"}};
  const versionresource::Field second[] = {{"CompanyName", "Zweite"}, {"Comments", "only in the second table"}};
  const versionresource::StringTable tables[] = {{0x0409, 1252, first}, {0x0407, 1252, second}};
  TempDir dir;
  WriteFile(dir.file("two.elf"), ElfImage({}, Encode({tables})).Bytes());
  ModulePathScope module(dir.file("two.elf"));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miCompanyName), QStringLiteral("First"));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miComments), QString());
}

TEST(GetModuleInfo, EmptyTextWhereNothingCanBeRead) {
  TempDir dir;
  WriteFile(dir.file("no-tables.elf"), ElfImage({}, Encode({})).Bytes());
  WriteFile(dir.file("other-section.elf"), ElfImage({true, false, ".other"}, sampleResource).Bytes());
  WriteFile(dir.file("not-a-resource.elf"), ElfImage({}, "just some bytes").Bytes());
  WriteFile(dir.file("empty"), "");
  const QString shell = QStandardPaths::findExecutable(QStringLiteral("sh"));
  QStringList modules = {dir.file("no-tables.elf"), dir.file("other-section.elf"), dir.file("not-a-resource.elf"),
                         dir.file("empty"),         dir.file("missing"),           dir.path(),
                         QStringLiteral("/dev/null"), QString()};
  if (!shell.isEmpty())
    modules << shell; // a real program built without the section
  for (const QString &path : modules) {
    ModulePathScope module(path);
    EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miCompanyName), QString()) << path.toStdString();
  }
}

TEST(GetModuleInfo, DamagedCopiesOfThisProgram) {
  TempDir dir;
  QFile self(EarlyExaminer::GetModulePath());
  ASSERT_TRUE(self.open(QIODevice::ReadOnly));
  const QByteArray whole = self.readAll();
  const QByteArray section = platform::ReadVersionInfoFromImage(whole);
  ASSERT_FALSE(section.isEmpty());
  const qsizetype sectionAt = whole.indexOf(section);
  ASSERT_GT(sectionAt, 0);

  QByteArray noTable = whole;
  noTable.replace(40, 8, QByteArray(8, '\0')); // section header table offset of a 64-bit file
  QByteArray garbledResource = whole;
  garbledResource.replace(sectionAt + 8, 4, "\xFF\xFF\xFF\x7F"); // root block longer than the section
  const struct {
    const char *name;
    QByteArray bytes;
  } copies[] = {
      {"CutInTheSection", whole.left(sectionAt + section.size() / 2)},
      {"CutInHalf", whole.left(whole.size() / 2)},
      {"CutBeforeTheLastByte", whole.left(whole.size() - 1)},
      {"OnlyTheHeader", whole.left(64)},
      {"NoSectionTable", noTable},
      {"GarbledResource", garbledResource},
  };
  for (const auto &copy : copies) {
    const QString path = dir.file(QString::fromUtf8(copy.name));
    WriteFile(path, copy.bytes);
    ModulePathScope module(path);
    EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miCompanyName), QString()) << copy.name;
  }
}

TEST(GetModuleInfo, TheProgramsOwnResource) {
  ModulePathScope module(QStringLiteral(MACFORMATTER_PROGRAM_FILE));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miCompanyName), QStringLiteral("Tarnwick"));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miProductName), QStringLiteral("MAC Formatter"));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miProductVersion), QStringLiteral(MACFORMATTER_VERSION));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miFileVersion), QStringLiteral(MACFORMATTER_VERSION));
  EXPECT_EQ(TResourceHelper::GetModuleInfo(TResourceHelper::miOriginalFilename), QStringLiteral("macformatter"));
  EXPECT_TRUE(TResourceHelper::GetModuleInfo(TResourceHelper::miLegalCopyright).contains(QLatin1String("Tarnwick")));
  EXPECT_FALSE(TResourceHelper::GetModuleInfo(TResourceHelper::miFileDescription).isEmpty());
}

// ---------------------------------------------------------------------------
// The storage folders take the company name of this program's resource.

TEST(StorageFolders, NamedAfterTheCleansedCompany) {
  const QString cleansed = QStringLiteral("Tarnwick TestLabs");
  TempDir dir;
  qputenv("XDG_DATA_HOME", dir.file("data").toLocal8Bit());
  const QString user = TResourceHelper::GetUserStorePath();
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(user, dir.file("data/") + cleansed);
  EXPECT_TRUE(QFileInfo(user).isDir());

  const QString common = QStringLiteral("/var/lib/") + cleansed;
  const bool existed = QFileInfo::exists(common);
  EXPECT_EQ(TResourceHelper::GetCommonPath(), common);
  if (!existed)
    QDir().rmdir(common); // leave the machine as it was
}

TEST(StorageFolders, BlankCompanyFallsBackToTheBuiltInName) {
  const versionresource::Field blank[] = {{"CompanyName", " \t\r\n"}};
  const versionresource::StringTable tables[] = {{0x0409, 1252, blank}};
  TempDir dir;
  WriteFile(dir.file("blank.elf"), ElfImage({}, Encode({tables})).Bytes());
  ModulePathScope module(dir.file("blank.elf"));
  qputenv("XDG_DATA_HOME", dir.file("data").toLocal8Bit());
  const QString user = TResourceHelper::GetUserStorePath();
  qunsetenv("XDG_DATA_HOME");
  EXPECT_EQ(user, dir.file("data/Tarnwick"));
}

} // namespace
