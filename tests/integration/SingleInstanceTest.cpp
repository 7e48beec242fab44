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
constexpr int kTimeoutMs = 15000;

// Runs a blocking sender on its own thread while this thread serves the receiver's events.
template <class F> auto WhilePumping(F f) -> decltype(f()) {
    auto future = std::async(std::launch::async, std::move(f));
    while (future.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready)
        QTest::qWait(5);
    return future.get();
}

class SingleInstanceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(userFolder.isValid());
        name = SingleInstance::ServerNameFor(userFolder.path().toStdString());
    }
    QTemporaryDir userFolder;
    QString name;
};

TEST_F(SingleInstanceTest, NamesArePerUserAndPerUserFolder) {
    const QString def = SingleInstance::DefaultServerName();
    EXPECT_TRUE(def.endsWith(QStringLiteral("ravelo-%1").arg(::geteuid())));
    EXPECT_TRUE(name.startsWith(def + QLatin1Char('-')));
    EXPECT_EQ(name, SingleInstance::ServerNameFor(userFolder.path().toStdString() + "/"));
    EXPECT_NE(name, SingleInstance::ServerNameFor("/some/other/User/"));
}

TEST_F(SingleInstanceTest, FirstAndSecondInstance) {
    EXPECT_EQ(SingleInstance::SendUrl(name, "x", kTimeoutMs), Result::NoInstance);
    {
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
    std::vector<int> first(kStarts, -1);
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
    ASSERT_LT(static_cast<std::size_t>(path.size()), sizeof addr.sun_path);
    std::memcpy(addr.sun_path, path.constData(), path.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(name));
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
        [&] { ++activations; });

    const std::string url = "https://127.0.0.1:8080/p\xC3\xA4ge?q=1 2";
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, url, kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "", kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(urls, (std::vector<std::string>{url, ""}));
    EXPECT_EQ(activations, 1);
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
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(name, "u", kTimeoutMs); }),
              Result::Refused);
    EXPECT_EQ(calls, 1);
    // No activation handler: refused too.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendActivate(name, kTimeoutMs); }),
              Result::Refused);
}

TEST_F(SingleInstanceTest, LimitIs2559Bytes) {
    {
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
    QLocalServer::removeServer(name);
    ASSERT_TRUE(plain.listen(name));
    EXPECT_EQ(SingleInstance::SendUrl(name, std::string(2560, 'a'), kTimeoutMs), Result::TooLong);
    EXPECT_FALSE(plain.waitForNewConnection(300));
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

    const qint64 answered = WhilePumping([&]() -> qint64 {
        QLocalSocket s;
        s.connectToServer(name);
        if (!s.waitForConnected(kTimeoutMs)) return -2;
        QByteArray frame("U");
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
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kSenders; ++i)
        threads.emplace_back([&, i] {
            results[i] = SingleInstance::SendUrl(name, "url-" + std::to_string(i), kTimeoutMs);
            ++finished;
        });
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
    const QString openName = open.path() + "/sock";
    SingleInstance first(openName);
    ASSERT_TRUE(first.Listen());
    const QByteArray path = QFile::encodeName(openName);
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    int calls = 0;
    first.SetHandler(
        [&](const std::string&) {
            ++calls;
            return true;
        },
        [&] { ++calls; });

    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Only system calls from here on: 0 = hung up unanswered, other values = failure.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::memcpy(addr.sun_path, path.constData(), path.size());
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) ::_exit(11);
        const char frame[] = {'U', 0, 0, 0, 3, 'a', 'b', 'c'};
        if (::write(fd, frame, sizeof frame) != static_cast<ssize_t>(sizeof frame)) ::_exit(0);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) ::_exit(12);
        char ack;
        ::_exit(::read(fd, &ack, 1) == 1 ? 13 : 0);
    }
    int status = 0;
    bool reaped =
        QTest::qWaitFor([&] { return ::waitpid(child, &status, WNOHANG) == child; }, kTimeoutMs);
    if (!reaped) {
        ::kill(child, SIGKILL);
        ::waitpid(child, &status, 0);
    }
    ASSERT_TRUE(reaped);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(calls, 0);

    // The owner is still served.
    EXPECT_EQ(WhilePumping([&] { return SingleInstance::SendUrl(openName, "mine", kTimeoutMs); }),
              Result::Delivered);
    EXPECT_EQ(calls, 1);
}

} // namespace
} // namespace ravelo
