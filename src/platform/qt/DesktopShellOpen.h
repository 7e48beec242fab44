#pragma once
// The desktop's side of ShellOpen: its application for a folder, file or URL, and programs
// started directly with an argument list.
#include "platform/ShellOpen.h"

namespace ravelo {

class DesktopShellOpen : public ShellOpen {
  public:
    bool Open(const std::string& target) override;
    bool Run(const std::string& program, const std::vector<std::string>& args,
             const std::string& workDir) override;
};

} // namespace ravelo
