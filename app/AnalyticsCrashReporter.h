#pragma once

#include <filesystem>
#include <string>

namespace nimbrel {

// Writes a crash report when the process receives a fatal signal (SIGSEGV, SIGBUS, SIGILL,
// SIGFPE, SIGABRT), then lets the signal take its default course. Everything the handler needs
// is prepared at install time; the handler itself only makes async-signal-safe calls.
//
// A report is a text file "crash-<unix time>-<pid>.txt" in the directory:
//   signal: 11 SIGSEGV
//   time: 2026-12-13T14:22:05Z (1797171725)
//   version: 0.1.0
//   stack:
//   <one frame per line>
namespace AnalyticsCrashReporter {

// Installs the handlers (once per process; a second call only changes directory and version).
// False, with the reason logged, when the directory cannot be made.
bool install(std::filesystem::path const& directory, std::string const& version);

}

}
