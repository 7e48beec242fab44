/*
 * Answers HTTP requests on the loopback interface from a table of fixed bodies and records what
 * was asked for. Start has to succeed before Port and Url are of use, because the system picks the
 * port. A connection gets one reply, the routed body or a 404, and is then closed. The table is
 * searched anew for each request, so routes can be added while the server runs.
 */
#include "TestHttpServer.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace ravelo::test {

namespace {
constexpr qsizetype kMaxRequestHead = 64 * 1024;
}

TestHttpServer::TestHttpServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &TestHttpServer::OnConnection);
}

TestHttpServer::~TestHttpServer() {
    server_.close();
}

bool TestHttpServer::Start() {
    // Port 0 asks the system for a free port, so test runs side by side don't collide.
    return server_.listen(QHostAddress::LocalHost, 0);
}

quint16 TestHttpServer::Port() const {
    return server_.serverPort();
}

QUrl TestHttpServer::Url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path));
}

void TestHttpServer::Route(const QString& path, const QByteArray& body,
                           const QByteArray& contentType) {
    routes_.insert(path, Answer{contentType, body});
}

void TestHttpServer::OnConnection() {
    // One newConnection signal can stand for several waiting sockets, hence the loop.
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // More data can arrive after the reply; without this mark the request would be counted
            // and answered twice.
            if (socket->property("answered").toBool()) return;
            // Peeking leaves the bytes in the socket, so a head that comes in pieces is seen from
            // its start next time.
            const QByteArray head = socket->peek(kMaxRequestHead);
            if (!head.contains("\r\n\r\n") && head.size() < kMaxRequestHead) return;
            socket->setProperty("answered", true);
            socket->readAll();

            // Request line: METHOD SP target SP version; the query is not part of the route.
            const QList<QByteArray> parts = head.left(head.indexOf("\r\n")).split(' ');
            QString path = parts.size() >= 2 ? QString::fromLatin1(parts[1]) : QString();
            // "/a?x=1" is counted and looked up as "/a".
            if (const auto q = path.indexOf('?'); q >= 0) path.truncate(q);
            hits_[path] += 1;
            QByteArray host;
            // Header lines after the request line; names are case-insensitive.
            for (const QByteArray& line : head.left(head.indexOf("\r\n\r\n")).split('\n').mid(1)) {
                const auto colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "host") {
                    host = line.mid(colon + 1).trimmed().toLower();
                    hostHits_[host] += 1;
                    break;
                }
            }
            requests_.append(host + ' ' + path.toLatin1());

            QByteArray reply;
            const auto it = routes_.constFind(path);
            if (it == routes_.cend()) {
                const QByteArray body = "not found";
                reply = "HTTP/1.0 404 Not Found\r\nContent-Type: text/plain\r\nContent-Length: " +
                        QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
            } else {
                reply = "HTTP/1.0 200 OK\r\nContent-Type: " + it->contentType +
                        "\r\nContent-Length: " + QByteArray::number(it->body.size()) +
                        "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + it->body;
            }
            socket->write(reply);
            // Closes after the written bytes have gone out; disconnected then deletes the socket.
            socket->disconnectFromHost();
        });
    }
}

} // namespace ravelo::test
