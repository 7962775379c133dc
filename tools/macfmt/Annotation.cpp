// What macfmt -x --annotate writes after an address.
#include "Annotation.h"

#include "MacExtract.h"
#include "MacKinds.h"

using namespace mac;

namespace {

constexpr std::size_t maxTexts = 1 << 16; // then the table starts afresh

void appendHex(std::string &aOut, unsigned char aByte) {
  static constexpr char digits[] = "0123456789abcdef";
  aOut += "\\x";
  aOut += digits[aByte >> 4];
  aOut += digits[aByte & 0x0f];
}

} // namespace

std::string EscapedForText(std::string_view aText, std::string_view aAlsoEscaped) {
  std::string out;
  for (std::size_t pos = 0; pos < aText.size();) {
    const auto byte = static_cast<unsigned char>(aText[pos]);
    if (byte >= 0x80) {
      // A whole valid sequence as it is, else the byte escaped.
      std::size_t length = 2;
      while (length <= 4 && !(pos + length <= aText.size() && IsValidUtf8(aText.substr(pos, length))))
        ++length;
      if (length <= 4) {
        out.append(aText.substr(pos, length));
        pos += length;
      } else {
        appendHex(out, byte);
        ++pos;
      }
      continue;
    }
    if (byte < 0x20 || byte == 0x7f || byte == '\\' || aAlsoEscaped.find(static_cast<char>(byte)) != std::string_view::npos)
      appendHex(out, byte);
    else
      out += static_cast<char>(byte);
    ++pos;
  }
  return out;
}

Annotator::Annotator(std::function<std::optional<VendorNote>(const MacAddress &)> aVendorLookup)
    : FVendorLookup(std::move(aVendorLookup)) {}

std::string Annotator::Make(const MacAddress &aAddress) const {
  std::vector<std::string> parts;
  const std::optional<std::string_view> noVendor = NoVendorReason(aAddress);
  if (FVendorLookup && !noVendor) {
    const std::optional<VendorNote> vendor = FVendorLookup(aAddress);
    parts.push_back(vendor ? vendor->organisation : "unknown vendor");
  }
  const std::string_view cast = CastName(aAddress);
  if (cast != "unicast")
    parts.emplace_back(cast);
  if (IsLocallyAdministered(aAddress) && cast != "broadcast")
    parts.emplace_back("locally administered");
  if (const std::optional<WellKnownAddress> use = FindWellKnownAddress(aAddress); use && use->protocol != cast)
    parts.emplace_back(use->protocol);
  if (parts.empty())
    return {};
  std::string inner;
  for (const std::string &part : parts)
    inner += (inner.empty() ? "" : "; ") + part;
  inner = EscapedForText(inner, "[]");
  // Nothing in it may read as an address: the separators of whatever the
  // finder takes are escaped.
  for (;;) {
    MacAddressFinder finder(inner);
    const std::optional<MacMatch> match = finder.Next();
    if (!match)
      break;
    std::string escaped;
    for (const char c : inner.substr(match->offset, match->length))
      if (c == ':' || c == '-' || c == '.')
        appendHex(escaped, static_cast<unsigned char>(c));
      else
        escaped += c;
    inner.replace(match->offset, match->length, escaped);
  }
  return " [" + inner + "]";
}

std::string_view Annotator::Annotation(const MacAddress &aAddress) {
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
