// trntool: translation catalogues from the shell.
#include "TrnTool.h"

#include <iostream>

int main(int argc, char **argv) {
  const int status = trntool::Run(argc - 1, argv + 1, std::cout, std::cerr);
  std::cout.flush();
  return std::cout ? status : trntool::ExitFailure;
}
