// gettext PO files at the level of their syntax: reading messages with
// their context, flags and line numbers, and writing strings the way the
// gettext tools write them (escapes, and a string with line breaks split
// after each of them, without wrapping at a width).
#pragma once

#include "rtl/Exception.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>
#include <vector>

namespace po {

// A PO file that does not follow the syntax. The message starts with the
// line number.
RTL_DECLARE_EXCEPTION(EPoSyntaxError, rtl::Exception);

// One message as read. The strings are the bytes of the file with the
// escapes resolved; their charset is the one the header names.
struct TPoMessage {
  bool HasContext = false;
  QByteArray Context;
  QByteArray Id;
  QByteArray Str; // for a plural message, msgstr[0]
  bool Fuzzy = false;
  bool Plural = false;
  QByteArrayList Comments; // translator comments ("# ..."), without "# "
  int Line = 0; // the line of its first keyword

  // The header: the message without context whose msgid is empty.
  bool IsHeader() const { return !HasContext && Id.isEmpty(); }
};

// The messages of a PO file in file order, the header among them. Obsolete
// messages (#~) are left out, and so are comments other than the
// translator's and the fuzzy flag.
// Lines may end in LF or CR LF; a UTF-8 byte-order mark is skipped. Raises
// EPoSyntaxError for an unknown keyword, a string that is not closed, an
// unknown escape, a msgid without msgstr and the like.
std::vector<TPoMessage> ReadPoMessages(const QByteArray &aText);
// ReadPoMessages without copies: a string without escapes on one line is a
// view of aText's bytes, valid while aText is (a file read whole).
std::vector<TPoMessage> ReadPoMessagesSharing(const QByteArray &aText);

// "keyword \"...\"\n" for a UTF-8 text: \ " and the control characters
// that have a C escape (\a \b \f \n \r \t \v) escaped, every other byte as
// it is. A text with a line break before its end starts with an empty
// string, then one string line per line of the text, each ending after its
// line break.
QByteArray PoStatement(const char *aKeyword, const QByteArray &aUtf8);

// Translator comment lines, "# " before each line of aUtf8 ("#" alone
// before an empty one).
QByteArray PoComments(const QByteArrayList &aLines);

// The previous msgid of a fuzzy message: the msgid statement of aUtf8 with
// "#| " before each of its lines.
QByteArray PoPreviousMsgid(const QByteArray &aUtf8);

// The value of the header field aName ("Language", "Content-Type") in the
// msgstr of a header; empty when the field is absent. Names compare
// without regard to letter case.
QByteArray PoHeaderField(const QByteArray &aHeader, const QByteArray &aName);

} // namespace po
