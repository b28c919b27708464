#pragma once

// Why a run of the analysis failed, in words, for the batch commands: the
// model check's first error where the model is at fault, otherwise what the
// error number means.

#include <string>

#include "spframe_tool/model_console.h"

namespace tool {

// An error of the files the run writes or of the machine (memory, a full
// disk, access), which says nothing about the model.
bool IsEnvironmentError(int number);

// What error `number` means ("no space left on the device" for 67); a general
// phrase for a number without words of its own.
std::string ErrorNumberWords(int number);

// One line for a run that did not solve: "error 58: line 9, field 4: ...",
// "no solution: ...", "not a model file: ...". `model_path` is read again for
// the model check when the fault lies in the model.
std::string FailureReason(RunEnd end, int error_number, const std::string& model_path);

}  // namespace tool
