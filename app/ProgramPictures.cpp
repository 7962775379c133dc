// The program's own pictures.
#include "ProgramPictures.h"

#include <QImageReader>
#include <QPixmap>

// Decodes the resource strictly as PNG; a failed read gives a null icon.
QIcon ProgramPicture(const QString &aResource) {
  QImageReader reader(aResource, "png");
  reader.setAutoDetectImageFormat(false);
  return QIcon(QPixmap::fromImage(reader.read()));
}
