// Arbitrary bytes read as one translation record and as a whole catalogue
// file (by a catalogue object and by the application-wide catalogue at
// start). Whatever the bytes, reading must not crash, leak, hang, flood the
// user with dialogs or allocate far beyond the input's size; what it reads
// must survive writing and reading again unchanged.
#include "TranslationFiles.h"

#include "rtl/ErrorBox.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <sanitizer/allocator_interface.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// The largest single allocation while an input is read.
std::size_t largestAllocation = 0;
bool trackingAllocations = false;

void onMalloc(const volatile void *, std::size_t aSize) {
  if (trackingAllocations && aSize > largestAllocation)
    largestAllocation = aSize;
}
void onFree(const volatile void *) {}

int dialogs = 0;

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "translation_fuzz: %s\n", aWhat);
  std::abort();
}

QString tempPath(const char *aSuffix) {
  return QDir::tempPath() +
         QStringLiteral("/translation_fuzz_%1%2").arg(QCoreApplication::applicationPid()).arg(QLatin1String(aSuffix));
}

void removeTempFiles() {
  for (const char *suffix : {".trn", "-copy.trn"})
    QFile::remove(tempPath(suffix));
}

void writeFile(const QString &aPath, const QByteArray &aBytes) {
  QFile file(aPath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(aBytes) != aBytes.size())
    fail("cannot write the input file");
}

// Every ident with its translations, in catalogue order.
QStringList contents(const TTranslationFile &aFile) {
  QStringList lines;
  rtl::TStringList translations;
  for (qint32 i = 0; i < aFile.Count(); ++i) {
    const QString ident = aFile.Getident(i);
    lines << ident;
    aFile.FillTranslations(ident, &translations);
    for (qsizetype k = 0; k < translations.Count(); ++k)
      lines << QStringLiteral("  ") + translations.Strings(k);
  }
  return lines;
}

QStringList contents(const TTranslationEntry &aEntry) {
  QStringList lines{aEntry.Ident()};
  for (quint32 i = 0; i < aEntry.TranslationsCount(); ++i)
    lines << aEntry.GetTypedTranslation(i);
  return lines;
}

void fuzzEntry(const QByteArray &aBytes) {
  rtl::TMemoryStream stream(aBytes);
  try {
    TTranslationEntry entry(stream, 0);
    rtl::TMemoryStream written;
    if (entry.Write(written, 0) != entry.Size())
      fail("an entry's Write and Size disagree");
    TTranslationEntry again(written, 0);
    if (contents(again) != contents(entry))
      fail("an entry read back differs from the one written");
  } catch (const ETranslationFileDamaged &) {
  }
  try {
    TTranslationEntry found(stream, QStringLiteral("Ok"));
  } catch (const ETranslationFileDamaged &) {
  }
}

void fuzzCatalogue(const QByteArray &aBytes) {
  const QString path = tempPath(".trn");
  const QString copy = tempPath("-copy.trn");
  writeFile(path, aBytes);
  QFile::remove(copy);
  QStringList loaded;
  {
    TTranslationFile file(path);
    loaded = contents(file);
    file.SaveToFile(copy);
  }
  TTranslationFile reloaded(copy);
  if (contents(reloaded) != loaded)
    fail("a catalogue saved and loaded again differs");

  // The application-wide catalogue reads the same file at start.
  TTranslationFile::ClassCreate(tempPath(".exe"));
  QString text;
  TTranslationFile::ClassGetString(QStringLiteral("Ok"), TLangString("EN"), text);
  TTranslationFile::ClassDestroy();
  // Removed after each input: libFuzzer may end the process without running exit handlers.
  removeTempFiles();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  rtl::SetErrorBoxHook([](const QString &) { ++dialogs; });
  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
  // Warm up what is made once per process (collation, locale data), so that
  // its allocations do not count against the first input.
  const QByteArray example = QByteArray::fromHex("040000004f006b001c000000454e080000004f006b006100790000");
  fuzzEntry(example);
  fuzzCatalogue(example);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const QByteArray bytes(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));
  dialogs = 0;
  largestAllocation = 0;
  trackingAllocations = true;
  fuzzEntry(bytes);
  fuzzCatalogue(bytes);
  trackingAllocations = false;

  // A dialog needs a slot or an entry of at least 8 bytes in the file; the
  // input is read four times (entry, catalogue, its copy, start-up).
  if (dialogs > 4 * static_cast<int>(aSize / 8 + 1))
    fail("more dialogs than the input holds records");
  // Lengths are checked against the stream before anything is made: no
  // single allocation comes near what a length field could claim.
  if (largestAllocation > 16 * aSize + 256 * 1024)
    fail("an allocation far beyond the input's size");
  return 0;
}
