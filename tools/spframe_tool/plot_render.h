#pragma once

// Painting a PlotScene with Qt, without a display: PNG through QImage, SVG
// through QSvgGenerator, PDF through QPdfWriter, in the window's Japanese font.

#include <QByteArray>
#include <QColor>
#include <QPainter>
#include <functional>
#include <optional>
#include <string>

#include "spframe_tool/plot_scene.h"

namespace tool {

enum class PlotView { Iso, XY, XZ, YZ, All };
enum class PlotFormat { Png, Svg, Pdf };

// The colours of the layers: every member is one path in the frame's colour, one
// in the deformed shape's and one in the diagram's, so that a reader of the SVG
// can tell the layers apart.
inline const QColor kFrameColour{0x40, 0x40, 0x40};
inline const QColor kDeformedColour{0x1f, 0x5f, 0xd0};
inline const QColor kDiagramColour{0xe0, 0x70, 0x00};
inline const QColor kLoadColour{0xc0, 0x00, 0x00};
inline const QColor kSupportColour{0x00, 0x80, 0x00};
// The axial force's band: tension and compression.
inline const QColor kTensionColour{0x00, 0x90, 0xa0};
inline const QColor kCompressionColour{0xc8, 0x10, 0x60};

inline constexpr char kPlotFont[] = "VL Gothic";

struct PlotPicture {
  int width = 1200, height = 900;  // pixels (SVG user units; PDF at 96 dpi)
  PlotView view = PlotView::Iso;
  PlotFormat format = PlotFormat::Png;
};

// The screen point (x right, y up, unscaled) of a structure point in a view.
// Iso: x runs right and down, y right and up, z up, all three shortened alike.
std::array<double, 2> Project(PlotView view, const Point3& p);

// The direction from the frame towards the viewer of a view (not All).
Point3 ViewNormal(PlotView view);

// Starts the offscreen platform once; the tool never needs a display.
void EnsurePaintingApplication();

// What a picture file says of itself beside what is painted: the SVG title, an
// SVG description and a PDF title where given, and the PNG quality (-1 for Qt's
// own).
struct PictureFileLabels {
  std::string svg_title;
  std::optional<std::string> svg_description;
  std::optional<std::string> pdf_title;
  int png_quality = -1;
};

// The bytes of a picture of `picture.width` x `picture.height` in
// `picture.format`, drawn by `paint`.
QByteArray RenderPainting(const PlotPicture& picture, const PictureFileLabels& labels,
                          const std::function<void(QPainter&)>& paint);

// The picture's bytes in the chosen format. UsageError when the page is too
// small to hold the legend above a frame area of kSmallestFrameArea pixels.
QByteArray RenderScene(const PlotScene& scene, const PlotPicture& picture);

inline constexpr double kSmallestFrameArea = 120;

// Paints the whole picture (legend, views) on a painter whose device is
// `picture.width` x `picture.height` units; the same checks as RenderScene.
void PaintPicture(QPainter& painter, const PlotScene& scene, const PlotPicture& picture);

}  // namespace tool
