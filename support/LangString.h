// TLangString, a language code of at most two 8-bit characters kept with its
// length, and CurrentLanguage, the process-wide language of every lookup by
// ident (the catalogue's and the text table's).
#pragma once

#include "SupportExport.h"

#include <QString>
#include <array>
#include <cstdint>

class TARNWICK_SUPPORT_EXPORT TLangString {
public:
  TLangString() = default;
  // The first two characters of aText, each narrowed to 8 bits (Latin-1).
  TLangString(const QString &aText);
  TLangString(const char *aText) : TLangString(QString::fromLatin1(aText)) {}

  int length() const { return FLength; }
  bool isEmpty() const { return FLength == 0; }
  char at(int aIndex) const { return FChars[static_cast<std::size_t>(aIndex)]; }
  // Sets character aIndex (0 or 1); the length grows to cover it.
  void set(int aIndex, char aChar);
  QString toString() const { return QString::fromLatin1(FChars.data(), FLength); }

  friend bool operator==(const TLangString &a, const TLangString &b) {
    return a.FLength == b.FLength && (a.FLength < 1 || a.FChars[0] == b.FChars[0]) &&
           (a.FLength < 2 || a.FChars[1] == b.FChars[1]);
  }

private:
  std::array<char, 2> FChars{};
  std::uint8_t FLength = 0;
};

// Empty at start; nothing in the tool assigns it.
extern TARNWICK_SUPPORT_EXPORT TLangString CurrentLanguage;
