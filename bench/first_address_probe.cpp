// The program as it starts (the support library, the main window shown,
// the message loop), then one address put into the input field at the loop's
// first turn, and the end. The address's tooltip opens the vendor registry,
// which the window reads only then: the start-up comparison measures this
// beside the bare start-up, so that the registry's cost is seen and is seen
// to come after the window.
//   first_address_probe [ADDRESS]      (default 00:0c:29:0c:47:d5)
#include "ProgramEntry.h"
#include "uMain.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char **argv) {
  const QString address = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("00:0c:29:0c:47:d5");
  TToolkitArguments toolkitArguments(argv[0]);
  QApplication app(toolkitArguments.Count(), toolkitArguments.Values());
  QTimer::singleShot(0, &app, [&address] {
    if (frmMain != nullptr)
      if (auto *input = frmMain->findChild<QLineEdit *>(QStringLiteral("edtMACsd")))
        input->setText(address);
    QCoreApplication::quit();
  });
  return RunProgram();
}
