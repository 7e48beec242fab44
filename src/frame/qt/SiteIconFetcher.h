#pragma once
// The background fetch of a site's "favicon.ico", on the UI thread's event loop. Each answer is
// bounded: at most kMaxBytes are read (a larger icon is dropped), the whole fetch ends after the
// timeout, and anything that does not decode as an image is no icon. Icons come back at 16x16.
#include <QHash>
#include <QIcon>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <string>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace ravelo {

class SiteIconFetcher : public QObject {
    Q_OBJECT
  public:
    static constexpr qint64 kMaxBytes = 64 * 1024;
    static constexpr std::chrono::milliseconds kTimeout{10000};
    static constexpr int kIconSize = 16;

    explicit SiteIconFetcher(QObject* parent = nullptr,
                             std::chrono::milliseconds timeout = kTimeout);
    ~SiteIconFetcher() override;

    // Starts the fetch of root + "favicon.ico" (root as SiteRoot gives it). A root already being
    // fetched is not fetched twice. Never signals before it returns; a root that is not an http
    // or https site root gives iconMissing.
    void Fetch(const std::string& root);
    // An icon the engine reported for the page at `pageUrl`: iconReady for that page's site root
    // (at 16x16). Null icons and pages that are not http or https are ignored.
    void Offer(const QUrl& pageUrl, const QIcon& icon);

    int Pending() const { return static_cast<int>(pending_.size()); }

    // The image as a 16x16 icon, centred on a transparent square; a null icon for a null image.
    static QIcon ToTabIcon(const QImage& image);
    // Decodes an icon file's bytes (ICO, PNG, GIF, BMP, JPEG); null when it is no usable image.
    static QIcon DecodeIcon(const QByteArray& data);

  signals:
    void iconReady(const QString& root, const QIcon& icon);
    void iconMissing(const QString& root);

  private:
    struct Fetching {
        QString root;
        QByteArray data;
        QTimer* deadline = nullptr;
    };
    void OnReadyRead(QNetworkReply* reply);
    void Finish(QNetworkReply* reply, bool dropped);

    QNetworkAccessManager* network_ = nullptr;
    std::chrono::milliseconds timeout_;
    QHash<QNetworkReply*, Fetching> pending_;
};

} // namespace ravelo
