// TResourceHelper's file types: loadable image extensions, content types by
// extension, and the shared image lists that a host provides.
#include "ResourceHelper.h"

#include "platform/MimeDatabase.h"
#include "rtl/AsciiText.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLibrary>
#include <QPluginLoader>

#include <algorithm>
#include <mutex>

QString TResourceHelper::MimeTypesFile = platform::DefaultMimeDatabasePath();
std::unique_ptr<TImageList> TResourceHelper::CommonImages;
std::unique_ptr<TImageList> TResourceHelper::CommonImagesAlt;
std::unique_ptr<QStringList> TResourceHelper::CommonImageIdents;
TResourceHelper::TCommonImagesLoader TResourceHelper::CommonImagesLoader;
std::unique_ptr<TMimeTypeTable> TResourceHelper::MimeTypeTable;

namespace {

const QString commonImagesPattern = QStringLiteral("Common.%");

// GraphicExtensions goes from not built (before the start-up work) to built
// (by the start-up work) and released (by the exit work), each step once.
enum class TListState { NotReady, Built, Released };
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
  if (graphicExtensionsState == TListState::NotReady) {
    graphicExtensions = LoadableImageExtensions();
    graphicExtensionsState = TListState::Built;
  }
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
  return graphicExtensions;
}

namespace {

// The formats that QtGui reads itself, without a plugin.
const char *const BuiltInImageFormats[] = {"bmp", "pbm", "pgm", "png", "ppm", "xbm", "xpm"};

const QLatin1String ImageFormatPluginInterface("org.qt-project.Qt.QImageIOHandlerFactoryInterface");

// The formats of an image-format plugin, from the metadata that it carries
// in its file; other plugins give none.
void AddPluginFormats(const QJsonObject &aMetaData, QList<QByteArray> &aFormats) {
  if (aMetaData.value(QLatin1String("IID")).toString() != ImageFormatPluginInterface)
    return;
  const QJsonArray keys = aMetaData.value(QLatin1String("MetaData")).toObject().value(QLatin1String("Keys")).toArray();
  for (const QJsonValue &key : keys)
    aFormats << key.toString().toLower().toLatin1();
}

// The registry as QImageReader::supportedImageFormats gives it: the built-in
// formats and the keys of every image-format plugin, static ones and those
// in the "imageformats" folder of each library path, sorted, each once. The
// plugins' keys are read from the metadata in their files, through
// QPluginLoader::metaData, which does not load them: asking QImageReader
// would load every plugin and the image libraries behind them (TIFF, WebP,
// JPEG), which costs the window's start several milliseconds.
QList<QByteArray> LoadableImageFormats() {
  QList<QByteArray> formats;
  for (const char *format : BuiltInImageFormats)
    formats << QByteArray(format);
  for (const QStaticPlugin &plugin : QPluginLoader::staticPlugins())
    AddPluginFormats(plugin.metaData(), formats);
  for (const QString &path : QCoreApplication::libraryPaths()) {
    const QDir folder(path + QLatin1String("/imageformats"));
    for (const QFileInfo &file : folder.entryInfoList(QDir::Files)) {
      if (QLibrary::isLibrary(file.fileName()))
        AddPluginFormats(QPluginLoader(file.absoluteFilePath()).metaData(), formats);
    }
  }
  std::sort(formats.begin(), formats.end());
  formats.erase(std::unique(formats.begin(), formats.end()), formats.end());
  return formats;
}

} // namespace

// The registry's formats as "*.ext" masks joined by ";", split again, each
// without its "*" and in upper case.
QStringList TResourceHelper::LoadableImageExtensions() {
  QStringList masks;
  for (const QByteArray &format : LoadableImageFormats())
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
