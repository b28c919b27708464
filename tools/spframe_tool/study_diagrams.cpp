/*
 * Tabulates section forces along members as CSV, either for one state or as the largest and
 * smallest values over an envelope's solved combinations. Both ways take their positions from
 * PlacesOf, which derives them from the member's loads and end forces, and the values there from
 * SectionForces. WriteDiagramsCsv sends its rows through ChunkedFile, which has to be closed for
 * the last piece to be written. EnvelopeDiagramRows writes no file: it returns the two texts for a
 * range of members and records their extremes in `along`.
 */
#include "spframe_tool/study_diagrams.h"

#include <algorithm>
#include <cmath>
#include <fstream>

#include "spframe_tool/study_output.h"
#include "spframe_tool/tool_error.h"

namespace tool {

namespace {

// Positions along a member where its diagram is written: the regular stations,
// where a load starts or ends, and where a value is largest or smallest between
// them. A concentrated load's place is written twice: before and after it.
struct Place {
  double x;
  bool after;
  // At one x the row before a concentrated load sorts ahead of the row after it.
  bool operator<(const Place& o) const { return x < o.x || (x == o.x && after < o.after); }
  bool operator==(const Place& o) const { return x == o.x && after == o.after; }
};

std::vector<Place> PlacesOf(double length, int stations, const std::vector<MemberLoad>& loads,
                            const EndForces12& ends) {
  std::vector<double> breaks = {0.0, length};
  std::vector<Place> places;
  // Both ends are included: 4 stations on 6 m give 0, 1.5, 3, 4.5 and 6.
  for (int k = 0; k <= stations; ++k) places.push_back({length * k / stations, false});
  for (const MemberLoad& load : loads) {
    breaks.push_back(load.from);
    if (load.kind == MemberLoad::Kind::Distributed) {
      breaks.push_back(load.to);
      places.push_back({load.from, false});
      places.push_back({load.to, false});
    } else {
      places.push_back({load.from, false});
      places.push_back({load.from, true});
    }
  }
  std::sort(breaks.begin(), breaks.end());
  breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
  // Between breaks each value is a polynomial of degree 3 at most: fitted at
  // four points, its derivative's roots are its extremes there.
  for (std::size_t b = 0; b + 1 < breaks.size(); ++b) {
    const double p = breaks[b], q = breaks[b + 1];
    // Breaks that differ by no more than a rounding leave no real interval, and a curve fitted
    // there would be noise.
    if (q - p <= length * 1e-9) continue;
    std::array<SectionValues6, 4> f;
    for (std::size_t k = 0; k < 4; ++k) {
      // Samples at t = 0, 1/3, 2/3 and 1. Just the first one counts a load standing at its
      // position, so a jump at p is inside the interval and a jump at q is left to the next; the
      // fit needs a smooth piece.
      f[k] = SectionForces(ends, loads, p + (q - p) * static_cast<double>(k) / 3.0, k == 0);
    }
    for (std::size_t c = 0; c < 6; ++c) {
      const long double f0 = static_cast<long double>(f[0][c]),
                        f1 = static_cast<long double>(f[1][c]),
                        f2 = static_cast<long double>(f[2][c]),
                        f3 = static_cast<long double>(f[3][c]);
      // Coefficients of f0 + a t + bq t^2 + cc t^3 through the four samples. For 0, 2, 2, 0 they
      // are a = 9, bq = -9, cc = 0, and the derivative 9 - 18 t is zero at t = 0.5, where the
      // value is 2.25.
      const long double a = (-11 * f0 + 18 * f1 - 9 * f2 + 2 * f3) / 2;
      const long double bq = (18 * f0 - 45 * f1 + 36 * f2 - 9 * f3) / 2;
      const long double cc = (-9 * f0 + 27 * f1 - 27 * f2 + 9 * f3) / 2;
      const long double scale = std::fabs(a) + std::fabs(bq) + std::fabs(cc);
      if (scale == 0) continue;
      std::vector<long double> roots;
      // A cubic term this small against the others is rounding; dividing by it would throw the
      // roots far off, so the curve is treated as a parabola or, without bq, as a line with no
      // extreme.
      if (std::fabs(cc) < 1e-9L * scale) {
        if (std::fabs(bq) >= 1e-9L * scale) roots.push_back(-a / (2 * bq));
      } else {
        const long double disc = 4 * bq * bq - 12 * cc * a;
        // A negative discriminant means the curve rises or falls throughout, and its extremes are
        // at the breaks.
        if (disc >= 0) {
          const long double r = std::sqrt(disc);
          roots.push_back((-2 * bq + r) / (6 * cc));
          roots.push_back((-2 * bq - r) / (6 * cc));
        }
      }
      for (const long double t : roots) {
        // Roots at the very ends are dropped because the breaks have rows already; the others are
        // mapped from t back to x.
        if (t > 1e-6L && t < 1 - 1e-6L)
          places.push_back({static_cast<double>(static_cast<long double>(p) +
                                                static_cast<long double>(q - p) * t),
                            false});
      }
    }
  }
  // The sort must come first, as unique removes neighbours alone. Stations that meet a load's end
  // collapse into one row, while the before and after rows remain two.
  std::sort(places.begin(), places.end());
  places.erase(std::unique(places.begin(), places.end()), places.end());
  return places;
}

// A file written in pieces of about a megabyte, so that a large table is never
// held whole.
class ChunkedFile {
 public:
  explicit ChunkedFile(const std::string& path)
      : path_(path), file_(path, std::ios::binary | std::ios::trunc) {}
  void Add(const std::string& text) {
    buffer_ += text;
    Flushed();
  }
  // The text not yet written, to append to in place; Flushed() after.
  std::string& Pending() { return buffer_; }
  void Flushed() {
    if (buffer_.size() >= (std::size_t{1} << 20)) Flush();
  }
  // Must be called: text still in the buffer is not written by destruction. The stream keeps its
  // failed state, so a file that did not open or an earlier failed write is also reported here.
  void Close() {
    Flush();
    file_.close();
    if (!file_) throw InputError("cannot write " + path_);
  }

 private:
  void Flush() {
    file_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    buffer_.clear();
  }
  std::string path_;
  std::ofstream file_;
  std::string buffer_;
};

// A state's end forces on member m (0-based) as one list: end i, then end j.
EndForces12 EndsOf(const LoadState& s, std::size_t m) {
  EndForces12 ends{};
  for (std::size_t c = 0; c < 6; ++c) {
    ends[c] = s.end_forces[m][0][c];
    ends[c + 6] = s.end_forces[m][1][c];
  }
  return ends;
}

}  // namespace

void WriteDiagramsCsv(const StudyDefinition& study, const std::vector<LoadState>& cases,
                      const LoadState& s, const std::string& path) {
  ChunkedFile file(path);
  file.Add("member,x,N,Qy,Qz,Mt,My,Mz\n");
  for (std::size_t m = 0; m < s.end_forces.size(); ++m) {
    const auto member = static_cast<std::int32_t>(m + 1);
    const double length = MemberLength(study.model, member);
    const EndForces12 ends = EndsOf(s, m);
    const std::vector<MemberLoad> loads = CombinedMemberLoads(cases, s, m);
    const std::string row = std::to_string(member) + ',';
    // Rows are built in the file's own buffer, which saves a copy. Flushing is checked once per
    // member, so the buffer can pass a megabyte by one member's rows.
    std::string& out = file.Pending();
    for (const Place& p : PlacesOf(length, study.stations, loads, ends)) {
      out += row;
      AddCell(out, p.x);
      Cells(out, SectionForces(ends, loads, p.x, p.after));
      out += '\n';
    }
    file.Flushed();
  }
  file.Close();
}

const char* const kEnvelopeDiagramHeader = "member,x,N,Qy,Qz,Mt,My,Mz,combination\n";

// Handles members first to last - 1, counted from 0; `along` must already have an element for each
// of them. Calls on separate ranges touch separate elements.
std::array<std::string, 2> EnvelopeDiagramRows(const StudyDefinition& study,
                                               const StudyResults& results,
                                               const EnvelopeResults& envelope, std::size_t first,
                                               std::size_t last, std::vector<AlongMember>& along) {
  std::vector<const LoadState*> states;
  for (const std::string& name : envelope.combinations) {
    for (const LoadState& s : results.combinations) {
      // Combinations that were not solved are left out. If none remains, both texts are empty and
      // `along` is unchanged.
      if (s.name == name && s.solved) states.push_back(&s);
    }
  }
  std::array<std::string, 2> out;
  if (states.empty()) return out;
  std::vector<EndForces12> ends(states.size());
  std::vector<std::vector<MemberLoad>> loads(states.size());
  for (std::size_t m = first; m < last; ++m) {
    const auto member = static_cast<std::int32_t>(m + 1);
    const double length = MemberLength(study.model, member);
    // Every place where a combination has a row: its largest and smallest
    // values along the member are among them.
    std::vector<Place> places;
    for (std::size_t c = 0; c < states.size(); ++c) {
      // Kept for the loop below, which evaluates every combination at every place, including
      // places that another combination brought in.
      ends[c] = EndsOf(*states[c], m);
      loads[c] = CombinedMemberLoads(results.cases, *states[c], m);
      const std::vector<Place> own = PlacesOf(length, study.stations, loads[c], ends[c]);
      places.insert(places.end(), own.begin(), own.end());
    }
    std::sort(places.begin(), places.end());
    places.erase(std::unique(places.begin(), places.end()), places.end());
    const std::string row = std::to_string(member) + ',';
    AlongMember& extremes = along[m];
    for (const Place& p : places) {
      SectionValues6 max{}, min{};
      std::array<std::size_t, 6> max_by{}, min_by{};
      for (std::size_t c = 0; c < states.size(); ++c) {
        const SectionValues6 v = SectionForces(ends[c], loads[c], p.x, p.after);
        for (std::size_t k = 0; k < 6; ++k) {
          // The first combination sets the starting value, so all-negative values still give a
          // true maximum. The strict comparison leaves a tie with the earlier combination.
          if (c == 0 || v[k] > max[k]) {
            max[k] = v[k];
            max_by[k] = c;
          }
          if (c == 0 || v[k] < min[k]) {
            min[k] = v[k];
            min_by[k] = c;
          }
        }
      }
      const auto add = [&](std::string& text, const SectionValues6& values,
                           const std::array<std::size_t, 6>& by) {
        text += row;
        AddCell(text, p.x);
        Cells(text, values);
        for (std::size_t k = 0; k < 6; ++k) {
          // The six names share one column: a comma opens it and semicolons part the names, in the
          // order N, Qy, Qz, Mt, My, Mz.
          text += k == 0 ? ',' : ';';
          text += states[by[k]]->name;
        }
        text += '\n';
      };
      add(out[0], max, max_by);
      add(out[1], min, min_by);
      for (std::size_t k = 0; k < 6; ++k) {
        // `known` turns true after all six components of the first place are stored, so none is
        // compared with an unset value. On a tie the first x along the member stays.
        if (!extremes.known || max[k] > extremes.max[k]) {
          extremes.max[k] = max[k];
          extremes.max_at[k] = p.x;
          extremes.max_by[k] = states[max_by[k]]->name;
        }
        if (!extremes.known || min[k] < extremes.min[k]) {
          extremes.min[k] = min[k];
          extremes.min_at[k] = p.x;
          extremes.min_by[k] = states[min_by[k]]->name;
        }
      }
      extremes.known = true;
    }
  }
  return out;
}

}  // namespace tool
