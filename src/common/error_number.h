#pragma once

#include <exception>

namespace common {

// Every failure of the program is reported as one of these numbers. Raising never
// returns; the one trap of the main procedure decides what follows (63 leads back
// to the prompt, every other number ends the run with "解けません").
enum class ErrorNumber : int {
  // Arithmetic, arrays and arguments.
  InvalidArgument = 5,      // invalid arithmetic (0/0), a negative table bound, a console
                            // position or colour out of range, a malformed option field
                            // in a file name, a number pattern without a field
  Overflow = 6,             // an arithmetic result or a stored value overflows; a value
                            // rounded to a 32-bit integer lies outside its range
  OutOfMemory = 7,          // memory for a table or a file buffer cannot be obtained
  SubscriptOutOfRange = 9,  // a table index outside 0..B; a table over 2^31 - 1 bytes
  TableCreatedTwice = 10,   // a table is created a second time
  DivisionByZero = 11,      // a division by zero
  TypeMismatch = 13,        // a number written with a pattern whose field is not numeric
  FieldTooLong = 15,        // a field of an input file longer than 32,767 bytes

  // Text files.
  FileSystemFailure = 27,     // a file-system failure that no other number describes
  BadChannelNumber = 50,      // a channel number outside 1..255
  BadFileMode = 51,           // a read from an output channel, a write to an input channel;
                              // a file name with a numeric option field
  ChannelAlreadyOpen = 52,    // an open of a channel that is already open
  ReadPastEnd = 54,           // a read at or after the end of an input file
  BadFileName = 55,           // an empty name, over 255 bytes, holding "?" or "*", or
                              // one that the file system rejects
  ChannelNotOpen = 57,        // a read or a write on a channel that is not open
  BadNumberField = 58,        // a numeric field that is empty, quoted, has no digit or is
                              // out of the target's range
  NameTooLongForSystem = 61,  // the file system finds the name too long
  FileNotFound = 63,          // the file, or a folder on its path, does not exist
  FileAlreadyExists = 64,     // an open for output of a file that already exists
  TooManyOpenFiles = 66,      // the process may open no more files
  DiskFull = 67,              // no space is left on the device
  DeviceNotReady = 72,        // the device does not answer
  WriteProtected = 73,        // the medium is read-only
  AccessDenied = 75,          // access is denied, the file is in use, or it is a folder
};

// The exception that carries a numbered error from where it is raised to the trap.
class NumberedError : public std::exception {
 public:
  explicit NumberedError(ErrorNumber number) : number_(number) {}
  ErrorNumber Number() const { return number_; }
  const char* what() const noexcept override { return "numbered error"; }

 private:
  ErrorNumber number_;
};

[[noreturn]] void Raise(ErrorNumber number);

// Ends the run without a message: the user closed the console, or the solvability
// test failed after showing its own message. The main procedure closes every file.
struct EndOfRun {};

[[noreturn]] void EndRun();

}  // namespace common
