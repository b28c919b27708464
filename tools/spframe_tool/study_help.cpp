/*
 * Holds the help text of the study command as one constant string, with no logic of its own, so a
 * change in options, output files or exit statuses has to be carried over here by hand.
 */
namespace tool {

// A const object at namespace scope has internal linkage in C++ unless an earlier declaration says
// otherwise. This extern line gives the definition below external linkage; without it, a use from
// another source file would not link.
extern const char kStudyHelp[];

// Adjacent literals join into one string, so each line needs its own \n. The default folder
// described here is the one StudyOutputFolder works out: dir/frame.toml gives dir/frame.
const char kStudyHelp[] =
    "Usage: spframe-tool study [--out DIR] [--force] [--legacy] [--threads N] FILE\n"
    "\n"
    "Runs the study FILE (TOML): the model it names (relative to FILE) under load\n"
    "cases of nodal loads, member loads (uniform over the member or part of it,\n"
    "trapezoidal, concentrated forces and moments, in global or member axes) and\n"
    "self-weight, the combinations of the cases with their factors, and the\n"
    "envelopes of combinations. The structure is solved once for all cases; a\n"
    "case that a run of its loads alone could not solve fails alone, with the\n"
    "run's reason. docs/study.md describes the file.\n"
    "\n"
    "Writes the folder DIR (default: FILE's name without its extension, beside\n"
    "it): report.txt, study.json, one folder per case and combination with\n"
    "displacements.csv, member_end_forces.csv, reactions.csv and diagrams.csv,\n"
    "and one per envelope with member_end_forces_max.csv and _min.csv (and the\n"
    "same for displacements, reactions and diagrams), each value with its\n"
    "combination.\n"
    "Units: cm, rad, t, t m; positions in m from end i.\n"
    "\n"
    "  -o, --out DIR         the output folder\n"
    "  --force               replace DIR if it exists\n"
    "  --legacy              per case also legacy/: a model file with the case's\n"
    "                        equivalent nodal loads and the four files the\n"
    "                        program writes for it\n"
    "  --threads N           threads for the solve and the files (default 0: one\n"
    "                        per CPU); the results are the same on any number\n"
    "\n"
    "Exit status: 0 every case and combination solved, 1 some without results,\n"
    "2 bad usage or a study or model that cannot be read (nothing is written).\n";

}  // namespace tool
