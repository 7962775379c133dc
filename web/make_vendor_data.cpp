// Build-time program of the web page: reads the IEEE registry CSV files into
// a vendor table and writes its byte form, base64-encoded, as a script that
// the page loads beside its code (a page opened from file:// may not fetch
// anything, so the data travels as a script).
//   make-vendor-data REGISTRY_FOLDER OUT.js
#include "VendorTable.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::optional<std::string> readFile(const fs::path &aPath) {
  std::ifstream in(aPath, std::ios::binary);
  if (!in)
    return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

std::string dayOf(std::chrono::sys_seconds aTime) {
  const std::chrono::year_month_day day{std::chrono::floor<std::chrono::days>(aTime)};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
  return text;
}

// The registry's date: ieee-data records the time of its last download in
// .lastupdate (seconds since the epoch); without it, the newest file's date.
std::string registryDate(const fs::path &aFolder, fs::file_time_type aNewest) {
  if (const auto stamp = readFile(aFolder / ".lastupdate")) {
    try {
      return dayOf(std::chrono::sys_seconds{std::chrono::seconds{std::stoll(*stamp)}});
    } catch (const std::exception &) {
      // not a number: fall back to the files' dates
    }
  }
  return dayOf(std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(aNewest)));
}

std::string base64(std::string_view aBytes) {
  static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((aBytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 2 < aBytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(aBytes[i]) << 16 | static_cast<unsigned char>(aBytes[i + 1]) << 8 |
                       static_cast<unsigned char>(aBytes[i + 2]);
    out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], alphabet[(v >> 6) & 63], alphabet[v & 63]};
  }
  if (i < aBytes.size()) {
    const bool two = i + 1 < aBytes.size();
    const unsigned v = static_cast<unsigned char>(aBytes[i]) << 16 |
                       (two ? static_cast<unsigned char>(aBytes[i + 1]) << 8 : 0u);
    out += {alphabet[v >> 18], alphabet[(v >> 12) & 63], two ? alphabet[(v >> 6) & 63] : '=', '='};
  }
  return out;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::cerr << "usage: make-vendor-data REGISTRY_FOLDER OUT.js\n";
    return 2;
  }
  const fs::path folder = argv[1];
  mac::VendorTable table;
  fs::file_time_type newest{};
  int files = 0;
  for (const char *name : {"oui.csv", "mam.csv", "oui36.csv", "iab.csv"}) {
    const std::optional<std::string> text = readFile(folder / name);
    if (!text) {
      std::cerr << "make-vendor-data: warning: " << (folder / name).string() << " missing\n";
      continue;
    }
    ++files;
    newest = std::max(newest, fs::last_write_time(folder / name));
    const mac::VendorCsvTally tally = table.AddCsv(*text);
    if (tally.skipped > 0)
      std::cerr << "make-vendor-data: warning: " << (folder / name).string() << ": " << tally.skipped
                << " rows are no registry entries\n";
  }
  if (files == 0) {
    std::cerr << "make-vendor-data: no registry files in " << folder.string() << " (Debian's ieee-data)\n";
    return 1;
  }
  table.setDate(registryDate(folder, newest));

  const std::string bytes = table.bytes();
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << "// The IEEE registries of " << table.date() << ": " << table.size()
      << " vendor blocks (made by make-vendor-data).\n"
      << "\"use strict\";\nglobalThis.macVendorData = \"" << base64(bytes) << "\";\n";
  out.close();
  if (!out) {
    std::cerr << "make-vendor-data: cannot write " << argv[2] << "\n";
    return 1;
  }
  std::cout << "make-vendor-data: " << table.size() << " blocks of " << table.date() << ", " << bytes.size()
            << " bytes\n";
  return 0;
}
