#pragma once

// Fontconfig and D-Bus keep their caches to the end of the process; the leak checker
// of a sanitizer build must not count them as leaks of the program. Included by the
// one source file of each program that starts Qt (weak, so that two such files in
// one program are no conflict).

#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
#endif
