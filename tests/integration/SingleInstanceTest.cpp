/*
 * Tests how a second start finds the first one on a local socket and hands it a URL or an
 * activation request. The receiver lives on the test's own thread and works only while that thread
 * runs its event loop, whereas senders block until they have a result; so senders run on other
 * threads, and the test pumps events meanwhile. Raw sockets play peers that stall, hang up early
 * or send frames that SendUrl would not. The fixture derives the socket name from a temporary
 * folder, so an instance that is really running is not touched.
 */
#include "app/qt/SingleInstance.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <barrier>
#include <csignal>
#include <cstring>
#include <future>
#include <mutex>
#include <set>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ravelo {
namespace {

using Result = SingleInstance::SendResult;
// The limit for one send or one wait. Tests in which senders have to wait for something else use
// three times as much.
constexpr int kTimeoutMs = 15000;

// Runs a blocking sender on its own thread while this thread serves the receiver's events.
template <class F> auto WhilePumping(F f) -> decltype(f()) {
    // The async policy is required: a deferred task would never report ready, and the loop below
    // would not end.
    auto future = std::async(std::launch::async, std::move(f));
    // Only looks at the state without blocking. Blocking here would stop the receiver, and the
    // sender would wait for an answer that could not come.
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return future.get();
}

// A raw client on the name, so that a test decides byte by byte what a peer sends.
int RawConnect(const QString& name) {
    // The server name is used as the path of the socket file.
    const QByteArray path = QFile::encodeName(name);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.constData(), path.size());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        // The descriptor is closed already on this path; on success the caller owns it and has to
        // close it.
        return -1;
    }
    return fd;
}

bool WriteAll(int fd, const std::string& bytes) {
    // One write has to take everything, which is enough for these short frames. An empty text
    // writes 0 bytes and counts as success, as the silent case needs.
    return ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// A frame is one type byte, the length as four bytes with the highest first, then the payload.
// Frame('U', "abc") gives 'U', 0, 0, 0, 3, 'a', 'b', 'c'.
std::string Frame(char type, const std::string& payload) {
    const auto len = static_cast<quint32>(payload.size());
    std::string frame{type, char(len >> 24), char(len >> 16), char(len >> 8), char(len)};
    return frame + payload;
}

// True while the receiver has neither answered nor hung up.
bool StillOpen(int fd) {
    // With no waiting time, poll returns 0 if nothing has happened. An answer and a hang-up both
    // make it return 1.
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 0;
}

// Serves the receiver until it hangs up on fd; true when it did so without an answer.
bool HungUpUnanswered(int fd) {
    if (!QTest::qWaitFor([&] { return !StillOpen(fd); }, kTimeoutMs)) return false;
    char byte;
    // A byte read means that there was an answer; 0 is a plain hang-up and a negative result a
    // broken connection.
    return ::read(fd, &byte, 1) <= 0;
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(userFolder.isValid());
        // Each test has its own folder and so its own name, which keeps tests from meeting each
        // other's sockets.
        name = SingleInstance::ServerNameFor(userFolder.path().toStdString());
    }
    QTemporaryDir userFolder;
    QString name;
};

TEST_F(SingleInstanceTest, NamesArePerUserAndPerUserFolder) {
    const QString def = SingleInstance::DefaultServerName();
    EXPECT_TRUE(def.endsWith(QStringLiteral("ravelo-%1").arg(::geteuid())));
    EXPECT_TRUE(name.startsWith(def + QLatin1Char('-')));
    // A slash at the end must not change the name, or two spellings of the same folder would allow
    // two first instances.
    EXPECT_EQ(name, SingleInstance::ServerNameFor(userFolder.path().toStdString() + "/"));
    EXPECT_NE(name, SingleInstance::ServerNameFor("/some/other/User/"));
}

TEST_F(SingleInstanceTest, FirstAndSecondInstance) {
    // Nobody listens yet, so there is no receiver to serve and the call needs no pumping.
    EXPECT_EQ(SingleInstance::SendUrl(name, "x", kTimeoutMs), Result::NoInstance);
    {
        // The inner block ends the life of both objects, which frees the name for the third.
        SingleInstance first(name);
        ASSERT_TRUE(first.Listen());
        EXPECT_TRUE(first.IsListening());
        SingleInstance second(name);
        EXPECT_FALSE(second.Listen());
        EXPECT_FALSE(second.IsListening());
    }
    // The first one has gone: the next start is first again.
    SingleInstance third(name);
    EXPECT_TRUE(third.Listen());
}

TEST_F(SingleInstanceTest, SimultaneousStartsFindExactlyOneFirst) {
    constexpr int kStarts = 8;
    // Starts at -1, which neither count below includes, so a thread that never decided would show.
    // Each thread writes its own element.
    std::vector<int> first(kStarts, -1);
    // The first barrier lets all eight threads call Listen at nearly the same moment, so that they
    // really compete for the name.
    std::barrier ready(kStarts), done(kStarts);
    std::vector<std::thread> threads;
    for (int i = 0; i < kStarts; ++i)
        threads.emplace_back([&, i] {
            SingleInstance instance(name);
            ready.arrive_and_wait();
            first[i] = instance.Listen() ? 1 : 0;
            done.arrive_and_wait(); // keep every listener alive until all have decided
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(std::count(first.begin(), first.end(), 1), 1);
    EXPECT_EQ(std::count(first.begin(), first.end(), 0), kStarts - 1);
}

TEST_F(SingleInstanceTest, StaleSocketIsTakenOver) {
    // A socket file left by an instance that died: bound once, never listened on.
    const QByteArray path = QFile::encodeName(name);
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // Strictly less, because the path needs a zero byte behind it; that byte comes from the zeroed
    // structure.
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    // Closing a bound socket does not remove its file, which is just the leftover this test needs.
    ASSERT_TRUE(QFile::exists(name));
    // The file alone must not count as a running instance: nobody accepts a connection there.
    EXPECT_EQ(SingleInstance::SendUrl(name, "x", kTimeoutMs), Result::NoInstance);

    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    std::string got;
    first.SetHandler(
        [&](const std::string& arg) {
            got = arg;
            return true;
        },
        nullptr);
    // Listen returning true is not proof enough, so a real send shows that the new socket is the
    // one reached by name.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "after", kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(got, "after");
}

TEST_F(SingleInstanceTest, UrlAndActivateDeliveredAndAcknowledged) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    std::vector<std::string> urls;
    int activations = 0;
    first.SetHandler(
        [&](const std::string& arg) {
            urls.push_back(arg);
            return true;
        },
        [&] {
            ++activations;
            return true;
        });

    // Holds a two-byte UTF-8 letter and a space; the text must arrive byte for byte.
    const std::string url = "https://127.0.0.1:8080/p\xC3\xA4ge?q=1 2";
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, url, kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(urls, (std::vector<std::string>{url}));
    EXPECT_EQ(activations, 1);
}

TEST_F(SingleInstanceTest, ActivateWithoutMainWindowSaysSo) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    // The handler exists but reports that there is no window. That gives NoWindow, while a missing
    // activation handler gives Refused.
    first.SetHandler(nullptr, [] { return false; });
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::NoWindow);
}

// The text ends at its first zero byte; an empty text is refused without an answer.
TEST_F(SingleInstanceTest, ZeroBytesEndTheUrlAndEmptyOnesAreRefusedUnanswered) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    std::vector<std::string> urls;
    first.SetHandler(
        [&](const std::string& arg) {
            urls.push_back(arg);
            return true;
        },
        nullptr);
    using namespace std::string_literals;
    struct Case {
        const char* name;
        // The payloads use string literals with the s suffix, which keep their zero bytes. As
        // plain character pointers they would end at the first one, and the cases would no longer
        // differ as meant.
        std::string payload;
        Result result;
        std::vector<std::string> opened;
    } cases[] = {
        {"empty", "", Result::Failed, {}},
        {"zero byte first", "\0http://127.0.0.1/x"s, Result::Failed, {}},
        {"only a zero byte", "\0"s, Result::Failed, {}},
        {"text before a zero byte",
         "http://127.0.0.1/a\0junk"s,
         Result::Delivered,
         {"http://127.0.0.1/a"}},
    };
    // One receiver serves the four cases in turn, so the last one also shows that three refusals
    // do not stop it.
    for (const Case& c : cases) {
        urls.clear();
        EXPECT_EQ(
            WhilePumping([&] { return SingleInstance::SendUrl(name, c.payload, kTimeoutMs); }),
            c.result)
            << c.name;
        EXPECT_EQ(urls, c.opened) << c.name;
    }
}

TEST_F(SingleInstanceTest, HungConnectionsDoNotDelayARealSender) {
    SingleInstance first(name);
    // Limits far beyond the test's length: the sender must get through while they all hang.
    first.SetConnectionLimits(10 * kTimeoutMs, 10 * kTimeoutMs);
    ASSERT_TRUE(first.Listen());
    std::vector<int> hung;
    for (int i = 0; i < 12; ++i) {
        const int fd = RawConnect(name);
        ASSERT_GE(fd, 0);
        // Half say nothing, half stop in the middle of the header.
        if (i % 2) {
            // The length is given because the text contains a zero byte. Two bytes are less than
            // the five of a header.
            ASSERT_TRUE(WriteAll(fd, std::string("U\0", 2)));
        }
        hung.push_back(fd);
    }
    bool allHanging = false;
    std::string got;
    first.SetHandler(
        [&](const std::string& arg) {
            got = arg;
            // Checked inside the handler, at the moment of delivery; a check after the send could
            // not tell whether the others were still hanging then.
            allHanging = std::all_of(hung.begin(), hung.end(), StillOpen);
            return true;
        },
        nullptr);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "real", 3 * kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(got, "real");
    EXPECT_TRUE(allHanging);
    for (int fd : hung)
        ::close(fd);
}

TEST_F(SingleInstanceTest, SilentAndStalledConnectionsAreDroppedUnanswered) {
    SingleInstance first(name);
    // 200 ms for a peer that says nothing, 600 ms for a connection as a whole.
    first.SetConnectionLimits(200, 600);
    ASSERT_TRUE(first.Listen());
    int calls = 0;
    first.SetHandler(
        [&](const std::string&) {
            ++calls;
            return true;
        },
        nullptr);
    // The payload case cuts the 8-byte frame to 7: the header announces 3 bytes and only "ab"
    // follows.
    struct Case {
        const char* name;
        std::string sent;
    } cases[] = {
        {"silent", ""},                                             // the idle limit
        {"stalled in the header", "U"},                             // the overall limit
        {"stalled in the payload", Frame('U', "abc").substr(0, 7)}, // likewise
    };
    for (const Case& c : cases) {
        const int fd = RawConnect(name);
        ASSERT_GE(fd, 0) << c.name;
        ASSERT_TRUE(WriteAll(fd, c.sent)) << c.name;
        EXPECT_TRUE(HungUpUnanswered(fd)) << c.name;
        ::close(fd);
    }
    // A text that did not arrive completely never reaches the handler.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "next", kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(calls, 1);
}

// Start-up has not set the handler yet (its first dialog is open): URLs wait and go through in
// order once it exists; an activate learns that there is no main window.
TEST_F(SingleInstanceTest, UrlsWaitForTheHandlerInOrder) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    int waiting = 0;
    // Called once for each URL that has to wait, so the count tells when one has arrived at the
    // receiver.
    first.SetWaitingHandler([&] { ++waiting; });

    auto a = std::async(std::launch::async,
                        [&] { return SingleInstance::SendUrl(name, "a", 3 * kTimeoutMs); });
    // The next sender starts only after this URL is in the queue; otherwise the order of a and b
    // would be left to chance.
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == 1; }, kTimeoutMs));
    auto b = std::async(std::launch::async,
                        [&] { return SingleInstance::SendUrl(name, "b", 3 * kTimeoutMs); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == 2; }, kTimeoutMs));
    // A sender that hands over and hangs up at once: its URL is kept all the same.
    const int gone = RawConnect(name);
    ASSERT_GE(gone, 0);
    ASSERT_TRUE(WriteAll(gone, Frame('U', "c")));
    ::close(gone);
    ASSERT_TRUE(QTest::qWaitFor([&] { return waiting == 3; }, kTimeoutMs));
    // An activate is answered at once and not queued, so it does not raise the waiting count
    // either.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::NoWindow);

    std::vector<std::string> urls;
    first.SetHandler(
        [&](const std::string& arg) {
            urls.push_back(arg);
            return true;
        },
        [] { return true; });
    // The queue may go through after SetHandler has returned, so the test waits for the three
    // URLs.
    EXPECT_TRUE(QTest::qWaitFor([&] { return urls.size() == 3; }, kTimeoutMs));
    // Sender a has been blocked since it sent its URL. Fetching its result is done while pumping,
    // so that the answer can still reach it.
    EXPECT_EQ(WhilePumping([&] { return a.get(); }), Result::Delivered);
    EXPECT_EQ(WhilePumping([&] { return b.get(); }), Result::Delivered);
    EXPECT_EQ(urls, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(waiting, 3);
}

TEST_F(SingleInstanceTest, RefusingHandlerGivesRefused) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    int calls = 0;
    first.SetHandler(
        [&](const std::string&) {
            ++calls;
            return false;
        },
        nullptr);
    // The handler did get the URL and said no. Refused is an answer, unlike Failed, where the
    // receiver hangs up without one.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "u", kTimeoutMs); }),
              Result::Refused);
    EXPECT_EQ(calls, 1);
    // No activation handler: refused too.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::Refused);
}

TEST_F(SingleInstanceTest, LimitIs2559Bytes) {
    {
        // The block ends the receiver before the plain server below takes the same name.
        SingleInstance first(name);
        ASSERT_TRUE(first.Listen());
        std::string got;
        first.SetHandler(
            [&](const std::string& arg) {
                got = arg;
                return true;
            },
            nullptr);
        const std::string longest(SingleInstance::kMaxArgBytes, 'a');
        EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, longest, kTimeoutMs); }),
                  Result::Delivered);
        EXPECT_EQ(got, longest);
    }
    // One byte more is refused before any connection is made.
    QLocalServer plain;
    // Removes a leftover socket file, which would make the listen below fail.
    QLocalServer::removeServer(name);
    ASSERT_TRUE(plain.listen(name));
    EXPECT_EQ(SingleInstance::SendUrl(name, std::string(2560, 'a'), kTimeoutMs), Result::TooLong);
    // The send is synchronous: a connection it made would be waiting already.
    EXPECT_FALSE(plain.waitForNewConnection(0));
    EXPECT_FALSE(plain.hasPendingConnections());
}

TEST_F(SingleInstanceTest, OversizedFrameIsClosedUnreadAndServingGoesOn) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    int calls = 0;
    first.SetHandler(
        [&](const std::string&) {
            ++calls;
            return true;
        },
        nullptr);

    // Written with a plain socket, because SendUrl refuses this length itself and the receiver's
    // own check would never be reached.
    const qint64 answered = WhilePumping([&]() -> qint64 {
        QLocalSocket s;
        s.connectToServer(name);
        // A value of its own, so that a failed connection is not taken for the expected 0 bytes.
        if (!s.waitForConnected(kTimeoutMs)) return -2;
        QByteArray frame("U");
        // 2560 is 10 times 256, so the length bytes are 0, 0, 10, 0.
        const quint32 len = 2560;
        frame.append(char(len >> 24))
            .append(char(len >> 16))
            .append(char(len >> 8))
            .append(char(len));
        frame.append(QByteArray(2560, 'b'));
        s.write(frame);
        s.waitForBytesWritten(kTimeoutMs);
        // The receiver hangs up without an answer.
        while (s.state() == QLocalSocket::ConnectedState && s.bytesAvailable() == 0)
            if (!s.waitForReadyRead(kTimeoutMs)) break;
        return s.bytesAvailable();
    });
    EXPECT_EQ(answered, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "next", kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(calls, 1);
}

TEST_F(SingleInstanceTest, ConcurrentSendersAreServedOneAtATimeAndNoneLost) {
    SingleInstance first(name);
    ASSERT_TRUE(first.Listen());
    std::set<std::string> received;
    // The wait in the handler runs the event loop again. If the receiver took another URL during
    // it, the handler would be entered a second time and the depth would reach 2.
    int depth = 0, maxDepth = 0;
    first.SetHandler(
        [&](const std::string& arg) {
            ++depth;
            maxDepth = std::max(maxDepth, depth);
            // Give the other senders every chance to be served in between.
            QTest::qWait(10);
            received.insert(arg);
            --depth;
            return true;
        },
        nullptr);

    constexpr int kSenders = 10;
    std::vector<Result> results(kSenders, Result::Failed);
    // Read by the test's thread while the senders raise it, hence atomic. Each sender stores its
    // result before it counts itself.
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSenders; ++i)
        threads.emplace_back([&, i] {
            results[i] = SingleInstance::SendUrl(name, "url-" + std::to_string(i), kTimeoutMs);
            ++finished;
        });
    // Joining straight away would block the thread that serves the senders. A timeout is only
    // noted, not fatal, because leaving the test with unjoined threads would end the whole
    // process.
    EXPECT_TRUE(QTest::qWaitFor([&] { return finished.load() == kSenders; }, 3 * kTimeoutMs));
    for (auto& t : threads)
        t.join();

    std::set<std::string> expected;
    for (int i = 0; i < kSenders; ++i) {
        EXPECT_EQ(results[i], Result::Delivered) << i;
        expected.insert("url-" + std::to_string(i));
    }
    EXPECT_EQ(received, expected);
    EXPECT_EQ(maxDepth, 1);
}

// Another user's process that reaches the socket gets no service.
TEST_F(SingleInstanceTest, OtherUsersAreRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    // A folder every user can enter, and a socket anyone may connect to, so that only the
    // peer check stands between the other user and the handler.
    QTemporaryDir open(QDir::tempPath() + "/ravelo-open-XXXXXX");
    ASSERT_TRUE(open.isValid());
    ::chmod(QFile::encodeName(open.path()).constData(), 0755);
    // A path of the test's own choice, since the folder of the fixture is open to its owner alone.
    const QString openName = open.path() + "/sock";
    SingleInstance first(openName);
    ASSERT_TRUE(first.Listen());
    const QByteArray path = QFile::encodeName(openName);
    // On Linux, connecting needs write permission on the socket file.
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    int calls = 0;
    first.SetHandler(
        [&](const std::string&) {
            ++calls;
            return true;
        },
        [&] {
            ++calls;
            return true;
        });

    // The path is prepared before the fork, so the child does not have to allocate memory.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: 0 = hung up unanswered, other values = failure.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        // The group was changed before the user, because after giving up root the process may no
        // longer change its group.
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(11);
        const char frame[] = {'U', 0, 0, 0, 3, 'a', 'b', 'c'};
        // A write can fail because the receiver has hung up already, which is the expected
        // outcome, so it counts as success.
        if (::write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) ::_exit(0);
        pollfd p{fd, POLLIN, 0};
        // Ten seconds with neither an answer nor a hang-up is a failure with its own code.
        if (::poll(&p, 1, 10000) <= 0) ::_exit(12);
        char ack;
        ::_exit(::read(fd, &ack, 1) == 1 ? 13 : 0);
    }
    int status = 0;
    // Asks for the child without blocking, because the receiver has to be served on this thread
    // while the child waits.
    bool reaped =
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kTimeoutMs);
    // The child is ended and collected before the assertion, which would leave the test and the
    // child behind.
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(reaped);
    // The exit code below has a meaning only if the child ended by itself and not by a signal.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls, 0);

    // The owner is still served.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(openName, "mine", kTimeoutMs); }),
              Result::Delivered);
    // The one call comes from the owner; the other user's frame added none.
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace ravelo
