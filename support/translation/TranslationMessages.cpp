// The translation classes' messages: the seed table and formatting by ident.
#include "TranslationMessages_p.h"

#include "TranslationCatalogue.h"

namespace trnmsg {

// In this order a new catalogue is seeded.
const SeedMessage SeedMessages[12] = {
    {DoubledTranslation,
     u"TTranslationEntry.Read: In der Datei ist für den Ident %s die Sprache %s mehrfach vorhanden. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationEntry.Read: The loaded file contains the language %1:s multiple times for the ident %0:s. Only the first occurance is being processed."},
    {NoDuplicatesAllowed,
     u"TTranslationFile.SetIdent: Idents dürfen innerhalb einer Übersetzungsdefinition nicht doppelt vorkommen. Der Wert \"%s\" ist bereits vorhanden und kann daher nicht erneut zugewiesen werden.",
     u"TTranslationFile.SetIdent: There are no duplicate idents allowed within the translation definition file. The ident \"%s\" cannot be assigned because it already exists."},
    {ClassCreateDoubledEntry,
     u"TTranslationFile.ClassCreate: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassCreate: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {ClassGetStringDoubledEntry,
     u"TTranslationFile.ClassGetString: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassGetString: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {ClassCreateFurtherDoublesSkipped,
     u"TTranslationFile.ClassCreate: Beim Laden der Datei \"%s\" wurden %s weitere doppelte Einträge oder Sprachen festgestellt, die nicht einzeln gemeldet werden. Es wird jeweils nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassCreate: The file %s contains %s further repeated entries or languages that are not reported one by one. Only the first of each is being processed."},
    {ClassGetStringFurtherDoublesSkipped,
     u"TTranslationFile.ClassGetString: Beim Laden der Datei \"%s\" wurden %s weitere doppelte Einträge oder Sprachen festgestellt, die nicht einzeln gemeldet werden. Es wird jeweils nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.ClassGetString: The file %s contains %s further repeated entries or languages that are not reported one by one. Only the first of each is being processed."},
    {LoadOpenFailed,
     u"TTranslationFile.LoadFromFile: Es ist ein Ausnahmefehler beim Öffnen der Datei aufgetreten.\r\nDateiname: %s\r\nAusnahme: %s\r\n%s",
     u"TTranslationFile.LoadFromFile: An exception occured while opening the file.\r\nFilename: %s\r\nException: %s\r\n%s"},
    {LoadDoubledEntry,
     u"TTranslationFile.LoadFromFile: Beim Laden der Datei \"%s\" wurde ein doppelter Eintrag für \"%s\" festgestellt. Es wird nur der erste Eintrag berücksichtigt.",
     u"TTranslationFile.LoadFromFile: The file %s contains multiple entries for the ident %s. Only the first entry is being processed."},
    {SaveWithoutFile,
     u"TTranslationFile.Save: Augenscheinlich funktioniert das Speichern einer Datei nicht, wenn keine Datei zugewiesen wurde. Ziehen Sie die Verwendung der Methode \"SaveToFile\" in Betracht.",
     u"TTranslationFile.Save: Obviously saving a file does not work if no file is assigned. You should consider using the method \"SaveToFile\" instead."},
    {SaveToFileOpenFailed,
     u"TTranslationFile.SaveToFile: Es ist ein Ausnahmefehler beim Speicher der Datei aufgetreten.\r\nDateiname: %s\r\nAusnahme: %s\r\n%s",
     u"TTranslationFile.SaveToFile: An exception occured while saving the file.\r\nFilename: %s\r\nException: %s\r\n%s"},
    {FillIdentsUnassigned,
     u"TTranslationFile.FillIdents: Augenscheinlich funktioniert das Füllen mit einer Liste von Idents nicht, wenn die übergebene Liste NIL ist.",
     u"TTranslationFile.FillIdents: Obviously filling in a list of idents does not work if the given list is unassigned."},
    {FillTranslationsUnassigned,
     u"TTranslationFile.FillTranslations: Augenscheinlich funktioniert das Füllen eines Idents mit einer Liste von Übersetzungen nicht, wenn die übergebene Liste NIL ist.",
     u"TTranslationFile.FillTranslations: Obviously filling in a list of translations for a given ident does not work if the list is unassigned."},
};

// The ident itself is the lookup key, so it must match the catalogue's entry, placeholders such as
// %s(Ident) included. Changing one of the ident constants therefore also changes the key under
// which a translation is found, and a catalogue file that still holds the old ident no longer
// supplies the text. The placeholders come back unfilled, which is why this overload suits only
// messages without arguments, such as SaveWithoutFile.
QString Message(const char16_t *aIdent) { return TTranslationFile::ClassGetString(QString::fromUtf16(aIdent)); }

// The order of aArgs is a contract with the ident and with each translation. DoubledTranslation is
// given the ident first and the language second. The German text takes them in that order with
// plain %s, while the English one names the language first and so picks by position: %1:s is the
// language, %0:s the ident. Where no translation is found the ident is formatted instead: for
// ident Foo and language DE it ends in "-Foo(Ident)-DE(Language)". A new translation that changes
// the word order needs such positions too.
QString Message(const char16_t *aIdent, std::initializer_list<rtl::FormatArg> aArgs) {
  // The inner call has one argument and so reaches the overload above, not this one. Looking up
  // comes before formatting because the catalogue knows the ident only with its placeholders; once
  // a file name were filled in, the key would match no seeded entry. For LoadDamaged with the file
  // a.dat and offset 120, the ident comes back and is formatted to end in
  // "-a.dat(FileName)-120(Offset)".
  return rtl::Format(Message(aIdent), aArgs);
}

} // namespace trnmsg
