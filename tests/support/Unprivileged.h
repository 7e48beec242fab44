#pragma once
// File permissions do not bind root, and the tests run as root in CI: checks that depend on them
// run in a child process that has become an unprivileged user.
#include <cstdio>
#include <functional>

#include <grp.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelo::test {

inline constexpr uid_t kNobody = 65534;

// Runs `body` in a child process (as kNobody when we are root); its result is the exit code,
// or -1 when the child could not be made or did not exit, 100 when it could not drop root.
inline int RunUnprivileged(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 &&
            (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
            ::_exit(100);
        ::_exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

} // namespace ravelo::test
