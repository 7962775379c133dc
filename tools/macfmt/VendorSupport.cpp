// The vendor registry as macfmt uses it.
#include "VendorSupport.h"

#include "VendorRegistry.h"

// Builds one vendor registry and answers both the --info look-ups and the --registry-info listing
// from it. Both ways in write the registry's problems to the error buffer as warnings, so using
// both in one run would print them twice. Look-up results are converted to standard strings and
// hold no Qt types.
VendorSupport::VendorSupport(const std::string &aRegistryFolder) {
  VendorRegistryOptions options;
  options.registryFolder = QString::fromStdString(aRegistryFolder);
  FRegistry = std::make_unique<VendorRegistry>(options);
}

// Defined here because the header only declares VendorRegistry, and unique_ptr needs the complete
// type to delete it.
VendorSupport::~VendorSupport() = default;

void VendorSupport::WriteProblems(OutputBuffer &aErrors) {
  for (const QString &problem : FRegistry->problems())
    aErrors.Append("macfmt: warning: " + problem.toStdString() + "\n");
}

std::function<std::optional<VendorNote>(const MacAddress &)> VendorSupport::Lookup(OutputBuffer &aErrors) {
  WriteProblems(aErrors);
  // One usable file is enough; a file that is present but has no entries does not count.
  bool anyPresent = false;
  for (const VendorSource &source : FRegistry->sources())
    anyPresent |= source.present && source.entries > 0;
  if (!anyPresent)
    return {};
  // The returned function holds this bare pointer, so it may be called only while this
  // VendorSupport exists.
  VendorRegistry *registry = FRegistry.get();
  return [registry](const MacAddress &aAddress) -> std::optional<VendorNote> {
    const std::optional<VendorBlock> block = registry->lookup(aAddress);
    if (!block)
      return std::nullopt;
    return VendorNote{block->organisation.toStdString(), VendorRegistryName(block->registry).toStdString(),
                      block->assignment().toStdString(), block->prefixBits};
  };
}

bool VendorSupport::WriteRegistryInfo(OutputBuffer &aOut, OutputBuffer &aErrors) {
  for (const VendorSource &source : FRegistry->sources()) {
    std::string line = VendorRegistryName(source.registry).toStdString();
    // Pads to six columns: MA-L gets two spaces after it, IAB three.
    line.resize(6, ' ');
    if (source.present)
      line += source.path.toStdString() + "  " +
              source.modified.toString(QStringLiteral("yyyy-MM-dd HH:mm")).toStdString() + "  " +
              std::to_string(source.entries) + " blocks";
    else
      line += "missing: " + source.path.toStdString();
    aOut.Append(line + "\n");
  }
  const QString index = FRegistry->indexPath();
  aOut.Append("index " + (index.isEmpty() ? "none (" + FRegistry->indexNote().toStdString() + ")"
                                          : index.toStdString()) +
              "\n");
  const QStringList problems = FRegistry->problems();
  WriteProblems(aErrors);
  return problems.isEmpty();
}
