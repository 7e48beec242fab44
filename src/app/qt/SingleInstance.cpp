#include "app/qt/SingleInstance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <algorithm>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace ravelo {

namespace {

constexpr char kTypeUrl = 'U';
constexpr char kTypeActivate = 'A';
constexpr char kAckDelivered = 'K';
constexpr char kAckRefused = 'R';
constexpr int kHeaderBytes = 5;
// A live instance answers a connection at once; this only bounds a hung one.
constexpr int kProbeTimeoutMs = 1000;

// The kernel's word on who is at the other end: the socket folder's permissions alone could be
// wrong (a fallback into a shared temporary folder), so every peer is checked.
bool PeerIsSameUser(const QLocalSocket& socket) {
    const qintptr fd = socket.socketDescriptor();
    if (fd < 0) return false;
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (::getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    return len == sizeof cred && cred.uid == ::geteuid();
}

int Remaining(const QDeadlineTimer& deadline) {
    if (deadline.isForever()) return -1;
    return static_cast<int>(std::max<qint64>(0, deadline.remainingTime()));
}

QString LockPathFor(const QString& serverName) {
    if (QFileInfo(serverName).isAbsolute()) return serverName + QStringLiteral(".lock");
    return QDir::tempPath() + QLatin1Char('/') + serverName + QStringLiteral(".lock");
}

SingleInstance::SendResult Send(const QString& serverName, char type, const std::string& payload,
                                int timeoutMs) {
    using R = SingleInstance::SendResult;
    if (payload.size() > static_cast<std::size_t>(SingleInstance::kMaxArgBytes)) return R::TooLong;

    QDeadlineTimer deadline(timeoutMs < 0 ? QDeadlineTimer::Forever
                                          : QDeadlineTimer(static_cast<qint64>(timeoutMs)));
    QLocalSocket socket;
    socket.connectToServer(serverName);
    if (!socket.waitForConnected(Remaining(deadline))) {
        const auto err = socket.error();
        if (err == QLocalSocket::ServerNotFoundError || err == QLocalSocket::ConnectionRefusedError)
            return R::NoInstance;
        return R::Failed;
    }
    if (!PeerIsSameUser(socket)) {
        socket.abort();
        return R::Failed;
    }

    QByteArray frame;
    frame.reserve(kHeaderBytes + static_cast<int>(payload.size()));
    const auto len = static_cast<quint32>(payload.size());
    frame.append(type);
    frame.append(static_cast<char>((len >> 24) & 0xff));
    frame.append(static_cast<char>((len >> 16) & 0xff));
    frame.append(static_cast<char>((len >> 8) & 0xff));
    frame.append(static_cast<char>(len & 0xff));
    frame.append(payload.data(), static_cast<qsizetype>(payload.size()));
    if (socket.write(frame) != frame.size()) return R::Failed;
    while (socket.bytesToWrite() > 0)
        if (!socket.waitForBytesWritten(Remaining(deadline))) return R::Failed;

    while (socket.bytesAvailable() < 1)
        if (!socket.waitForReadyRead(Remaining(deadline))) return R::Failed;
    char ack = 0;
    if (socket.read(&ack, 1) != 1) return R::Failed;
    socket.disconnectFromServer();
    if (ack == kAckDelivered) return R::Delivered;
    if (ack == kAckRefused) return R::Refused;
    return R::Failed;
}

} // namespace

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    connectionTimer_.setSingleShot(true);
    connect(&connectionTimer_, &QTimer::timeout, this, &SingleInstance::OnConnectionTimeout);
}

SingleInstance::~SingleInstance() {
    if (current_) {
        current_->disconnect(this);
        current_->abort();
    }
    if (server_) server_->close(); // removes the socket file
}

QString SingleInstance::DefaultServerName() {
    const QString leaf = QStringLiteral("ravelo-%1").arg(::geteuid());
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) return leaf;
    const QString full = base + QLatin1Char('/') + leaf + QStringLiteral("-0123456789abcdef");
    // A socket path must fit sockaddr_un; a plain name lands in the temporary folder instead.
    if (static_cast<std::size_t>(QFile::encodeName(full).size()) >= sizeof(sockaddr_un::sun_path))
        return leaf;
    return base + QLatin1Char('/') + leaf;
}

QString SingleInstance::ServerNameFor(const std::filesystem::path& userFolder) {
    std::string folder = userFolder.lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray::fromStdString(folder), QCryptographicHash::Sha256);
    return DefaultServerName() + QLatin1Char('-') + QString::fromLatin1(digest.toHex().left(16));
}

bool SingleInstance::Listen() {
    if (server_ && server_->isListening()) return true;
    // With access options set, QLocalServer binds in a private folder and renames the socket into
    // place, silently replacing a live one. So the check for a running instance and the listen
    // must happen under one lock, or two starts at once could both believe they are first.
    QLockFile lock(LockPathFor(serverName_));
    lock.setStaleLockTime(0); // stale only when its owner process is gone
    const bool locked = lock.tryLock(10000);

    {
        QLocalSocket probe;
        probe.connectToServer(serverName_);
        if (probe.waitForConnected(kProbeTimeoutMs)) {
            probe.abort();
            return false;
        }
        // Only a definite "nobody there" lets us take the name over; a busy instance that is
        // merely slow to accept (timeout, full queue) must not lose its socket.
        const auto err = probe.error();
        if (err != QLocalSocket::ServerNotFoundError &&
            err != QLocalSocket::ConnectionRefusedError && err != QLocalSocket::SocketAccessError)
            return false;
    }

    if (!server_) {
        server_ = new QLocalServer(this);
        server_->setSocketOptions(QLocalServer::UserAccessOption);
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::OnNewConnection);
    }
    // Nobody answered: whatever file is there was left by an instance that died.
    QLocalServer::removeServer(serverName_);
    if (!server_->listen(serverName_) &&
        server_->serverError() == QAbstractSocket::AddressInUseError) {
        QLocalServer::removeServer(serverName_);
        server_->listen(serverName_);
    }
    if (locked) lock.unlock();
    // When listening failed for another reason this process still runs alone.
    return true;
}

bool SingleInstance::IsListening() const {
    return server_ && server_->isListening();
}

void SingleInstance::SetHandler(std::function<bool(const std::string&)> onUrl,
                                std::function<void()> onActivate) {
    onUrl_ = std::move(onUrl);
    onActivate_ = std::move(onActivate);
}

SingleInstance::SendResult SingleInstance::SendUrl(const QString& serverName,
                                                   const std::string& arg, int timeoutMs) {
    return Send(serverName, kTypeUrl, arg, timeoutMs);
}

SingleInstance::SendResult SingleInstance::SendActivate(const QString& serverName, int timeoutMs) {
    return Send(serverName, kTypeActivate, std::string(), timeoutMs);
}

void SingleInstance::OnNewConnection() {
    if (!current_) ServeNext();
}

void SingleInstance::ServeNext() {
    serveQueued_ = false;
    while (!current_ && server_ && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        current_ = socket;
        header_.clear();
        payload_.clear();
        type_ = 0;
        length_ = 0;
        connect(socket, &QLocalSocket::readyRead, this, &SingleInstance::OnReadyRead);
        connect(socket, &QLocalSocket::disconnected, this, &SingleInstance::OnCurrentGone);
        connectionTimer_.start(connectionTimeoutMs_);
        OnReadyRead(); // the message may have arrived already
    }
}

void SingleInstance::OnReadyRead() {
    if (!current_ || handling_) return;
    if (header_.size() < kHeaderBytes) {
        header_.append(current_->read(kHeaderBytes - header_.size()));
        if (header_.size() < kHeaderBytes) return;
        type_ = header_[0];
        const auto b = [this](int i) {
            return static_cast<quint32>(static_cast<uchar>(header_[i]));
        };
        length_ = (b(1) << 24) | (b(2) << 16) | (b(3) << 8) | b(4);
        const bool valid = (type_ == kTypeUrl && length_ <= kMaxArgBytes) ||
                           (type_ == kTypeActivate && length_ == 0);
        if (!valid) {
            FinishCurrent(0); // never read past the limit: close unanswered
            return;
        }
    }
    const qint64 want = static_cast<qint64>(length_) - payload_.size();
    if (want > 0) payload_.append(current_->read(want));
    if (payload_.size() == static_cast<qsizetype>(length_)) Dispatch();
}

void SingleInstance::Dispatch() {
    connectionTimer_.stop();
    handling_ = true;
    bool taken = false;
    if (type_ == kTypeUrl) {
        if (onUrl_) taken = onUrl_(payload_.toStdString());
    } else if (onActivate_) {
        onActivate_();
        taken = true;
    }
    handling_ = false;
    // The handler has copied the text; only now may the sender go on.
    FinishCurrent(taken ? kAckDelivered : kAckRefused);
}

void SingleInstance::FinishCurrent(char ack) {
    connectionTimer_.stop();
    if (QLocalSocket* socket = current_) {
        socket->disconnect(this);
        if (ack && socket->state() == QLocalSocket::ConnectedState) {
            socket->write(&ack, 1);
            socket->flush();
        }
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        socket->disconnectFromServer();
        if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();
    }
    current_ = nullptr;
    header_.clear();
    payload_.clear();
    // Next connection from the event loop, so a long queue never deepens the stack.
    if (!serveQueued_) {
        serveQueued_ = true;
        QMetaObject::invokeMethod(this, &SingleInstance::ServeNext, Qt::QueuedConnection);
    }
}

void SingleInstance::OnCurrentGone() {
    if (handling_) return; // Dispatch finishes it
    if (current_ && current_->bytesAvailable() > 0) OnReadyRead();
    if (current_ && !handling_) FinishCurrent(0);
}

void SingleInstance::OnConnectionTimeout() {
    if (handling_) return;
    if (current_) {
        current_->abort();
        FinishCurrent(0);
    }
}

} // namespace ravelo
