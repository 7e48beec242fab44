#pragma once
#include <QObject>

class QSocketNotifier;

namespace ravelo {

// Turns SIGTERM, SIGINT and SIGHUP into a Qt signal on the user-interface thread, so they take
// the same orderly path as the end of the desktop session.
class SignalWatcher : public QObject {
    Q_OBJECT
  public:
    explicit SignalWatcher(QObject* parent = nullptr);
    ~SignalWatcher() override;

  signals:
    void terminateRequested(int signalNumber);

  private:
    void readSignal();
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace ravelo
