/*
 * QTemporaryDir creates the unique folder; the object keeps only its path and deletes the whole
 * tree when destroyed.
 */
#include "TempDir.h"

#include <QDir>
#include <QTemporaryDir>
#include <stdexcept>

TempDir::TempDir() {
  QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/macformatter-test-XXXXXX"));
  if (!dir.isValid())
    throw std::runtime_error("cannot create a temporary folder");
  // Otherwise dir would delete the folder as the constructor returns.
  dir.setAutoRemove(false);
  FPath = dir.path();
}

TempDir::~TempDir() { QDir(FPath).removeRecursively(); }
