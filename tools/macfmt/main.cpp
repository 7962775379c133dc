// macfmt: MAC addresses on the command line. Hands the arguments and the
// standard streams to macfmt::Run and returns its status.
#include "ByteStreams.h"
#include "Macfmt.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  return macfmt::Run(arguments, macfmt::StandardOutput(), macfmt::StandardError());
}
