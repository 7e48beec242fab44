// Whole-process start-up: from exec of ravelo with a URL to the load event of that page, which
// the page reports by requesting /loaded from the benchmark's own loopback server.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Runs the ravelo binary as a child process against a small HTTP server in this process, and times
// from just before the fork until the page's onload handler requests /loaded. The server handles
// one connection at a time and closes it after a single reply. The socket is already listening
// when the child is forked, so an early connection waits in the backlog until the parent begins to
// serve.
const char kPage[] = "<html><head><title>first</title></head>"
                     "<body onload=\"new Image().src='/loaded'\">first page</body></html>";

// The port is left at zero in the bind address, so the kernel picks a free one and getsockname
// reads it back. On failure the result is -1 and port is unchanged.
int ListenLoopback(int& port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    port = ntohs(addr.sin_port);
    return fd;
}

// Serves requests until /loaded arrives or the deadline passes; true when it arrived.
bool ServeUntilLoaded(int listenFd, std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{listenFd, POLLIN, 0};
        // Waking at least every 100 ms lets the loop check the deadline even when nobody connects.
        if (::poll(&p, 1, 100) <= 0) continue;
        int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (c < 0) continue;
        std::string req;
        char buf[2048];
        pollfd cp{c, POLLIN, 0};
        // The headers may arrive in several reads, so this collects them up to the blank line. A
        // peer that closes or stays silent for two seconds ends the wait, and whatever came is
        // judged as it stands.
        while (req.find("\r\n\r\n") == std::string::npos && ::poll(&cp, 1, 2000) > 0) {
            ssize_t n = ::read(c, buf, sizeof buf);
            if (n <= 0) break;
            req.append(buf, static_cast<size_t>(n));
        }
        // rfind at position 0 is a prefix test: "GET /loaded HTTP/1.1" matches, while a request
        // for an icon gets an empty 200 reply and serving goes on.
        const bool loaded = req.rfind("GET /loaded", 0) == 0;
        const std::string body = req.rfind("GET /first.html", 0) == 0 ? kPage : "";
        const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" +
                                  body;
        [[maybe_unused]] ssize_t w = ::write(c, reply.data(), reply.size());
        ::close(c);
        if (loaded) return true;
    }
    return false;
}

void BM_StartupToFirstPage(benchmark::State& state) {
    const fs::path exe = fs::path(RAVELO_BINARY_DIR) / "ravelo";
    if (!fs::exists(exe)) {
        state.SkipWithError("ravelo is not built");
        return;
    }
    // The final 0 keeps a platform the caller has already chosen. The child inherits both
    // variables.
    if (!std::getenv("DISPLAY")) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 1);
    const fs::path user =
        fs::temp_directory_path() / ("ravelo-bench-" + std::to_string(::getpid()));
    for (auto _ : state) {
        state.PauseTiming();
        // Every repetition starts from an empty user folder, so nothing saved by the previous run
        // affects it.
        fs::remove_all(user);
        fs::create_directories(user);
        std::ofstream(user / "Ravelo.ini", std::ios::binary)
            << "[Settings]\r\nUseLngFile=0\r\nStartupMode=6\r\nConfirmExit=0\r\n"
               "ConfirmExitDowning=0\r\n";
        int port = 0;
        const int lfd = ListenLoopback(port);
        const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/first.html";
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // The child's output is discarded to keep the report readable. _exit is reached only
            // if execl fails, and it skips the exit handlers copied from the parent.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            const std::string dir = user.string();
            ::execl(exe.c_str(), exe.c_str(), url.c_str(), "--user-data-dir", dir.c_str(),
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const bool ok = ServeUntilLoaded(lfd, start + std::chrono::seconds(60));
        // Taken before the child is told to stop, so its shutdown is not counted.
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

        state.PauseTiming();
        ::kill(pid, SIGTERM);
        int status = 0;
        ::waitpid(pid, &status, 0);
        ::close(lfd);
        if (!ok) {
            state.SkipWithError("the first page never finished loading");
            break;
        }
        state.SetIterationTime(seconds);
        state.ResumeTiming();
    }
    fs::remove_all(user);
}

} // namespace

BENCHMARK(BM_StartupToFirstPage)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

BENCHMARK_MAIN();
