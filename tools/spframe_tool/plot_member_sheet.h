#pragma once

// A picture of one member: its six internal forces along its length, each in a
// panel of its own with the values at the ends and where it passes zero.

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <cstdint>

#include "spframe_tool/plot_render.h"
#include "spframe_tool/plot_scene.h"

namespace tool {

// The member of the scene numbered `member`; InputError when the scene does not
// show it.
const PlotMember& SceneMember(const PlotScene& scene, std::int32_t member);

// Paints the panels of `member` into `area` (N and Mt, Qz and My, Qy and Mz).
void PaintMemberSheet(QPainter& p, const PlotScene& scene, const PlotMember& member,
                      const QRectF& area);

// The whole picture in the chosen format, with a title line.
QByteArray RenderMemberSheet(const PlotScene& scene, std::int32_t member,
                             const PlotPicture& picture);

}  // namespace tool
