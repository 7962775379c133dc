// The copyright and help dialog.
#include "uHelpCopyright.h"

#include <QDesktopServices>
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

QUrl TfrmHelpCopyright::HelpUrl() { return QUrl(QStringLiteral(MACFORMATTER_HELP_URL)); }

void TfrmHelpCopyright::btnHelpClick(QObject * /*Sender*/) { QDesktopServices::openUrl(HelpUrl()); }

void TfrmHelpCopyright::btnCloseClick(QObject * /*Sender*/) { reject(); }

void TfrmHelpCopyright::keyPressEvent(QKeyEvent *aEvent) {
  if (aEvent->key() == Qt::Key_Escape && aEvent->modifiers() == Qt::NoModifier) {
    aEvent->ignore();
    return;
  }
  QDialog::keyPressEvent(aEvent);
}
