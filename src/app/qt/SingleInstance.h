#pragma once
// One running instance per user and user folder. The first start listens on a local socket in
// the user's runtime folder; a later start hands its URL (or a plain "come forward") to it and
// ends. Only connections from the same user are served, one at a time; none is dropped while
// another is being served.
//
// Wire format, sender to receiver: one type byte ('U' URL, 'A' activate), the payload length as
// four bytes, most significant first, then the payload (nothing for 'A'). The receiver answers
// one byte: 'K' when the handler took the message, 'R' when it refused it. A payload longer than
// kMaxArgBytes is never sent and never read: the receiver closes such a connection unanswered.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <string>

class QLocalServer;
class QLocalSocket;

namespace ravelo {

class SingleInstance : public QObject {
    Q_OBJECT
  public:
    // The longest argument handed over (a zero-terminated text in 2560 bytes).
    static constexpr int kMaxArgBytes = 2559;

    enum class SendResult {
        Delivered,  // the running instance took the argument
        Refused,    // it answered but refused (e.g. a modal dialog is open)
        NoInstance, // nobody listens on the name
        TooLong,    // the argument is longer than kMaxArgBytes; nothing was sent
        Failed,     // connection, peer check, write or acknowledgement failed or timed out
    };

    // Create on the GUI thread: the handlers run on the thread this object lives in.
    explicit SingleInstance(QString serverName = DefaultServerName(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is the first instance (it now listens, or could not listen at all
    // and therefore runs alone); false when another instance answers on the name. A socket left
    // behind by an instance that died is removed and taken over.
    bool Listen();
    bool IsListening() const;
    const QString& ServerName() const { return serverName_; }

    // onUrl gets the argument's bytes and returns false to refuse it. onActivate is for a plain
    // second start that only brings this instance forward. A missing handler refuses.
    void SetHandler(std::function<bool(const std::string& arg)> onUrl,
                    std::function<void()> onActivate);

    // Blocking sends; they wait up to timeoutMs in all (negative: no limit) for the answer.
    static SendResult SendUrl(const QString& serverName, const std::string& arg, int timeoutMs);
    static SendResult SendActivate(const QString& serverName, int timeoutMs);

    // The socket path for this user: <runtime folder>/ravelo-<uid>.
    static QString DefaultServerName();
    // The same, with a hash of the user folder appended, for runs with their own user folder.
    static QString ServerNameFor(const std::filesystem::path& userFolder);

    // How long one connection may take to deliver its message before it is dropped.
    void SetConnectionTimeout(int ms) { connectionTimeoutMs_ = ms; }

  private:
    void OnNewConnection();
    void ServeNext();
    void OnReadyRead();
    void OnCurrentGone();
    void OnConnectionTimeout();
    void Dispatch();
    void FinishCurrent(char ack);

    QString serverName_;
    QLocalServer* server_ = nullptr;
    QPointer<QLocalSocket> current_;
    QByteArray header_;
    QByteArray payload_;
    char type_ = 0;
    quint32 length_ = 0;
    bool handling_ = false;
    bool serveQueued_ = false;
    int connectionTimeoutMs_ = 5000;
    QTimer connectionTimer_;
    std::function<bool(const std::string&)> onUrl_;
    std::function<void()> onActivate_;
};

} // namespace ravelo
