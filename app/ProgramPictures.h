// The program's own pictures (the button pictures, the window icons), PNGs in
// its resources.
#pragma once

#include <QIcon>
#include <QString>

// The PNG at aResource as an icon, read by Qt's built-in PNG decoder. A
// reader left to detect the format first offers the file to every
// image-format plugin, which loads them all (with the TIFF, WebP, JPEG...
// libraries) before the window can show.
QIcon ProgramPicture(const QString &aResource);
