// The copyright and help dialog: the maker's notice, the icons' licence, the
// tool's licence terms and a button that opens the online help.
#pragma once

#include "ui_uHelpCopyright.h"

#include <QDialog>
#include <QUrl>

class TfrmHelpCopyright : public QDialog {
  Q_OBJECT
public:
  explicit TfrmHelpCopyright(QWidget *aParent = nullptr);

  // The address that "open online help" opens: the one set at build time
  // (MACFORMATTER_HELP_URL), else the help page installed with the program.
  static QUrl HelpUrl();

  Ui::frmHelpCopyright ui;

public slots:
  // Asks the desktop to open the online help; the result is not checked.
  void btnHelpClick(QObject *Sender);
  // Closes the dialog with the cancel result.
  void btnCloseClick(QObject *Sender);

protected:
  // Escape does not close this dialog: it has no cancel button.
  void keyPressEvent(QKeyEvent *aEvent) override;
};
