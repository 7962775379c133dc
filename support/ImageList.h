// TImageList: a list of images addressed by position, as the shared image
// lists of TResourceHelper hold them.
#pragma once

#include <QImage>
#include <QList>

class TImageList {
public:
  // Appends aImage and returns its position.
  qsizetype Add(const QImage &aImage) {
    FImages.append(aImage);
    return FImages.size() - 1;
  }
  void Clear() { FImages.clear(); }
  qsizetype Count() const { return FImages.size(); }
  // The image at aIndex; a null image when there is none.
  QImage Image(qsizetype aIndex) const { return FImages.value(aIndex); }

private:
  QList<QImage> FImages;
};
