// Arbitrary bytes read as a gettext PO file and imported into a catalogue
// (idents added as a template's would be). Whatever the bytes, the import
// must not crash, hang or leave the catalogue half changed when it refuses
// the file; what it took must come back through an export: importing the
// export into the same catalogue changes nothing, and into an empty one
// gives every exported text.
#include "PoCatalogue.h"

#include "rtl/ErrorBox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *aWhat) {
  std::fprintf(stderr, "po_fuzz: %s\n", aWhat);
  std::abort();
}

// Every ident with its text in aLanguage ("" for none), in catalogue order.
QStringList TextsOf(const TTranslationFile &aCatalogue, const TLangString &aLanguage) {
  QStringList lines;
  for (qint32 i = 0; i < aCatalogue.Count(); ++i) {
    const QString ident = aCatalogue.Getident(i);
    lines << ident << aCatalogue.GetTranslation(ident, aLanguage);
  }
  return lines;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  rtl::SetErrorBoxHook([](const QString &) {}); // no dialogs in a fuzzer
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *aData, std::size_t aSize) {
  const QByteArray po(reinterpret_cast<const char *>(aData), static_cast<qsizetype>(aSize));
  const TLangString language("DE");
  trntool::TPoImportOptions adding;
  adding.AddIdents = true;
  adding.Force = true;

  TTranslationFile catalogue;
  catalogue.AddOrSet(QStringLiteral("Ok"), TLangString("EN"), QStringLiteral("Okay"));
  const QStringList before = TextsOf(catalogue, language);
  try {
    trntool::ImportPo(catalogue, po, QStringLiteral("fuzz.po"), language, adding);
  } catch (const rtl::Exception &) {
    if (TextsOf(catalogue, language) != before)
      fail("a refused file changed the catalogue");
    return 0;
  }

  trntool::TPoExportOptions exportOptions;
  exportOptions.Language = language;
  const trntool::TPoExport exported = trntool::ExportPo(catalogue, exportOptions);
  const QStringList imported = TextsOf(catalogue, language);
  try {
    const trntool::TPoImport again = trntool::ImportPo(catalogue, exported.Po, QStringLiteral("export.po"), language);
    if (again.Changed != 0 || TextsOf(catalogue, language) != imported)
      fail("importing an export changed the catalogue");
    if (exported.Skipped.isEmpty()) {
      TTranslationFile empty;
      trntool::ImportPo(empty, exported.Po, QStringLiteral("export.po"), language, adding);
      for (qint32 i = 0; i < empty.Count(); ++i) {
        const QString ident = empty.Getident(i);
        if (empty.GetTranslation(ident, language) != catalogue.GetTranslation(ident, language))
          fail("an exported text came back otherwise");
      }
    }
  } catch (const rtl::Exception &) {
    fail("an export could not be imported");
  }
  return 0;
}
