#pragma once
// One running instance per user and user folder. The first start listens on a local socket in
// the user's runtime folder; a later start hands its URL (or a plain "come forward") to it and
// ends. Only connections from the same user are served.
//
// Wire format, sender to receiver: one type byte ('U' URL, 'A' activate), the payload length as
// four bytes, most significant first, then the payload (nothing for 'A'). The receiver answers
// one byte: 'K' when the handler took the message, 'R' when it refused it (a modal dialog is
// open; the window still came forward), 'N' to an activate when there is no main window yet
// (the sender then goes on as a normal start). A URL is the text before its first zero byte;
// an empty one (length 0, or a zero byte first) is refused unanswered, and so is a payload
// longer than kMaxArgBytes, which is never sent and never read past.
//
// Connections are read side by side, each with a short idle limit before its first byte and an
// overall limit for its whole message, so idle or hung peers cannot starve a real sender. Only
// the handler calls are serialised, one at a time in the order the messages were complete.
// Until SetHandler is called (start-up still running), URL messages wait in that order and are
// handed over once the handler exists, also those whose sender has stopped waiting.
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <deque>
#include <filesystem>
#include <functional>
#include <list>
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
        NoWindow,   // an activate reached an instance that has no main window yet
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

    // onUrl gets the argument's text and returns false to refuse it. onActivate is for a plain
    // second start that only brings this instance forward; it returns false when there is no
    // main window. A missing handler refuses. Messages that waited are handed over from the
    // event loop, in order.
    void SetHandler(std::function<bool(const std::string& arg)> onUrl,
                    std::function<bool()> onActivate);
    // Runs for every URL message that arrives before SetHandler (it waits), e.g. to bring a
    // start-up dialog forward.
    void SetWaitingHandler(std::function<void()> onWaiting);

    // Blocking sends; they wait up to timeoutMs in all (negative: no limit) for the answer.
    static SendResult SendUrl(const QString& serverName, const std::string& arg, int timeoutMs);
    static SendResult SendActivate(const QString& serverName, int timeoutMs);

    // The socket path for this user: <runtime folder>/ravelo-<uid>.
    static QString DefaultServerName();
    // The same, with a hash of the user folder appended, for runs with their own user folder.
    static QString ServerNameFor(const std::filesystem::path& userFolder);

    // How long a connection may stay silent before its first byte, and how long it may take to
    // deliver its whole message, before it is dropped unanswered.
    void SetConnectionLimits(int idleMs, int totalMs);

  private:
    struct Connection;
    struct Message {
        char type = 0;
        std::string text;
        QPointer<QLocalSocket> socket; // null once the sender has gone
    };

    void AcceptPending();
    Connection* Find(quint64 id);
    // Reads what has arrived; false once the connection is no longer being read.
    bool Read(Connection* c);
    void OnSenderGone(quint64 id);
    void Complete(Connection* c);
    void Drop(Connection* c);
    void Erase(Connection* c);
    void ArmSweep();
    void Sweep();
    void ScheduleDispatch();
    void Dispatch();
    static void Answer(QLocalSocket* socket, char ack);

    QString serverName_;
    QLocalServer* server_ = nullptr;
    std::list<Connection> reading_;
    std::deque<Message> queue_;
    QTimer sweep_; // drops connections past their limits
    quint64 nextId_ = 0;
    bool accepting_ = false;
    bool handlerSet_ = false;
    bool dispatching_ = false;
    bool dispatchQueued_ = false;
    int idleLimitMs_ = 2000;
    int totalLimitMs_ = 5000;
    std::function<bool(const std::string&)> onUrl_;
    std::function<bool()> onActivate_;
    std::function<void()> onWaiting_;
};

} // namespace ravelo
