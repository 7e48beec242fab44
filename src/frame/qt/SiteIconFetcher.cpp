/*
 * Downloads site icons asynchronously and turns them, or icons offered by the engine, into 16x16
 * tab icons. Fetch starts a request and records it in pending_, keyed by its reply; OnReadyRead
 * collects the bytes under the size limit. Completion, the deadline and an oversized answer all
 * lead to Finish, which removes the record first and then emits one signal. Offer skips the
 * network and pending_ altogether.
 */
#include "frame/qt/SiteIconFetcher.h"

#include "app/qt/QtText.h"
#include "frame/SiteIcons.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

namespace ravelo {

namespace {

constexpr int kMaxRedirects = 3;
// Largest frame side decoded: a few kilobytes of PNG can claim an enormous picture, and the
// reader's allocation limit is one setting for the whole program.
constexpr int kMaxSide = 512;
// Bounds the decoding work for a file that claims a very large number of frames.
constexpr int kMaxFrames = 32;

} // namespace

SiteIconFetcher::SiteIconFetcher(QObject* parent, std::chrono::milliseconds timeout)
    : QObject(parent), network_(new QNetworkAccessManager(this)), timeout_(timeout) {
    // Redirects are followed, but not from https down to http.
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

SiteIconFetcher::~SiteIconFetcher() {
    // Replies end before the manager does, without reaching this half-destroyed object.
    const auto replies = pending_.keys();
    for (QNetworkReply* reply : replies) {
        // abort() can emit finished at once, so the connections have to go first. Deleting the
        // reply also deletes its deadline timer, which is its child.
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        delete reply;
    }
    pending_.clear();
}

void SiteIconFetcher::Fetch(const std::string& root) {
    const QString rootText = ToQString(root);
    const std::optional<std::string> checked = SiteRoot(root);
    // The root must already be in exactly the form SiteRoot returns, since the signals carry this
    // text back and receivers match on it. The zero timer delays iconMissing until the event loop
    // runs, after Fetch has returned.
    if (!checked || *checked != root) {
        QTimer::singleShot(0, this, [this, rootText] { emit iconMissing(rootText); });
        return;
    }
    // The hash is keyed by reply, so finding a running fetch by its root takes a walk over the
    // values.
    for (const Fetching& f : std::as_const(pending_))
        if (f.root == rootText) return;

    QNetworkRequest request(QUrl(rootText + QStringLiteral("favicon.ico")));
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    // Manual for both attributes means that the request neither stores nor sends cookies.
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    request.setRawHeader("Accept", "image/*");
    QNetworkReply* reply = network_->get(request);
    // Nothing is read past the limit: the socket buffer holds little more than one read.
    reply->setReadBufferSize(kMaxBytes);

    Fetching fetching;
    fetching.root = rootText;
    // As a child of the reply the timer cannot outlive it, so its lambda never sees a deleted
    // reply.
    fetching.deadline = new QTimer(reply);
    fetching.deadline->setSingleShot(true);
    fetching.deadline->setTimerType(Qt::PreciseTimer);
    connect(fetching.deadline, &QTimer::timeout, this, [this, reply] { Finish(reply, true); });
    fetching.deadline->start(timeout_);
    pending_.insert(reply, fetching);

    connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        // Drops a declared oversize before its body is read. An answer without a Content-Length
        // goes on, and OnReadyRead applies the limit to the bytes themselves.
        if (length.isValid() && length.toLongLong() > kMaxBytes) Finish(reply, true);
    });
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { OnReadyRead(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finish(reply, false); });
}

void SiteIconFetcher::OnReadyRead(QNetworkReply* reply) {
    const auto it = pending_.find(reply);
    if (it == pending_.end()) return;
    // Redirect bodies are not the icon.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 300 && status < 400) {
        reply->readAll();
        return;
    }
    // Asking for one byte more than fits tells a full icon from an oversized one. With 65000 bytes
    // held, room is 536 and up to 537 are read; a total of 65537 exceeds 65536 and drops the
    // fetch. Finish erases the entry, so `it` must not be used after that call.
    const qint64 room = kMaxBytes - it->data.size();
    it->data += reply->read(room + 1);
    if (it->data.size() > kMaxBytes) Finish(reply, true);
}

// The single exit of a started fetch. A late call for the same reply finds no entry and returns,
// so each fetch signals at most once; `dropped` forces iconMissing whatever has arrived.
void SiteIconFetcher::Finish(QNetworkReply* reply, bool dropped) {
    const auto it = pending_.find(reply);
    if (it == pending_.end()) return;
    // Copied because erase destroys the entry, while the root and data are still needed below.
    const Fetching fetching = *it;
    pending_.erase(it);
    // Must come before abort(), which emits finished again.
    disconnect(reply, nullptr, this, nullptr);

    QIcon icon;
    if (!dropped && reply->error() == QNetworkReply::NoError) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        QByteArray data = fetching.data;
        // Picks up bytes still buffered when the reply finished, again with one extra byte to
        // reveal an excess.
        if (data.size() <= kMaxBytes) data += reply->read(kMaxBytes + 1 - data.size());
        if (status >= 200 && status < 300 && data.size() <= kMaxBytes) icon = DecodeIcon(data);
    }
    if (reply->isRunning()) reply->abort();
    // Finish may be running inside a signal of this reply or its timer, so the deletion waits for
    // the event loop.
    reply->deleteLater();
    if (icon.isNull())
        emit iconMissing(fetching.root);
    else
        emit iconReady(fetching.root, icon);
}

// Independent of running fetches: a root can get an icon here while its own fetch is still pending
// and signals later.
void SiteIconFetcher::Offer(const QUrl& pageUrl, const QIcon& icon) {
    if (icon.isNull()) return;
    const std::optional<std::string> root = SiteRoot(ToBytes(pageUrl.toString()));
    if (!root) return;
    const QList<QSize> sizes = icon.availableSizes();
    QSize best(kIconSize, kIconSize);
    // The smallest size not below 16 keeps the most detail for the least scaling.
    for (const QSize& s : sizes)
        if (s.width() >= kIconSize &&
            (best == QSize(kIconSize, kIconSize) || s.width() < best.width()))
            best = s;
    const QIcon tabIcon = ToTabIcon(icon.pixmap(best).toImage());
    if (tabIcon.isNull()) return;
    emit iconReady(ToQString(*root), tabIcon);
}

QIcon SiteIconFetcher::ToTabIcon(const QImage& image) {
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return QIcon();
    // Scaling keeps the proportions: a 64x32 image becomes 16x8 and is drawn at (0, 4), with
    // transparent bands above and below.
    const QImage scaled =
        (image.width() == kIconSize && image.height() == kIconSize)
            ? image
            : image.scaled(kIconSize, kIconSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QImage square(kIconSize, kIconSize, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the image is converted to a pixmap.
        QPainter painter(&square);
        painter.drawImage((kIconSize - scaled.width()) / 2, (kIconSize - scaled.height()) / 2,
                          scaled);
    }
    return QIcon(QPixmap::fromImage(square));
}

QIcon SiteIconFetcher::DecodeIcon(const QByteArray& data) {
    if (data.isEmpty() || data.size() > kMaxBytes) return QIcon();
    QByteArray bytes = data;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return QIcon();
    QImageReader reader(&buffer);
    // Of the frames an icon file holds, the smallest not below 16 pixels, else the largest.
    QImage best;
    // imageCount() can be 0 when the format does not report a count, so at least one frame is
    // tried.
    const int frames = std::min(std::max(reader.imageCount(), 1), kMaxFrames);
    for (int i = 0; i < frames; ++i) {
        if (i > 0 && !reader.jumpToImage(i)) break;
        const QSize size = reader.size();
        // A frame that does not tell its size before decoding is not decoded at all.
        if (!size.isValid() || size.width() > kMaxSide || size.height() > kMaxSide) continue;
        QImage frame = reader.read();
        // Checked again on the decoded frame, whose size may differ from the announced one.
        if (frame.isNull() || frame.width() > kMaxSide || frame.height() > kMaxSide) continue;
        const auto side = [](const QImage& im) { return std::max(im.width(), im.height()); };
        if (best.isNull()) {
            best = frame;
        } else if (side(frame) >= kIconSize) {
            // A frame counts by its longer side, and equal sizes keep the earlier one. Sides 48,
            // 16, 32 select 48, then 16, and 32 no longer replaces it; sides 8 and 12 select 12.
            if (side(best) < kIconSize || side(frame) < side(best)) best = frame;
        } else if (side(best) < kIconSize && side(frame) > side(best)) {
            best = frame;
        }
    }
    return ToTabIcon(best);
}

} // namespace ravelo
