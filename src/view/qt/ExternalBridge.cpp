#include "view/qt/ExternalBridge.h"

#include <QPointer>
#include <QTimer>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>

#include "app/qt/QtText.h"

namespace ravelo {

namespace {

using external::Method;

constexpr char kOpenedByPage[] = "ravelo.openedByPage";
constexpr char kFavoriteOfferedFor[] = "ravelo.favoriteOfferedFor";

const QString& Marker() {
    static const QString marker = QStringLiteral("\x01ravelo-external");
    return marker;
}

QHash<const QWebEngineProfile*, ExternalBridge*>& Bridges() {
    static QHash<const QWebEngineProfile*, ExternalBridge*> bridges;
    return bridges;
}

// Runs in the main world of every frame at document creation, before any script of the page.
// Everything it uses is taken now, so a page that later replaces prompt, JSON or Reflect does
// not change how a call is sent. The frame's URL is taken now as well; the host checks it against
// what the engine reports and never trusts it alone.
constexpr char kScript[] = R"JS((function () {
  'use strict';
  var w = window, apply = Reflect.apply, prompt = w.prompt, stringify = JSON.stringify;
  var lower = String.prototype.toLowerCase, get = Reflect.get, has = Reflect.has;
  var bind = Function.prototype.bind, own = Object.prototype.hasOwnProperty;
  var define = Object.defineProperty, ProxyClass = Proxy;
  var frameUrl = '' + document.URL;
  var marker = '\u0001ravelo-external', max = 65536, passed = 4;
  function send(name, args) {
    var n = args.length, list = [name, frameUrl, '' + n];
    for (var i = 0; i < n && i < passed; i++) {
      var v = args[i], t = typeof v;
      if (t === 'string') {
        if (v.length > max) return null;
        list[3 + i] = v;
      } else if (t === 'number' || t === 'boolean') {
        list[3 + i] = '' + v;
      } else {
        list[3 + i] = null;
      }
    }
    return apply(prompt, w, [marker, stringify(list)]);
  }
  // A call that fails returns as if it succeeded, with no effect.
  function call(name) {
    return function () { try { send(name, arguments); } catch (e) {} };
  }
  var methods = {
    addProxy: call('addProxy'),
    rvExec: call('rvExec'),
    rvIsAdContent: function () {
      try { return send('rvIsAdContent', arguments) === '1'; } catch (e) { return false; }
    }
  };
  var addFavorite = call('addFavorite');
  var real = w.external;
  var target = (real && typeof real === 'object') ? real : {};
  var external = new ProxyClass(target, {
    get: function (t, name) {
      if (typeof name === 'string') {
        if (apply(lower, name, []) === 'addfavorite') return addFavorite;
        if (apply(own, methods, [name])) return methods[name];
      }
      var v = get(t, name, t);
      return typeof v === 'function' ? apply(bind, v, [t]) : v;
    },
    has: function (t, name) {
      if (typeof name === 'string' &&
          (apply(lower, name, []) === 'addfavorite' || apply(own, methods, [name])))
        return true;
      return has(t, name);
    }
  });
  try {
    define(w, 'external', {value: external, writable: true, configurable: true, enumerable: true});
  } catch (e) {
    // Not replaceable here: the methods go onto the object itself, the common spellings too.
    try {
      for (var k in methods) if (apply(own, methods, [k])) target[k] = methods[k];
      target.addFavorite = target.AddFavorite = target.addfavorite = addFavorite;
    } catch (e2) {}
  }
})();)JS";

} // namespace

ExternalBridge::ExternalBridge(QWebEngineProfile* profile, ExternalHost host, QObject* parent)
    : QObject(parent), profile_(profile), host_(std::move(host)) {
    Bridges().insert(profile_, this);
}

ExternalBridge::~ExternalBridge() {
    if (Bridges().value(profile_) == this) Bridges().remove(profile_);
}

QWebEngineScript ExternalBridge::Script() {
    QWebEngineScript script;
    script.setName(QStringLiteral("ravelo-external"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(kScript));
    return script;
}

void ExternalBridge::MarkOpenedByPage(QWebEnginePage* page) {
    if (page) page->setProperty(kOpenedByPage, true);
}

bool ExternalBridge::IsBridgeMessage(const QString& message) {
    return message == Marker();
}

void ExternalBridge::Answer(QWebEnginePage* page, const QUrl& securityOrigin,
                            const QString& message, QString* result) {
    ExternalBridge* bridge = page ? Bridges().value(page->profile(), nullptr) : nullptr;
    const QString answer = bridge ? bridge->Handle(page, securityOrigin, message) : QString();
    if (result) *result = answer;
}

QString ExternalBridge::Handle(QWebEnginePage* page, const QUrl& securityOrigin,
                               const QString& message) {
    if (std::size_t(message.size()) > external::kMaxMessageBytes) return {};
    const auto call = external::ParseCall(ToBytes(message));
    if (!call) return {};
    switch (call->method) {
    case Method::RvIsAdContent: {
        const auto url = external::AdContentArgument(*call);
        const bool ad = url && host_.isAdContent && host_.isAdContent(*url);
        return ad ? QStringLiteral("1") : QStringLiteral("0");
    }
    case Method::RvExec: {
        // The engine names the caller's origin and the page window's document; the frame's own
        // URL is only a claim and has to agree with both.
        const external::CallerFacts caller{ToBytes(securityOrigin.toString(QUrl::FullyEncoded)),
                                           ToBytes(page->url().toString(QUrl::FullyEncoded)),
                                           call->frameUrl, page->property(kOpenedByPage).toBool()};
        const std::filesystem::path folder =
            host_.programFolder ? host_.programFolder() : std::filesystem::path();
        if (!external::MayRunCommands(caller, folder, excluded_)) return {};
        const auto command =
            call->args.empty() ? std::nullopt : external::CommandArgument(call->args[0]);
        if (command) QueueCommand(*command);
        return {};
    }
    case Method::AddProxy: {
        const auto offer = external::ProxyArguments(*call);
        if (offer && proxies_.Add(*offer) && host_.proxyAdded) {
            // After the page's call returns: the host may show a message.
            QTimer::singleShot(0, this, [this, o = *offer] {
                if (host_.proxyAdded) host_.proxyAdded(o);
            });
        }
        return {};
    }
    case Method::AddFavorite: {
        const auto offer = external::FavoriteArguments(*call);
        // One offer per document of a page window: a page calling in a loop asks the user once.
        const QVariant offeredFor = page->property(kFavoriteOfferedFor);
        if (offeredFor.isValid() && offeredFor.toUrl() == page->url()) return {};
        if (offer && host_.addFavorite) {
            page->setProperty(kFavoriteOfferedFor, page->url());
            QTimer::singleShot(0, this, [this, o = *offer] {
                if (host_.addFavorite) host_.addFavorite(o);
            });
        }
        return {};
    }
    case Method::None:
        return {};
    }
    return {};
}

void ExternalBridge::QueueCommand(int command) {
    // The call returns at once; the command runs from the event loop, like a menu click. A page
    // that calls in a loop cannot pile up more than a few, nor stack questions.
    constexpr int kMaxQueued = 8;
    if (!host_.runCommand || (host_.handles && !host_.handles(command))) return;
    if (queued_ >= kMaxQueued || (asking_ && external::IsCleaningCommand(command))) return;
    ++queued_;
    QTimer::singleShot(0, this, [this, command] {
        --queued_;
        RunQueued(command);
    });
}

void ExternalBridge::RunQueued(int command) {
    if (external::IsCleaningCommand(command)) {
        if (asking_ || !host_.confirm) return;
        const std::string text = host_.menuText ? host_.menuText(command) : std::string();
        const std::string prefix = host_.questionPrefix ? host_.questionPrefix() : std::string();
        asking_ = true;
        const QPointer<ExternalBridge> alive(this); // the question runs its own event loop
        const bool yes = host_.confirm(external::CleaningQuestion(prefix, text));
        if (!alive) return;
        asking_ = false;
        if (!yes) return;
    }
    if (host_.runCommand) host_.runCommand(command);
}

} // namespace ravelo
