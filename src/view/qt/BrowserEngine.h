#pragma once
// The engine as the whole program shares it: one profile for every page, made before the main
// window and destroyed after it (pages hold the profile). The request interceptor, scheme
// handlers and cookie store of the profile belong here too.
#include <QObject>
#include <QString>

class QWebEngineProfile;

namespace ravelo {

class BrowserEngine : public QObject {
    Q_OBJECT
  public:
    // storageFolder holds cookies, cache and site data; empty keeps nothing on disk.
    explicit BrowserEngine(const QString& storageFolder, QObject* parent = nullptr);
    // Every page of the profile must be gone by now.
    ~BrowserEngine() override;

    QWebEngineProfile* Profile() const { return profile_; }

  private:
    QWebEngineProfile* profile_ = nullptr;
};

} // namespace ravelo
