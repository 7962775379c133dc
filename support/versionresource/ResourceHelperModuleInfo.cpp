// TResourceHelper::GetModuleInfo: single text fields of the program's own
// version resource, read from its module file on disk.
#include "ResourceHelper.h"

#include "EarlyExaminer.h"
#include "VersionResource.h"
#include "platform/VersionInfo.h"
#include "rtl/Format.h"

namespace {

// The key under which each TModuleInfo field is stored, by ordinal.
const char *const moduleInfoKeys[] = {"Comments",        "InternalName",    "ProductName",  "CompanyName",
                                      "LegalCopyright",  "ProductVersion",  "FileDescription",
                                      "LegalTrademarks", "PrivateBuild",    "FileVersion",  "OriginalFilename",
                                      "SpecialBuild"};

} // namespace

QString TResourceHelper::GetModuleInfo(TModuleInfo InfoType) {
  QString result;
  const auto ordinal = static_cast<std::size_t>(InfoType);
  if (ordinal >= std::size(moduleInfoKeys))
    return result;
  try {
    const QByteArray info = platform::ReadVersionInfo(EarlyExaminer::GetModulePath());
    if (info.isEmpty())
      return result;
    // Only the first translation counts: a field kept under another language
    // and code page alone is not found.
    const std::optional<QByteArray> translation =
        versionresource::QueryValue(info, u"\\VarFileInfo\\Translation");
    if (!translation || translation->size() < 4)
      return result;
    const auto *t = reinterpret_cast<const unsigned char *>(translation->constData());
    const unsigned language = t[0] | t[1] << 8;
    const unsigned codePage = t[2] | t[3] << 8;
    const QString path = rtl::Format(QStringLiteral("\\StringFileInfo\\%.4x%.4x\\%s"),
                                     {language, codePage, QString::fromLatin1(moduleInfoKeys[ordinal])});
    if (const std::optional<QByteArray> value = versionresource::QueryValue(info, path)) {
      const qsizetype end = value->indexOf('\0');
      result = QString::fromUtf8(end < 0 ? *value : value->left(end));
    }
  } catch (...) {
    // The empty text (or what was found) answers every failure on the way.
  }
  return result;
}
