// A catalogue and its sources file (FILE.sources) saved as one.
//
// The catalogue's format has no room for anything but its entries, and the
// support library reads every byte of it as entries, so the generation that
// ties the two files together lives on the sources side: the first line of
// FILE.sources names the fingerprint (SHA-256) of the catalogue bytes that
// its records belong to. A save goes through a side record,
// FILE.sources.pending:
//   1. the new records are written, complete and on the disk, as the side
//      record, naming the fingerprint of the catalogue as it was before;
//   2. the catalogue is saved (by the library, crash-safely);
//   3. the side record is stamped with the new catalogue's fingerprint and
//      renamed over FILE.sources.
// A kill or a full disk at any moment leaves a state that check finds and
// repair settles: the side record alone, before the catalogue changed, is
// dropped; after, it is completed. FILE.sources whose fingerprint is not
// the catalogue's is never read as current.
#pragma once

#include "TranslationFiles.h"
#include "TranslationSources.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace trntool {

// The fingerprint of a catalogue file: 64 lower-case hexadecimal digits of
// the SHA-256 of its bytes; of no bytes when there is no file.
QByteArray CatalogueFingerprint(const QString &aFileName);

// The side record of a save of aFileName and its sources.
QString PendingSourcesName(const QString &aFileName);

// Where FILE.sources stands against FILE.
struct TSourcesStep {
  enum State {
    InStep,    // it names the catalogue's fingerprint, or there is none
    FirstFormat, // written before fingerprints: taken as in step
    CutOff,    // a save of the two was cut off (the side record is there)
    OutOfStep, // it names another catalogue
    Damaged,   // it cannot be read
  };
  State Step = InStep;
  QString Text; // what check says of it; empty for InStep and FirstFormat
  std::optional<TTranslationSources> Sources; // as read, where it could be read
  QByteArray Fingerprint; // the catalogue's, where it was compared
};
TSourcesStep SourcesStepOf(const QString &aFileName);

// The sources of aFileName for an edit, with the fingerprint of the
// catalogue as it is, while the caller holds it without sharing (attached
// by OpenForEditing). Raises EToolFailure, naming 'trntool repair', when a
// save was cut off or the sources are out of step or damaged.
struct TEditedSources {
  TTranslationSources Sources;
  QByteArray Before; // the catalogue's fingerprint before the edit
};
TEditedSources SourcesForEditing(const QString &aFileName);

// Saves aCatalogue and aSources as one, in the steps above (nothing when
// neither changed). Raises EToolFailure; what was saved before the failure
// is settled by repair, never read as current meanwhile.
void CommitEdits(TTranslationFile &aCatalogue, const TEditedSources &aSources, const QString &aFileName);

// The sources of aFileName for reading commands: nothing, with aWarning
// set, when they are not in step with the catalogue. Damaged ones raise
// EToolFailure.
std::optional<TTranslationSources> CurrentSources(const QString &aFileName, QString &aWarning);

// Settles the sources of aFileName, whose catalogue the caller holds without
// sharing: a cut-off save is completed (when the catalogue was saved) or
// dropped (when not), and a sources file out of step keeps the records whose
// translation the catalogue still holds, stamped with its fingerprint. The
// lines say what was done; empty when there was nothing to do.
QStringList RepairSources(const TTranslationFile &aCatalogue, const QString &aFileName);

} // namespace trntool
