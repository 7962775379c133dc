// The peer for the start-up comparison: a Qt Widgets program with one line
// edit that quits as soon as its window has been shown.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

int main(int argc, char **argv) {
  QApplication app(argc, argv);
  QLineEdit edit;
  edit.show();
  QTimer::singleShot(0, &app, &QCoreApplication::quit);
  return QApplication::exec();
}
