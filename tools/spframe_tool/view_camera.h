#pragma once

// The interactive view's camera: an orthographic projection turned by a yaw
// about Z and an elevation above the X-Y plane, scaled and moved on the screen.

#include <array>

#include "spframe_tool/plot_scene.h"

namespace tool {

// Radians turned per pixel dragged.
inline constexpr double kTurnPerPixel = 0.01;

enum class ViewPreset { Plan, FrontXZ, SideYZ, Axonometric };

struct Camera {
  double yaw = 0;               // rad about +Z; 0 looks along +Y at the x-z plane
  double elevation = 0;         // rad; pi/2 looks down on the plan
  double scale = 1;             // pixels per m
  double pan_x = 0, pan_y = 0;  // pixels, from the widget's centre
  Point3 centre{};              // the structure point at the widget's centre (before panning)

  // Screen right and up, in structure axes.
  Point3 Right() const;
  Point3 Up() const;
  // From the frame towards the viewer.
  Point3 Towards() const;

  void Set(ViewPreset preset);
  // A drag of (dx, dy) pixels: right turns the frame anticlockwise as seen
  // from above, down tips the view towards the plan.
  void Turn(double dx, double dy);
};

// Fits `scene`'s shown nodes into a widget of `width` x `height` pixels.
void FitCamera(Camera& camera, const PlotScene& scene, double width, double height);

}  // namespace tool
