#pragma once

#include <QWebEngineUrlRequestInterceptor>
#include <cstdint>
#include <functional>
#include <string_view>

namespace ravelo {

// Sees every request of every page of the profile before it is made. The content decision runs
// here, on the user-interface thread, for each request, so it must be fast. Listed requests are
// counted and logged; what they receive instead comes with ad-content filtering.
class RequestInterceptor : public QWebEngineUrlRequestInterceptor {
    Q_OBJECT
  public:
    // isAdContent: the content decision for a URL (false while it has no lists).
    explicit RequestInterceptor(std::function<bool(std::string_view url)> isAdContent,
                                QObject* parent = nullptr);

    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

    // While offline every request that would go out to the network is refused.
    void SetOffline(bool on) { offline_ = on; }
    bool Offline() const { return offline_; }

    std::uint64_t Seen() const { return seen_; }
    std::uint64_t Listed() const { return listed_; }

  private:
    std::function<bool(std::string_view)> isAdContent_;
    std::uint64_t seen_ = 0;
    std::uint64_t listed_ = 0;
    bool offline_ = false;
};

} // namespace ravelo
