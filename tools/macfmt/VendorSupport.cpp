// The vendor registry as macfmt uses it.
#include "VendorSupport.h"

#include "TextForms.h"
#include "VendorRegistry.h"
#include "VendorSearch.h"

#include <QDateTime>

#include <algorithm>
#include <chrono>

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

} // namespace

namespace macfmt {

VendorSupport::VendorSupport(const std::string &aRegistryFolder) {
  VendorRegistryOptions options;
  options.registryFolder = QString::fromStdString(aRegistryFolder);
  FRegistry = std::make_unique<VendorRegistry>(options);
}

VendorSupport::~VendorSupport() = default;

void VendorSupport::WriteProblems(OutputBuffer &aErrors) {
  for (const QString &problem : FRegistry->problems())
    aErrors.Append("macfmt: warning: " + problem.toStdString() + "\n");
  const std::int64_t date = FRegistry->data().dataDateMs();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (IsRegistryDataStale(date, now))
    aErrors.Append("macfmt: note: the vendor registry in use dates from " + FormatRegistryDate(date) +
                   ", more than a year ago, so newer devices show as unknown; 'update-ieee-data' (as root, "
                   "from Debian's ieee-data) fetches the current one\n");
}

VendorLookup VendorSupport::Lookup(OutputBuffer &aErrors) {
  WriteProblems(aErrors);
  bool anyPresent = false;
  for (const VendorSource &source : FRegistry->sources())
    anyPresent |= source.present && source.entries > 0;
  if (!anyPresent)
    return {};
  VendorRegistry *registry = FRegistry.get();
  return [registry](const MacAddress &aAddress) -> std::optional<VendorNote> {
    const std::optional<RegistryBlock> block = AnswerVendor(registry->data(), aAddress).block;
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
  const std::vector<std::string> problems = FRegistry->data().problems();
  const std::vector<RegistrySource> sources = FRegistry->data().candidates();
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
        line += source.path + "  " +
                QDateTime::fromMSecsSinceEpoch(source.dateMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() +
                "  " + std::to_string(source.entries) + " blocks";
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
  const std::int64_t date = FRegistry->data().dataDateMs();
  const std::int64_t now =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
  if (IsRegistryDataStale(date, now))
    aErrors.Append("macfmt: note: the vendor registry in use dates from " + FormatRegistryDate(date) +
                   ", more than a year ago, so newer devices show as unknown; 'update-ieee-data' (as root, "
                   "from Debian's ieee-data) fetches the current one\n");
  const QString index = FRegistry->indexPath();
  aOut.Append("index " + (index.isEmpty() ? "none (" + FRegistry->indexNote().toStdString() + ")"
                                          : index.toStdString()) +
              "\n");
  return problems.empty();
}

bool VendorSupport::WriteVendorSearch(const VendorQuery &aQuery, MacFormat aFormat, RecordFormat aOutput,
                                      OutputBuffer &aOut, OutputBuffer &aErrors) {
  WriteProblems(aErrors);
  const std::vector<VendorBlock> found = SearchVendorBlocks(FRegistry->blocks(), aQuery);
  const std::unique_ptr<RecordWriter> writer = MakeRecordWriter(aOutput, aOut);
  const std::string notationName = FieldName(aFormat);
  for (const VendorBlock &block : found) {
    const std::string first = FormatMac(block.prefix, aFormat);
    const std::string registry = VendorRegistryName(block.registry).toStdString();
    const std::string organisation = block.organisation.toStdString();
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
    const std::string assignment = block.assignment().toStdString();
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
