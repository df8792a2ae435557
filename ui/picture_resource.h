// Finds one of the program's pictures by its resource number at the pixel density it is shown
// at: on a high-density screen the picture drawn at twice the size (NUMBER@2x.png), so that it is
// as sharp there as the small one is on an ordinary screen, and the same size on the screen.
#pragma once

#include <QImage>
#include <QString>

namespace dv {

// The PNG picture at `path` (a resource). Read as PNG by name: an image read without its format
// fixed makes Qt load and ask every image plugin (JPEG, GIF, ICO…), which stay in memory.
QImage ReadPng(const QString& path);

// ":/bitmaps/NUMBER.png", or ":/bitmaps/NUMBER@2x.png" for a density above 1 where there is one.
QString PicturePath(int bitmap, qreal density);

// The picture, with its device pixel ratio set (2 for the large one), so that it is drawn at the
// small one's size; a null image when there is no such picture.
QImage LoadPicture(int bitmap, qreal density);

}  // namespace dv
