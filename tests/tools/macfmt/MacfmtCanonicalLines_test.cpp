// Clean lists through the fast path: lines that are an address alone are
// rewritten by mapping characters, and the output is what reading every
// line as an address gives; both paths (SSE2 and plain) agree.
#include "CanonicalLines.h"
#include "MacfmtRun.h"

#include <gtest/gtest.h>

#include <random>

using namespace mac;
using namespace macfmt;

namespace {

// Canonical lines in both cases and separators among lines the fast path
// must leave alone: mixed separators, one-digit groups, blanks, CR LF, an
// EUI-64, bytes beyond ASCII, a letter past f, NUL, and a last line without
// its break.
std::string MixedList() {
  std::mt19937 random(11);
  static const char upper[] = "0123456789ABCDEF";
  static const char lower[] = "0123456789abcdef";
  std::string list;
  for (int i = 0; i < 3000; ++i) {
    std::string address;
    const char separator = random() % 2 ? ':' : '-';
    const char *digits = random() % 3 ? upper : lower;
    for (int group = 0; group < 6; ++group) {
      if (group)
        address += separator;
      address += digits[random() % 16];
      address += (random() % 5 == 0 ? upper : digits)[random() % 16];
    }
    switch (random() % 12) {
    case 0: address[5] = address[5] == ':' ? '-' : ':'; break;
    case 1: address.erase(0, 1); break;
    case 2: address.insert(address.begin(), ' '); break;
    case 3: address += "\r"; break;
    case 4: address += std::string(1, separator) + "00:11"; break;
    case 5: address[7] = '\xC3'; break;
    case 6: address[9] = 'g'; break;
    case 7: address[4] = '\0'; break;
    case 8: address[16] = 'G'; break;
    default: break;
    }
    list.append(address).append(1, '\n');
  }
  return list + "00:0C:29:0C:47:D5";
}

struct Output {
  std::string out, errors;
};

Output Converted(const std::string &aList, MacFormat aFormat) {
  MacfmtSettings settings;
  settings.format = aFormat;
  settings.blockSize = 1; // raised to the smallest block the runner uses
  TextSink outSink, errorSink;
  {
    OutputBuffer out(outSink, 64), errors(errorSink, 64);
    MacfmtRunner runner(settings, out, errors);
    TextSource source(aList, 777);
    EXPECT_TRUE(runner.RunSource(source, "list"));
  }
  return {outSink.Text(), errorSink.Text()};
}

std::size_t Count(const std::string &aText, char aChar) { return std::count(aText.begin(), aText.end(), aChar); }

} // namespace

TEST(MacfmtCanonicalLines, ListsGiveWhatReadingEachLineGives) {
  const std::string list = MixedList();
  // A blank before every line keeps each one off the fast path: it is read as an address.
  std::string blanked;
  for (std::size_t pos = 0; pos < list.size();) {
    const std::size_t end = std::min(list.find('\n', pos), list.size());
    blanked += ' ';
    blanked.append(list, pos, end - pos);
    if (end < list.size())
      blanked += '\n';
    pos = end + 1;
  }
  for (const MacFormat format : {MacFormat::Dash, MacFormat::DashUpper, MacFormat::Colon, MacFormat::ColonUpper,
                                 MacFormat::Bare, MacFormat::BareUpper}) {
    const Output fast = Converted(list, format);
    const Output read = Converted(blanked, format);
    EXPECT_TRUE(fast.out == read.out) << MacFormatName(format);
    EXPECT_EQ(Count(fast.errors, '\n'), Count(read.errors, '\n')) << MacFormatName(format);
    EXPECT_GT(Count(fast.errors, '\n'), 500u) << "the list holds lines that are no address";
  }
  // The line numbers of refused lines count the lines taken by the fast path.
  const Output numbered = Converted("0A-1B-2C-3D-4E-5F\n0A-1B-2C-3D-4E-5F\nnone\n", MacFormat::Dash);
  EXPECT_EQ(numbered.out, "0a-1b-2c-3d-4e-5f\n0a-1b-2c-3d-4e-5f\n");
  EXPECT_NE(numbered.errors.find("list:3"), std::string::npos) << numbered.errors;
}

TEST(MacfmtCanonicalLines, VectorAndPlainPathsAgree) {
  const std::string list = MixedList();
  MacfmtSettings settings;
  EXPECT_TRUE(WritesCanonicalLines(settings));
  for (const MacFormat format : {MacFormat::Dash, MacFormat::ColonUpper, MacFormat::Bare, MacFormat::BareUpper}) {
    settings.format = format;
    std::string results[2];
    std::size_t used[2] = {}, lines[2] = {};
    for (const bool vector : {false, true}) {
      TextSink sink;
      {
        OutputBuffer out(sink, 64);
        // From every line start, as the runner calls it after each line it reads itself.
        for (std::size_t pos = 0; pos < list.size(); pos = list.find('\n', pos) + 1) {
          const std::size_t taken =
              ConvertCanonicalLines(std::string_view(list).substr(pos), settings, out, lines[vector], vector);
          used[vector] += taken;
          if (list.find('\n', pos) == std::string::npos)
            break;
        }
      }
      results[vector] = sink.Text();
    }
    EXPECT_EQ(results[0], results[1]) << MacFormatName(format);
    EXPECT_EQ(used[0], used[1]);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_GT(lines[0], 0u);
  }
  settings.format = MacFormat::Cisco;
  EXPECT_FALSE(WritesCanonicalLines(settings));
  settings.format = MacFormat::Dash;
  settings.allFormats = true;
  EXPECT_FALSE(WritesCanonicalLines(settings));
}
