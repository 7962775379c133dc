// The vendor registry as macfmt uses it.
#include "VendorSupport.h"

#include "TextForms.h"
#include "VendorData.h"
#include "VendorNameSearch.h"

#include <algorithm>
#include <chrono>
#include <ctime>

using namespace mac;

namespace {

// The block's organisation; where the registry lists several for the block,
// each, the first as the block's.
std::string VendorNoteOrganisation(const RegistryBlock &aBlock) {
  std::string text = aBlock.organisation;
  for (const std::string &other : aBlock.alsoListed)
    text += " / " + other;
  return text;
}

// A date of the data as the user's clock shows it: "2022-08-27 20:16".
std::string LocalTime(std::int64_t aMsSinceEpoch) {
  const std::time_t seconds = static_cast<std::time_t>(aMsSinceEpoch / 1000);
  std::tm local{};
  char text[32] = "";
  if (localtime_r(&seconds, &local))
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M", &local);
  return text;
}

// The note that the data in use is old, or the empty text.
std::string StalenessNote(std::int64_t aDateMs) {
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (!IsRegistryDataStale(aDateMs, now))
    return {};
  return "macfmt: note: the vendor registry in use dates from " + FormatRegistryDate(aDateMs) +
         ", more than a year ago, so newer devices show as unknown; 'macfmt --update-registry' fetches the "
         "current one\n";
}

} // namespace

namespace macfmt {

VendorSupport::VendorSupport(const std::string &aRegistryFolder) {
  VendorDataOptions options;
  options.registryFolder = aRegistryFolder;
  FData = std::make_unique<VendorData>(options);
}

// Defined here because the header only declares VendorRegistry, and unique_ptr needs the complete
// type to delete it.
VendorSupport::~VendorSupport() = default;

void VendorSupport::WriteProblems(OutputBuffer &aErrors) {
  for (const std::string &problem : FData->problems())
    aErrors.Append("macfmt: warning: " + problem + "\n");
  aErrors.Append(StalenessNote(FData->dataDateMs()));
}

VendorLookup VendorSupport::Lookup(OutputBuffer &aErrors) {
  WriteProblems(aErrors);
  bool anyPresent = false;
  for (const RegistrySource &source : FData->sources())
    anyPresent |= source.present && source.entries > 0;
  if (!anyPresent)
    return {};
  VendorData *data = FData.get();
  return [data](const MacAddress &aAddress) -> std::optional<VendorNote> {
    const std::optional<RegistryBlock> block = AnswerVendor(*data, aAddress).block;
    if (!block)
      return std::nullopt;
    return VendorNote{VendorNoteOrganisation(*block), std::string(RegistryKindName(block->registry)),
                      block->assignment(), block->prefixBits};
  };
}

bool VendorSupport::WriteRegistryInfo(OutputBuffer &aOut, OutputBuffer &aErrors) {
  // One line a file found for a registry: the one used first, then those
  // passed over (older), each with its date, entries and format; a file's
  // problem (which names it) in place of its figures.
  const std::vector<std::string> problems = FData->problems();
  const std::vector<RegistrySource> sources = FData->candidates();
  const auto problemOf = [&](const std::string &aPath) {
    return std::find_if(problems.begin(), problems.end(),
                        [&](const std::string &p) { return p.starts_with(aPath + ": "); });
  };
  for (int pass = 0; pass < 2; ++pass) {
    for (const RegistrySource &source : sources) {
      if (source.used != (pass == 0))
        continue;
      std::string line(RegistryKindName(source.registry));
      line.resize(6, ' ');
      const auto problem = problemOf(source.path);
      if (problem != problems.end() && source.used) {
        line += *problem;
      } else {
        line += source.path + "  " + LocalTime(source.dateMs) + "  " + std::to_string(source.entries) + " blocks";
        if (source.format != "IEEE CSV")
          line += " (" + source.format + ")";
        if (!source.used)
          line += "  older, not used";
      }
      aOut.Append(line + "\n");
    }
  }
  // A problem that belongs to no listed file.
  for (const std::string &problem : problems)
    if (std::none_of(sources.begin(), sources.end(),
                     [&](const RegistrySource &s) { return problem.starts_with(s.path + ": "); }))
      aOut.Append("note  " + problem + "\n");
  const std::string index = FData->indexPath();
  aOut.Append("index " + (index.empty() ? "none (" + FData->indexNote() + ")" : index) + "\n");
  aErrors.Append(StalenessNote(FData->dataDateMs()));
  return problems.empty();
}

bool VendorSupport::WriteVendorSearch(const VendorNameQuery &aQuery, MacFormat aFormat, RecordFormat aOutput,
                                      OutputBuffer &aOut, OutputBuffer &aErrors) {
  WriteProblems(aErrors);
  const std::vector<RegistryBlock> found = SearchRegistryBlocks(*FData, aQuery);
  const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(aOutput, aOut);
  const std::string notationName = FieldName(aFormat);
  for (const RegistryBlock &block : found) {
    const std::string first = FormatMac(block.prefix, aFormat);
    const std::string registry(RegistryKindName(block.registry));
    const std::string organisation = VendorNoteOrganisation(block);
    const std::string bits = std::to_string(block.prefixBits);
    if (aOutput == RecordFormat::Text) {
      // One line a block: the first address with the prefix length, the
      // registry and the name.
      std::string line = first + "/" + bits;
      line += "  " + registry + std::string(registry.size() < 4 ? 4 - registry.size() : 0, ' ') + "  ";
      line += EscapedForText(organisation);
      const Field field{"block", line};
      writer->Write({&field, 1});
      continue;
    }
    const std::string assignment = block.assignment();
    const Field fields[] = {{notationName, first},
                            {"prefix_bits", bits, FieldKind::Number},
                            {"registry", registry},
                            {"assignment", assignment},
                            {"organisation", organisation}};
    writer->Write(fields);
  }
  return !found.empty();
}

} // namespace macfmt
