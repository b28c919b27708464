/*
 * Turns the way a run ended, with its error number, into one line of text for the user.
 * FailureReason chooses by the ending; where the model may be at fault it has FirstCheckError read
 * the file again, and a finding there takes precedence over the general words. IsEnvironmentError
 * keeps that check away from errors the model did not cause. The table in ErrorNumberWords is the
 * fallback when the check has nothing to say.
 */
#include "spframe_tool/run_failure.h"

#include <map>

#include "common/error_number.h"
#include "spframe_tool/findings.h"
#include "spframe_tool/model_check.h"
#include "spframe_tool/text_encoding.h"
#include "spframe_tool/tool_error.h"

namespace tool {

using common::ErrorNumber;

// A number that is not listed counts as the model's, so FailureReason then runs the model check on
// it.
bool IsEnvironmentError(int number) {
  switch (static_cast<ErrorNumber>(number)) {
    case ErrorNumber::OutOfMemory:
    case ErrorNumber::FileSystemFailure:
    case ErrorNumber::NameTooLongForSystem:
    case ErrorNumber::FileAlreadyExists:
    case ErrorNumber::TooManyOpenFiles:
    case ErrorNumber::DiskFull:
    case ErrorNumber::DeviceNotReady:
    case ErrorNumber::WriteProtected:
    case ErrorNumber::AccessDenied:
      return true;
    default:
      return false;
  }
}

namespace {

// The model check's first error, with its line and field; empty when it finds
// none or the file cannot be read.
std::string FirstCheckError(const std::string& model_path) {
  // Findings below Error are passed over, and the first Error in CheckModel's order wins. An
  // InputError from reading or checking the file ends in the empty string, so a caller falls back
  // on its general words instead of failing while it explains a failure.
  try {
    for (const Finding& f : CheckModel(ReadFileBytes(model_path))) {
      if (f.severity != Severity::Error) continue;
      std::string where;
      if (f.line > 0) where = "line " + std::to_string(f.line);
      if (f.field > 0) where += ", field " + std::to_string(f.field);
      return where.empty() ? f.message : where + ": " + f.message;
    }
  } catch (const InputError&) {
  }
  return "";
}

}  // namespace

std::string ErrorNumberWords(int number) {
  // Built once, on the first call, and only read after that. A new ErrorNumber without an entry
  // here gets the general phrase below.
  static const std::map<ErrorNumber, const char*> kWords = {
      {ErrorNumber::InvalidArgument, "an invalid argument or arithmetic"},
      {ErrorNumber::Overflow, "an arithmetic overflow"},
      {ErrorNumber::OutOfMemory, "not enough memory"},
      {ErrorNumber::SubscriptOutOfRange, "an index outside its table, or a table too large"},
      {ErrorNumber::DivisionByZero, "a division by zero"},
      {ErrorNumber::FieldTooLong, "a field longer than 32,767 bytes"},
      {ErrorNumber::FileSystemFailure, "a file-system failure (a file too large, an I/O error)"},
      {ErrorNumber::ReadPastEnd, "the model file ends early"},
      {ErrorNumber::BadFileName, "a file name the run cannot use"},
      {ErrorNumber::BadNumberField, "a field that is not a number where one is read"},
      {ErrorNumber::NameTooLongForSystem, "a file name too long for the file system"},
      {ErrorNumber::FileNotFound, "the file or a folder on its path does not exist"},
      {ErrorNumber::FileAlreadyExists, "an output file already exists"},
      {ErrorNumber::TooManyOpenFiles, "too many open files"},
      {ErrorNumber::DiskFull, "no space left on the device (or past the file-size limit)"},
      {ErrorNumber::DeviceNotReady, "the device does not answer"},
      {ErrorNumber::WriteProtected, "the medium is read-only"},
      {ErrorNumber::AccessDenied, "access denied (or the name is a folder)"},
  };
  const auto it = kWords.find(static_cast<ErrorNumber>(number));
  return it == kWords.end() ? "the run cannot go on" : it->second;
}

std::string FailureReason(RunEnd end, int error_number, const std::string& model_path) {
  switch (end) {
    case RunEnd::Solved:
      return "";
    case RunEnd::Interrupted:
      return "interrupted";
    case RunEnd::NoSuchFile:
      return "no such file: " + model_path;
    case RunEnd::NotAModel: {
      const std::string why = FirstCheckError(model_path);
      return "not a space-frame model file" + (why.empty() ? "" : ": " + why);
    }
    case RunEnd::NoSolution: {
      // A model can pass the check and still have no solution, so the general cause is given when
      // no error is found.
      const std::string why = FirstCheckError(model_path);
      return "no solution: " + (why.empty() ? "a load acts on a motion nothing resists" : why);
    }
    // Leaves the switch for the numbered errors handled below.
    case RunEnd::CannotSolve:
      break;
  }
  // A number of 0 or less stands for no number and gets no prefix.
  std::string words = error_number > 0 ? "error " + std::to_string(error_number) + ": " : "";
  // With a full disk, say, a finding in the model would be named as the cause though it had no
  // part in the failure, so the check is skipped and the number's own words are used.
  const std::string why = IsEnvironmentError(error_number) ? "" : FirstCheckError(model_path);
  return words + (why.empty() ? ErrorNumberWords(error_number) : why);
}

}  // namespace tool
