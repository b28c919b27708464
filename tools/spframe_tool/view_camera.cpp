/*
 * Turns two angles into the screen's axes in structure coordinates and works out a pixel scale for
 * a scene. Right, Up and Towards are computed afresh from yaw and elevation, so those angles are
 * the only stored orientation. Set and Turn change the angles, while FitCamera leaves them alone
 * and replaces centre, scale and pan.
 */
#include "spframe_tool/view_camera.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tool {

Point3 Camera::Right() const { return {std::cos(yaw), std::sin(yaw), 0}; }

Point3 Camera::Up() const {
  const double s = std::sin(elevation);
  return {-s * std::sin(yaw), s * std::cos(yaw), std::cos(elevation)};
}

Point3 Camera::Towards() const {
  // The cross product right x up; at yaw 0 and elevation 0 it gives (0, -1, 0), so the viewer
  // stands on the -Y side.
  const Point3 r = Right(), u = Up();
  return {r[1] * u[2] - r[2] * u[1], r[2] * u[0] - r[0] * u[2], r[0] * u[1] - r[1] * u[0]};
}

void Camera::Set(ViewPreset preset) {
  constexpr double kPi = std::numbers::pi;
  switch (preset) {
    case ViewPreset::Plan:
      yaw = 0, elevation = kPi / 2;
      break;
    case ViewPreset::FrontXZ:
      yaw = 0, elevation = 0;
      break;
    case ViewPreset::SideYZ:
      yaw = kPi / 2, elevation = 0;
      break;
    case ViewPreset::Axonometric:
      yaw = kPi / 4, elevation = kPi / 6;
      break;
  }
  pan_x = pan_y = 0;
}

void Camera::Turn(double dx, double dy) {
  constexpr double kPi = std::numbers::pi;
  yaw -= dx * kTurnPerPixel;
  // Stopping at straight up and straight down keeps the frame from tipping over onto its head.
  elevation = std::clamp(elevation + dy * kTurnPerPixel, -kPi / 2, kPi / 2);
}

void FitCamera(Camera& camera, const PlotScene& scene, double width, double height) {
  Point3 low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
  bool any = false;
  for (const PlotNode& n : scene.nodes) {
    if (!n.shown) continue;
    any = true;
    for (std::size_t k = 0; k < 3; ++k) {
      low[k] = std::min(low[k], n.at[k]);
      high[k] = std::max(high[k], n.at[k]);
    }
  }
  if (!any) low = high = {0, 0, 0};
  for (std::size_t k = 0; k < 3; ++k) camera.centre[k] = (low[k] + high[k]) / 2;
  // The bounding sphere fits whatever the turn.
  const double radius = std::max(0.5 * std::sqrt((high[0] - low[0]) * (high[0] - low[0]) +
                                                 (high[1] - low[1]) * (high[1] - low[1]) +
                                                 (high[2] - low[2]) * (high[2] - low[2])),
                                 0.5);
  // The sphere's diameter takes 0.9 of the shorter side: a 6 x 0 x 8 m frame has radius 5, so 600
  // pixels give 54 per m.
  camera.scale = 0.45 * std::min(width, height) / radius;
  camera.pan_x = camera.pan_y = 0;
}

}  // namespace tool
