#pragma once
// Waiting for the engine in tests. QTest::qWaitFor sleeps between rounds of events, and the
// engine's work arrives as many small tasks one after the other, so it runs far slower there than
// in the browser. This runs the event loop itself until the condition holds.
#include <QEventLoop>
#include <QTimer>

#include <functional>

namespace ravelo::test {

inline bool WaitUntil(const std::function<bool()>& done, int ms) {
    if (done()) return true;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done()) loop.quit();
    });
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    poll.start(10);
    loop.exec();
    return done();
}

} // namespace ravelo::test
