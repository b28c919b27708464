#include "command_line.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>

#include "analysis/channels.h"
#include "common/version.h"

namespace app {
namespace {

constexpr char kProgramName[] = "spframe";

// The usage, in English and then in Japanese. It is UTF-8, not the Shift-JIS of
// the screen and the files: it is read in a Linux terminal, where the program's
// other output (the stream console, the terminal console) is UTF-8 as well.
// Each language has its text before the list of the output files and after it.
constexpr std::string_view kEnglishBeforeFiles =
    "Usage: spframe [--help | --version]\n"
    "\n"
    "Linear static analysis of three-dimensional rigid-jointed frames (space\n"
    "frames) by the direct stiffness method. spframe asks for the name of a model\n"
    "file, typed with its extension, reads the model and writes four files into\n"
    "the current folder:\n";
constexpr std::string_view kEnglishAfterFiles =
    "It never overwrites a file: when one of the four exists already, the run\n"
    "ends with an error and leaves that file as it was. Move the outputs of a run\n"
    "away before the next one.\n"
    "\n"
    "The console is chosen at start:\n"
    "  1. standard input from a pipe or a file: the stream console, plain UTF-8\n"
    "     text on standard output;\n"
    "  2. otherwise, when an X display answers: the window;\n"
    "  3. otherwise, when standard input and output are terminals: the terminal\n"
    "     console (env -u DISPLAY spframe gets it on a desktop);\n"
    "  4. anything else: the stream console.\n"
    "To force the stream mode, give the name through a pipe:\n"
    "  echo portal.spf | spframe\n"
    "\n"
    "Options:\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n"
    "Any other argument is ignored.\n"
    "\n";
constexpr std::string_view kJapaneseBeforeFiles =
    "使い方: spframe [--help | --version]\n"
    "\n"
    "直接剛性法による立体ラーメン（3次元剛節骨組）の線形静的解析を行います。\n"
    "モデルファイルの名前を拡張子まで入力すると、モデルを読み込み、次の4つの\n"
    "ファイルを現在のフォルダーに書き出します。\n";
constexpr std::string_view kJapaneseAfterFiles =
    "ファイルを上書きすることはありません。4つのうち1つでも既にあると、解析は\n"
    "エラーで終わり、そのファイルは元のまま残ります。次に実行する前に、前回の\n"
    "出力ファイルを別の場所へ移してください。\n"
    "\n"
    "コンソールは起動時に次の順で選ばれます。\n"
    "  1. 標準入力がパイプかファイル：ストリームコンソール（標準出力へ UTF-8 の\n"
    "     テキスト）\n"
    "  2. それ以外で X ディスプレイにつながるとき：ウィンドウ\n"
    "  3. それ以外で標準入力と標準出力が端末のとき：端末コンソール（デスクトップ\n"
    "     では env -u DISPLAY spframe で使えます）\n"
    "  4. その他：ストリームコンソール\n"
    "ストリームモードにするには、ファイル名をパイプで渡します。\n"
    "  echo portal.spf | spframe\n"
    "\n"
    "オプション:\n"
    "  --help     この説明を表示して終了します\n"
    "  --version  バージョンを表示して終了します\n"
    "その他の引数は無視されます。\n";

// The four output files, the report first, with what each holds.
struct OutputFile {
  std::string_view name;
  std::string_view english;
  std::string_view japanese;
};
constexpr OutputFile kOutputFiles[] = {
    {analysis::kReportFile, "the report: nodal displacements, then member end forces",
     "計算結果：節点の変位と各部材の材端力"},
    {analysis::kStiffnessDumpFile, "the structure stiffness before the supports",
     "支点条件を入れる前の全体剛性マトリックス"},
    {analysis::kMemberStiffnessFile, "every member's stiffness in structure axes",
     "全体座標系での各部材の剛性マトリックス"},
    {analysis::kRotationFile, "every member's rotation matrix", "各部材の座標変換マトリックス"},
};

// One line of the file list, the contents starting in column 14, after the
// longest name: "  femkek.txt  the report: ...".
std::string FileLine(std::string_view name, std::string_view content) {
  constexpr std::size_t kContentColumn = 14;
  std::string line = "  " + std::string(name);
  line.append(line.size() < kContentColumn ? kContentColumn - line.size() : 1, ' ');
  return line + std::string(content) + "\n";
}

std::string Usage() {
  std::string text(kEnglishBeforeFiles);
  for (const OutputFile& file : kOutputFiles) text += FileLine(file.name, file.english);
  text += kEnglishAfterFiles;
  text += kJapaneseBeforeFiles;
  for (const OutputFile& file : kOutputFiles) text += FileLine(file.name, file.japanese);
  return text + std::string(kJapaneseAfterFiles);
}

enum class Request { Usage, Version };

// The first "--help" or "--version" before a "--", which ends the options as
// everywhere on Linux.
std::optional<Request> FindRequest(std::span<char* const> arguments) {
  for (const char* argument : arguments) {
    const std::string_view text = argument;
    if (text == "--") break;
    if (text == "--help") return Request::Usage;
    if (text == "--version") return Request::Version;
  }
  return std::nullopt;
}

// Writes the text and flushes, so that a full disk or a closed output is seen
// here and reported instead of ending silently with status 0.
int Answer(std::string_view text, std::FILE* out) {
  std::fwrite(text.data(), 1, text.size(), out);
  if (std::fflush(out) == 0 && !std::ferror(out)) return 0;
  std::fprintf(stderr, "%s: cannot write to standard output: %s\n", kProgramName,
               std::strerror(errno));
  return 1;
}

}  // namespace

std::optional<int> AnswerInformationRequest(std::span<char* const> command_line, std::FILE* out) {
  if (command_line.empty()) return std::nullopt;
  const std::optional<Request> request = FindRequest(command_line.subspan(1));
  if (!request) return std::nullopt;
  if (*request == Request::Usage) return Answer(Usage(), out);
  return Answer(std::string(kProgramName) + " " + common::kVersion + "\n", out);
}

}  // namespace app
