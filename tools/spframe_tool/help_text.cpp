/*
 * Holds the help texts of the tool and looks one up by subcommand name. Most texts are written out
 * in the table itself; those of run, verify and study come in through extern arrays and are copied
 * into the same table. The table is built once, on the first call, and is not changed afterwards,
 * so later calls are plain lookups. The texts are prose that nothing checks against the commands,
 * so a change to an option, a default or an exit status has to be repeated here by hand.
 */
#include <map>

#include "spframe_tool/commands.h"

namespace tool {

// Constants at namespace scope are local to their source file by default, so extern is what lets
// these names refer to definitions elsewhere. Their length is not known here, so sizeof cannot be
// used on them. The table turns them into std::string from a pointer, which reads up to the first
// zero byte, so each array has to end with one.
extern const char kRunHelp[];
extern const char kVerifyHelp[];
extern const char kStudyHelp[];

// The empty name selects the general help, and a subcommand's name selects its own page: "convert"
// gives the text that starts with "Usage: spframe-tool convert". The match is exact and
// case-sensitive, so "Convert" finds nothing. An unknown name is not an error here; it gives an
// empty string, and the caller has to decide what to do about it.
std::string HelpText(const std::string& subcommand) {
  // A new subcommand needs both a line in the general text under the empty key and an entry of its
  // own, since neither is derived from the other. Keys must be unique, because a map keeps only
  // one of two entries with the same key. Adjacent literals are joined without a separator, so
  // each line of text carries its own \n. The pages of convert and export describe what RunConvert
  // and RunExport do, for instance that export writes CSV tables to the current folder but JSON to
  // stdout unless -o is given.
  static const std::map<std::string, std::string> kHelp = {
      {"",
       "Usage: spframe-tool SUBCOMMAND [OPTIONS] [FILE...]\n"
       "\n"
       "Companion of spframe: checks a model, and reads the report of a run for\n"
       "reactions, tables and pictures. Only run and verify write fem.txt,\n"
       "femprt.txt, femrot.txt and femkek.txt, by spframe's own analysis.\n"
       "\n"
       "Subcommands:\n"
       "  check MODEL           find what would make the run fail or mislead\n"
       "  convert IN OUT        write a model as the program reads it (CP932, CR LF)\n"
       "  reactions [DIR]       support reactions, equilibrium, maxima, free unknowns\n"
       "  export [DIR]          nodes, members, results as CSV files or JSON\n"
       "  plot [DIR] -o FILE    picture of the frame (.svg, .png, .pdf)\n"
       "  run MODEL...          run the analysis on models, each into its own folder\n"
       "  verify ARCHIVE...     run archived models again and compare the outputs\n"
       "  report [DIR] -o FILE  calculation report (.pdf, .html)\n"
       "  study FILE            load cases, member loads, combinations and envelopes\n"
       "  view [DIR]            the frame and its results in a window\n"
       "\n"
       "DIR is the folder of a run (default: the current one) or its model file; the\n"
       "model in a folder is found by its tag SPF when there is only one, or named\n"
       "with --model. The report is femkek.txt beside it, or named with --report.\n"
       "\n"
       "  -h, --help            show this help (or: spframe-tool SUBCOMMAND --help)\n"
       "  --version             show the version\n"
       "\n"
       "Exit status: 0 success, 1 check found an error or reactions a mechanism, a\n"
       "model did not solve (run) or an output differs (verify), 2 bad usage or\n"
       "unreadable input, 130 run or verify interrupted.\n"},
      {"check",
       "Usage: spframe-tool check MODEL\n"
       "\n"
       "Reads MODEL with the field rules of the analysis and lists, with line and\n"
       "field, what would make the run fail (error) or is probably a typing mistake\n"
       "(warning): line ends and encoding, the tag, counts, numbers that read\n"
       "differently than they look, nodes and sections that do not exist,\n"
       "zero-length and repeated members, unconnected nodes, end conditions,\n"
       "section values, the size limit, fractional end nodes, and mechanisms:\n"
       "directions that no member or support holds (the mechanism check of the\n"
       "stiffness after the supports, scaled to its own magnitudes), each with what\n"
       "the run will do with it, the nodes it moves and the members released\n"
       "there. Notes name unloaded directions without stiffness and what the report\n"
       "gives them.\n"
       "\n"
       "Exit status: 0 no error (warnings and notes allowed), 1 an error, 2 MODEL\n"
       "cannot be read.\n"},
      {"convert",
       "Usage: spframe-tool convert [--force] IN OUT\n"
       "\n"
       "Writes IN (UTF-8 or Shift-JIS, LF or CR LF line ends) to OUT as Shift-JIS\n"
       "(CP932) with CR LF, the form the program reads. Characters that Shift-JIS\n"
       "cannot hold are named and nothing is written.\n"
       "\n"
       "  --force               replace OUT if it exists\n"},
      {"reactions",
       "Usage: spframe-tool reactions [--model NAME] [--report FILE] [--csv] [DIR]\n"
       "\n"
       "From the model and the report femkek.txt of a finished run in DIR: the\n"
       "reactions of every support node in structure axes (Fx Fy Fz in t, Mx My Mz\n"
       "in t m), the sums of loads and reactions with the residual relative to the\n"
       "largest load and a verdict on it (within what the report's five digits and\n"
       "the system's conditioning explain, or a mechanism), the largest\n"
       "displacements and member end forces, and the free unknowns (directions the\n"
       "report has no line for).\n"
       "\n"
       "  -m, --model NAME      the model file in DIR\n"
       "  --report FILE         the report (default: femkek.txt in DIR)\n"
       "  --csv                 only the reactions, as CSV on stdout\n"
       "\n"
       "Exit status: 0, 1 when the residual shows a mechanism (a warning on stderr),\n"
       "2 bad usage or unreadable input.\n"},
      {"export",
       "Usage: spframe-tool export (--csv | --json) [-o PATH] [--force] [--model NAME] [DIR]\n"
       "\n"
       "Nodes, members, displacements, member end forces and reactions of the run in\n"
       "DIR for spreadsheets and scripts, in UTF-8.\n"
       "\n"
       "  --csv                 nodes.csv, members.csv, displacements.csv,\n"
       "                        member_forces.csv, reactions.csv into the folder PATH\n"
       "                        (default: the current folder)\n"
       "  --json                one JSON document to the file PATH (default: stdout)\n"
       "  -o, --output PATH     where to write\n"
       "  --force               replace files that exist\n"
       "  -m, --model NAME      the model file in DIR\n"
       "  --report FILE         the report (default: femkek.txt in DIR)\n"},
      {"plot",
       "Usage: spframe-tool plot -o FILE [OPTIONS] [DIR]\n"
       "\n"
       "Draws the frame of DIR: members, node and member numbers, supports by their\n"
       "restrained directions, nodal loads as arrows with their values (t, t m), an\n"
       "axis triad; with the report of a run the deformed shape over the frame (the\n"
       "scale is written on the picture) and on request a diagram of member forces\n"
       "with its values. Labels that would cover each other are left out. FILE ends\n"
       "in .svg, .png or .pdf. No display is needed.\n"
       "\n"
       "  -o, --output FILE     the picture to write\n"
       "  --view VIEW           iso (default), xy (plan), xz, yz (elevations), all\n"
       "  --scale FACTOR        deformation scale (default: largest = 1/10 of the frame)\n"
       "  --no-deformed         leave out the deformed shape\n"
       "  --moment y|z|view     bending moment about member axis y or z, or in each\n"
       "                        member the plane the view shows (on the tension side)\n"
       "  --shear y|z|view      shear force Qy or Qz, or in the plane the view shows\n"
       "  --axial               axial force: bars in the colour of tension or\n"
       "                        compression, thicker with the force\n"
       "  --member N            one member's six forces along its length, with values\n"
       "  --study FOLDER        a case, combination or envelope of the study written\n"
       "  --state NAME            into FOLDER instead of the run (member loads drawn\n"
       "                        along the member; an envelope's largest and smallest\n"
       "                        values); the model is the study's unless DIR is given\n"
       "  --members LIST        only these members (1-10,15)\n"
       "  --nodes LIST          only members with both ends among these nodes\n"
       "  --box X0,Y0,Z0,X1,Y1,Z1  only what lies inside the box (m)\n"
       "  --storey Z            only the members lying at the level Z (m)\n"
       "  --no-loads            leave out the loads\n"
       "  --no-labels           leave out numbers and values\n"
       "  --no-node-numbers     leave out the node numbers\n"
       "  --no-member-numbers   leave out the member numbers\n"
       "  --size WxH            picture size in pixels (default 1200x900); a size too\n"
       "                        small for the legend and the frame is refused\n"
       "  --force               replace FILE if it exists\n"
       "  -m, --model NAME      the model file in DIR\n"
       "  --report FILE         the report (default: femkek.txt in DIR)\n"},
      {"run", kRunHelp},
      {"verify", kVerifyHelp},
      {"report",
       "Usage: spframe-tool report -o FILE.pdf [--html FILE.html] [--full] [OPTIONS] [DIR]\n"
       "\n"
       "A calculation report of the run in DIR on A4 pages: the title block (model,\n"
       "report, date, program version), every finding of `check`, the input (nodes,\n"
       "members with their lengths, sections, supports, loads), the support\n"
       "reactions, the sums of loads and reactions with a verdict on equilibrium,\n"
       "the largest displacements and member end forces with where they are, and\n"
       "the pictures (the frame, the deformed shape, the moments of the two\n"
       "elevations, the axial forces, the member with the largest moment). Tables go\n"
       "on over pages under their header; pages are numbered. Tables longer than 300\n"
       "rows are left out unless --full is given. When the run failed (its report\n"
       "ends early), the report says so and shows the model alone.\n"
       "\n"
       "  -o, --output FILE     the report to write (.pdf, or .html)\n"
       "  --html FILE           also write it as one HTML file (pictures as SVG)\n"
       "  --full                every table in full, whatever the model's size\n"
       "  --force               replace the files if they exist\n"
       "  -m, --model NAME      the model file in DIR\n"
       "  --report FILE         the report (default: femkek.txt in DIR)\n"
       "\n"
       "The date is now, or SOURCE_DATE_EPOCH when it is set.\n"},
      {"study", kStudyHelp},
      {"view",
       "Usage: spframe-tool view [--model NAME] [--report FILE] [--study FOLDER] [DIR]\n"
       "\n"
       "Opens a window on the run in DIR: the frame in 3D with its deformed shape.\n"
       "Drag with the left button to turn it, with the right button to move it; the\n"
       "wheel zooms at the cursor. Keys: P plan, F x-z elevation, S y-z elevation,\n"
       "I axonometric, Home fits the frame, N shows node and member numbers, Esc or\n"
       "Ctrl+Q closes. The side panel chooses a diagram (N, Qy, Qz, Mt, My, Mz in\n"
       "member axes) and the scale of the deformed shape; a click on a node or\n"
       "member shows its values (coordinates, displacements, loads, reactions;\n"
       "end forces), and a row of the Members or Nodes list selects it in the\n"
       "picture. Save PNG and Save SVG write the picture. Without a report, or when\n"
       "the run failed, the model is shown alone and the status bar says why.\n"
       "Needs a display (DISPLAY).\n"
       "\n"
       "  -m, --model NAME      the model file in DIR\n"
       "  --report FILE         the report (default: femkek.txt in DIR)\n"
       "  --study FOLDER        offer the cases, combinations and envelopes of the\n"
       "                        study written into FOLDER on the Results selector\n"},
  };
  // The map is const, so operator[] is not available; find also avoids adding an empty entry for
  // an unknown name.
  const auto it = kHelp.find(subcommand);
  // Either way the caller receives a string of its own, so changing the result does not alter the
  // table.
  return it == kHelp.end() ? std::string() : it->second;
}

}  // namespace tool
