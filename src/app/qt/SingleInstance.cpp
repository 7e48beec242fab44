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
#include <limits>
#include <vector>

#include "platform/LocalPeer.h"


namespace ravelo {

namespace {

constexpr char kTypeUrl = 'U';
constexpr char kTypeActivate = 'A';
constexpr char kAckDelivered = 'K';
constexpr char kAckRefused = 'R';
constexpr char kAckNoWindow = 'N';
constexpr int kHeaderBytes = 5;
// Connections read at once; more wait in the server's queue until one is done.
constexpr std::size_t kMaxReading = 64;
// URL messages kept while start-up has not set the handler yet.
constexpr std::size_t kMaxWaiting = 64;
// A live instance answers a connection at once; this only bounds a hung one.
constexpr int kProbeTimeoutMs = 1000;

// The kernel's word on who is at the other end: the socket folder's permissions alone could be
// wrong (a fallback into a shared temporary folder), so every peer is checked.
bool PeerIsSameUser(const QLocalSocket& socket) {
    return ravelo::PeerIsSameUser(static_cast<int>(socket.socketDescriptor()));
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
    if (ack == kAckNoWindow && type == kTypeActivate) return R::NoWindow;
    return R::Failed;
}

} // namespace

struct SingleInstance::Connection {
    quint64 id = 0;
    QLocalSocket* socket = nullptr;
    QByteArray header;
    QByteArray payload;
    char type = 0;
    quint32 length = 0;
    bool gotByte = false;
    QDeadlineTimer idle;  // until the first byte
    QDeadlineTimer total; // until the whole message
};

SingleInstance::SingleInstance(QString serverName, QObject* parent)
    : QObject(parent), serverName_(std::move(serverName)) {
    sweep_.setSingleShot(true);
    connect(&sweep_, &QTimer::timeout, this, &SingleInstance::Sweep);
}

SingleInstance::~SingleInstance() {
    for (Connection& c : reading_) {
        c.socket->disconnect(this);
        c.socket->abort();
    }
    reading_.clear();
    for (Message& m : queue_)
        if (m.socket) m.socket->abort();
    queue_.clear();
    if (server_) server_->close(); // removes the socket file
}

QString SingleInstance::DefaultServerName() {
    const QString leaf = QStringLiteral("ravelo-%1").arg(CurrentUserId());
    const QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty()) return leaf;
    const QString full = base + QLatin1Char('/') + leaf + QStringLiteral("-0123456789abcdef");
    // A socket path must fit sockaddr_un; a plain name lands in the temporary folder instead.
    if (static_cast<std::size_t>(QFile::encodeName(full).size()) >= MaxLocalSocketPath())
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
        connect(server_, &QLocalServer::newConnection, this, &SingleInstance::AcceptPending);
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
                                std::function<bool()> onActivate) {
    onUrl_ = std::move(onUrl);
    onActivate_ = std::move(onActivate);
    handlerSet_ = true;
    if (!queue_.empty()) ScheduleDispatch();
}

void SingleInstance::SetWaitingHandler(std::function<void()> onWaiting) {
    onWaiting_ = std::move(onWaiting);
}

void SingleInstance::SetConnectionLimits(int idleMs, int totalMs) {
    idleLimitMs_ = idleMs;
    totalLimitMs_ = totalMs;
}

SingleInstance::SendResult SingleInstance::SendUrl(const QString& serverName,
                                                   const std::string& arg, int timeoutMs) {
    return Send(serverName, kTypeUrl, arg, timeoutMs);
}

SingleInstance::SendResult SingleInstance::SendActivate(const QString& serverName, int timeoutMs) {
    return Send(serverName, kTypeActivate, std::string(), timeoutMs);
}

void SingleInstance::AcceptPending() {
    if (accepting_) return; // the loop below picks up whatever a nested call would
    accepting_ = true;
    while (server_ && reading_.size() < kMaxReading && server_->hasPendingConnections()) {
        QLocalSocket* socket = server_->nextPendingConnection();
        if (!socket) break;
        if (!PeerIsSameUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Never take in more than the largest valid message.
        socket->setReadBufferSize(kHeaderBytes + kMaxArgBytes);
        Connection& c = reading_.emplace_back();
        c.id = ++nextId_;
        c.socket = socket;
        c.idle = QDeadlineTimer(idleLimitMs_);
        c.total = QDeadlineTimer(totalLimitMs_);
        const quint64 id = c.id;
        connect(socket, &QLocalSocket::readyRead, this, [this, id] {
            if (Connection* found = Find(id)) Read(found);
        });
        connect(socket, &QLocalSocket::disconnected, this, [this, id] { OnSenderGone(id); });
        if (!sweep_.isActive()) ArmSweep();
        Read(&c); // the message may have arrived already
    }
    accepting_ = false;
}

SingleInstance::Connection* SingleInstance::Find(quint64 id) {
    for (Connection& c : reading_)
        if (c.id == id) return &c;
    return nullptr;
}

bool SingleInstance::Read(Connection* c) {
    QLocalSocket* socket = c->socket;
    if (c->header.size() < kHeaderBytes) {
        c->header.append(socket->read(kHeaderBytes - c->header.size()));
        if (!c->header.isEmpty()) c->gotByte = true;
        if (c->header.size() < kHeaderBytes) return true;
        c->type = c->header[0];
        const auto b = [c](int i) {
            return static_cast<quint32>(static_cast<uchar>(c->header[i]));
        };
        c->length = (b(1) << 24) | (b(2) << 16) | (b(3) << 8) | b(4);
        const bool valid = (c->type == kTypeUrl && c->length >= 1 && c->length <= kMaxArgBytes) ||
                           (c->type == kTypeActivate && c->length == 0);
        if (!valid) {
            Drop(c); // never read past the limit: close unanswered
            return false;
        }
    }
    const qint64 want = static_cast<qint64>(c->length) - c->payload.size();
    if (want > 0) c->payload.append(socket->read(want));
    if (c->payload.size() < static_cast<qsizetype>(c->length)) return true;
    Complete(c);
    return false;
}

void SingleInstance::OnSenderGone(quint64 id) {
    Connection* c = Find(id);
    if (!c) return;
    // What was written before the hang-up still counts.
    if (c->socket->bytesAvailable() > 0 && !Read(c)) return;
    Drop(c);
}

void SingleInstance::Complete(Connection* c) {
    Message message;
    message.type = c->type;
    if (c->type == kTypeUrl) {
        // The text ends at its first zero byte; an empty one names nothing to open.
        const qsizetype end = c->payload.indexOf('\0');
        message.text = c->payload.left(end < 0 ? c->payload.size() : end).toStdString();
        if (message.text.empty()) {
            Drop(c);
            return;
        }
    }
    QLocalSocket* socket = c->socket;
    Erase(c);
    message.socket = socket;
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (socket->state() == QLocalSocket::UnconnectedState) socket->deleteLater();

    if (handlerSet_) {
        queue_.push_back(std::move(message));
        ScheduleDispatch();
    } else if (message.type == kTypeActivate) {
        Answer(socket, kAckNoWindow);
    } else if (queue_.size() < kMaxWaiting) {
        queue_.push_back(std::move(message));
        if (onWaiting_) onWaiting_();
    } else {
        socket->abort();
    }
    AcceptPending();
}

void SingleInstance::Drop(Connection* c) {
    QLocalSocket* socket = c->socket;
    Erase(c);
    socket->abort();
    socket->deleteLater();
    AcceptPending();
}

void SingleInstance::Erase(Connection* c) {
    c->socket->disconnect(this);
    for (auto it = reading_.begin(); it != reading_.end(); ++it) {
        if (&*it == c) {
            reading_.erase(it);
            return;
        }
    }
}

void SingleInstance::ArmSweep() {
    qint64 next = -1;
    for (const Connection& c : reading_) {
        qint64 left = c.total.remainingTime();
        if (!c.gotByte) left = std::min(left, c.idle.remainingTime());
        next = next < 0 ? left : std::min(next, left);
    }
    if (next < 0)
        sweep_.stop();
    else
        sweep_.start(static_cast<int>(std::min<qint64>(next, std::numeric_limits<int>::max())));
}

void SingleInstance::Sweep() {
    std::vector<quint64> expired;
    for (const Connection& c : reading_)
        if (c.total.hasExpired() || (!c.gotByte && c.idle.hasExpired())) expired.push_back(c.id);
    for (quint64 id : expired)
        if (Connection* c = Find(id)) Drop(c);
    ArmSweep();
}

void SingleInstance::ScheduleDispatch() {
    if (dispatchQueued_) return;
    dispatchQueued_ = true;
    QMetaObject::invokeMethod(this, &SingleInstance::Dispatch, Qt::QueuedConnection);
}

void SingleInstance::Dispatch() {
    dispatchQueued_ = false;
    // A handler that runs an event loop gets no second call meanwhile: this loop takes the rest.
    if (dispatching_ || !handlerSet_) return;
    dispatching_ = true;
    while (!queue_.empty()) {
        Message message = std::move(queue_.front());
        queue_.pop_front();
        char ack = kAckRefused;
        if (message.type == kTypeUrl) {
            if (onUrl_ && onUrl_(message.text)) ack = kAckDelivered;
        } else if (onActivate_) {
            ack = onActivate_() ? kAckDelivered : kAckNoWindow;
        }
        // The handler has copied the text; only now may the sender go on.
        Answer(message.socket, ack);
    }
    dispatching_ = false;
}

void SingleInstance::Answer(QLocalSocket* socket, char ack) {
    if (!socket || socket->state() != QLocalSocket::ConnectedState) return;
    socket->write(&ack, 1);
    socket->flush();
    socket->disconnectFromServer(); // deleted once disconnected
}

} // namespace ravelo
