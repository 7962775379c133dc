// Makes the gettext template of the support library's messages at build
// time: every message ident found in the given sources (a class name, a
// dot, an operation, a hyphen, a reason word and its arguments, as in
// "TTranslationFile.SetIdent-NoDuplicatesAllowed-%s(Ident)"), one message
// each with the ident as msgctxt and its English text as msgid (the ident
// where the library has none), as trntool export --template writes it; in
// the catalogue's order, without a creation date, so a build makes the same
// file.
//   trntool_messages_template OUTPUT VERSION SOURCE...
#include "PoCatalogue.h"
#include "TranslationFiles.h"

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <cstdio>

int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  if (argc < 4) {
    std::fputs("usage: trntool_messages_template OUTPUT VERSION SOURCE...\n", stderr);
    return 2;
  }
  // A catalogue made after the start-up holds the library's own messages,
  // with their German and English texts.
  TTranslationFile::ClassCreate();
  int status = 0;
  {
    TTranslationFile catalogue;
    const QRegularExpression ident(QStringLiteral(R"re("(T[A-Za-z]+\.[A-Za-z]+-[A-Za-z]+(?:-%s\([A-Za-z]+\))*)")re"));
    qsizetype found = 0;
    for (int i = 3; i < argc; ++i) {
      QFile source(QFile::decodeName(argv[i]));
      if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", argv[i], qPrintable(source.errorString()));
        return 1;
      }
      const QString text = QString::fromUtf8(source.readAll());
      for (const QRegularExpressionMatch &match : ident.globalMatch(text)) {
        catalogue.Add(match.captured(1));
        ++found;
      }
    }
    if (found == 0) {
      std::fputs("trntool_messages_template: no message idents found\n", stderr);
      return 1;
    }
    trntool::TPoExportOptions options;
    options.Template = true;
    options.Source = TLangString("EN");
    options.ProjectName = QStringLiteral("macformatter %1").arg(QString::fromLocal8Bit(argv[2]));
    const trntool::TPoExport exported = trntool::ExportPo(catalogue, options);
    QSaveFile out(QFile::decodeName(argv[1]));
    if (!out.open(QIODevice::WriteOnly)) {
      std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(out.errorString()));
      return 1;
    }
    out.write("# Messages of MAC Formatter's support library, by ident, with their English texts.\n"
              "# Start a translation with msginit, bring it up to date with msgmerge, then make a\n"
              "# catalogue of it with\n"
              "#   trntool import macformatter.trn LL.po --lang LL --add\n");
    out.write(exported.Po);
    if (!out.commit()) {
      std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(out.errorString()));
      status = 1;
    }
  }
  TTranslationFile::ClassDestroy();
  return status;
}
