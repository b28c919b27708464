/*
 * Paints the icon from shapes, not from a stored image. FrameIcon asks FramePicture for each size,
 * and each picture runs DrawFrame afresh under its own scale, so pen widths shrink with the
 * shapes.
 */
#include "console/window/window_icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace console {
namespace {

// The drawing lives on a 64 x 64 grid and is scaled to each size.
void DrawFrame(QPainter& painter) {
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(16, 32, 96));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);

  // Drawn before the white frame, which covers it where they cross. Both start at the feet (14,
  // 50) and (50, 50), but the curve's corners lie to the right: (22, 17) against (14, 16).
  QPen deflected(QColor(0, 255, 255), 2.5, Qt::DashLine, Qt::RoundCap);
  painter.setPen(deflected);
  painter.setBrush(Qt::NoBrush);
  QPainterPath shape;
  shape.moveTo(14, 50);
  shape.cubicTo(14, 36, 22, 28, 22, 17);
  shape.cubicTo(32, 21, 44, 13, 54, 17);
  shape.cubicTo(54, 28, 50, 36, 50, 50);
  painter.drawPath(shape);

  painter.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  painter.drawPolyline(QPolygonF({{14, 50}, {14, 16}, {50, 16}, {50, 50}}));

  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(255, 255, 0));
  for (const QPointF node : {QPointF(14, 16), QPointF(50, 16)}) painter.drawEllipse(node, 4, 4);
  painter.drawRect(QRectF(7, 50, 14, 5));
  painter.drawRect(QRectF(43, 50, 14, 5));
}

}  // namespace

QPixmap FramePicture(int size) {
  QPixmap picture(size, size);
  // A new pixmap's contents are undefined, and the rounded square leaves the corners unpainted.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  // The cast keeps the fraction: 16 gives 0.25, where integer division would give 0.
  const qreal scale = static_cast<qreal>(size) / 64;
  painter.scale(scale, scale);
  DrawFrame(painter);
  return picture;
}

QIcon FrameIcon() {
  QIcon icon;
  for (const int size : {16, 24, 32, 48, 64}) icon.addPixmap(FramePicture(size));
  return icon;
}

}  // namespace console
