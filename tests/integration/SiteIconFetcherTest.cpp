// The site-icon fetch against loopback servers: good icons in two formats, answers that are no
// icon, answers too large to take (announced or streamed), and a server that never answers.
#include "frame/qt/SiteIconFetcher.h"

#include "TestHttpServer.h"

#include <QBuffer>
#include <QHostAddress>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ravelo {
namespace {

// An upper bound, not a delay: each wait returns as soon as its condition holds, so a passing run
// spends far less.
constexpr int kWaitMs = 20000;

// A format without an image writer makes the save fail, which is recorded under the format's name.
// The test then goes on with whatever bytes were written.
QByteArray Encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, format)) << format;
    return bytes;
}

QImage Filled(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_ARGB32);
    // A new QImage of a given size has undefined pixels, so the fill is what makes the colour
    // checks reliable.
    image.fill(color);
    return image;
}

// The reflected CRC-32 that PNG chunks carry, worked out bit by bit without a table. Both the
// starting value and the final inversion belong to the definition.
quint32 Crc32(const QByteArray& data) {
    quint32 crc = 0xFFFFFFFFu;
    for (const char ch : data) {
        // The cast matters for bytes of 0x80 and up: where char is signed, they would otherwise be
        // sign-extended and disturb the upper 24 bits.
        crc ^= static_cast<quint8>(ch);
        // Subtracting the low bit from zero gives a mask of all ones or all zeros, so the
        // polynomial is mixed in exactly when a 1 is shifted out.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Most significant byte first, as PNG stores its numbers: 40000 is 0x9C40 and becomes 00 00 9C 40.
QByteArray BigEndian(quint32 v) {
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
    return out;
}

// A well-formed PNG header announcing a picture far larger than any icon, with no pixels.
QByteArray PngClaiming(quint32 w, quint32 h) {
    // The chunk type stays in this buffer because the checksum covers type and data. The length
    // field counts data alone: 4 + 4 + 5 = 13, although the buffer holds 17 bytes.
    QByteArray ihdr = "IHDR" + BigEndian(w) + BigEndian(h);
    // The explicit size keeps the trailing zero bytes, which a plain string literal would lose.
    // The first two values mean 8 bits per channel and RGBA.
    ihdr += QByteArray("\x08\x06\x00\x00\x00", 5);
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png += BigEndian(13) + ihdr + BigEndian(Crc32(ihdr));
    return png;
}

// Noise does not compress: a PNG of it is larger than the fetch takes.
QByteArray LargePng() {
    QImage image(200, 200, QImage::Format_ARGB32);
    // A fixed seed gives the same picture on every run. The raw pixels take 200 x 200 x 4 = 160000
    // bytes, well above 64 KiB.
    quint32 x = 12345;
    for (int y = 0; y < image.height(); ++y)
        for (int i = 0; i < image.width(); ++i) {
            // The unsigned multiplication wraps modulo 2^32, which the generator relies on.
            x = x * 1664525u + 1013904223u;
            image.setPixel(i, y, x);
        }
    return Encoded(image, "PNG");
}

QColor CentreOf(const QIcon& icon) {
    return icon.pixmap(SiteIconFetcher::kIconSize, SiteIconFetcher::kIconSize)
        .toImage()
        .pixelColor(8, 8);
}

// This string is both what Fetch is given and what the signals carry as their first argument, so
// tests can match an answer to its server.
std::string RootOf(const test::TestHttpServer& server) {
    return server.Url("/").toString().toStdString();
}

TEST(SiteIconFetcherTest, EachAnswerGivesAnIconOrNone) {
    struct Case {
        const char* name;
        QByteArray body;
        // When false, no route is registered and the server is left to refuse the path.
        bool routed;
        std::optional<QColor> icon; // the centre colour of the icon; nothing: no icon
    };
    const QByteArray png = Encoded(Filled(32, 32, Qt::red), "PNG");
    // The order counts: the check after the loop finds the wide picture at index 3. The corrupt
    // bytes are given a length of 23 because they begin with a zero byte.
    const std::vector<Case> cases = {
        {"a PNG scaled down to 16", png, true, QColor(Qt::red)},
        {"an ICO of 16", Encoded(Filled(16, 16, Qt::blue), "ICO"), true, QColor(Qt::blue)},
        {"a small BMP scaled up", Encoded(Filled(8, 8, Qt::green), "BMP"), true, QColor(Qt::green)},
        {"a wide picture keeps its shape", Encoded(Filled(64, 16, Qt::yellow), "PNG"), true,
         QColor(Qt::yellow)},
        {"corrupt bytes", QByteArray("\x00\x00\x01\x00garbage-not-an-icon", 23), true,
         std::nullopt},
        {"a cut-off PNG", png.left(png.size() / 2), true, std::nullopt},
        {"an HTML page", "<html><body>no icon here</body></html>", true, std::nullopt},
        {"an empty answer", QByteArray(), true, std::nullopt},
        {"a PNG that claims 40000 x 40000", PngClaiming(40000, 40000), true, std::nullopt},
        {"a PNG larger than 64 KiB", LargePng(), true, std::nullopt},
        {"404", QByteArray(), false, std::nullopt},
    };
    SiteIconFetcher fetcher;
    QSignalSpy ready(&fetcher, &SiteIconFetcher::iconReady);
    QSignalSpy missing(&fetcher, &SiteIconFetcher::iconMissing);
    // One server per case means one port per case, which makes each root unique. The servers must
    // stay alive until all answers are in.
    std::vector<std::unique_ptr<test::TestHttpServer>> servers;
    for (const Case& c : cases) {
        auto server = std::make_unique<test::TestHttpServer>();
        ASSERT_TRUE(server->Start());
        if (c.routed) server->Route("/favicon.ico", c.body, "image/x-icon");
        fetcher.Fetch(RootOf(*server));
        servers.push_back(std::move(server));
    }
    // Never signalled from inside Fetch.
    EXPECT_EQ(ready.count() + missing.count(), 0);
    // Each case ends in one of the two signals, so their sum tells when the whole batch is done.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ready.count() + missing.count() == static_cast<int>(cases.size()); },
        kWaitMs));
    EXPECT_EQ(fetcher.Pending(), 0);

    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString root = QString::fromStdString(RootOf(*servers[i]));
        EXPECT_EQ(servers[i]->Hits("/favicon.ico"), 1);
        // The fetches overlap and may finish in any order, so a result is looked up by its root,
        // not by its position in the spy.
        const auto gotIcon =
            std::find_if(ready.begin(), ready.end(),
                         [&](const QList<QVariant>& a) { return a.at(0).toString() == root; });
        const bool gotMissing =
            std::any_of(missing.begin(), missing.end(),
                        [&](const QList<QVariant>& a) { return a.at(0).toString() == root; });
        // Leaving here keeps the lines below from reading an empty optional or the end iterator.
        if (!c.icon) {
            EXPECT_EQ(gotIcon, ready.end());
            EXPECT_TRUE(gotMissing);
            continue;
        }
        ASSERT_NE(gotIcon, ready.end());
        EXPECT_FALSE(gotMissing);
        const QIcon icon = gotIcon->at(1).value<QIcon>();
        const QImage image = icon.pixmap(16, 16).toImage();
        EXPECT_EQ(image.size(), QSize(16, 16));
        EXPECT_EQ(CentreOf(icon), *c.icon);
    }
    // The wide picture sits centred on a transparent square.
    const QString wideRoot = QString::fromStdString(RootOf(*servers[3]));
    for (const QList<QVariant>& a : ready) {
        if (a.at(0).toString() != wideRoot) continue;
        // Fitting 64 x 16 into 16 x 16 gives 16 x 4, which covers rows 6 to 9 when centred. Pixel
        // (8, 0) is therefore padding, while the centre pixel (8, 8) is yellow.
        EXPECT_EQ(a.at(1).value<QIcon>().pixmap(16, 16).toImage().pixelColor(8, 0).alpha(), 0);
    }
}

TEST(SiteIconFetcherTest, OneFetchPerRootWhileItRuns) {
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    server.Route("/favicon.ico", Encoded(Filled(16, 16, Qt::red), "PNG"), "image/png");
    SiteIconFetcher fetcher;
    QSignalSpy ready(&fetcher, &SiteIconFetcher::iconReady);
    // No event loop runs between these calls, so the first fetch is still pending when the second
    // and third arrive.
    for (int i = 0; i < 3; ++i)
        fetcher.Fetch(RootOf(server));
    EXPECT_EQ(fetcher.Pending(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() >= 1; }, kWaitMs));
    EXPECT_EQ(server.Hits("/favicon.ico"), 1);
    EXPECT_EQ(ready.count(), 1);
}

TEST(SiteIconFetcherTest, WhatIsNoSiteRootIsMissingWithoutARequest) {
    SiteIconFetcher fetcher;
    QSignalSpy missing(&fetcher, &SiteIconFetcher::iconMissing);
    // One root for each reason to refuse: a scheme other than web, a path below the root, a URL
    // without a host, and an empty string.
    const std::vector<std::string> roots = {"ftp://127.0.0.1/", "http://127.0.0.1/page/",
                                            "about:blank", ""};
    for (const std::string& root : roots)
        fetcher.Fetch(root);
    // The refusals are reported later, from the event loop, and do not count as pending in the
    // meantime.
    EXPECT_EQ(missing.count(), 0);
    EXPECT_EQ(fetcher.Pending(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.count() == 4; }, kWaitMs));
    // The signals are expected in the order of the calls, and the wait above makes sure that all
    // four exist.
    for (std::size_t i = 0; i < roots.size(); ++i)
        EXPECT_EQ(missing.at(static_cast<int>(i)).at(0).toString().toStdString(), roots[i]);
}

// Answers every request with an endless icon body without a length, until the client leaves.
class EndlessServer : public QObject {
  public:
    static constexpr qint64 kCap = 64 * 1024 * 1024; // the server itself stops here
    bool Start() {
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied. The
            // sockets remain children of the server, which deletes them.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                socket_ = s;
                connect(s, &QTcpSocket::disconnected, this, [this] { gone_ = true; });
                connect(s, &QTcpSocket::readyRead, this, [this, s] {
                    // A request may arrive in pieces. Peeking leaves the bytes buffered until the
                    // blank line that ends the headers is there, and the flag stops a second
                    // answer.
                    if (started_ || !s->peek(8192).contains("\r\n\r\n")) return;
                    started_ = true;
                    s->readAll();
                    // Without a Content-Length, the body lasts until the connection closes, so the
                    // client cannot know its size beforehand and has to count what arrives.
                    s->write("HTTP/1.0 200 OK\r\nContent-Type: image/x-icon\r\n\r\n");
                    More();
                });
                connect(s, &QTcpSocket::bytesWritten, this, [this] { More(); });
            }
        });
        return server_.listen(QHostAddress::LocalHost, 0);
    }
    // Queues one more chunk once the previous one has drained. It is called again on each
    // bytesWritten, so the data flows at the client's pace and memory use stays at about one
    // chunk.
    void More() {
        if (!socket_ || gone_ || written_ >= kCap || socket_->bytesToWrite() > 0) return;
        const QByteArray chunk(64 * 1024, 'A');
        // Counts bytes accepted by the socket, which can be ahead of what the client has read.
        written_ += socket_->write(chunk);
    }
    std::string Root() const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + "/";
    }
    bool Gone() const { return gone_; }
    qint64 Written() const { return written_; }

  private:
    QTcpServer server_;
    QTcpSocket* socket_ = nullptr;
    bool started_ = false;
    bool gone_ = false;
    qint64 written_ = 0;
};

TEST(SiteIconFetcherTest, StreamedBodyIsCutAtTheLimit) {
    EndlessServer server;
    ASSERT_TRUE(server.Start());
    SiteIconFetcher fetcher;
    QSignalSpy missing(&fetcher, &SiteIconFetcher::iconMissing);
    fetcher.Fetch(server.Root());
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.count() == 1; }, kWaitMs));
    // The fetch hung up long before the server ran out of data.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Gone(); }, kWaitMs));
    // Staying below the cap shows that the client left while data was still being offered:
    // reaching it would take 1024 chunks of 64 KiB.
    EXPECT_LT(server.Written(), EndlessServer::kCap);
}

TEST(SiteIconFetcherTest, SilentServerEndsAtTheTimeoutAndHoldsUpNothing) {
    // Accepts connections and says nothing.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    std::vector<QTcpSocket*> held;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            held.push_back(s);
    });
    test::TestHttpServer good;
    ASSERT_TRUE(good.Start());
    good.Route("/favicon.ico", Encoded(Filled(16, 16, Qt::blue), "ICO"), "image/x-icon");

    SiteIconFetcher fetcher; // the real timeout
    QSignalSpy ready(&fetcher, &SiteIconFetcher::iconReady);
    QSignalSpy missing(&fetcher, &SiteIconFetcher::iconMissing);
    const std::string silentRoot = "http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/";
    // The silent site goes first on purpose: if fetches ran one after another, the good one would
    // be stuck behind it.
    fetcher.Fetch(silentRoot);
    fetcher.Fetch(RootOf(good));

    // The other site's icon arrives while the silent one is still waiting.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ready.count() == 1; }, kWaitMs));
    EXPECT_EQ(missing.count(), 0);
    EXPECT_EQ(fetcher.Pending(), 1);
    // Shows that the pending fetch is waiting for an answer and not for a connection yet to be
    // made.
    EXPECT_FALSE(held.empty()) << "the silent server was reached";

    // The fetcher's own timeout has to run out first; the extra time is slack for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.count() == 1; },
                                static_cast<int>(SiteIconFetcher::kTimeout.count()) + kWaitMs));
    EXPECT_EQ(missing.at(0).at(0).toString().toStdString(), silentRoot);
    EXPECT_EQ(fetcher.Pending(), 0);
}

TEST(SiteIconFetcherTest, EngineIconsAreOfferedForTheirSiteRoot) {
    SiteIconFetcher fetcher;
    QSignalSpy ready(&fetcher, &SiteIconFetcher::iconReady);
    QPixmap big(48, 48);
    big.fill(Qt::green);
    // Not a web page, or no icon at all: nothing is offered.
    fetcher.Offer(QUrl("about:blank"), QIcon(big));
    fetcher.Offer(QUrl("file:///tmp/page.html"), QIcon(big));
    fetcher.Offer(QUrl("http://127.0.0.1:81/page"), QIcon());
    // The offered root drops the user info, path and query, keeps the port and puts the host in
    // lower case.
    fetcher.Offer(QUrl("http://user:pw@Site.Example:81/deep/page?q=1"), QIcon(big));
    // Checked without running the event loop, so Offer has to signal before it returns, unlike
    // Fetch.
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), "http://site.example:81/");
    const QIcon icon = ready.at(0).at(1).value<QIcon>();
    EXPECT_EQ(icon.pixmap(16, 16).toImage().size(), QSize(16, 16));
    EXPECT_EQ(CentreOf(icon), QColor(Qt::green));
}

TEST(SiteIconFetcherTest, DroppingTheFetcherWithFetchesRunningIsSafe) {
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost, 0));
    bool reached = false;
    QObject::connect(&silent, &QTcpServer::newConnection, [&] { reached = true; });
    int emitted = 0;
    {
        SiteIconFetcher fetcher;
        // The connection lasts until the QObject base is destroyed, so a signal sent from the
        // fetcher's own destructor would be counted too.
        QObject::connect(&fetcher, &SiteIconFetcher::iconMissing, [&] { ++emitted; });
        fetcher.Fetch("http://127.0.0.1:" + std::to_string(silent.serverPort()) + "/");
        // Waiting for the connection makes sure a fetch is really under way when the scope ends
        // and destroys the fetcher.
        ASSERT_TRUE(QTest::qWaitFor([&] { return reached; }, kWaitMs));
    }
    // Events that were already queued for the fetch run against nothing.
    QCoreApplication::processEvents();
    EXPECT_EQ(emitted, 0);
}

} // namespace
} // namespace ravelo
