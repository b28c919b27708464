#pragma once

#include <QIcon>

namespace console {

// The program's icon: a portal frame (two columns and a beam on fixed supports)
// with its deflected shape, drawn at 16, 24, 32, 48 and 64 pixels.
QIcon FrameIcon();

// One size of the icon's picture.
QPixmap FramePicture(int size);

}  // namespace console
