#pragma once

// The texts of the report's lines, as CP932 bytes.

#include <array>
#include <string_view>

namespace tool {

inline constexpr std::string_view kDisplacementHeading = "\x90\xdf\x93\x5f\x82\xcc\x95\xcf\x88\xca";  // "節点の変位"
inline constexpr std::string_view kForceHeading =
    "\x8a\x65\x95\x94\x8d\xde\x82\xcc\x89\x9e\x97\xcd";  // "各部材の応力"
inline constexpr std::string_view kMemberLabel = "\x95\x94\x8d\xde\x87\x82";  // "部材№"

// Displacement line prefixes for ux uy uz rx ry rz: "δx(" ... "θz(".
inline constexpr std::array<std::string_view, 6> kDisplacementPrefix = {
    "\x83\xc2\x78\x28", "\x83\xc2\x79\x28", "\x83\xc2\x7a\x28",
    "\x83\xc6\x78\x28", "\x83\xc6\x79\x28", "\x83\xc6\x7a\x28",
};

// Force line prefixes for N Qy Qz Mt My Mz: "   Ｎ[t]＝" ... "Ｍz[t･m]＝".
inline constexpr std::array<std::string_view, 6> kForcePrefix = {
    "   \x82\x6d[t]\x81\x81",     "  \x82\x70y[t]\x81\x81",     "  \x82\x70z[t]\x81\x81",
    "\x82\x6ct[t\xa5m]\x81\x81", "\x82\x6cy[t\xa5m]\x81\x81", "\x82\x6cz[t\xa5m]\x81\x81",
};

}  // namespace tool
