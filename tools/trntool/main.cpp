// trntool: translation catalogues from the shell.
#include "TrnTool.h"

#include <QString>
#include <iostream>

int main(int argc, char **argv) {
  QStringList arguments;
  for (int i = 1; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  const int status = trntool::Run(arguments, std::cout, std::cerr);
  // Forces buffered results out now, so a late write error, such as a full disk, reaches the
  // stream state.
  std::cout.flush();
  // Failed output overrides the command's status: 0 becomes 1.
  return std::cout ? status : trntool::ExitFailure;
}
