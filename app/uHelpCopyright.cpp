// The copyright and help dialog.
#include "uHelpCopyright.h"

#include "ProgramPictures.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>

namespace {

QString resourceText(const QString &aPath) {
  QFile file(aPath);
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

TfrmHelpCopyright::TfrmHelpCopyright(QWidget *aParent) : QDialog(aParent) {
  ui.setupUi(this);
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(485, 441);
  const QIcon questionMark = ProgramPicture(QStringLiteral(":/icons/help-16.png"));
  setWindowIcon(questionMark);
  ui.btnHelp->setIcon(questionMark);

  ui.StaticText1->setText(resourceText(QStringLiteral(":/texts/copyright.txt")).trimmed());
  ui.Memo1->setPlainText(resourceText(QStringLiteral(":/texts/icons-licence.txt")));
  ui.Memo2->setPlainText(resourceText(QStringLiteral(":/texts/licence-de.txt")));

  // The splitter gives the icons' box its designed height; the licence box takes the rest.
  ui.Splitter1->setStretchFactor(0, 0);
  ui.Splitter1->setStretchFactor(1, 1);
  ui.Splitter1->setSizes({134, 441 - 19 - 35 - 3 - 134});
  // A 3-pixel bar, whatever the style would make of the handle width.
  ui.Splitter1->handle(1)->setFixedHeight(3);
  ui.Splitter1->handle(1)->setCursor(Qt::SplitVCursor);

  connect(ui.btnHelp, &QPushButton::clicked, this, [this] { btnHelpClick(ui.btnHelp); });
  connect(ui.btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(ui.btnClose); });
  ui.btnClose->setFocus();
}

QUrl TfrmHelpCopyright::HelpUrl() {
  const QString configured = QStringLiteral(MACFORMATTER_HELP_URL);
  if (!configured.isEmpty())
    return QUrl(configured);
  // The installed page, found from the program's folder so that an installed
  // tree can move; the build puts the same page at the same place relative to
  // its program folder.
  return QUrl::fromLocalFile(
      QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral(MACFORMATTER_HELP_PAGE))));
}

void TfrmHelpCopyright::btnHelpClick(QObject * /*Sender*/) {
  QDesktopServices::openUrl(HelpUrl());
  // Opening may have taken the activation away (a helper process starts the
  // browser); the dialog keeps it, and "Close" keeps the focus, so Enter and
  // Space still close it. A browser that opens afterwards comes to the front.
  activateWindow();
  ui.btnClose->setFocus();
}

void TfrmHelpCopyright::btnCloseClick(QObject * /*Sender*/) { reject(); }

void TfrmHelpCopyright::keyPressEvent(QKeyEvent *aEvent) {
  if (aEvent->key() == Qt::Key_Escape && aEvent->modifiers() == Qt::NoModifier) {
    aEvent->ignore();
    return;
  }
  QDialog::keyPressEvent(aEvent);
}
