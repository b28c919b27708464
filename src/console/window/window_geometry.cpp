#include "console/window/window_geometry.h"

#include <algorithm>

namespace console {

QSize OpeningOuterSize(QSize screen_pixels, QMargins frame) {
  const QSize needed = screen_pixels.grownBy(frame);
  return QSize(std::min(kOpeningOuterSize.width(), needed.width()),
               std::min(kOpeningOuterSize.height(), needed.height()));
}

}  // namespace console
