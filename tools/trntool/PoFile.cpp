// PO syntax: a line-oriented reader of keywords, strings and comments, and
// the string writer.
#include "PoFile.h"

#include <QList>

namespace po {

namespace {

// Turns PO text into TPoMessage records and writes strings and comments back as PO syntax.
// ReadMessages cuts the text into lines and hands them in order to one Reader, which gathers a
// message in FCurrent across lines and moves it to Messages once the next message, a comment or
// the end of the text shows it complete. Every string goes through ParseString, and syntax errors
// end in Fail, which throws with the line number, so reading stops at the first one. The writing
// functions keep no state; PoStatement does the quoting and PoPreviousMsgid builds on it.
[[noreturn]] void Fail(int aLine, const QString &aWhat) {
  throw EPoSyntaxError(QStringLiteral("%1: %2").arg(aLine).arg(aWhat));
}

bool IsSpace(char c) { return c == ' ' || c == '\t'; }

// Gives -1 for a character that is no hexadecimal digit; the \x loop in ParseString ends on that.
int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The string that starts at aLine[aPos] (a double quote), escapes
// resolved; nothing but blanks may follow it. With aShare, a string
// without escapes is a view of aLine's bytes, not a copy.
QByteArray ParseString(QByteArrayView aLine, qsizetype aPos, int aLineNumber, bool aShare) {
  while (aPos < aLine.size() && IsSpace(aLine[aPos]))
    ++aPos;
  if (aPos >= aLine.size() || aLine[aPos] != '"')
    Fail(aLineNumber, QStringLiteral("a string in double quotes is expected"));
  QByteArray value;
  qsizetype i = aPos + 1;
  for (;;) {
    // The characters up to the next quote or backslash, in one piece.
    qsizetype plain = i;
    while (plain < aLine.size() && aLine[plain] != '"' && aLine[plain] != '\\')
      ++plain;
    // Only a string that is one plain piece up to its closing quote can be a view. After an
    // escape, value is no longer empty and the rest is appended to it. A view has no terminating
    // NUL, so its size must be used.
    if (aShare && value.isEmpty() && plain < aLine.size() && aLine[plain] == '"')
      value = QByteArray::fromRawData(aLine.data() + i, plain - i);
    else
      value.append(aLine.sliced(i, plain - i));
    i = plain;
    if (i >= aLine.size())
      Fail(aLineNumber, QStringLiteral("the string is not closed"));
    const char c = aLine[i++];
    if (c == '"')
      break;
    if (i >= aLine.size())
      Fail(aLineNumber, QStringLiteral("the string is not closed"));
    // The character after a backslash is consumed here, so an escaped quote never reaches the test
    // that ends the string.
    const char e = aLine[i++];
    switch (e) {
    case 'n': value += '\n'; break;
    case 't': value += '\t'; break;
    case 'r': value += '\r'; break;
    case 'a': value += '\a'; break;
    case 'b': value += '\b'; break;
    case 'f': value += '\f'; break;
    case 'v': value += '\v'; break;
    case '\\':
    case '"':
    case '\'':
    case '?':
      value += e;
      break;
    case 'x': {
      int code = 0, digits = 0;
      // At most two digits are taken, so the code always fits a byte: \x41B is the byte 0x41
      // followed by a plain B.
      while (digits < 2 && i < aLine.size() && HexValue(aLine[i]) >= 0) {
        code = code * 16 + HexValue(aLine[i++]);
        ++digits;
      }
      if (digits == 0)
        Fail(aLineNumber, QStringLiteral("\\x without hexadecimal digits"));
      value += static_cast<char>(code);
      break;
    }
    default:
      if (e >= '0' && e <= '7') {
        int code = e - '0', digits = 1;
        // Up to three octal digits: \101 gives 1, then 1*8+0 = 8, then 8*8+1 = 65, the letter A.
        // Three digits can reach 511, hence the range check below; \400 is 256 and is refused.
        while (digits < 3 && i < aLine.size() && aLine[i] >= '0' && aLine[i] <= '7') {
          code = code * 8 + (aLine[i++] - '0');
          ++digits;
        }
        if (code > 0xFF)
          Fail(aLineNumber, QStringLiteral("the octal escape \\%1 is above \\377").arg(code, 0, 8));
        value += static_cast<char>(code);
        break;
      }
      Fail(aLineNumber, QStringLiteral("unknown escape \\%1").arg(QLatin1Char(e)));
    }
  }
  for (; i < aLine.size(); ++i) {
    if (!IsSpace(aLine[i]))
      Fail(aLineNumber, QStringLiteral("unexpected text after the string"));
  }
  return value;
}

// Builds messages from the lines of a file.
class Reader {
public:
  explicit Reader(bool aShare) : FShare(aShare) {}
  std::vector<TPoMessage> Messages;

  void Line(QByteArrayView aLine, int aNumber) {
    if (aLine.endsWith('\r'))
      aLine.chop(1);
    // A blank line returns without touching FField, so a string may still continue after it.
    qsizetype start = 0;
    while (start < aLine.size() && IsSpace(aLine[start]))
      ++start;
    if (start == aLine.size())
      return;
    const char first = aLine[start];
    if (first == '#') {
      Comment(aLine.sliced(start), aNumber);
      return;
    }
    if (first == '"') {
      if (!FField)
        Fail(aNumber, QStringLiteral("a string without a keyword before it"));
      *FField += ParseString(aLine, start, aNumber, FShare);
      return;
    }
    qsizetype end = start;
    while (end < aLine.size() && !IsSpace(aLine[end]) && aLine[end] != '"')
      ++end;
    // The keyword ends at a blank or at the quote, so msgid"x" is read too. The string is parsed
    // before the keyword is looked at, so a line without a string is reported as that even when
    // its keyword is unknown.
    Keyword(aLine.sliced(start, end - start), ParseString(aLine, end, aNumber, FShare), aNumber);
  }

  void Finish(int aLastLine) {
    if (FHasId && !FHasStr)
      Fail(aLastLine, QStringLiteral("the file ends before the msgstr of the message at line %1").arg(FCurrent.Line));
    Flush();
  }

private:
  void Comment(QByteArrayView aComment, int aNumber) {
    // A comment after a complete message belongs to the next one.
    if (FHasStr)
      Flush();
    else if (FHasId || FCurrent.HasContext)
      Fail(aNumber, QStringLiteral("a comment inside a message"));
    // A string line right after a comment has nothing to extend and is an error.
    FField = nullptr;
    if (aComment.startsWith("#~")) {
      // An obsolete message: its comments and flags go with it.
      FCurrent = TPoMessage();
      return;
    }
    // Other kinds, such as "#:" and "#.", match none of the tests and are dropped. For a bare "#",
    // mid(2) gives an empty line, which PoComments writes as "#" again.
    if (aComment == "#" || aComment.startsWith("# ")) {
      FCurrent.Comments << aComment.toByteArray().mid(2);
      return;
    }
    if (aComment.startsWith("#,")) {
      for (const QByteArray &flag : aComment.toByteArray().mid(2).split(',')) {
        if (flag.trimmed() == "fuzzy")
          FCurrent.Fuzzy = true;
      }
    }
  }

  void Keyword(QByteArrayView aKeyword, QByteArray aValue, int aNumber) {
    if (aKeyword == "msgctxt" || aKeyword == "msgid") {
      if (FHasStr)
        Flush();
      if (FHasId)
        Fail(aNumber, QStringLiteral("%1 after the msgid of the message at line %2")
                          .arg(QString::fromLatin1(aKeyword))
                          .arg(FCurrent.Line));
      // Lines count from 1, so 0 means that no keyword of this message has been seen; with a
      // msgctxt, its line is the one kept.
      if (FCurrent.Line == 0)
        FCurrent.Line = aNumber;
      if (aKeyword == "msgctxt") {
        if (FCurrent.HasContext)
          Fail(aNumber, QStringLiteral("a second msgctxt"));
        FCurrent.HasContext = true;
        FCurrent.Context = std::move(aValue);
        FField = &FCurrent.Context;
      } else {
        FHasId = true;
        FCurrent.Id = std::move(aValue);
        FField = &FCurrent.Id;
      }
      return;
    }
    if (aKeyword == "msgid_plural") {
      if (!FHasId || FHasStr || FCurrent.Plural)
        Fail(aNumber, QStringLiteral("msgid_plural must follow a msgid"));
      FCurrent.Plural = true;
      FPlural = std::move(aValue);
      FField = &FPlural;
      return;
    }
    // The index between the brackets is not looked at: the first form read becomes Str, and later
    // ones go to FOtherForms.
    const bool indexed = aKeyword.startsWith("msgstr[") && aKeyword.endsWith(']');
    if (aKeyword == "msgstr" || indexed) {
      if (!FHasId)
        Fail(aNumber, QStringLiteral("msgstr without a msgid before it"));
      if (indexed != FCurrent.Plural)
        Fail(aNumber, FCurrent.Plural ? QStringLiteral("a plural message needs msgstr[N]")
                                      : QStringLiteral("msgstr[N] without msgid_plural"));
      if (FHasStr && !indexed)
        Fail(aNumber, QStringLiteral("a second msgstr"));
      if (!FHasStr) {
        FCurrent.Str = std::move(aValue);
        FField = &FCurrent.Str;
      } else {
        FOtherForms = std::move(aValue);
        FField = &FOtherForms;
      }
      FHasStr = true;
      return;
    }
    Fail(aNumber, QStringLiteral("unknown keyword \"%1\"").arg(QString::fromUtf8(aKeyword)));
  }

  // Makes the reader ready for the next message. FCurrent was moved from and FField may point into
  // it, so both are reset along with the flags.
  void Flush() {
    if (FHasStr)
      Messages.push_back(std::move(FCurrent));
    FCurrent = TPoMessage();
    FHasId = FHasStr = false;
    FField = nullptr;
  }

  const bool FShare; // strings without escapes as views of the file's bytes
  TPoMessage FCurrent;
  bool FHasId = false;
  bool FHasStr = false;
  // Points into this Reader's own members, and is null where no string may be continued.
  QByteArray *FField = nullptr; // the string that a continuation line extends
  QByteArray FPlural, FOtherForms; // read, not kept
};

} // namespace

namespace {

std::vector<TPoMessage> ReadMessages(const QByteArray &aText, bool aShare) {
  Reader reader(aShare);
  // About one message per msgid line: the messages are made in place, not
  // moved each time the list outgrows its memory.
  reader.Messages.reserve(static_cast<std::size_t>(QByteArrayView(aText).count("\nmsgid ")) + 1);
  const qsizetype bom = aText.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  int number = 0;
  qsizetype start = bom;
  // A line break at the very end starts no further line, so number stays that of the last line;
  // for an empty text it is 0.
  while (start < aText.size()) {
    qsizetype end = aText.indexOf('\n', start);
    if (end < 0)
      end = aText.size();
    reader.Line(QByteArrayView(aText).sliced(start, end - start), ++number);
    start = end + 1;
  }
  reader.Finish(number);
  // Messages is a member, not a local variable, so without std::move the whole list would be
  // copied.
  return std::move(reader.Messages);
}

} // namespace

std::vector<TPoMessage> ReadPoMessages(const QByteArray &aText) { return ReadMessages(aText, false); }

std::vector<TPoMessage> ReadPoMessagesSharing(const QByteArray &aText) { return ReadMessages(aText, true); }

namespace {

// Bytes of multibyte UTF-8 characters are all 0x80 or above, so none is mistaken for a character
// to escape.
QByteArray Quoted(QByteArrayView aUtf8) {
  QByteArray quoted;
  quoted.reserve(aUtf8.size() + 2);
  quoted += '"';
  for (const char c : aUtf8) {
    switch (c) {
    case '\\': quoted += "\\\\"; break;
    case '"': quoted += "\\\""; break;
    case '\a': quoted += "\\a"; break;
    case '\b': quoted += "\\b"; break;
    case '\f': quoted += "\\f"; break;
    case '\n': quoted += "\\n"; break;
    case '\r': quoted += "\\r"; break;
    case '\t': quoted += "\\t"; break;
    case '\v': quoted += "\\v"; break;
    default: quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

} // namespace

QByteArray PoStatement(const char *aKeyword, const QByteArray &aUtf8) {
  QByteArray statement = aKeyword;
  statement += ' ';
  const qsizetype firstBreak = aUtf8.indexOf('\n');
  // A text whose only line break is its last character stays on one line: in "Save\n" the break is
  // at 4, which is size 5 less 1. The text "a\nb" gives an empty string, then "a\n", then "b".
  if (firstBreak < 0 || firstBreak == aUtf8.size() - 1) {
    statement += Quoted(aUtf8);
    statement += '\n';
    return statement;
  }
  statement += "\"\"\n";
  qsizetype start = 0;
  while (start < aUtf8.size()) {
    qsizetype end = aUtf8.indexOf('\n', start);
    end = end < 0 ? aUtf8.size() : end + 1;
    statement += Quoted(QByteArrayView(aUtf8).sliced(start, end - start));
    statement += '\n';
    start = end;
  }
  return statement;
}

// Each element must be a single line, as the mark is put before it only once.
QByteArray PoComments(const QByteArrayList &aLines) {
  QByteArray comments;
  for (const QByteArray &line : aLines)
    comments += line.isEmpty() ? QByteArray("#\n") : "# " + line + '\n';
  return comments;
}

QByteArray PoPreviousMsgid(const QByteArray &aUtf8) {
  QByteArray previous;
  const QByteArray statement = PoStatement("msgid", aUtf8);
  // Breaks inside the text are escaped by now, so splitting finds only the ends of the statement's
  // lines; the empty piece after the last one is skipped.
  for (const QByteArray &line : statement.split('\n')) {
    if (!line.isEmpty())
      previous += "#| " + line + '\n';
  }
  return previous;
}

// Expects the header's msgstr with its escapes resolved, one field per line. The first matching
// field counts, and only the first colon separates, so a time such as 10:30 stays whole in the
// value. An absent field and one without a value both come back empty.
QByteArray PoHeaderField(const QByteArray &aHeader, const QByteArray &aName) {
  for (const QByteArray &line : aHeader.split('\n')) {
    const qsizetype colon = line.indexOf(':');
    if (colon > 0 && line.left(colon).trimmed().compare(aName, Qt::CaseInsensitive) == 0)
      return line.mid(colon + 1).trimmed();
  }
  return {};
}

} // namespace po
