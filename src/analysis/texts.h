#pragma once

// The texts the program shows on the screen and writes into the report, as the
// Shift-JIS bytes they are shown and written as, the readable text beside each,
// and the number fields of the report and the stiffness dump. A change of the
// dialogue or of the report's format is a change here.

namespace analysis {

// The first field of every model file.
inline constexpr char kModelTag[] = "SPF";

// The screen.

// "有限要素法による骨組構造の解析"
inline constexpr char kTitle[] =
    "\x97\x4c\x8c\xc0\x97\x76\x91\x66\x96\x40\x82\xc9\x82\xe6\x82\xe9\x8d\x9c\x91\x67\x8d\x5c\x91"
    "\xa2\x82\xcc\x89\xf0\x90\xcd";
// "３：立体ラーメン"
inline constexpr char kSubtitle[] =
    "\x82\x52\x81\x46\x97\xa7\x91\xcc\x83\x89\x81\x5b\x83\x81\x83\x93";
// "データファイルを入力して下さい(拡張子共)："
inline constexpr char kPrompt[] =
    "\x83\x66\x81\x5b\x83\x5e\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xf0\x93\xfc\x97\xcd\x82\xb5\x82"
    "\xc4\x89\xba\x82\xb3\x82\xa2\x28\x8a\x67\x92\xa3\x8e\x71\x8b\xa4\x29\x81\x46";
// "エラー", the caption of every message box
inline constexpr char kErrorCaption[] = "\x83\x47\x83\x89\x81\x5b";
// "立体ラーメン用のデータファイルではありません。"
inline constexpr char kWrongTag[] =
    "\x97\xa7\x91\xcc\x83\x89\x81\x5b\x83\x81\x83\x93\x97\x70\x82\xcc\x83\x66\x81\x5b\x83\x5e\x83"
    "\x74\x83\x40\x83\x43\x83\x8b\x82\xc5\x82\xcd\x82\xa0\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x42";
// "そのファイルは存在しません。"
inline constexpr char kNoSuchFile[] =
    "\x82\xbb\x82\xcc\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcd\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82"
    "\xb9\x82\xf1\x81\x42";
// "解けません"
inline constexpr char kCannotSolve[] = "\x89\xf0\x82\xaf\x82\xdc\x82\xb9\x82\xf1";
// "解が存在しません"
inline constexpr char kNoSolution[] =
    "\x89\xf0\x82\xaa\x91\xb6\x8d\xdd\x82\xb5\x82\xdc\x82\xb9\x82\xf1";

// The field of a coefficient of a free unknown, shown beside its equation.
inline constexpr char kCoefficientField[] = "####.###";

// The stiffness dump.

// The field of one stiffness entry.
inline constexpr char kStiffnessField[] = "##.##^^^^";

// The report.

// The field of every value of the report: the displacements and the end forces.
inline constexpr char kReportValueField[] = "##.####^^^^";

// "節点の変位"
inline constexpr char kDisplacementHeading[] = "\x90\xdf\x93\x5f\x82\xcc\x95\xcf\x88\xca";
// The displacement label's start by d mod 6: "θz(", "δx(", "δy(", "δz(", "θx(", "θy(".
inline constexpr const char* kDisplacementPrefix[6] = {
    "\x83\xc6\x7a\x28", "\x83\xc2\x78\x28", "\x83\xc2\x79\x28",
    "\x83\xc2\x7a\x28", "\x83\xc6\x78\x28", "\x83\xc6\x79\x28",
};
// The label's end after the node number, for a translation and for a rotation.
inline constexpr char kTranslationSuffix[] = ")[cm] =";
inline constexpr char kRotationSuffix[] = ")[rad]=";

// "各部材の応力"
inline constexpr char kMemberForcesHeading[] = "\x8a\x65\x95\x94\x8d\xde\x82\xcc\x89\x9e\x97\xcd";
// "部材№", before the member number
inline constexpr char kMemberLabel[] = "\x95\x94\x8d\xde\x87\x82";
// The labels of the six force lines of a member end, each followed by the value field.
inline constexpr const char* kEndForceLabels[6] = {
    "   \x82\x6d[t]\x81\x81",     // "   Ｎ[t]＝"
    "  \x82\x70y[t]\x81\x81",     // "  Ｑy[t]＝"
    "  \x82\x70z[t]\x81\x81",     // "  Ｑz[t]＝"
    "\x82\x6ct[t\xa5m]\x81\x81",  // "Ｍt[t･m]＝"
    "\x82\x6cy[t\xa5m]\x81\x81",  // "Ｍy[t･m]＝"
    "\x82\x6cz[t\xa5m]\x81\x81",  // "Ｍz[t･m]＝"
};

}  // namespace analysis
