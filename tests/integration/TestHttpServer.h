#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QTcpServer>
#include <QUrl>

namespace ravelo::test {

// A tiny HTTP/1.0 server on 127.0.0.1 for fixture pages. Every answer closes its connection;
// an unknown path gets 404. Runs on the thread that made it (the test's event loop).
class TestHttpServer : public QObject {
    Q_OBJECT
  public:
    explicit TestHttpServer(QObject* parent = nullptr);
    ~TestHttpServer() override;

    // Listens on a free loopback port; false when that fails.
    bool Start();
    quint16 Port() const;
    // http://127.0.0.1:<port><path>
    QUrl Url(const QString& path) const;

    void Route(const QString& path, const QByteArray& body,
               const QByteArray& contentType = "text/html; charset=utf-8");
    // Number of requests served for path (404s included).
    int Hits(const QString& path) const { return hits_.value(path); }
    // Number of requests whose Host header was host (compared without case), any path.
    int HostHits(const QByteArray& host) const { return hostHits_.value(host.toLower()); }
    // Every request so far as "<host> <path>" (the host lower-cased), in arrival order.
    const QList<QByteArray>& Requests() const { return requests_; }

  private:
    struct Answer {
        QByteArray contentType;
        QByteArray body;
    };
    void OnConnection();

    QTcpServer server_;
    QHash<QString, Answer> routes_;
    QHash<QString, int> hits_;
    QHash<QByteArray, int> hostHits_;
    QList<QByteArray> requests_;
};

} // namespace ravelo::test
