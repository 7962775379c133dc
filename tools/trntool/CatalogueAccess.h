// How trntool opens catalogues: for reading under a shared lock (others
// may read, nobody writes meanwhile), for editing under the catalogue's own
// lock, and the messages for what stands in the way.
#pragma once

#include "TranslationFiles.h"
#include "TranslationScan.h"
#include "rtl/Exception.h"

#include <QString>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace trntool {

// A failure the user is told about in its message; the command exits with 1.
RTL_DECLARE_EXCEPTION(EToolFailure, rtl::Exception);
// A command line that makes no sense; the command exits with 2.
RTL_DECLARE_EXCEPTION(EUsageError, rtl::Exception);

// The translations of an entry as (language key, text) pairs, in the
// entry's order.
std::vector<std::pair<QString, QString>> TranslationsOf(const TTranslationEntry &aEntry);

// The text that aEntry files under aLanguage (letter case aside), or nothing.
std::optional<QString> TextOf(const TTranslationEntry &aEntry, const TLangString &aLanguage);

// The bytes of aFileName, read while holding a shared lock. Raises
// EToolFailure for a missing file ("no such file"), a file that another
// program holds without sharing ("is in use by another program") or any
// other failure to open or read it.
QByteArray ReadCatalogueBytes(const QString &aFileName);

// A catalogue for the reading commands, without file: aFileName read under
// a shared lock, as ReadCatalogueBytes reads it, by the library's load. A
// file that is not as a save writes it is scanned as well and read as
// CatalogueOf reads the scan, and aProblems is the scan's problem count
// (0 for a file as saved). Raises as ReadCatalogueBytes does.
std::unique_ptr<TTranslationFile> ReadForLookup(const QString &aFileName, qsizetype &aProblems);

// A catalogue in memory, without file, holding the entries of aScan as a
// load would keep them: the first record of a repeated ident, the first
// translation of a repeated language.
std::unique_ptr<TTranslationFile> CatalogueOf(const TTranslationScan &aScan);

// A catalogue attached to aFileName for editing, holding it without sharing
// until it is destroyed. A missing file is created when aMayCreate is set
// and raises EToolFailure otherwise; so do a file that another program
// holds, one that cannot be opened, and one with any problem that check
// reports (an edit saved from it would drop what the catalogue could not
// read, so repair has to come first).
std::unique_ptr<TTranslationFile> OpenForEditing(const QString &aFileName, bool aMayCreate);

// Saves an edited catalogue; a failure raises EToolFailure naming the file.
void SaveEdited(TTranslationFile &aCatalogue, const QString &aFileName);

// Writes aCatalogue to aFileName (created or replaced). A file that another
// program holds, or any other failure, raises EToolFailure.
void SaveCopy(TTranslationFile &aCatalogue, const QString &aFileName);

} // namespace trntool
