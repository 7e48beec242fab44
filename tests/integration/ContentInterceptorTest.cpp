// The content decision on the real engine: every request of a page passes the profile's
// interceptor, which decides from the content lists; a listed request is counted, and (until ad
// content is answered) still made.
#include <QTemporaryDir>
#include <QTest>
#include <QWebEngineProfile>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "TestHttpServer.h"
#include "app/Language.h"
#include "app/Settings.h"
#include "filter/FilterList.h"
#include "filter/qt/RequestInterceptor.h"
#include "frame/qt/CChildFrame.h"
#include "frame/qt/CMainFrame.h"
#include "view/PageView.h"
#include "view/qt/BrowserEngine.h"
#include "view/qt/CRaveloView.h"

namespace ravelo {
namespace {

constexpr int kTimeoutMs = 20000;

TEST(ContentInterceptorTest, ListedRequestsAreCountedAndExceptionsWin) {
    test::TestHttpServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray gif = QByteArray::fromBase64(
        "R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
    server.Route("/ads/banner.gif", gif, "image/gif");
    server.Route("/ads/keep.gif", gif, "image/gif");
    server.Route("/img/photo.gif", gif, "image/gif");
    server.Route("/page.html", "<!doctype html><title>Page</title>"
                               "<img src=/ads/banner.gif><img src=/ads/keep.gif>"
                               "<img src=/img/photo.gif>");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string filter = dir.filePath("Filter.ini").toStdString();
    std::ofstream(filter) << "[UrlFilter]\r\nurl1=*/ads/*\r\n[UrlUnFilter]\r\nurl1=*keep.gif\r\n";

    Settings settings;
    settings.Silent = 1;
    settings.DefaultProperty = 0x70; // pages load their images
    Language language;
    BrowserEngine engine{QString()};
    {
        CMainFrame frame(settings, language, engine.Profile());
        frame.show();
        frame.LoadFilterLists(filter, nullptr);
        frame.SetContentInterceptor(true);
        ASSERT_NE(frame.ContentInterceptor(), nullptr);
        CChildFrame* page = frame.OpenPage(CMainFrame::AlwaysNew, CMainFrame::UrlKind,
                                           server.Url("/page.html").toString(), nullptr, true);
        ASSERT_TRUE(page);
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return page->View()->Core().progress() == viewprogress::Done &&
                       server.Hits("/img/photo.gif") == 1 && server.Hits("/ads/keep.gif") == 1;
            },
            kTimeoutMs));
        // Only the banner is listed (the exception keeps the other); nothing is refused yet.
        EXPECT_EQ(frame.ContentInterceptor()->Listed(), 1u);
        EXPECT_GE(frame.ContentInterceptor()->Seen(), 4u);
        EXPECT_EQ(server.Hits("/ads/banner.gif"), 1);
        frame.SetContentInterceptor(false);
        EXPECT_EQ(frame.ContentInterceptor(), nullptr);
    }
}

} // namespace
} // namespace ravelo
