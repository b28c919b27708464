/*
 * Writes a complete output file or leaves the target name as it was. CheckNewFile refuses
 * unsuitable targets; WriteNewFile calls it first, fills a temporary file in the target's folder,
 * and only then gives it the final name by link or rename. Failures are thrown as InputError, with
 * the temporary file removed first if it had been created. A caller with several targets can run
 * CheckNewFile on each before writing the first, as the CSV export does.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "spframe_tool/commands.h"
#include "spframe_tool/model_source.h"
#include "spframe_tool/tool_error.h"

namespace tool {

void CheckNewFile(const std::string& path, bool force) {
  namespace fs = std::filesystem;
  const std::string name = fs::path(path).filename().string();
  // This refusal comes before the look at force, so --force cannot override it.
  if (IsRunOutputName(name)) {
    throw InputError("will not write " + path + ": that name belongs to the run's own files");
  }
  std::error_code error;
  // symlink_status does not follow links: a symbolic link, even a dangling one, counts as existing
  // and is refused below as not a regular file.
  const fs::file_status status = fs::symlink_status(path, error);
  if (fs::exists(status)) {
    if (!force) throw InputError(path + " exists; --force replaces it");
    if (!fs::is_regular_file(status)) {
      throw InputError("will not replace " + path + ": it is " +
                       (fs::is_directory(status) ? "a folder" : "not a regular file"));
    }
  }
  const fs::path parent = fs::path(path).parent_path();
  // A bare file name has an empty parent path, which stands for the current folder.
  const fs::path folder = parent.empty() ? fs::path(".") : parent;
  if (!fs::is_directory(folder, error)) {
    throw InputError("cannot write " + path + ": " + folder.string() + " is not a folder");
  }
  // Making, linking and renaming entries needs write and search permission on the folder, not on
  // the file.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw InputError("cannot write into " + folder.string() + ": " + std::strerror(errno));
  }
}

void WriteNewFile(const std::string& path, const std::string& bytes, bool force) {
  namespace fs = std::filesystem;
  CheckNewFile(path, force);
  std::error_code error;
  const fs::path folder = fs::path(path).parent_path();
  // The same folder keeps both names on one file system, which link and rename require. mkstemp
  // replaces the X's in place, so the string afterwards holds the real name.
  std::string temp = (folder / (".spframe-tool-XXXXXX")).string();
  const int fd = mkstemp(temp.data());
  if (fd < 0)
    throw InputError("cannot write into " + folder.string() + ": " + std::strerror(errno));
  // mkstemp makes the file private; a written file gets the usual 0666 less the umask.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd, 0666 & ~mask);
  ::close(fd);
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    // Tested after close, because buffered bytes may fail to reach the disk only when they are
    // flushed there.
    if (!file) {
      fs::remove(temp, error);
      throw InputError("cannot write " + path);
    }
  }
  if (!force) {
    // link() fails when the name exists, so a file that appeared meanwhile stays.
    if (::link(temp.c_str(), path.c_str()) != 0) {
      // Saved first, since the removal may change errno.
      const int why = errno;
      fs::remove(temp, error);
      throw InputError("cannot write " + path + ": " + std::strerror(why));
    }
    fs::remove(temp, error);
    return;
  }
  // Rename replaces an existing file in one step, so a reader sees either the old content or the
  // new one in full.
  fs::rename(temp, path, error);
  if (error) {
    fs::remove(temp, error);
    throw InputError("cannot write " + path + ": " + error.message());
  }
}

}  // namespace tool
