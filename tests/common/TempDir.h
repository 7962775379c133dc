// A unique temporary folder for one test, removed with everything in it.
#pragma once

#include <QString>

class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const QString &path() const { return FPath; }
  // aName inside the folder.
  QString file(const QString &aName) const { return FPath + u'/' + aName; }

private:
  QString FPath;
};
