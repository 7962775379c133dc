// TResourceHelper's file types: loadable image extensions, content types by
// extension, and the shared image lists that a host provides.
#include "ResourceHelper.h"

#include "platform/MimeDatabase.h"
#include "rtl/AsciiText.h"

#include <QImageReader>

#include <mutex>

QString TResourceHelper::MimeTypesFile = platform::DefaultMimeDatabasePath();
std::unique_ptr<TImageList> TResourceHelper::CommonImages;
std::unique_ptr<TImageList> TResourceHelper::CommonImagesAlt;
std::unique_ptr<QStringList> TResourceHelper::CommonImageIdents;
TResourceHelper::TCommonImagesLoader TResourceHelper::CommonImagesLoader;
std::unique_ptr<TMimeTypeTable> TResourceHelper::MimeTypeTable;

namespace {

const QString commonImagesPattern = QStringLiteral("Common.%");

// GraphicExtensions goes from not ready (before the start-up work) to ready,
// built (on first use) and released (by the exit work), each step once.
enum class TListState { NotReady, Ready, Built, Released };
std::mutex graphicExtensionsMutex;
TListState graphicExtensionsState = TListState::NotReady;
QStringList graphicExtensions;

} // namespace

void TResourceHelper::initializeFileTypes() {
  CommonImages.reset();
  CommonImagesAlt.reset();
  CommonImageIdents.reset();
  CommonImagesLoader = nullptr;
  MimeTypeTable.reset();
  const std::lock_guard lock(graphicExtensionsMutex);
  if (graphicExtensionsState == TListState::NotReady)
    graphicExtensionsState = TListState::Ready;
}

void TResourceHelper::finalizeFileTypes() {
  // MimeTypeTable stays until the process ends.
  CommonImages.reset();
  CommonImagesAlt.reset();
  CommonImageIdents.reset();
  const std::lock_guard lock(graphicExtensionsMutex);
  graphicExtensions.clear();
  graphicExtensionsState = TListState::Released;
}

QStringList TResourceHelper::GraphicExtensions() {
  const std::lock_guard lock(graphicExtensionsMutex);
  if (graphicExtensionsState == TListState::Ready) {
    graphicExtensions = LoadableImageExtensions();
    graphicExtensionsState = TListState::Built;
  }
  return graphicExtensions;
}

// The registry's formats as "*.ext" masks joined by ";", split again, each
// without its "*" and in upper case.
QStringList TResourceHelper::LoadableImageExtensions() {
  QStringList masks;
  for (const QByteArray &format : QImageReader::supportedImageFormats())
    masks << QStringLiteral("*.") + QString::fromLatin1(format);
  QStringList extensions;
  for (const QString &piece : masks.join(u';').split(u';')) {
    const QString extension = rtl::AsciiUpperCase(piece.mid(1));
    if (!extension.isEmpty())
      extensions << extension;
  }
  return extensions;
}

bool TResourceHelper::IsRegisteredFormat(const QString &extention) {
  const QString wanted = rtl::AsciiUpperCase(extention);
  return GraphicExtensions().contains(wanted, Qt::CaseInsensitive);
}

QString TResourceHelper::GetMimeType(const QString &FileName) {
  if (!MimeTypeTable) {
    // Created before it is filled: a table that stays empty is not read again.
    MimeTypeTable = std::make_unique<TMimeTypeTable>();
    MimeTypeTable->AddFromDatabase(MimeTypesFile);
  }
  return MimeTypeTable->ContentTypeOf(FileName);
}

void TResourceHelper::RefreshCommonImages() {
  bool identsListed = false;
  if (CommonImages) {
    CommonImages->Clear();
    if (CommonImageIdents)
      CommonImageIdents->clear();
    if (CommonImagesLoader)
      identsListed = CommonImagesLoader(false, commonImagesPattern, CommonImages.get(), CommonImageIdents.get());
  }
  if (CommonImagesAlt) {
    CommonImagesAlt->Clear();
    if (identsListed) {
      // The idents are listed in image order already.
      if (CommonImagesLoader)
        CommonImagesLoader(true, commonImagesPattern, CommonImagesAlt.get(), nullptr);
    } else {
      if (CommonImageIdents)
        CommonImageIdents->clear();
      if (CommonImagesLoader)
        CommonImagesLoader(true, commonImagesPattern, CommonImagesAlt.get(), CommonImageIdents.get());
    }
  }
}

int TResourceHelper::GetCommonImageIndex(const QString &Ident) {
  if (!CommonImageIdents)
    return -1;
  for (qsizetype i = 0; i < CommonImageIdents->size(); ++i) {
    if (CommonImageIdents->at(i).compare(Ident, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  }
  return -1;
}
