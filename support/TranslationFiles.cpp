// Translation records read and written at explicit offsets, catalogue
// objects over translation files, and the application-wide catalogue.
#include "TranslationFiles.h"

#include "EarlyExaminer.h"
#include "rtl/CodePage.h"
#include "rtl/ErrorBox.h"
#include "rtl/Format.h"

#include <QFileInfo>
#include <QHash>
#include <QtEndian>

namespace {

// --- Messages ---------------------------------------------------------------

// Idents of the catalogue classes' own messages, seeded into new catalogues
// with their German and English texts (the table below).
constexpr char16_t MsgDoubledTranslation[] = u"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-%s(Ident)-%s(Language)";
constexpr char16_t MsgNoDuplicatesAllowed[] = u"TTranslationFile.SetIdent-NoDuplicatesAllowed-%s(Ident)";
constexpr char16_t MsgClassCreateDoubledEntry[] = u"TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%s(FileName)-%s(Ident)";
constexpr char16_t MsgClassGetStringDoubledEntry[] = u"TTranslationFile.ClassGetString-FileFormatDoubleEntrySkipped-%s(FileName)-%s(Ident)";
constexpr char16_t MsgLoadOpenFailed[] = u"TTranslationFile.LoadFromFile-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)";
constexpr char16_t MsgLoadDoubledEntry[] = u"TTranslationFile.LoadFromFile-FileFormatDoubledEntrySkipped-%s(FileName)-%s(Ident)";
constexpr char16_t MsgSaveWithoutFile[] = u"TTranslationFile.Save-UnableToSaveWithoutFileAssigned";
constexpr char16_t MsgSaveToFileOpenFailed[] = u"TTranslationFile.SaveToFile-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)";
constexpr char16_t MsgFillIdentsUnassigned[] = u"TTranslationFile.FillIdents-CannotFillUnassigned";
constexpr char16_t MsgFillTranslationsUnassigned[] = u"TTranslationFile.FillTranslations-CannotFillUnassigned";

struct SeedMessage {
  const char16_t *Ident;
  const char16_t *German;
  const char16_t *English;
};

// In this order a new catalogue is seeded.
const SeedMessage SeedMessages[] = {
    {MsgDoubledTranslation,
     u"TTranslationEntry.Read: In der Datei ist für den Ident %s die Sprache %s mehrfach vorhanden. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationEntry.Read: The loaded file contains the language %1:s multiple times for the ident %0:s. Only the first occurance is being processed."},
    {MsgNoDuplicatesAllowed,
     u"TTranslationFile.SetIdent: Idents dürfen innerhalb einer Übersetzungsdefinition nicht doppelt vorkommen. Der Wert \"%s\" ist bereits vorhanden und kann daher nicht erneut zugewiesen werden.",
     u"TTranslationFile.SetIdent: There are no duplicate idents allowed within the translation definition file. The ident \"%s\" cannot be assigned because it already exists."},
    {MsgClassCreateDoubledEntry,
     u"TTranslationFile.ClassCreate: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassCreate: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {MsgClassGetStringDoubledEntry,
     u"TTranslationFile.ClassGetString: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassGetString: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {MsgLoadOpenFailed,
     u"TTranslationFile.LoadFromFile: Es ist ein Ausnahmefehler beim Öffnen der Datei aufgetreten.\r\nDateiname: %s\r\nAusnahme: %s\r\n%s",
     u"TTranslationFile.LoadFromFile: An exception occured while opening the file.\r\nFilename: %s\r\nException: %s\r\n%s"},
    {MsgLoadDoubledEntry,
     u"TTranslationFile.LoadFromFile: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.LoadFromFile: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {MsgSaveWithoutFile,
     u"TTranslationFile.Save: Augenscheinlich funktioniert das Speichern einer Datei nicht, wenn keine Datei zugewiesen wurde. Ziehen Sie die Verwendung der Methode \"SaveToFile\" in Betracht.",
     u"TTranslationFile.Save: Obviously saving a file does not work if no file is assigned. You should consider using the method \"SaveToFile\" instead."},
    {MsgSaveToFileOpenFailed,
     u"TTranslationFile.SaveToFile: Es ist ein Ausnahmefehler beim Speicher der Datei aufgetreten.\r\nDateiname: %s\r\nAusnahme: %s\r\n%s",
     u"TTranslationFile.SaveToFile: An exception occured while saving the file.\r\nFilename: %s\r\nException: %s\r\n%s"},
    {MsgFillIdentsUnassigned,
     u"TTranslationFile.FillIdents: Augenscheinlich funktioniert das Füllen mit einer Liste von Idents nicht, wenn die übergebene Liste NIL ist.",
     u"TTranslationFile.FillIdents: Obviously filling in a list of idents does not work if the given list is unassigned."},
    {MsgFillTranslationsUnassigned,
     u"TTranslationFile.FillTranslations: Augenscheinlich funktioniert das Füllen eines Idents mit einer Liste von Übersetzungen nicht, wenn die übergebene Liste NIL ist.",
     u"TTranslationFile.FillTranslations: Obviously filling in a list of translations for a given ident does not work if the list is unassigned."},
};

// Further messages by ident: damage, failures at start, and a list that
// would own the catalogue's entries. No catalogue translates them, so the
// formatted ident is the message.
constexpr char16_t MsgLoadReadFailed[] =
    u"TTranslationFile.LoadFromFile-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)";
constexpr char16_t MsgLoadDamaged[] = u"TTranslationFile.LoadFromFile-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)";
constexpr char16_t MsgFillIdentsOwningList[] = u"TTranslationFile.FillIdents-CannotFillOwningList";
constexpr char16_t MsgDamagedSlot[] = u"TTranslatedString.Create-FileFormatDamaged-%s(Offset)";
constexpr char16_t MsgDamagedEntry[] = u"TTranslationEntry.Read-FileFormatDamaged-%s(Offset)";
constexpr char16_t MsgSlotTooLong[] = u"TTranslatedString.Write-TextTooLongForFileFormat-%s(Text)";
constexpr char16_t MsgEntryTooLong[] = u"TTranslationEntry.Write-RecordTooLongForFileFormat-%s(Ident)";

// The messages of the application-wide catalogue's loading, by the
// operation that loads it: ClassCreate at start, or ClassGetString late.
struct ClassLoadMessages {
  const char16_t *DoubledEntry;
  const char16_t *OpenFailed;
  const char16_t *ReadFailed;
  const char16_t *Damaged;
};

constexpr ClassLoadMessages ClassCreateMessages{
    MsgClassCreateDoubledEntry,
    u"TTranslationFile.ClassCreate-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassCreate-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

constexpr ClassLoadMessages ClassGetStringMessages{
    MsgClassGetStringDoubledEntry,
    u"TTranslationFile.ClassGetString-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)",
    u"TTranslationFile.ClassGetString-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)"};

// The text of a message without arguments.
QString Message(const char16_t *aIdent) { return TTranslationFile::ClassGetString(QString::fromUtf16(aIdent)); }

// The text of a message, formatted with its arguments.
QString Message(const char16_t *aIdent, std::initializer_list<rtl::FormatArg> aArgs) {
  return rtl::Format(Message(aIdent), aArgs);
}

// --- Field access -----------------------------------------------------------

constexpr qint64 UInt32Bytes = 4;
constexpr qint64 CodeBytes = 2;
// Code, TextBytes and the two filler bytes.
constexpr qint64 SlotOverhead = CodeBytes + UInt32Bytes + 2;
// IdentBytes and EntrySize.
constexpr qint64 EntryOverhead = 2 * UInt32Bytes;
// The longest record whose length the 32-bit EntrySize can hold.
constexpr qint64 MaxRecordBytes = 0xFFFFFFFFll;

// Keeps the stream position of a read or write: restored by Restore() on
// success (where a failure to seek reaches the caller) and, silently, when
// an error unwinds.
class PositionKeeper {
public:
  explicit PositionKeeper(rtl::TStream &aStream) : FStream(aStream), FPosition(aStream.Position()) {}
  ~PositionKeeper() {
    if (!FRestored) {
      try {
        FStream.SetPosition(FPosition);
      } catch (const rtl::Exception &) { // the error that unwinds matters more
      }
    }
  }
  PositionKeeper(const PositionKeeper &) = delete;
  PositionKeeper &operator=(const PositionKeeper &) = delete;
  void Restore() {
    FRestored = true;
    FStream.SetPosition(FPosition);
  }

private:
  rtl::TStream &FStream;
  qint64 FPosition;
  bool FRestored = false;
};

quint32 ReadUInt32(rtl::TStream &aStream) {
  uchar bytes[UInt32Bytes];
  aStream.ReadBuffer(bytes, UInt32Bytes);
  return qFromLittleEndian<quint32>(bytes);
}

void WriteUInt32(rtl::TStream &aStream, quint32 aValue) {
  uchar bytes[UInt32Bytes];
  qToLittleEndian(aValue, bytes);
  aStream.WriteBuffer(bytes, UInt32Bytes);
}

// Reads a text of aByteCount div 2 UTF-16LE characters; an odd last byte is
// not part of any character and is not read.
QString ReadText(rtl::TStream &aStream, quint32 aByteCount) {
  QString text(static_cast<qsizetype>(aByteCount / 2), Qt::Uninitialized);
  aStream.ReadBuffer(text.data(), text.size() * 2);
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN)
    qFromLittleEndian<char16_t>(text.data(), text.size(), text.data());
  return text;
}

void WriteText(rtl::TStream &aStream, const QString &aText) {
  if constexpr (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
    QString le(aText.size(), Qt::Uninitialized);
    qToLittleEndian<char16_t>(aText.constData(), aText.size(), le.data());
    aStream.WriteBuffer(le.constData(), le.size() * 2);
  } else {
    aStream.WriteBuffer(aText.constData(), aText.size() * 2);
  }
}

// Extends a stream shorter than aLength to exactly aLength (zero bytes).
void ExtendTo(rtl::TStream &aStream, qint64 aLength) {
  if (aStream.Size() < aLength)
    aStream.SetSize(aLength);
}

// Upper-cases a to z only; every other character stays.
char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The list key of a language code: its 8-bit characters as text, through the
// ANSI code page (ASCII, the only characters in use, maps to itself). Keys of
// two ASCII characters are shared, so that a catalogue holds one copy of
// "DE" rather than one per entry.
QString LanguageKey(const TLangString &aLanguage) {
  char bytes[2] = {};
  bool ascii = true;
  for (int i = 0; i < aLanguage.length(); ++i) {
    bytes[i] = aLanguage.at(i);
    ascii = ascii && static_cast<uchar>(bytes[i]) < 0x80;
  }
  if (!ascii)
    return rtl::CodePageToUnicode(QByteArray(bytes, aLanguage.length()), rtl::AnsiCodePage());
  if (aLanguage.length() != 2)
    return QString::fromLatin1(bytes, aLanguage.length());
  static QHash<quint16, QString> shared; // at most 128 * 128 keys
  const quint16 code = static_cast<quint16>(bytes[0] << 7 | bytes[1]);
  auto it = shared.constFind(code);
  if (it == shared.constEnd())
    it = shared.insert(code, QString::fromLatin1(bytes, 2));
  return it.value();
}

// Calls aUse with the list key of aLanguage as a view, made on the stack for
// ASCII codes: look-ups then allocate nothing.
template <typename Use> auto WithLanguageKey(const TLangString &aLanguage, Use aUse) {
  char16_t chars[2] = {};
  bool ascii = true;
  for (int i = 0; i < aLanguage.length(); ++i) {
    chars[i] = static_cast<uchar>(aLanguage.at(i));
    ascii = ascii && chars[i] < 0x80;
  }
  if (ascii)
    return aUse(QStringView(chars, aLanguage.length()));
  const QString key = LanguageKey(aLanguage);
  return aUse(QStringView(key));
}

// Blank: nothing but characters up to U+0020.
bool IsBlank(const QString &aText) {
  for (const QChar c : aText) {
    if (c.unicode() > 0x20)
      return false;
  }
  return true;
}

[[noreturn]] void RaiseDamaged(const char16_t *aIdent, qint64 aOffset) {
  throw ETranslationFileDamaged(Message(aIdent, {QString::number(aOffset)}));
}

// A translation slot as stored: the code, the text, and the slot's length in
// the file (TextBytes + 8, which for an odd TextBytes is one more than the
// Size() of the translation made from it).
struct StoredSlot {
  TLangString Code;
  QString Text;
  qint64 Bytes = 0;
};

// Reads the slot at aOffset of a stream of aStreamSize bytes. A slot may end
// one byte past the end of the stream (its last filler byte not stored),
// not further. Raises ETranslationFileDamaged, reading nothing big, when
// the slot does not fit.
StoredSlot ReadSlot(rtl::TStream &aStream, qint64 aOffset, qint64 aStreamSize) {
  if (aOffset < 0 || aOffset > aStreamSize - (CodeBytes + UInt32Bytes))
    RaiseDamaged(MsgDamagedSlot, aOffset);
  StoredSlot slot;
  aStream.SetPosition(aOffset);
  char code[2];
  aStream.ReadBuffer(code, CodeBytes);
  for (int i = 0; i < 2; ++i)
    slot.Code.set(i, UpperAscii(code[i]));
  const quint32 textBytes = ReadUInt32(aStream);
  slot.Bytes = qint64(textBytes) + SlotOverhead;
  if (slot.Bytes > aStreamSize + 1 - aOffset)
    RaiseDamaged(MsgDamagedSlot, aOffset);
  slot.Text = ReadText(aStream, textBytes);
  return slot;
}

} // namespace

// --- TTranslatedString ------------------------------------------------------

TTranslatedString::TTranslatedString(rtl::TStream &aStream, qint64 aOffset) {
  PositionKeeper keeper(aStream);
  StoredSlot slot = ReadSlot(aStream, aOffset, aStream.Size());
  FLanguage = slot.Code;
  FTranslation = std::move(slot.Text);
  keeper.Restore();
}

TTranslatedString::TTranslatedString(const TLangString &aLanguage, const QString &aTranslation)
    : FTranslation(aTranslation) {
  for (int i = 0; i < 2; ++i)
    FLanguage.set(i, i < aLanguage.length() ? UpperAscii(aLanguage.at(i)) : ' ');
}

quint32 TTranslatedString::Size() const { return static_cast<quint32>(SlotOverhead + 2 * FTranslation.size()); }

qint64 TTranslatedString::Write(rtl::TStream &aStream, qint64 aOffset) {
  if (SlotOverhead + 2 * FTranslation.size() > MaxRecordBytes)
    throw rtl::EWriteError(Message(MsgSlotTooLong, {FTranslation.left(80)}));
  PositionKeeper keeper(aStream);
  const quint32 size = Size();
  ExtendTo(aStream, aOffset + size - 1);
  aStream.SetPosition(aOffset);
  char code[2] = {' ', ' '};
  for (int i = 0; i < 2; ++i) {
    FLanguage.set(i, UpperAscii(i < FLanguage.length() ? FLanguage.at(i) : ' '));
    code[i] = FLanguage.at(i);
  }
  aStream.WriteBuffer(code, CodeBytes);
  WriteUInt32(aStream, static_cast<quint32>(2 * FTranslation.size()));
  WriteText(aStream, FTranslation);
  keeper.Restore();
  return aOffset + size;
}

// --- TTranslationEntry ------------------------------------------------------

TTranslationEntry::TTranslationEntry(rtl::TStream &aStream, qint64 aOffset) { Read(aStream, aOffset); }

TTranslationEntry::TTranslationEntry(rtl::TStream &aStream, const QString &aIdent) {
  // The scan compares idents exactly, unlike the lists.
  qint64 offset = 0;
  while (offset < aStream.Size() && FIdent != aIdent)
    offset = Read(aStream, offset);
  if (FIdent != aIdent) {
    FIdent = aIdent;
    FTranslations.Clear();
  }
}

TTranslationEntry::TTranslationEntry(const QString &aIdent) : FIdent(aIdent) {}

TTranslationEntry::TTranslationEntry(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation)
    : FIdent(aIdent) {
  FTranslations.AddObject(LanguageKey(aLanguage), new TTranslatedString(aLanguage, aTranslation));
}

TTranslationEntry::~TTranslationEntry() = default;

qint64 TTranslationEntry::Read(rtl::TStream &aStream, qint64 aOffset) {
  PositionKeeper keeper(aStream);
  const qint64 streamSize = aStream.Size();

  // Every length is checked against what the stream still holds before
  // anything of that length is made, so damage costs no more memory than
  // the stream's own bytes. A record that is cut off or whose EntrySize
  // disagrees with its slots is rejected whole.
  if (aOffset < 0 || aOffset > streamSize - EntryOverhead)
    RaiseDamaged(MsgDamagedEntry, aOffset);
  aStream.SetPosition(aOffset);
  const quint32 identBytes = ReadUInt32(aStream);
  if (identBytes > streamSize - aOffset - EntryOverhead)
    RaiseDamaged(MsgDamagedEntry, aOffset);
  QString ident = ReadText(aStream, identBytes);
  aStream.SetPosition(aOffset + UInt32Bytes + identBytes);
  const quint32 entrySize = ReadUInt32(aStream);

  qint64 position = aOffset + identBytes + EntryOverhead;
  const qint64 end = aOffset + entrySize;
  if (end < position || end > streamSize + 1)
    RaiseDamaged(MsgDamagedEntry, aOffset);
  std::vector<StoredSlot> storedSlots;
  while (position < end) {
    StoredSlot slot = end - position >= SlotOverhead ? ReadSlot(aStream, position, streamSize) : StoredSlot{};
    if (slot.Bytes == 0 || slot.Bytes > end - position)
      RaiseDamaged(MsgDamagedEntry, aOffset);
    // Odd TextBytes: the characters before the odd byte are kept and the
    // next slot is read where the stored length says, so one stray byte
    // loses nothing else.
    position += slot.Bytes;
    storedSlots.push_back(std::move(slot));
  }

  // The first slot of a repeated language stays; each later one is shown.
  std::vector<rtl::TStringItem> translations;
  translations.reserve(storedSlots.size());
  try {
    for (StoredSlot &slot : storedSlots) {
      const QString key = LanguageKey(slot.Code);
      auto *translation = new TTranslatedString();
      translation->FLanguage = slot.Code;
      translation->FTranslation = std::move(slot.Text);
      translations.push_back({key, translation});
    }
  } catch (...) {
    for (const rtl::TStringItem &item : translations)
      delete item.Object;
    throw;
  }
  FIdent = std::move(ident);
  FTranslations.Clear();
  FTranslations.AddObjects(std::move(translations), [this](const rtl::TStringItem &aRepeated) {
    rtl::ShowErrorBox(Message(MsgDoubledTranslation, {FIdent, aRepeated.Key}));
  });
  keeper.Restore();
  return position;
}

quint32 TTranslationEntry::Size() const {
  qint64 size = EntryOverhead + 2 * FIdent.size();
  for (qsizetype i = 0; i < FTranslations.Count(); ++i)
    size += At(i)->Size();
  return static_cast<quint32>(size);
}

qint64 TTranslationEntry::Write(rtl::TStream &aStream, qint64 aOffset) {
  // A record longer than its 32-bit EntrySize can say would be written with
  // wrapped lengths that no reader could follow.
  qint64 size = EntryOverhead + 2 * FIdent.size();
  for (qsizetype i = 0; i < FTranslations.Count() && size <= MaxRecordBytes; ++i)
    size += SlotOverhead + 2 * At(i)->Translation().size();
  if (size > MaxRecordBytes)
    throw rtl::EWriteError(Message(MsgEntryTooLong, {FIdent.left(80)}));

  PositionKeeper keeper(aStream);
  ExtendTo(aStream, aOffset + size - 1);
  aStream.SetPosition(aOffset);
  WriteUInt32(aStream, static_cast<quint32>(2 * FIdent.size()));
  WriteText(aStream, FIdent);
  WriteUInt32(aStream, static_cast<quint32>(size));
  qint64 position = aOffset + EntryOverhead + 2 * FIdent.size();
  for (qsizetype i = 0; i < FTranslations.Count(); ++i)
    position = At(i)->Write(aStream, position);
  keeper.Restore();
  return position;
}

TTranslatedString *TTranslationEntry::At(qsizetype aIndex) const {
  return static_cast<TTranslatedString *>(FTranslations.Objects(aIndex));
}

TTranslatedString *TTranslationEntry::Find(const TLangString &aLanguage) const {
  return static_cast<TTranslatedString *>(
      WithLanguageKey(aLanguage, [this](QStringView aKey) { return FTranslations.FindObject(aKey); }));
}

QString TTranslationEntry::GetTranslation(const TLangString &aLanguage) const {
  const TTranslatedString *translation = Find(aLanguage);
  return translation ? translation->Translation() : FIdent;
}

void TTranslationEntry::SetTranslation(const TLangString &aLanguage, const QString &aTranslation) {
  if (TTranslatedString *translation = Find(aLanguage))
    translation->SetTranslation(aTranslation);
  else
    FTranslations.AddObject(LanguageKey(aLanguage), new TTranslatedString(aLanguage, aTranslation));
}

bool TTranslationEntry::HasTranslation(const TLangString &aLanguage) const {
  const TTranslatedString *translation = Find(aLanguage);
  return translation && !IsBlank(translation->Translation());
}

QString TTranslationEntry::GetLanguages() const {
  QString languages;
  for (qsizetype i = 0; i < FTranslations.Count(); ++i) {
    if (i > 0)
      languages += QLatin1String("\r\n");
    languages += FTranslations.Strings(i);
  }
  return languages;
}

QString TTranslationEntry::GetTypedTranslation(quint32 aIndex) const {
  if (aIndex >= TranslationsCount())
    return {};
  return FTranslations.Strings(aIndex) + u'=' + At(aIndex)->Translation();
}

void TTranslationEntry::RemoveTranslation(const TLangString &aLanguage) {
  const qsizetype index = FTranslations.IndexOf(LanguageKey(aLanguage));
  if (index >= 0)
    FTranslations.Delete(index);
}

// --- Reading and writing whole files ----------------------------------------

namespace {

// The whole content of aStream, read in one go: parsing then works on memory
// instead of issuing several small reads per record.
QByteArray ReadAll(rtl::TStream &aStream) {
  QByteArray bytes(static_cast<qsizetype>(aStream.Size()), Qt::Uninitialized);
  aStream.SetPosition(0);
  bytes.truncate(static_cast<qsizetype>(aStream.Read(bytes.data(), bytes.size())));
  return bytes;
}

// The entries of a stream, in file order, keyed by ident.
struct ReadResult {
  std::vector<rtl::TStringItem> Entries;
  qint64 DamagedAt = -1; // the offset of the first damaged record, or -1
};

// Reads every entry from offset 0, stopping at the first damaged record.
ReadResult ReadEntries(rtl::TStream &aStream) {
  ReadResult result;
  qint64 offset = 0;
  const qint64 size = aStream.Size();
  try {
    while (offset < size) {
      auto entry = std::make_unique<TTranslationEntry>(QString());
      const qint64 next = entry->Read(aStream, offset);
      result.Entries.push_back({entry->Ident(), entry.release()});
      offset = next;
    }
  } catch (const ETranslationFileDamaged &) {
    result.DamagedAt = offset;
  } catch (...) {
    for (const rtl::TStringItem &item : result.Entries)
      delete item.Object;
    throw;
  }
  return result;
}

} // namespace

// --- TTranslationFile ------------------------------------------------------

TTranslationFile::TTranslationFile() {
  if (ClassCreated())
    SeedWithMessages();
  FChanged = false;
}

TTranslationFile::TTranslationFile(const QString &aFileName) : TTranslationFile() { LoadFromFile(aFileName); }

TTranslationFile::~TTranslationFile() = default;

void TTranslationFile::SeedWithMessages() {
  for (const SeedMessage &message : SeedMessages) {
    const quint32 index = Add(QString::fromUtf16(message.Ident));
    SetTranslation(index, TLangString("DE"), QString::fromUtf16(message.German));
    SetTranslation(index, TLangString("EN"), QString::fromUtf16(message.English));
  }
}

TTranslationEntry *TTranslationFile::EntryAt(qsizetype aIndex) const {
  return static_cast<TTranslationEntry *>(FEntries.Objects(aIndex));
}

TTranslationEntry *TTranslationFile::EntryOf(const QString &aIdent) const {
  return static_cast<TTranslationEntry *>(FEntries.FindObject(aIdent));
}

quint32 TTranslationFile::Add(const QString &aNewIdent) { return AddOrSet(aNewIdent, aNewIdent); }

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  if (FEntries.Find(aNewIdent, newIndex))
    return static_cast<quint32>(newIndex);
  if (!FEntries.Find(aOldIdent, oldIndex))
    return static_cast<quint32>(FEntries.AddObject(aNewIdent, new TTranslationEntry(aNewIdent)));
  EntryAt(oldIndex)->SetIdent(aNewIdent);
  FEntries.SetKey(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

quint32 TTranslationFile::AddOrSet(const QString &aIdent, const TLangString &aLanguage, const QString &aTranslation) {
  return AddOrSet(aIdent, aIdent, aLanguage, aTranslation);
}

quint32 TTranslationFile::AddOrSet(const QString &aOldIdent, const QString &aNewIdent, const TLangString &aLanguage,
                                   const QString &aTranslation) {
  FChanged = true;
  qsizetype oldIndex, newIndex;
  if (FEntries.Find(aNewIdent, newIndex)) {
    EntryAt(newIndex)->SetTranslation(aLanguage, aTranslation);
    return static_cast<quint32>(newIndex);
  }
  if (!FEntries.Find(aOldIdent, oldIndex))
    return static_cast<quint32>(
        FEntries.AddObject(aNewIdent, new TTranslationEntry(aNewIdent, aLanguage, aTranslation)));
  TTranslationEntry *entry = EntryAt(oldIndex);
  entry->SetIdent(aNewIdent);
  entry->SetTranslation(aLanguage, aTranslation);
  FEntries.SetKey(oldIndex, aNewIdent);
  return static_cast<quint32>(oldIndex);
}

// Every edit below marks the catalogue changed when it changes something, so
// that Save writes it; an edit that Save silently dropped would be lost.
void TTranslationFile::SetTranslation(quint32 aIndex, const TLangString &aLanguage, const QString &aTranslation) {
  if (aIndex >= static_cast<quint32>(Count()))
    return;
  EntryAt(aIndex)->SetTranslation(aLanguage, aTranslation);
  FChanged = true;
}

QString TTranslationFile::GetTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? entry->GetTranslation(aLanguage) : QString();
}

QString TTranslationFile::GetTranslation(quint32 aIndex, const TLangString &aLanguage) const {
  if (aIndex >= static_cast<quint32>(Count()))
    return {};
  return EntryAt(aIndex)->GetTranslation(aLanguage);
}

bool TTranslationFile::HasTranslation(const QString &aIdent, const TLangString &aLanguage) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry && entry->HasTranslation(aLanguage);
}

QString TTranslationFile::GetLanguages(const QString &aIdent) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? entry->GetLanguages() : QString();
}

QString TTranslationFile::GetLanguages() const {
  rtl::TStringList languages(rtl::TDuplicates::dupIgnore, false);
  for (qsizetype i = 0; i < FEntries.Count(); ++i) {
    const rtl::TStringList &keys = EntryAt(i)->FTranslations;
    for (qsizetype k = 0; k < keys.Count(); ++k)
      languages.Add(keys.Strings(k));
  }
  return languages.Text();
}

QString TTranslationFile::Getident(qint32 aIndex) const {
  return aIndex >= 0 && aIndex < Count() ? FEntries.Strings(aIndex) : QString();
}

void TTranslationFile::SetIdent(qint32 aIndex, const QString &aNewValue) {
  qsizetype present;
  if (FEntries.Find(aNewValue, present)) {
    if (present != aIndex)
      throw rtl::Exception(Message(MsgNoDuplicatesAllowed, {aNewValue}));
    return;
  }
  TTranslationEntry *entry = EntryAt(aIndex); // raises the list's index error
  entry->SetIdent(aNewValue);
  FEntries.SetKey(aIndex, aNewValue);
  FChanged = true;
}

qint32 TTranslationFile::GetTranslationsCount(const QString &aIdent) const {
  const TTranslationEntry *entry = EntryOf(aIdent);
  return entry ? static_cast<qint32>(entry->TranslationsCount()) : 0;
}

void TTranslationFile::LoadFromFile(const QString &aFileName) {
  FFile.reset();
  FEntries.Clear();
  if (aFileName.isEmpty())
    return;
  try {
    // A missing file is created at once, failing should it appear meanwhile.
    const rtl::TFileMode mode = QFileInfo::exists(aFileName) ? rtl::fmOpenReadWrite : rtl::fmCreateNew;
    FFile = std::make_unique<rtl::TFileStream>(aFileName, mode | rtl::fmShareExclusive);
  } catch (const rtl::Exception &e) {
    throw rtl::Exception(Message(MsgLoadOpenFailed, {aFileName, e.className(), e.message()}));
  }
  QByteArray bytes;
  try {
    bytes = ReadAll(*FFile);
  } catch (const rtl::Exception &e) {
    FFile.reset();
    throw rtl::Exception(Message(MsgLoadReadFailed, {aFileName, e.className(), e.message()}));
  }
  rtl::TMemoryStream stream(std::move(bytes));
  // The first entry of a repeated ident stays; the list ignores (and frees)
  // later ones without a message: an editor loading a file should not be
  // interrupted by boxes (the start-up catalogue shows them instead).
  ReadResult read = ReadEntries(stream);
  FEntries.AddObjects(std::move(read.Entries));
  if (read.DamagedAt >= 0)
    rtl::ShowErrorBox(Message(MsgLoadDamaged, {aFileName, QString::number(read.DamagedAt)}));
}

void TTranslationFile::WriteAllTo(rtl::TFileStream &aFile) {
  // The records are laid out in memory and go to the file in one write.
  rtl::TMemoryStream records;
  qint64 total = 0;
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    total += EntryAt(i)->Size();
  records.Reserve(total);
  qint64 offset = 0;
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    offset = EntryAt(i)->Write(records, offset);
  aFile.SetSize(0);
  aFile.SetPosition(0);
  aFile.WriteBuffer(records.Bytes().constData(), records.Size());
}

void TTranslationFile::Save() {
  if (!FChanged)
    return;
  if (!FFile)
    throw rtl::Exception(Message(MsgSaveWithoutFile));
  WriteAllTo(*FFile);
  FChanged = false;
}

void TTranslationFile::SaveToFile(const QString &aFileName) {
  if (FFile && aFileName == FFile->FileName()) {
    Save();
    return;
  }
  // The other file is closed again after writing: it does not become the
  // attached file, and holding it locked until the process ends would keep
  // everyone else out of it for no purpose.
  std::unique_ptr<rtl::TFileStream> file;
  try {
    const rtl::TFileMode mode = QFileInfo::exists(aFileName) ? rtl::fmOpenReadWrite : rtl::fmCreateNew;
    file = std::make_unique<rtl::TFileStream>(aFileName, mode | rtl::fmShareExclusive);
  } catch (const rtl::Exception &e) {
    throw rtl::Exception(Message(MsgSaveToFileOpenFailed, {aFileName, e.className(), e.message()}));
  }
  WriteAllTo(*file);
}

void TTranslationFile::FillIdents(rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(MsgFillIdentsUnassigned));
  // The entries stay the catalogue's: a list that frees its objects would free them twice.
  if (aFillList->OwnsObjects())
    throw rtl::Exception(Message(MsgFillIdentsOwningList));
  aFillList->Clear();
  for (qsizetype i = 0; i < FEntries.Count(); ++i)
    aFillList->AddObject(FEntries.Strings(i), EntryAt(i));
}

void TTranslationFile::FillTranslations(const QString &aIdent, rtl::TStringList *aFillList) const {
  if (!aFillList)
    throw rtl::Exception(Message(MsgFillTranslationsUnassigned));
  aFillList->Clear();
  if (const TTranslationEntry *entry = EntryOf(aIdent)) {
    for (quint32 i = 0; i < entry->TranslationsCount(); ++i)
      aFillList->Add(entry->GetTypedTranslation(i));
  }
}

void TTranslationFile::RemoveLanguage(const TLangString &aLanguage) {
  for (qsizetype i = 0; i < FEntries.Count(); ++i) {
    TTranslationEntry *entry = EntryAt(i);
    const quint32 before = entry->TranslationsCount();
    entry->RemoveTranslation(aLanguage);
    FChanged = FChanged || entry->TranslationsCount() != before;
  }
}

void TTranslationFile::RemoveIdent(const QString &aIdent) {
  const qsizetype index = FEntries.IndexOf(aIdent);
  if (index >= 0) {
    FEntries.Delete(index);
    FChanged = true;
  }
}

void TTranslationFile::RemoveIdent(quint32 aIndex) {
  FChanged = true;
  if (aIndex < static_cast<quint32>(Count()))
    FEntries.Delete(aIndex);
}

// --- The application-wide catalogue -----------------------------------------

namespace {

QString gClassFileName;
bool gClassCreated = false;
// Entries by ident (letter case aside); a repeated ident is rejected, and
// the loader reports and skips it.
std::unique_ptr<rtl::TStringList> gClassEntries;

// Makes the (empty) catalogue and reads ClassFileName into it when the file
// exists, showing aMessages for what goes wrong.
void LoadClassEntries(const ClassLoadMessages &aMessages) {
  gClassEntries = std::make_unique<rtl::TStringList>(rtl::TDuplicates::dupError, true);
  if (gClassFileName.isEmpty() || !QFileInfo::exists(gClassFileName))
    return;
  // A file that cannot be opened or read must not keep the program from
  // starting: the catalogue stays empty and an error box says why.
  QByteArray bytes;
  try {
    rtl::TFileStream file(gClassFileName, rtl::fmOpenRead | rtl::fmShareDenyWrite);
    try {
      bytes = ReadAll(file);
    } catch (const rtl::Exception &e) {
      rtl::ShowErrorBox(Message(aMessages.ReadFailed, {gClassFileName, e.className(), e.message()}));
      return;
    }
  } catch (const rtl::Exception &e) {
    rtl::ShowErrorBox(Message(aMessages.OpenFailed, {gClassFileName, e.className(), e.message()}));
    return;
  }
  rtl::TMemoryStream stream(std::move(bytes));
  // The list rejects a repeated ident; the first entry stays, and each later
  // one is shown and freed.
  ReadResult read = ReadEntries(stream);
  gClassEntries->AddObjects(std::move(read.Entries), [&aMessages](const rtl::TStringItem &aRepeated) {
    rtl::ShowErrorBox(Message(aMessages.DoubledEntry, {gClassFileName, aRepeated.Key}));
  });
  if (read.DamagedAt >= 0)
    rtl::ShowErrorBox(Message(aMessages.Damaged, {gClassFileName, QString::number(read.DamagedAt)}));
}

} // namespace

QString TTranslationFile::CatalogueFileNameOf(const QString &aModulePath) {
  if (aModulePath.isEmpty())
    return {};
  // The extension starts at the last dot of the file name, not of a folder.
  const qsizetype nameStart = aModulePath.lastIndexOf(u'/') + 1;
  const qsizetype dot = aModulePath.lastIndexOf(u'.');
  const qsizetype stemEnd = dot >= nameStart ? dot : aModulePath.size();
  return aModulePath.left(stemEnd) + QLatin1String(".trn");
}

void TTranslationFile::ClassCreate() { ClassCreate(EarlyExaminer::GetModulePath()); }

void TTranslationFile::ClassCreate(const QString &aModulePath) {
  // Without a module path there is no file to read: the catalogue stays
  // empty rather than reading a ".trn" from the working folder.
  gClassFileName = CatalogueFileNameOf(aModulePath);
  gClassCreated = true;
  LoadClassEntries(ClassCreateMessages);
}

void TTranslationFile::ClassDestroy() {
  gClassEntries.reset();
  gClassFileName.clear();
}

bool TTranslationFile::ClassGetString(const QString &aIdent, const TLangString &aLanguage, QString &aResult) {
  if (!gClassEntries && !gClassFileName.isEmpty() && QFileInfo::exists(gClassFileName))
    LoadClassEntries(ClassGetStringMessages);
  if (gClassEntries) {
    if (const auto *entry = static_cast<const TTranslationEntry *>(gClassEntries->FindObject(aIdent))) {
      if (const TTranslatedString *translation = entry->Find(aLanguage); translation && !IsBlank(translation->Translation())) {
        aResult = translation->Translation();
        return true;
      }
    }
  }
  aResult = aIdent;
  return false;
}

bool TTranslationFile::ClassGetString(const QString &aIdent, QString &aResult) {
  return ClassGetString(aIdent, CurrentLanguage, aResult);
}

QString TTranslationFile::ClassGetString(const QString &aIdent) {
  QString result;
  ClassGetString(aIdent, result);
  return result;
}

const QString &TTranslationFile::ClassFileName() { return gClassFileName; }

bool TTranslationFile::ClassCreated() { return gClassCreated; }
