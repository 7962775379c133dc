// The translation catalogue in one include: the file format's records
// (TranslationRecords.h) and the catalogue objects with the program's own
// catalogue (TranslationCatalogue.h).
#pragma once

#include "TranslationCatalogue.h"
#include "TranslationRecords.h"
