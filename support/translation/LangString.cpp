// Language codes.
#include "LangString.h"

// Builds and edits language codes held as 8-bit characters with a length, and defines the
// CurrentLanguage that message texts are looked up in.
TLangString CurrentLanguage;

TLangString::TLangString(const QString &aText) {
  const QByteArray latin1 = aText.left(2).toLatin1();
  FLength = static_cast<std::uint8_t>(latin1.size());
  for (qsizetype i = 0; i < latin1.size(); ++i)
    FChars[static_cast<std::size_t>(i)] = latin1[i];
}

void TLangString::set(int aIndex, char aChar) {
  FChars[static_cast<std::size_t>(aIndex)] = aChar;
  // Overwriting an earlier character never shortens the code.
  if (FLength < aIndex + 1)
    FLength = static_cast<std::uint8_t>(aIndex + 1);
}
