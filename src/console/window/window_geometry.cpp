#include "console/window/window_geometry.h"

namespace console {

// Where 648 x 459 is larger in either direction than the screen in its frame
// needs, the window takes the needed size in both directions, so it may grow in
// the other one: the whole screen then shows, with no blank band and no cut.
QSize OpeningOuterSize(QSize screen_pixels, QMargins frame) {
  const QSize needed = screen_pixels.grownBy(frame);
  const bool larger =
      kOpeningOuterSize.width() > needed.width() || kOpeningOuterSize.height() > needed.height();
  return larger ? needed : kOpeningOuterSize;
}

}  // namespace console
