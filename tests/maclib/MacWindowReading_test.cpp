// ReadWindowAddress and WriteWindowNotation (standard C++) against the
// window's own ParseMacAddress and FormatMacAddress (patterns through the
// support library's PCRE helper): the same answer for every text tried.
#include "MacWindowNotation.h"
#include "MacWindowReading.h"

#include <QString>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

using namespace mac;

namespace {

// The units texts are made of: digits and letters of both cases, the
// separators read and not read, blanks, every line break the window's
// patterns count, full-width digits and letters, surrogates alone and paired.
const std::u16string alphabet = u"0123456789abcdefABCDEFgG:-. \t\n\r\v\f\u0085\u2028\u2029"
                                u"\uFF10\uFF11\uFF19\uFF21\uFF41\u0661";
const std::u16string lineBreaks[] = {u"\n", u"\r", u"\r\n", u"\v", u"\f", u"\u0085", u"\u2028", u"\u2029"};
const char16_t loneHigh = 0xD800;
const char16_t loneLow = 0xDC00;
const std::u16string surrogatePair = u"\U0001F600";

QString toQString(const std::u16string &aText) { return QString::fromUtf16(aText.data(), qsizetype(aText.size())); }

std::string printable(const std::u16string &aText) {
  std::string out;
  for (const char16_t c : aText) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buffer[10];
      std::snprintf(buffer, sizeof buffer, "\\u%04X", unsigned(c));
      out += buffer;
    }
  }
  return out;
}

// Both readings of aText agree, also on a text that is not valid UTF-16,
// which is no address for either. Returns whether it was an address.
bool expectSameReading(const std::u16string &aText) {
  const std::optional<MacAddress> read = ReadWindowAddress(aText);
  EXPECT_EQ(read, ParseMacAddress(toQString(aText))) << '"' << printable(aText) << '"';
  return read.has_value();
}

TEST(ReadWindowAddress, AgreesOnTheWindowsCases) {
  const std::u16string cases[] = {
      u"1:2:3:4:5:6", u"AA:bb-Cc:dd-EE:ff", u"0a-1b-2c-3d-4e-5f", u"AABBCCDDEEFF", u"AABBCCDDEEF",
      u"AABBCCDDEEFF0", u"aaa-bb-cc-dd-ee-ff", u"aa-bb-cc-dd-ee", u"aa-bb-cc-dd-ee-ff-00", u"aa-bb-cc-dd-ee-ff-",
      u"-aa-bb-cc-dd-ee-ff", u"aa--bb-cc-dd-ee-ff", u"aa::bb:cc:dd:ee:ff", u"aabb.ccdd.eeff", u"aa.bb.cc.dd.ee.ff",
      u"aa bb cc dd ee ff", u" aa-bb-cc-dd-ee-ff", u"aa-bb-cc-dd-ee-ff ", u"\taa-bb-cc-dd-ee-ff",
      u"aa-bb-cc-dd-ee-ff\n", u"aa-bb-cc-dd-ee-ff\r\n", u"AABBCCDDEEFF\r", u"aa-bb-cc-dd-ee-ff\v",
      u"aa-bb-cc-dd-ee-ff\f", u"aa-bb-cc-dd-ee-ff\u2028", u"aa:bb:cc:dd:ee:ff\u0085", u"AABBCCDDEEFF\u2029",
      u"aa-bb-cc-dd-ee-ff\n\n", u"aa-bb-cc-dd-ee-ff\r\n\r\n", u"aa-bb-cc-dd-ee-ff\n\r", u"aa-bb-cc-dd-ee-ff\r\r",
      u"aa-bb-cc-dd-ee-ff\r\r\n", u"\naa-bb-cc-dd-ee-ff", u"aa-bb-cc-dd-ee\n-ff", u"AABBCC\nDDEEFF",
      u"00-11-22-33-44-5", u"00-11-22-33-44-", u"0-0-0-0-0-0", u"", u"\n", u"\r\n",
      u"\uFF11:\uFF12:3:4:5:6", u"\uFF41\uFF41-bb-cc-dd-ee-ff", u"\u0661\u0662\u0663\u0664\u0665\u0666\u0667"
                                                              u"\u0668\u0669\u0660\u0661\u0662",
      u"aa-bb-cc-dd-ee-fg", u"aa-bb-cc-dd-ee-ff aa-bb-cc-dd-ee-ff", std::u16string(u"aa-bb-cc-dd-ee-ff\0", 18),
      std::u16string(u"aa-bb-cc-dd-ee-ff") + loneHigh, std::u16string(1, loneLow) + u"aa-bb-cc-dd-ee-ff",
      std::u16string(u"aa-bb-cc-dd-ee-f") + loneHigh + loneLow, u"aa-bb-cc-dd-ee-ff" + surrogatePair,
  };
  int addresses = 0;
  for (const std::u16string &text : cases)
    addresses += expectSameReading(text);
  EXPECT_EQ(addresses, 14); // the table holds both kinds of text
}

// Every address shape (each group of one or two digits, either separator,
// twelve digits) with up to one unit before it and two after it.
TEST(ReadWindowAddress, AgreesAroundEveryShape) {
  std::vector<std::u16string> bases = {u"AABBCCDDEEFF", u"0a1b2c3d4e5f"};
  for (unsigned widths = 0; widths < 64; widths += 7) {
    std::u16string text;
    for (unsigned group = 0; group < 6; ++group) {
      if (group > 0)
        text += (widths >> group & 1) ? u':' : u'-';
      text += (widths >> group & 1) ? u"f" : u"0E";
    }
    bases.push_back(text);
  }
  std::vector<std::u16string> units = {u""};
  for (const char16_t c : alphabet)
    units.emplace_back(1, c);
  units.push_back(u"\r\n");
  units.emplace_back(1, loneHigh);
  units.emplace_back(1, loneLow);
  units.push_back(surrogatePair);

  int addresses = 0;
  for (const std::u16string &base : bases)
    for (const std::u16string &before : {std::u16string(), std::u16string(u" "), std::u16string(u"\n"),
                                         std::u16string(1, loneLow)})
      for (const std::u16string &first : units)
        for (const std::u16string &second : units)
          addresses += expectSameReading(before + base + first + second);
  // Each base alone and with one line break is an address.
  EXPECT_GE(addresses, int(bases.size() * (1 + std::size(lineBreaks))));
}

// Addresses of random shape with random units put in, taken out or
// replaced, and then none, one or two line breaks after them.
TEST(ReadWindowAddress, AgreesOnGeneratedTexts) {
  std::mt19937 random(20261230);
  const auto pick = [&random](std::size_t aCount) {
    return std::uniform_int_distribution<std::size_t>(0, aCount - 1)(random);
  };
  const std::u16string hexDigits = u"0123456789abcdefABCDEF";
  std::u16string units = alphabet;
  units += loneHigh;
  units += loneLow;

  int addresses = 0;
  for (int round = 0; round < 60000; ++round) {
    std::u16string text;
    if (pick(4) == 0) {
      for (int i = 0; i < 12; ++i)
        text += hexDigits[pick(hexDigits.size())];
    } else {
      for (int group = 0; group < 6; ++group) {
        if (group > 0)
          text += pick(2) ? u':' : u'-';
        for (std::size_t digits = 1 + pick(2); digits > 0; --digits)
          text += hexDigits[pick(hexDigits.size())];
      }
    }
    for (std::size_t edits = pick(4); edits > 0; --edits) {
      const std::size_t at = pick(text.size() + 1);
      switch (pick(3)) {
      case 0:
        text.insert(text.begin() + std::ptrdiff_t(at), units[pick(units.size())]);
        break;
      case 1:
        if (at < text.size())
          text.erase(at, 1);
        break;
      default:
        if (at < text.size())
          text[at] = units[pick(units.size())];
        break;
      }
    }
    for (std::size_t breaks = pick(3); breaks > 0; --breaks)
      text += lineBreaks[pick(std::size(lineBreaks))];
    addresses += expectSameReading(text);
  }
  EXPECT_GT(addresses, 10000);
}

TEST(WriteWindowNotation, SameTextAsTheWindow) {
  std::mt19937 random(7);
  std::vector<MacAddress> addresses = {MacAddress{}, MacAddress{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                       MacAddress{0x0A, 0x1B, 0x2C, 0x3D, 0x4E, 0x5F}};
  for (int i = 0; i < 2000; ++i) {
    MacAddress address;
    for (auto &byte : address)
      byte = static_cast<std::uint8_t>(random());
    addresses.push_back(address);
  }
  for (const MacAddress &address : addresses)
    for (const MacNotation notation : {mnDashUpper, mnDashLower, mnColonUpper, mnColonLower, mnPlainLower})
      ASSERT_EQ(QString::fromLatin1(WriteWindowNotation(address, notation)), FormatMacAddress(address, notation))
          << int(notation);
  EXPECT_EQ(WriteWindowNotation(addresses[2], mnColonUpper), "0A:1B:2C:3D:4E:5F");
  EXPECT_EQ(WriteWindowNotation(addresses[2], mnPlainLower), "0a1b2c3d4e5f");
}

} // namespace
