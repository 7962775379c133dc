// TResourceHelper::MakeCSV: the records of a dataset as separated values in
// a file of the ANSI code page.
#include "ResourceHelper.h"

#include "Dataset.h"
#include "platform/LargeBuffer.h"
#include "rtl/CodePage.h"
#include "rtl/FileStream.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// Text that is not pure ASCII is encoded in pieces of about this many UTF-16
// units, so memory holds the encoded text and one small piece, never the
// whole text twice.
constexpr qsizetype EncodePieceSize = 4096;

// Collects lines as bytes of one code page. Pure ASCII goes straight into
// the buffer when the code page writes ASCII as itself (all ANSI code pages
// do); other text waits in a piece for the code page's converter.
class TEncodedLines {
public:
  explicit TEncodedLines(int aCodePage) : FCodePage(aCodePage) {
    QString ascii(128, Qt::Uninitialized);
    QByteArray expected(128, Qt::Uninitialized);
    for (int c = 0; c < 128; ++c) {
      ascii[c] = QChar(c);
      expected[c] = static_cast<char>(c);
    }
    try {
      FAsciiAsIs = rtl::UnicodeToCodePage(ascii, FCodePage) == expected;
    } catch (const rtl::EConvertError &) {
      FFailed = true;
    }
    FPending.reserve(EncodePieceSize + 256);
  }

  void Append(QStringView aText) {
    if (FFailed || aText.isEmpty())
      return; // after a failure the rest is still read, so the dataset ends where it always ends
    if (FPending.isEmpty() && FAsciiAsIs && AppendAscii(aText))
      return;
    FPending += aText; // keeps the order once a piece has begun
  }
  void EndLine() {
    Append(u"\r\n");
    if (FPending.size() >= EncodePieceSize)
      Flush();
  }
  // All lines as bytes; nothing when the code page cannot be used.
  const platform::TLargeBuffer *Finish() {
    Flush();
    return FFailed ? nullptr : &FBytes;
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

  void Flush() {
    if (!FFailed && !FPending.isEmpty()) {
      try {
        const QByteArray bytes = rtl::UnicodeToCodePage(FPending, FCodePage);
        std::memcpy(FBytes.Extend(bytes.size()), bytes.constData(), static_cast<std::size_t>(bytes.size()));
      } catch (const rtl::EConvertError &) {
        FFailed = true;
      }
    }
    FPending.resize(0); // keeps the allocation for the next piece
  }

  int FCodePage;
  bool FAsciiAsIs = false;
  bool FFailed = false;
  QString FPending;
  platform::TLargeBuffer FBytes;
};

// Writes aSize bytes to aFileName, created or emptied. False on any
// failure; a file that was opened but not completely written is removed, so
// that no cut-off export is mistaken for a whole one.
bool WriteWholeFile(const QString &aFileName, const char *aData, qsizetype aSize) {
  std::optional<rtl::TFileStream> file;
  try {
    file.emplace(aFileName, rtl::fmCreate | rtl::fmShareExclusive);
  } catch (const std::exception &) {
    return false; // not created, or held by another: nothing of ours to remove
  }
  try {
    file->WriteBuffer(aData, aSize);
    return true;
  } catch (const std::exception &) {
    try {
      file->SetSize(0);
    } catch (const std::exception &) {
    }
    file.reset();
    const QFileInfo info(aFileName);
    if (info.isFile() && !info.isSymLink())
      QFile::remove(aFileName);
    return false;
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
  std::vector<bool> quoted;
  fields.reserve(static_cast<std::size_t>(fieldCount));
  quoted.reserve(static_cast<std::size_t>(fieldCount));
  for (int i = 0; i < fieldCount; ++i) {
    fields.push_back(&aDataset->Field(i));
    quoted.push_back(IsStringFieldType(fields.back()->DataType()));
  }

  TEncodedLines lines(rtl::AnsiCodePage());
  if (bIncludeHeader) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0)
        lines.Append(sSeparator);
      lines.Append(fields[i]->FieldName());
    }
    lines.EndLine();
  }
  // Errors of the dataset pass from here to the caller, before any file exists.
  while (!aDataset->Eof()) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
      if (i > 0)
        lines.Append(sSeparator);
      if (fields[i]->IsNull())
        continue;
      if (quoted[i]) {
        lines.Append(sQuote);
        lines.Append(fields[i]->AsString());
        lines.Append(sQuote);
      } else {
        lines.Append(fields[i]->AsString());
      }
    }
    lines.EndLine();
    aDataset->Next();
  }

  const platform::TLargeBuffer *bytes = lines.Finish();
  return bytes && WriteWholeFile(aFileName, bytes->Data(), bytes->Size());
}
