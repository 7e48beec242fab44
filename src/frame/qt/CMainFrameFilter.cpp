// The content decision on every request of the profile's pages.
#include <QWebEngineProfile>

#include "filter/FilterList.h"
#include "filter/qt/RequestInterceptor.h"
#include "frame/qt/CMainFrame.h"

namespace ravelo {

void CMainFrame::SetContentInterceptor(bool on) {
    if (!profile_) return;
    if (!on) {
        if (interceptor_) profile_->setUrlRequestInterceptor(nullptr);
        delete interceptor_;
        interceptor_ = nullptr;
        ApplyWorkOffline(); // offline stays in force without the content decision
        return;
    }
    if (interceptor_) return;
    interceptor_ = new RequestInterceptor(
        [this](std::string_view url) {
            // While the tables are rebuilt nothing is decided.
            return filterLists_ && !filterLists_->TablesStale() && filterLists_->IsAdContent(url);
        },
        this);
    profile_->setUrlRequestInterceptor(interceptor_);
    ApplyWorkOffline();
}

} // namespace ravelo
