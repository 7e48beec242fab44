#pragma once
// Handing something to the desktop instead of a page: a folder or file opened by the desktop's
// own application, a program started with its arguments. Never through a shell command line.
#include <string>
#include <vector>

namespace ravelo {

class ShellOpen {
  public:
    virtual ~ShellOpen() = default;
    // Opens a folder, file or URL with the desktop's application for it ("open"). False when
    // nothing took it.
    virtual bool Open(const std::string& target) = 0;
    // Starts program with args (each one argument, never split or interpreted) in workDir ("" =
    // the current folder). False when it could not be started.
    virtual bool Run(const std::string& program, const std::vector<std::string>& args,
                     const std::string& workDir) = 0;
};

} // namespace ravelo
