#include "view/qt/BrowserEngine.h"

#include <QDir>
#include <QWebEngineProfile>

namespace ravelo {

BrowserEngine::BrowserEngine(const QString& storageFolder, QObject* parent) : QObject(parent) {
    if (storageFolder.isEmpty()) {
        profile_ = new QWebEngineProfile();
    } else {
        profile_ = new QWebEngineProfile(QStringLiteral("Ravelo"));
        const QString root = QDir(storageFolder).filePath(QStringLiteral("WebEngine"));
        profile_->setPersistentStoragePath(root);
        profile_->setCachePath(QDir(root).filePath(QStringLiteral("Cache")));
    }
}

BrowserEngine::~BrowserEngine() {
    // Not parented to this object: the profile must outlive every page, so it goes last, here.
    delete profile_;
}

} // namespace ravelo
