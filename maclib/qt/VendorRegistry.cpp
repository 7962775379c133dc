// The vendor registry for Qt programs, over the vendor data.
#include "VendorRegistry.h"

#include <QDir>
#include <QFile>

namespace mac {

namespace {

// Wraps one VendorData in Qt types: the constructor turns the option paths into byte strings and
// hands them over, and each question is forwarded to that object and its answer converted on the
// way out. Texts pass as UTF-8, while paths go through QFile's file name encoding in both
// directions. No answer is kept here, so every call asks the data again and returns its own
// copies.
QString fromUtf8(std::string_view aText) {
  return QString::fromUtf8(aText.data(), static_cast<qsizetype>(aText.size()));
}

std::string toPath(const QString &aPath) { return QFile::encodeName(aPath).toStdString(); }

QString fromPath(const std::string &aPath) { return QFile::decodeName(QByteArray::fromStdString(aPath)); }

QStringList fromTexts(const std::vector<std::string> &aTexts) {
  QStringList list;
  for (const std::string &text : aTexts)
    list << fromUtf8(text);
  return list;
}

} // namespace

QString VendorRegistryName(VendorRegistryKind aKind) { return fromUtf8(RegistryKindName(aKind)); }

QString VendorRegistryFileName(VendorRegistryKind aKind) { return fromUtf8(RegistryKindFileName(aKind)); }

// Each byte gives two digits, padded with a zero, so a digit stands for four bits and the cut
// falls on the prefix's end: 70 B3 D5 F2 F0 00 with 36 bits keeps 36 / 4 = 9 digits, "70B3D5F2F".
QString VendorBlock::assignment() const {
  QString digits;
  for (std::uint8_t byte : prefix)
    digits += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
  return digits.left(prefixBits / 4).toUpper();
}

VendorBlock ToVendorBlock(const RegistryBlock &aBlock) {
  return VendorBlock{fromUtf8(aBlock.organisation), aBlock.registry, aBlock.prefixBits, aBlock.prefix,
                     fromTexts(aBlock.alsoListed)};
}

struct VendorRegistry::Impl {
  explicit Impl(VendorDataOptions aOptions) : data(std::move(aOptions)) {}
  VendorData data;
};

VendorRegistry::VendorRegistry(VendorRegistryOptions aOptions) {
  VendorDataOptions options;
  options.registryFolder = toPath(aOptions.registryFolder);
  options.userFolder = toPath(aOptions.userFolder);
  for (const QString &folder : aOptions.systemFolders)
    options.systemFolders.push_back(toPath(folder));
  options.cacheFolder = toPath(aOptions.cacheFolder);
  options.useIndexFile = aOptions.useIndexFile;
  d = std::make_unique<Impl>(std::move(options));
}

// Defaulted here, where Impl is complete, because unique_ptr needs the whole type to delete it.
VendorRegistry::~VendorRegistry() = default;

VendorData &VendorRegistry::data() { return d->data; }

std::optional<VendorBlock> VendorRegistry::lookup(const MacAddress &aAddress) {
  const std::optional<RegistryBlock> block = d->data.lookup(aAddress);
  if (!block)
    return std::nullopt;
  return ToVendorBlock(*block);
}

std::vector<VendorBlock> VendorRegistry::blocks() {
  std::vector<VendorBlock> result;
  d->data.forEachBlock([&result](const RegistryBlock &aBlock) { result.push_back(ToVendorBlock(aBlock)); });
  return result;
}

std::vector<VendorSource> VendorRegistry::sources() {
  std::vector<VendorSource> result;
  // An absent file gets an invalid time whatever its dateMs holds, not a moment counted from 1970.
  for (const RegistrySource &source : d->data.sources())
    result.push_back(VendorSource{source.registry, fromPath(source.path), source.present,
                                  source.present ? QDateTime::fromMSecsSinceEpoch(source.dateMs) : QDateTime(),
                                  source.entries, fromUtf8(source.format)});
  return result;
}

QDateTime VendorRegistry::dataDate() {
  const std::int64_t date = d->data.dataDateMs();
  // 0 means no date; converted like the others it would be a valid moment at the start of 1970.
  return date == 0 ? QDateTime() : QDateTime::fromMSecsSinceEpoch(date);
}

QStringList VendorRegistry::problems() { return fromTexts(d->data.problems()); }

QString VendorRegistry::indexPath() { return fromPath(d->data.indexPath()); }

QString VendorRegistry::indexNote() { return fromUtf8(d->data.indexNote()); }

} // namespace mac
