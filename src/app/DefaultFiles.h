#pragma once
// The user folder and the files a fresh user folder is seeded with from the program's Resource
// folder ("<name>.default"). A file is copied only when the user's copy does not exist; one that
// exists but cannot be read (no permission, no descriptors left, an I/O error) is the user's
// and is left alone, and the program runs on defaults. A copy is written to a temporary file and
// renamed into place, so an interrupted copy never leaves half a file; through a link to nothing
// it creates the link's target. Failures are silent: every key then takes its default.
#include <filesystem>
#include <string>
#include <vector>

#include "base/AtomicFile.h" // IsMissingFile, CanOpenForReading
#include "platform/ProgramPaths.h"

namespace ravelo {

// Creates the user folder with all missing parents; true when it exists afterwards.
bool EnsureUserFolder(const ProgramPaths& paths);

// Copies resourceFolder/<name>.default to userFolder/<name> when the target is missing.
// True when a copy was made.
bool CopyDefaultFile(const std::filesystem::path& resourceFolder,
                     const std::filesystem::path& userFolder, const std::string& name);

// Ravelo.ini, SearchEngine.ini, Filter.ini, in that order, before any key is read.
// The result lists the files copied, in the order they were copied.
std::vector<std::string> CopyEarlyDefaultFiles(const ProgramPaths& paths);

// DownManager.ini, CollectorScript.txt, Proxy.ini, in that order (deferred initialisation).
std::vector<std::string> CopyDeferredDefaultFiles(const ProgramPaths& paths);

} // namespace ravelo
