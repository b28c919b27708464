#include "analysis/reports/displacement_report.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "analysis/channels.h"
#include "analysis/texts.h"
#include "common/arithmetic.h"
#include "textio/number_text.h"

namespace analysis {

namespace {

constexpr int kTextColour = 7;
constexpr int kUnknownColour = 5;

// The single-precision value nearest to 1e-10, compared as a double.
const double kTinyDisplacement = static_cast<double>(1e-10f);

// The label of degree of freedom d: prefix by d mod 6, node (d - 1) div 6 + 1,
// suffix by kind. d = 7 gives "δx( 2)[cm] =", d = 12 gives "θz( 2)[rad]=".
std::string LabelOf(std::int32_t d) {
  const std::int32_t kind = d % 6;
  const std::int32_t node = (d - 1) / 6 + 1;
  std::string label = kDisplacementPrefix[kind];
  label += textio::NumberToText(static_cast<double>(node));
  label += (kind >= 1 && kind <= 3) ? kTranslationSuffix : kRotationSuffix;
  return label;
}

// The terms of free unknowns k > d left in equation d, as parts of
// x(d) = value - S(k, d) x(k): S(7, 1) = 1 shows "-", "(", "   1.000", ")*",
// then "x( 7 )" in colour 5.
void ShowFreeTerms(const AugmentedSystem& s, std::int32_t d, console::ConsoleWindow& console) {
  const UnknownRange extent = s.Extent(d);
  for (std::int32_t k = std::max(d + 1, extent.first); k <= extent.last; ++k) {
    const double coefficient = s(k, d);
    if (coefficient == 0.0) continue;
    console.WriteText(coefficient > 0.0 ? "-" : "+", false);
    console.WriteText("(", false);
    console.WriteText(textio::FormatWithPattern(kCoefficientField, std::fabs(coefficient)), false);
    console.WriteText(")*", false);
    console.SetColour(kUnknownColour);
    console.WriteText("x(" + textio::PrintForm(static_cast<float>(k)) + ")", false);
    console.SetColour(kTextColour);
  }
}

}  // namespace

double ReportedDisplacement(double solution) {
  return std::fabs(solution) < kTinyDisplacement ? 0.0 : solution;
}

void ReportDisplacements(AugmentedSystem& s, textio::TextFileTable& files,
                         console::ConsoleWindow& console) {
  const SystemSize& size = s.Size();
  const std::int32_t last = size.last;
  const std::int32_t rhs = size.rhs;
  const textio::NumberPattern value_pattern(kReportValueField);

  console.SetColour(kTextColour);
  files.WriteText(kReportChannel, kDisplacementHeading, true);
  for (std::int32_t d = 1; d <= last; ++d) {
    console.CheckMessages();
    if (s(d, d) == 0.0) continue;
    files.WriteText(kReportChannel, LabelOf(d), false);
    if (std::fabs(s(rhs, d)) < kTinyDisplacement) s.Set(rhs, d, 0.0);
    files.WritePattern(kReportChannel, value_pattern, s(rhs, d), false);
    ShowFreeTerms(s, d, console);
    files.WriteText(kReportChannel, "", true);
  }
}

}  // namespace analysis
