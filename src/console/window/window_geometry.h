#pragma once

// Where the console window opens and how large it is.

#include <QMargins>
#include <QPoint>
#include <QSize>

namespace console {

// The outer (frame) position and size the window opens with.
inline constexpr QPoint kOpeningPosition{22, 22};
inline constexpr QSize kOpeningOuterSize{648, 459};

// The outer size of the opening window: 648 x 459, unless that is larger in width
// or in height than the outer size the whole text screen with the frame needs;
// then exactly the needed size in both directions. Example: a 640 x 432 screen in
// a frame of 4 + 4 by 23 + 4 pixels needs 648 x 459, so the window opens at
// 648 x 459; with no frame at all it opens at 640 x 432; in a frame of 11 + 11 by
// 20 + 5 it needs 662 x 457 and opens at 662 x 457.
QSize OpeningOuterSize(QSize screen_pixels, QMargins frame);

}  // namespace console
