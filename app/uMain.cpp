// The main window.
// The generated form first: its setupUi names its parameter frmMain, which
// would shadow the window's global of that name declared in uMain.h.
#include "ui_uMain.h"
#include "uMain.h"

#include "ClickableFields.h"
#include "Clipboard.h"
#include "InputFieldHint.h"
#include "NotationFont.h"
#include "ProgramPictures.h"
#include "uHelpCopyright.h"

#include "rtl/ErrorBox.h"
#include "rtl/Exception.h"

#include <QLineEdit>
#include <QShortcut>
#include <QScopeGuard>

TfrmMain *frmMain = nullptr;

void SetFieldText(QLineEdit &aField, const QString &aText) {
  if (aField.text() != aText)
    aField.setText(aText);
}

void ShowException(const std::exception &aError) {
  if (const auto *error = dynamic_cast<const rtl::Exception *>(&aError))
    rtl::ShowErrorBox(error->message());
  else
    rtl::ShowErrorBox(QString::fromLocal8Bit(aError.what()));
}

namespace {

// Runs an event handler; an error that leaves it is shown, not passed on into
// Qt's event loop, which must not be unwound by exceptions.
template <typename Handler> void guarded(Handler &&handler) {
  try {
    handler();
  } catch (const std::exception &error) {
    ShowException(error);
  }
}

// A control's text as the copy handler reads it: the text of an edit field or
// a button, else the control's "text" property.
QString controlText(const QObject &aControl) {
  if (const auto *edit = qobject_cast<const QLineEdit *>(&aControl))
    return edit->text();
  return aControl.property("text").toString();
}

} // namespace

TfrmMain::TfrmMain(QWidget *aParent)
    : QWidget(aParent), FForm(std::make_unique<Ui::frmMain>()), ui(*FForm), FClicks(new ClickableFields(this)) {
  ui.setupUi(this);
  // A small fixed window with only a close button that stays on top and
  // keeps its own task-bar button.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::WindowStaysOnTopHint);
  setFixedSize(size());
  setWindowIcon(ProgramPicture(QStringLiteral(":/icons/macformatter-64.png")));
  ui.btnCPsd->setIcon(ProgramPicture(QStringLiteral(":/icons/clipboard-16.png")));
  ui.btnHelp->setIcon(ProgramPicture(QStringLiteral(":/icons/help-16.png")));
  ChooseNotationFont({{ui.edtMACsd, mac::mnDashLower},
                      {ui.edtMACcd, mac::mnDashUpper},
                      {ui.edtMACsc, mac::mnColonLower},
                      {ui.edtMACcc, mac::mnColonUpper},
                      {ui.edtMACdhcp, mac::mnPlainLower}});

  connect(ui.edtMACsd, &QLineEdit::textChanged, this, [this] { edtMACsdChange(ui.edtMACsd); });
  for (QLineEdit *field : {ui.edtMACsd, ui.edtMACcd, ui.edtMACsc, ui.edtMACcc, ui.edtMACdhcp})
    FClicks->watch(field);
  connect(FClicks, &ClickableFields::doubleClicked, this, &TfrmMain::edtMACsdDblClick);
  connect(FClicks, &ClickableFields::clicked, this, [this](QObject *sender) {
    // The input field has a double click but no click.
    if (sender != ui.edtMACsd)
      btnCPsdClick(sender);
  });
  connect(ui.btnCPsd, &QToolButton::clicked, this, [this] { btnCPsdClick(ui.btnCPsd); });
  connect(ui.btnHelp, &QToolButton::clicked, this, [this] { btnHelpClick(ui.btnHelp); });
  addShortcuts();
  // After the refresh's connection, so that the hint explains the text the
  // refresh has left.
  new InputFieldHint(ui.edtMACsd);
}

// Keys for what the mouse does: Ctrl+1 to Ctrl+5 copy the fields from top to
// bottom (the first through the copy button, as its click does), F1 opens the
// help. The keys are documented in the README and the controls' accessible
// descriptions; the window's look stays as it is.
void TfrmMain::addShortcuts() {
  const std::pair<QKeySequence, QObject *> copyKeys[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_1), ui.btnCPsd},  {QKeySequence(Qt::CTRL | Qt::Key_2), ui.edtMACcd},
      {QKeySequence(Qt::CTRL | Qt::Key_3), ui.edtMACsc}, {QKeySequence(Qt::CTRL | Qt::Key_4), ui.edtMACcc},
      {QKeySequence(Qt::CTRL | Qt::Key_5), ui.edtMACdhcp},
  };
  for (const auto &[keys, sender] : copyKeys)
    connect(new QShortcut(keys, this), &QShortcut::activated, this, [this, sender = sender] { btnCPsdClick(sender); });
  connect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
          [this] { btnHelpClick(ui.btnHelp); });
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::edtMACsdChange(QObject * /*Sender*/) {
  if (FFilling)
    return;
  FFilling = true;
  const auto clearFilling = qScopeGuard([this] { FFilling = false; });
  guarded([this] { refresh(); });
}

void TfrmMain::refresh() {
  if (const std::optional<mac::MacAddress> address = mac::ParseMacAddress(ui.edtMACsd->text())) {
    FMAC = *address;
    ShowNotation(mac::mnDashLower, *ui.edtMACsd);
    ShowNotation(mac::mnDashUpper, *ui.edtMACcd);
    ShowNotation(mac::mnColonLower, *ui.edtMACsc);
    ShowNotation(mac::mnColonUpper, *ui.edtMACcc);
    ShowNotation(mac::mnPlainLower, *ui.edtMACdhcp);
  } else {
    for (QLineEdit *field : {ui.edtMACcd, ui.edtMACsc, ui.edtMACcc, ui.edtMACdhcp})
      SetFieldText(*field, QString());
  }
}

void TfrmMain::ShowNotation(std::uint8_t aNotation, QLineEdit &aField) {
  SetFieldText(aField, mac::FormatMacAddress(FMAC, static_cast<mac::MacNotation>(aNotation)));
}

void TfrmMain::btnCPsdClick(QObject *Sender) {
  if (!Sender)
    return;
  guarded([this, Sender] {
    QString name = Sender->objectName();
    const qsizetype at = name.indexOf(QStringLiteral("btnCP"), 0, Qt::CaseSensitive);
    if (at >= 0)
      name.replace(at, 5, QStringLiteral("edtMAC"));
    // Control names compare without regard to letter case.
    const QList<QWidget *> controls = findChildren<QWidget *>();
    const auto found = std::find_if(controls.begin(), controls.end(), [&name](const QWidget *control) {
      return control->objectName().compare(name, Qt::CaseInsensitive) == 0;
    });
    if (found != controls.end())
      SetClipboardText(controlText(**found));
  });
}

void TfrmMain::edtMACsdDblClick(QObject * /*Sender*/) {
  guarded([this] { SetFieldText(*ui.edtMACsd, ClipboardText()); });
}

void TfrmMain::btnHelpClick(QObject * /*Sender*/) {
  guarded([] {
    // Top-level and application-modal: the main window takes no input while it is open.
    TfrmHelpCopyright dialog(nullptr);
    dialog.hide();
    dialog.exec();
  });
}
