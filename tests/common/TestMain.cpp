// Test entry: a QApplication exists for every test (collation, image formats,
// clipboard and widgets need one), running on the offscreen platform unless
// the environment chooses another.
#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                   : qgetenv("QT_QPA_PLATFORM"));
  if (qEnvironmentVariableIsEmpty("MACFORMATTER_TEST_DATA"))
    qputenv("MACFORMATTER_TEST_DATA", MACFORMATTER_TEST_DATA_DIR);
  ::testing::InitGoogleTest(&argc, argv);
  QApplication app(argc, argv);
  return RUN_ALL_TESTS();
}
