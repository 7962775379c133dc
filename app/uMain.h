// The main window: one input field, four read-only fields with the other
// notations, a copy button and a help button.
#pragma once

#include "MacWindowNotation.h"

#include <QWidget>

#include <memory>

class QLineEdit;
class ClickableFields;
namespace Ui {
class frmMain;
}

class TfrmMain : public QWidget {
  Q_OBJECT
  // The form made from uMain.ui; declared before ui, which names it.
  std::unique_ptr<Ui::frmMain> FForm;

public:
  explicit TfrmMain(QWidget *aParent = nullptr);
  ~TfrmMain() override;

  // The controls of the stored layout, by their names (ui_uMain.h, which
  // the window's sources and its tests include, declares them).
  Ui::frmMain &ui;

public slots:
  // Runs the refresh step unless it is already running.
  void edtMACsdChange(QObject *Sender);
  // Copies the text of the field that belongs to Sender to the clipboard.
  void btnCPsdClick(QObject *Sender);
  // Loads the clipboard's text into the input field, whichever field was double-clicked.
  void edtMACsdDblClick(QObject *Sender);
  // Shows the copyright and help dialog modally.
  void btnHelpClick(QObject *Sender);

private:
  void addShortcuts();
  void refresh();
  void ShowNotation(std::uint8_t aNotation, QLineEdit &aField);

  mac::MacAddress FMAC{};
  bool FFilling = false;
  ClickableFields *FClicks;
};

// The main window while the program runs; null before and after.
extern TfrmMain *frmMain;

// Sets aField's whole text; a field that already holds aText stays untouched
// and raises no change event.
void SetFieldText(QLineEdit &aField, const QString &aText);

// The application's report of an error that reached an event handler.
void ShowException(const std::exception &aError);
