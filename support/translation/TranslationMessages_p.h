// The messages of the translation classes by ident, the table with which a
// new catalogue is seeded, and their formatting through the program's catalogue.
#pragma once

#include "rtl/Format.h"

#include <QString>
#include <initializer_list>

namespace trnmsg {

// The messages seeded into new catalogues with their German and English
// texts (SeedMessages below).
inline constexpr char16_t DoubledTranslation[] =
    u"TTranslationEntry.Read-FileFormatDoubledTranslationSkipped-%s(Ident)-%s(Language)";
inline constexpr char16_t NoDuplicatesAllowed[] = u"TTranslationFile.SetIdent-NoDuplicatesAllowed-%s(Ident)";
inline constexpr char16_t ClassCreateDoubledEntry[] =
    u"TTranslationFile.ClassCreate-FileFormatDoubleEntrySkipped-%s(FileName)-%s(Ident)";
inline constexpr char16_t ClassGetStringDoubledEntry[] =
    u"TTranslationFile.ClassGetString-FileFormatDoubleEntrySkipped-%s(FileName)-%s(Ident)";
inline constexpr char16_t ClassCreateFurtherDoublesSkipped[] =
    u"TTranslationFile.ClassCreate-FileFormatFurtherDoublesSkipped-%s(FileName)-%s(Count)";
inline constexpr char16_t ClassGetStringFurtherDoublesSkipped[] =
    u"TTranslationFile.ClassGetString-FileFormatFurtherDoublesSkipped-%s(FileName)-%s(Count)";
inline constexpr char16_t LoadOpenFailed[] =
    u"TTranslationFile.LoadFromFile-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)";
inline constexpr char16_t LoadDoubledEntry[] =
    u"TTranslationFile.LoadFromFile-FileFormatDoubledEntrySkipped-%s(FileName)-%s(Ident)";
inline constexpr char16_t SaveWithoutFile[] = u"TTranslationFile.Save-UnableToSaveWithoutFileAssigned";
inline constexpr char16_t SaveToFileOpenFailed[] =
    u"TTranslationFile.SaveToFile-ExceptionOnFileOpen-%s(FileName)-%s(Exception)-%s(Message)";
inline constexpr char16_t FillIdentsUnassigned[] = u"TTranslationFile.FillIdents-CannotFillUnassigned";
inline constexpr char16_t FillTranslationsUnassigned[] = u"TTranslationFile.FillTranslations-CannotFillUnassigned";

// Further messages by ident: damage, failures at start, and a list that
// would own the catalogue's entries. No catalogue translates them, so the
// formatted ident is the message.
inline constexpr char16_t LoadReadFailed[] =
    u"TTranslationFile.LoadFromFile-ExceptionOnFileRead-%s(FileName)-%s(Exception)-%s(Message)";
inline constexpr char16_t LoadDamaged[] = u"TTranslationFile.LoadFromFile-FileFormatDamagedRestSkipped-%s(FileName)-%s(Offset)";
inline constexpr char16_t FillIdentsOwningList[] = u"TTranslationFile.FillIdents-CannotFillOwningList";
inline constexpr char16_t DamagedSlot[] = u"TTranslatedString.Create-FileFormatDamaged-%s(Offset)";
inline constexpr char16_t DamagedEntry[] = u"TTranslationEntry.Read-FileFormatDamaged-%s(Offset)";
inline constexpr char16_t SlotTooLong[] = u"TTranslatedString.Write-TextTooLongForFileFormat-%s(Text)";
inline constexpr char16_t EntryTooLong[] = u"TTranslationEntry.Write-RecordTooLongForFileFormat-%s(Ident)";

struct SeedMessage {
  const char16_t *Ident;
  const char16_t *German;
  const char16_t *English;
};

// The seeded messages, in the order in which a new catalogue adds them.
extern const SeedMessage SeedMessages[12];

// The text of a message without arguments: its translation in
// CurrentLanguage, or the ident itself.
QString Message(const char16_t *aIdent);
// The text of a message, formatted with its arguments.
QString Message(const char16_t *aIdent, std::initializer_list<rtl::FormatArg> aArgs);

} // namespace trnmsg
