// TResourceHelper::MakeCSV: the records of a dataset as separated values in
// a file of the ANSI code page, written in pieces as the records come, so
// that memory does not grow with their number.
#include "ResourceHelper.h"

#include "Dataset.h"
#include "platform/LargeBuffer.h"
#include "rtl/CodePage.h"
#include "rtl/SafeFileWriter.h"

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
    if (FPending.isEmpty() && FAsciiAsIs && AppendAscii(aText))
      return;
    FPending += aText; // keeps the order once a piece has begun
  }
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
  bool AppendAscii(QStringView aText) {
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
