// The help of the batch commands, kept beside each other.

namespace tool {

// A const object at namespace scope has internal linkage in C++ unless an earlier declaration says
// extern. These two declarations make the texts visible to the linker; without them, another file
// that declares the same names would fail to link.
extern const char kRunHelp[];
extern const char kVerifyHelp[];

// Adjacent literals join into one string, so each line needs its own \n or it runs into the next.
// Several facts here repeat the code and must change with it: the 1,000 nodes are
// kLargeModelNodes, the range K = 1..N is what ParseShard accepts, and the default of --jobs comes
// from ParseJobs.
const char kRunHelp[] =
    "Usage: spframe-tool run [OPTIONS] MODEL...\n"
    "\n"
    "Runs the analysis on each MODEL exactly as spframe does (the same four\n"
    "files, byte for byte), without the prompt. Each model's outputs go into a\n"
    "folder of their own named after it: beside the model (portal.spf gives\n"
    "portal/) or under --out. Only a run that solved leaves files there; a run\n"
    "that fails, finds the disk full or is interrupted leaves nothing, and the\n"
    "other models go on. Ends with one line per model on stdout: the status,\n"
    "the time, the largest displacement with its node and direction, the\n"
    "equilibrium residual and whether the report's digits explain it, or why\n"
    "the run failed (in the words of check).\n"
    "\n"
    "  --out DIR             put the models' folders under DIR\n"
    "  --force               replace the outputs of an earlier run\n"
    "  --no-dump             leave out the stiffness dump fem.txt\n"
    "  -j, --jobs N          run N models at once (default: one per CPU); a\n"
    "                        model of 1,000 nodes or more runs alone on every CPU\n"
    "  --shard K/N           take every N-th model from the K-th on (K = 1..N) in\n"
    "                        the order of their paths, to spread a batch over N\n"
    "                        processes or machines\n"
    "  --progress            show progress on stderr also when it is not a\n"
    "                        terminal (one line per model)\n"
    "\n"
    "On a terminal, stderr shows the phase of a single model or how many of\n"
    "many have ended. Ctrl-C stops the running models after closing their files\n"
    "and starts no more; the summary names those not run.\n"
    "\n"
    "Exit status: 0 every model solved, 1 a model failed or was not run,\n"
    "2 bad usage, 130 interrupted.\n";

// The pairing described here is the one ScanArchive makes: a model inside the folder first, then
// one beside it whose name without extension equals the folder's, with or without "-out". The
// models "without outputs" are its entries with has_outputs false. The options -j, --shard and
// --progress are those AddBatchOptions registers for both commands, so a change to one of them
// belongs in both texts.
const char kVerifyHelp[] =
    "Usage: spframe-tool verify [--csv | --json] [OPTIONS] ARCHIVE...\n"
    "\n"
    "Finds every folder under ARCHIVE that holds outputs of an earlier run\n"
    "(fem.txt, femprt.txt, femrot.txt, femkek.txt) with its model (inside the\n"
    "folder, or beside it named after it: portal/ or portal-out/ for portal.spf),\n"
    "runs the model in a private temporary folder and compares each output\n"
    "with the archived one: identical, or the first line where they part with\n"
    "the largest difference of the numbers on it. Models without outputs are\n"
    "listed as \"nothing to compare\". Nothing is written into the archive.\n"
    "\n"
    "  --csv                 the summary as CSV on stdout, one row per folder\n"
    "  --json                the summary as one JSON document on stdout\n"
    "  -j, --jobs N          verify N folders at once (default: one per CPU)\n"
    "  --shard K/N           take every N-th folder from the K-th on (K = 1..N)\n"
    "  --progress            show progress on stderr also when it is not a terminal\n"
    "\n"
    "Exit status: 0 everything identical, 1 a difference, a missing or\n"
    "unreadable file or a folder that could not be verified, 2 bad usage or an\n"
    "ARCHIVE that cannot be read, 130 interrupted.\n";

}  // namespace tool
