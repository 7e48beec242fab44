/*
 * Refuses network requests while offline and otherwise asks the content decision about http and
 * https URLs. A listed request is counted and logged, not blocked.
 */
#include "filter/qt/RequestInterceptor.h"

#include <QLoggingCategory>

namespace ravelo {

// Debug output lies below this warning threshold, so the listed lines stay silent until logging
// rules enable the category.
Q_LOGGING_CATEGORY(lcContentFilter, "ravelo.filter", QtWarningMsg)

RequestInterceptor::RequestInterceptor(std::function<bool(std::string_view)> isAdContent,
                                       QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), isAdContent_(std::move(isAdContent)) {}

void RequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
    ++seen_;
    const QUrl& url = info.requestUrl();
    const QString scheme = url.scheme();
    if (offline_ && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                     scheme == QLatin1String("ftp") || scheme == QLatin1String("ws") ||
                     scheme == QLatin1String("wss"))) {
        info.block(true);
        return;
    }
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return;
    if (!isAdContent_) return;
    const QByteArray text = url.toEncoded();
    // The view points into text, which therefore has to outlive the call.
    if (!isAdContent_(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
        return;
    ++listed_;
    qCDebug(lcContentFilter) << "listed" << url;
}

} // namespace ravelo
