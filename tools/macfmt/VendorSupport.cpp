// The vendor registry as macfmt uses it.
#include "VendorSupport.h"

#include "TextForms.h"
#include "VendorRegistry.h"
#include "VendorSearch.h"

#include <algorithm>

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

bool VendorSupport::WriteRegistryInfo(OutputBuffer &aOut) {
  // One line a registry: the file used, or its problem (which names it).
  const QStringList problems = FRegistry->problems();
  const std::vector<VendorSource> sources = FRegistry->sources();
  for (const VendorSource &source : sources) {
    std::string line = VendorRegistryName(source.registry).toStdString();
    line.resize(6, ' ');
    const auto problem = std::find_if(problems.begin(), problems.end(),
                                      [&](const QString &p) { return p.startsWith(source.path + ": "); });
    if (problem != problems.end())
      line += problem->toStdString();
    else
      line += source.path.toStdString() + "  " +
              source.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + "  " +
              std::to_string(source.entries) + " blocks";
    aOut.Append(line + "\n");
  }
  // A problem that belongs to no listed file.
  for (const QString &problem : problems)
    if (std::none_of(sources.begin(), sources.end(),
                     [&](const VendorSource &s) { return problem.startsWith(s.path + ": "); }))
      aOut.Append("note  " + problem.toStdString() + "\n");
  const QString index = FRegistry->indexPath();
  aOut.Append("index " + (index.isEmpty() ? "none (" + FRegistry->indexNote().toStdString() + ")"
                                          : index.toStdString()) +
              "\n");
  return problems.isEmpty();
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
