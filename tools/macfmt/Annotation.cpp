// What macfmt -x --annotate writes after an address.
#include "Annotation.h"

#include "MacKinds.h"
#include "TextForms.h"

using namespace mac;

namespace macfmt {

namespace {

// Builds the bracketed note for an address and remembers it, so that repeated addresses don't have
// it built again. Make gathers the parts and joins them; Annotation keeps each distinct text once
// in FTexts and lets FMemo hold only its index there. FTextIds leads from a text back to that
// index.
constexpr std::size_t maxTexts = 1 << 16; // then the table starts afresh

} // namespace

Annotator::Annotator(VendorLookup aVendorLookup) : FVendorLookup(std::move(aVendorLookup)) {}

std::string Annotator::Make(const MacAddress &aAddress) const {
  std::vector<std::string> parts;
  // A block the registry lists is named whatever the address's bits.
  const std::optional<VendorNote> vendor = FVendorLookup ? FVendorLookup(aAddress) : std::nullopt;
  if (vendor)
    parts.push_back(vendor->organisation);
  else if (FVendorLookup && !NoVendorReason(aAddress))
    parts.push_back("unknown vendor");
  const std::string_view cast = CastName(aAddress);
  if (cast != "unicast")
    parts.emplace_back(cast);
  // The broadcast address has the locally administered bit set too, but "broadcast" already says
  // enough.
  if (IsLocallyAdministered(aAddress) && cast != "broadcast")
    parts.emplace_back("locally administered");
  if (const std::optional<WellKnownAddress> use = FindWellKnownAddress(aAddress); use && use->protocol != cast)
    parts.emplace_back(use->protocol);
  if (parts.empty())
    return {};
  std::string inner;
  for (const std::string &part : parts)
    inner += (inner.empty() ? "" : "; ") + part;
  return " [" + EscapedForText(inner, "[]") + "]";
}

std::string_view Annotator::Annotation(const MacAddress &aAddress) {
  // The numbers in FMemo and FTextIds are indexes into FTexts, so all three are emptied together.
  // A returned view is good only until the next call, which may clear or move the texts.
  if (FTexts.size() >= maxTexts) {
    FTexts.clear();
    FTextIds.clear();
    FMemo.Clear();
  }
  const std::uint32_t id = FMemo.Get(aAddress, [this](const MacAddress &aNew) {
    std::string text = Make(aNew);
    const auto [it, added] = FTextIds.try_emplace(text, static_cast<std::uint32_t>(FTexts.size()));
    if (added)
      FTexts.push_back(std::move(text));
    return it->second;
  });
  return FTexts[id];
}

} // namespace macfmt
