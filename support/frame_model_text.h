#pragma once

// A regular space frame in the model-file format: a grid of (bays_x + 1) x
// (bays_y + 1) columns over `storeys` storeys, beams in X and Y at every floor,
// fixed bases, wind along X growing with the height, gravity on every floor node
// and a torsional moment on the roof. Nodes are numbered floor by floor, so the
// stiffness is banded; 4 x 4 bays and 19 storeys give 500 nodes.

#include <cstdarg>
#include <cstdio>
#include <string>

namespace support {

struct FrameShape {
  int bays_x = 1;
  int bays_y = 1;
  int storeys = 1;

  int PerFloor() const { return (bays_x + 1) * (bays_y + 1); }
  int Nodes() const { return PerFloor() * (storeys + 1); }
  int Members() const {
    return storeys * (PerFloor() + bays_x * (bays_y + 1) + bays_y * (bays_x + 1));
  }
  int NodeAt(int floor, int ix, int iy) const {
    return floor * PerFloor() + iy * (bays_x + 1) + ix + 1;
  }
};

namespace detail {

// Appends one printf-formatted line and its CR LF; the format attribute lets the
// compiler check every call's arguments against its format.
[[gnu::format(printf, 2, 3)]] inline void Line(std::string& out, const char* format, ...) {
  char buffer[160];
  std::va_list values;
  va_start(values, format);
  std::vsnprintf(buffer, sizeof buffer, format, values);
  va_end(values);
  out += buffer;
  out += "\r\n";
}

inline void Member(std::string& out, int& number, int first, int second, int section, int angle) {
  Line(out, "%d,%d,%d,0000,%d,%d", ++number, first, second, section, angle);
}

}  // namespace detail

// The whole file as Shift-JIS bytes with CR LF line ends.
inline std::string FrameModelText(const FrameShape& shape) {
  using detail::Line;
  std::string out;
  Line(out, "SPF");
  Line(out, "\x90\xdf\x93\x5f\x90\x94,%d", shape.Nodes());                     // "節点数"
  Line(out, "\x95\x94\x8d\xde\x90\x94,%d", shape.Members());                   // "部材数"
  Line(out, "\x92\x66\x96\xca\x90\x94,2");                                     // "断面数"
  Line(out, "\x89\xd7\x8f\x64\x90\x94,%d", shape.Nodes() - shape.PerFloor());  // "荷重数"
  Line(out, "\x8e\x78\x93\x5f\x90\x94,%d", shape.PerFloor());                  // "支点数"

  Line(out, "\x90\xdf\x93\x5f \x94\xd4\x8d\x86 X Y Z");  // "節点 番号 X Y Z"
  for (int floor = 0; floor <= shape.storeys; ++floor) {
    for (int iy = 0; iy <= shape.bays_y; ++iy) {
      for (int ix = 0; ix <= shape.bays_x; ++ix) {
        Line(out, "%d,%d,%d,%g", shape.NodeAt(floor, ix, iy), 6 * ix, 5 * iy, 3.5 * floor);
      }
    }
  }

  // "部材 番号 始端 終端 条件 断面 回転角"
  Line(out,
       "\x95\x94\x8d\xde \x94\xd4\x8d\x86 \x8e\x6e\x92\x5b \x8f\x49\x92\x5b "
       "\x8f\xf0\x8c\x8f \x92\x66\x96\xca \x89\xf1\x93\x5d\x8a\x70");
  int number = 0;
  for (int floor = 1; floor <= shape.storeys; ++floor) {
    for (int iy = 0; iy <= shape.bays_y; ++iy) {
      for (int ix = 0; ix <= shape.bays_x; ++ix) {
        detail::Member(out, number, shape.NodeAt(floor - 1, ix, iy), shape.NodeAt(floor, ix, iy), 1,
                       0);
      }
    }
    for (int iy = 0; iy <= shape.bays_y; ++iy) {
      for (int ix = 0; ix < shape.bays_x; ++ix) {
        detail::Member(out, number, shape.NodeAt(floor, ix, iy), shape.NodeAt(floor, ix + 1, iy), 2,
                       0);
      }
    }
    for (int iy = 0; iy < shape.bays_y; ++iy) {
      for (int ix = 0; ix <= shape.bays_x; ++ix) {
        detail::Member(out, number, shape.NodeAt(floor, ix, iy), shape.NodeAt(floor, ix, iy + 1), 2,
                       90);
      }
    }
  }

  Line(out, "\x92\x66\x96\xca \x94\xd4\x8d\x86 A Iy Iz J E G");  // "断面 番号 A Iy Iz J E G"
  Line(out, "1,200,20000,20000,30000,2100,810");                 // columns
  Line(out, "2,150,30000,8000,1500,2100,810");                   // beams

  Line(out,
       "\x89\xd7\x8f\x64 \x90\xdf\x93\x5f Fx Fy Fz Mx My Mz");  // "荷重 節点 Fx Fy Fz Mx My Mz"
  for (int floor = 1; floor <= shape.storeys; ++floor) {
    const int roof_moment = floor == shape.storeys ? 10 : 0;
    for (int iy = 0; iy <= shape.bays_y; ++iy) {
      for (int ix = 0; ix <= shape.bays_x; ++ix) {
        Line(out, "%d,%g,0.25,-2,0,0,%d", shape.NodeAt(floor, ix, iy), 0.5 * floor, roof_moment);
      }
    }
  }

  Line(out,
       "\x8e\x78\x93\x5f \x90\xdf\x93\x5f ux uy uz rx ry rz");  // "支点 節点 ux uy uz rx ry rz"
  for (int iy = 0; iy <= shape.bays_y; ++iy) {
    for (int ix = 0; ix <= shape.bays_x; ++ix) Line(out, "%d,1,1,1,1,1,1", shape.NodeAt(0, ix, iy));
  }
  return out;
}

}  // namespace support
