// TResourceHelper::MakeCSV: the records of a dataset as separated values in
// a file of the ANSI code page, written in pieces as the records come, so
// that memory does not grow with their number.
#include "ResourceHelper.h"

#include "Dataset.h"
#include "SqlQueryDataSet.h"
#include "platform/LargeBuffer.h"
#include "rtl/CodePage.h"
#include "rtl/SafeFileWriter.h"

#include <QVariant>

#include <sqlite3.h>

#include <charconv>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Encoded text goes to the file whenever this much has gathered.
constexpr qsizetype WritePieceSize = qsizetype(1) << 20;
// Text that is not pure ASCII is encoded in pieces of about this many UTF-16
// units, so memory holds the encoded text and one small piece, never the
// whole text twice.
constexpr qsizetype EncodePieceSize = 4096;

// Encodes lines into bytes of one code page and hands them to a file in
// pieces. Pure ASCII goes straight into the buffer when the code page writes
// ASCII as itself (all ANSI code pages do); other text waits in a piece for
// the code page's converter. After a failure (the code page has no
// converter, the file refuses a write) the rest is taken and dropped.
class TCsvOutput {
public:
  explicit TCsvOutput(int aCodePage) : FCodePage(aCodePage) {
    QString ascii(128, Qt::Uninitialized);
    QByteArray expected(128, Qt::Uninitialized);
    for (int c = 0; c < 128; ++c) {
      ascii[c] = QChar(c);
      expected[c] = static_cast<char>(c);
    }
    try {
      FAsciiAsIs = rtl::UnicodeToCodePage(ascii, FCodePage, rtl::TUnmappable::DefaultChar) == expected;
    } catch (const rtl::EConvertError &) {
      FFailed = true;
    }
    FPending.reserve(EncodePieceSize + 256);
  }

  // False when the code page cannot be used: then nothing is worth writing.
  bool Usable() const { return !FFailed; }
  // Sends the lines to aFile from now on; until then nothing is taken.
  void Open(rtl::TSafeFileWriter &aFile) { FFile = &aFile; }
  bool Failed() const { return FFailed || !FFile; }

  void Append(QStringView aText) {
    if (Failed() || aText.isEmpty())
      return;
    if (FPending.isEmpty() && FAsciiAsIs && AppendNarrowed(aText))
      return;
    FPending += aText; // keeps the order once a piece has begun
  }
  // Appends aCount bytes of ASCII text. Only when AsciiAsIs().
  void AppendAscii(const char *aText, qsizetype aCount) {
    if (Failed() || aCount == 0)
      return;
    if (!FPending.isEmpty()) {
      FPending += QLatin1StringView(aText, aCount);
      return;
    }
    std::memcpy(FBytes.Extend(aCount), aText, static_cast<std::size_t>(aCount));
  }
  // True when the code page writes ASCII as itself: then ASCII bytes may be
  // handed to AppendAscii.
  bool AsciiAsIs() const { return FAsciiAsIs; }

  void EndLine() {
    if (Failed())
      return;
    Append(u"\r\n");
    if (FPending.size() >= EncodePieceSize)
      Encode();
    if (FBytes.Size() >= WritePieceSize)
      WritePiece();
  }
  // Writes what is left; false when anything failed on the way.
  bool Finish() {
    Encode();
    WritePiece();
    return !Failed();
  }

private:
  // Appends aText narrowed to bytes when it is pure ASCII; false, with
  // nothing appended, when it is not.
  bool AppendNarrowed(QStringView aText) {
    const qsizetype count = aText.size();
    const char16_t *in = aText.utf16();
    char *out = FBytes.Extend(count);
    char16_t seen = 0;
    for (qsizetype i = 0; i < count; ++i) {
      seen |= in[i];
      out[i] = static_cast<char>(in[i]);
    }
    if (seen < 0x80)
      return true;
    FBytes.Truncate(FBytes.Size() - count);
    return false;
  }

  void Encode() {
    if (!Failed() && !FPending.isEmpty()) {
      try {
        // A character the code page lacks becomes its default character,
        // as an export should show it: no look-alike that reads as the
        // real thing.
        const QByteArray bytes = rtl::UnicodeToCodePage(FPending, FCodePage, rtl::TUnmappable::DefaultChar);
        std::memcpy(FBytes.Extend(bytes.size()), bytes.constData(), static_cast<std::size_t>(bytes.size()));
      } catch (const rtl::EConvertError &) {
        FFailed = true;
      }
    }
    FPending.resize(0); // keeps the allocation for the next piece
  }

  void WritePiece() {
    if (!Failed() && FBytes.Size() > 0) {
      try {
        FFile->WriteBuffer(FBytes.Data(), FBytes.Size());
      } catch (const rtl::EStreamError &) {
        FFailed = true;
      }
    }
    FBytes.Truncate(0); // keeps the allocation for the next piece
  }

  int FCodePage;
  bool FAsciiAsIs = false;
  bool FFailed = false;
  rtl::TSafeFileWriter *FFile = nullptr;
  QString FPending;
  platform::TLargeBuffer FBytes;
};

bool isAscii(const char *aText, qsizetype aCount) {
  unsigned char seen = 0;
  for (qsizetype i = 0; i < aCount; ++i)
    seen |= static_cast<unsigned char>(aText[i]);
  return seen < 0x80;
}

// A separator or quote as ASCII bytes where the output takes them so, else
// as text.
class TPiece {
public:
  TPiece(const QString &aText, const TCsvOutput &aOut) : FText(aText) {
    FAscii = aOut.AsciiAsIs();
    for (const QChar c : aText)
      FAscii = FAscii && c.unicode() < 0x80;
    if (FAscii)
      FBytes = aText.toLatin1();
  }
  void AppendTo(TCsvOutput &aOut) const {
    if (FAscii)
      aOut.AppendAscii(FBytes.constData(), FBytes.size());
    else
      aOut.Append(FText);
  }

private:
  QString FText;
  QByteArray FBytes;
  bool FAscii = false;
};

// The records of a SQLite query from its current one on, read straight from
// its statement: the same text as the fields give (QSqlQuery's values as
// text), without taking every value through QVariant and UTF-16. Integers
// and ASCII text and blobs go to the output as bytes; other text, and
// floats, as the fields render them.
void writeSqliteRecords(TSqlQueryDataSet &aDataset, sqlite3_stmt *aStatement, TCsvOutput &aOut,
                        const QString &aSeparator, const QString &aQuote) {
  const int columns = aDataset.FieldCount();
  // Quoted as the fields' types say: by the declared type where there is
  // one, else by each value's storage class.
  std::vector<TFieldType> declared;
  for (int i = 0; i < columns; ++i)
    declared.push_back(TSqlQueryDataSet::FieldTypeOfSqliteDeclaration(sqlite3_column_decltype(aStatement, i)));
  const TPiece separator(aSeparator, aOut);
  const TPiece quote(aQuote, aOut);
  const bool asciiAsIs = aOut.AsciiAsIs();

  while (!aDataset.Eof()) {
    if (aOut.Failed()) {
      aDataset.NextInStatement();
      continue;
    }
    for (int i = 0; i < columns; ++i) {
      if (i > 0)
        separator.AppendTo(aOut);
      const int storage = sqlite3_column_type(aStatement, i);
      if (storage == SQLITE_NULL)
        continue;
      const TFieldType type = declared[static_cast<std::size_t>(i)];
      const bool quoted =
          type != ftUnknown ? IsStringFieldType(type) : storage == SQLITE_TEXT; // text is ftWideString
      if (quoted)
        quote.AppendTo(aOut);
      switch (storage) {
      case SQLITE_INTEGER: {
        char digits[24];
        const auto end = std::to_chars(digits, digits + sizeof digits, sqlite3_column_int64(aStatement, i)).ptr;
        if (asciiAsIs)
          aOut.AppendAscii(digits, end - digits);
        else
          aOut.Append(QString::fromLatin1(digits, end - digits));
        break;
      }
      case SQLITE_FLOAT:
        aOut.Append(QVariant(sqlite3_column_double(aStatement, i)).toString());
        break;
      case SQLITE_BLOB: {
        const char *bytes = static_cast<const char *>(sqlite3_column_blob(aStatement, i));
        const qsizetype count = sqlite3_column_bytes(aStatement, i);
        if (asciiAsIs && isAscii(bytes, count))
          aOut.AppendAscii(bytes, count);
        else
          aOut.Append(QString::fromUtf8(bytes, count)); // as QVariant renders a QByteArray
        break;
      }
      default: { // SQLITE_TEXT
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(aStatement, i));
        const qsizetype count = sqlite3_column_bytes(aStatement, i);
        if (asciiAsIs && isAscii(text, count)) {
          aOut.AppendAscii(text, count);
        } else {
          // SQLite's own conversion, as Qt reads text.
          const void *wide = sqlite3_column_text16(aStatement, i);
          aOut.Append(QStringView(static_cast<const char16_t *>(wide), sqlite3_column_bytes16(aStatement, i) / 2));
        }
        break;
      }
      }
      if (quoted)
        quote.AppendTo(aOut);
    }
    aOut.EndLine();
    aDataset.NextInStatement();
  }
}

} // namespace

bool TResourceHelper::MakeCSV(TDataSet *aDataset, bool bIncludeHeader, const QString &aFileName) {
  return MakeCSV(aDataset, bIncludeHeader, QStringLiteral(";"), QString(), aFileName);
}

bool TResourceHelper::MakeCSV(TDataSet *aDataset, bool bIncludeHeader, const QString &sSeparator,
                              const QString &sQuote, const QString &aFileName) {
  if (!aDataset || (aDataset->Bof() && aDataset->Eof()))
    return false;

  const int fieldCount = aDataset->FieldCount();
  std::vector<TField *> fields;
  fields.reserve(static_cast<std::size_t>(fieldCount));
  for (int i = 0; i < fieldCount; ++i)
    fields.push_back(&aDataset->Field(i));

  // The old export is replaced only by a complete new one. A file that
  // cannot be begun still lets the records be read to their end, so that
  // the dataset ends where it always ends and its errors still reach the
  // caller.
  TCsvOutput out(rtl::AnsiCodePage());
  std::optional<rtl::TSafeFileWriter> file;
  if (out.Usable()) {
    try {
      file.emplace(aFileName);
      out.Open(*file);
    } catch (const rtl::EStreamError &) {
    }
  }

  if (bIncludeHeader) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0)
        out.Append(sSeparator);
      out.Append(fields[i]->FieldName());
    }
    out.EndLine();
  }
  // Errors of the dataset pass from here to the caller; the writer's
  // destructor then removes the unfinished file and the old one stays.
  auto *sqlQuery = dynamic_cast<TSqlQueryDataSet *>(aDataset);
  if (sqlite3_stmt *statement = sqlQuery ? sqlQuery->SqliteStatement() : nullptr)
    writeSqliteRecords(*sqlQuery, statement, out, sSeparator, sQuote);
  while (!aDataset->Eof()) {
    if (!out.Failed()) {
      for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
          out.Append(sSeparator);
        const TField &field = *fields[i];
        if (field.IsNull())
          continue;
        // The type is asked of every value: a source without declared
        // column types types each value by itself.
        if (IsStringFieldType(field.DataType())) {
          out.Append(sQuote);
          out.Append(field.AsString());
          out.Append(sQuote);
        } else {
          out.Append(field.AsString());
        }
      }
      out.EndLine();
    }
    aDataset->Next();
  }

  if (!out.Finish())
    return false;
  try {
    file->Commit();
    return true;
  } catch (const rtl::EStreamError &) {
    return false;
  }
}
