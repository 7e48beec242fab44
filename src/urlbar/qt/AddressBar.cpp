#include "urlbar/qt/AddressBar.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <string>
#include <vector>

#include "app/qt/QtText.h"
#include "base/Utf8Text.h"
#include "frame/qt/TabImages.h"
#include "urlbar/TypedUrls.h"
#include "urlbar/UrlForms.h"

namespace ravelo {

namespace {

constexpr std::size_t kDroppedFileMaxBytes = 1024;
constexpr int kGoCommand = 1; // the number Enter and the Go button share

bool BeginsWithScriptScheme(const QString& text) {
    // Any case: the engine reads schemes without regard to case.
    for (const char* scheme : {"javascript:", "vbscript:", "mailto:"})
        if (text.startsWith(QLatin1String(scheme), Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

AddressBar::AddressBar(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list is kept by AddTypedUrl, never by the box on its own.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Enter is taken before the box sees it, so it is reported once and never as a list choice.
    lineEdit()->installEventFilter(this);
    // Drops go to the box, which decides what they mean; the edit would only insert the text.
    lineEdit()->setAcceptDrops(false);
    // The box would take an edit that matches a list item, on leaving it, as a choice from
    // the list: only a choice made in the list is one.
    disconnect(lineEdit(), SIGNAL(editingFinished()), this, nullptr);
    setAcceptDrops(true);

    // Stands in for the desktop's URL completion: any typed URL that contains what is typed.
    completer_ = new QCompleter(model(), this);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setFilterMode(Qt::MatchContains);
    setCompleter(completer_);
    completer_->popup()->installEventFilter(this);

    connect(this, &QComboBox::activated, this, [this](int index) {
        const QString text = itemText(index);
        // The edit shows its own image, so the box keeps no current item (whose image it
        // would draw a second time).
        {
            const QSignalBlocker block(this);
            setCurrentIndex(-1);
            setEditText(text);
        }
        emit itemChosen(text);
    });
}

void AddressBar::ShowUrl(const QString& url) {
    setEditText(url);
}

QString AddressBar::GetText() const {
    return currentText();
}

void AddressBar::AddTypedUrl(const QString& url) {
    std::vector<std::string> items;
    items.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        items.push_back(itemText(i).toStdString());
    if (FindTypedUrl(items, url.toStdString()) >= 0) return;
    const QString shown = currentText();
    const QSignalBlocker block(this);
    insertItem(0, image_, url);
    setCurrentIndex(-1);
    setEditText(shown);
}

// ---------------------------------------------------------------------------------------------
// Images and the Go button

QIcon AddressBar::SkinImage(const QString& skinFolder, const QString& skinName,
                            const QString& fileName, int index) {
    const QString path = TabImages::FindSkinFile(skinFolder, skinName, fileName);
    if (path.isEmpty()) return {};
    const QVector<QPixmap> strip = TabImages::LoadStrip(path, index + 1);
    if (strip.size() <= index) return {};
    return QIcon(strip[index]);
}

void AddressBar::ShowImages(bool shown, const QString& skinFolder, const QString& skinName) {
    image_ = QIcon();
    if (shown) {
        image_ = SkinImage(skinFolder, skinName, QStringLiteral("FavBar.bmp"), 1);
        if (image_.isNull()) image_ = QIcon(TabImages::BuiltInImage(TabImages::Page));
    }
    if (shown && !editImage_) {
        editImage_ = lineEdit()->addAction(image_, QLineEdit::LeadingPosition);
    } else if (!shown && editImage_) {
        lineEdit()->removeAction(editImage_);
        delete editImage_;
        editImage_ = nullptr;
    } else if (editImage_) {
        editImage_->setIcon(image_);
    }
    for (int i = 0; i < count(); ++i)
        setItemIcon(i, image_);
}

void AddressBar::AddGoButton(QToolBar* bar, const QString& skinFolder, const QString& skinName,
                             const QString& toolTip, bool shown) {
    if (go_ || !bar) return;
    go_ = new QToolButton(bar);
    go_->setObjectName(QStringLiteral("GoButton"));
    go_->setProperty("commandId", kGoCommand);
    QIcon icon = SkinImage(skinFolder, skinName, QStringLiteral("Go.bmp"), 0);
    if (icon.isNull()) icon = style()->standardIcon(QStyle::SP_ArrowRight);
    go_->setIcon(icon);
    go_->setIconSize(QSize(TabImages::kSize, TabImages::kSize));
    go_->setToolTip(toolTip);
    go_->setAccessibleName(toolTip);
    go_->setPopupMode(QToolButton::MenuButtonPopup);
    goMenu_ = new QMenu(go_);
    go_->setMenu(goMenu_);
    connect(goMenu_, &QMenu::aboutToShow, this, [this] {
        goMenu_->clear();
        if (fillGoMenu_) fillGoMenu_(goMenu_);
    });
    // The same as Enter, with the modifiers held at the click.
    connect(go_, &QToolButton::clicked, this,
            [this] { emit enterPressed(GetText(), QGuiApplication::queryKeyboardModifiers()); });
    QAction* placed = bar->addWidget(go_);
    placed->setVisible(shown);
}

// ---------------------------------------------------------------------------------------------
// The typed list

std::vector<std::string> AddressBar::TypedUrls() const {
    std::vector<std::string> urls;
    urls.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        urls.push_back(ToBytes(itemText(i)));
    return urls;
}

void AddressBar::SetTypedUrls(const std::vector<std::string>& urls) {
    const QString shown = currentText();
    const QSignalBlocker block(this);
    clear();
    for (const std::string& url : urls)
        addItem(image_, ToQString(url));
    setCurrentIndex(-1);
    setEditText(shown);
}

void AddressBar::LoadTypedUrls() {
    if (store_) SetTypedUrls(ravelo::LoadTypedUrls(*store_));
}

bool AddressBar::SaveTypedUrls() const {
    return store_ && ravelo::SaveTypedUrls(*store_, TypedUrls());
}

void AddressBar::CleanTypedUrls() {
    SetTypedUrls({});
    if (store_) ravelo::CleanTypedUrls(*store_);
}

// ---------------------------------------------------------------------------------------------
// Keys and drops

void AddressBar::CloseCompletionList() {
    // The list hands Enter on to the box and would stay open; its highlighted entry is in the
    // edit already.
    QAbstractItemView* list = completer_->popup();
    if (!list || !list->isVisible()) return;
    list->hide();
}

void AddressBar::keyPressEvent(QKeyEvent* event) {
    // The box holds the keyboard focus and hands keys to its edit itself, past the edit's
    // event filter: Enter typed by a user arrives here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        CloseCompletionList();
        emit enterPressed(lineEdit()->text(), event->modifiers() & ~Qt::KeypadModifier);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool AddressBar::eventFilter(QObject* watched, QEvent* event) {
    if (completer_ && watched == completer_->popup() && event->type() == QEvent::Hide) {
        // Some platforms give the keyboard to the list while it shows and to nobody after it:
        // once it has gone, this window takes it back (a no-op where it never left).
        QWidget* top = window();
        if (top && top->isVisible() && !QApplication::activeModalWidget()) top->activateWindow();
    }
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            CloseCompletionList();
            emit enterPressed(lineEdit()->text(), key->modifiers() & ~Qt::KeypadModifier);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

QString AddressBar::DroppedText(const QMimeData* data) {
    if (!data) return {};
    // Text of its own (hasText() would count a list of links as text too).
    bool plain = false;
    for (const QString& format : data->formats())
        plain = plain || format.startsWith(QLatin1String("text/plain"));
    if (plain && !data->text().isEmpty()) return data->text();
    if (!data->hasUrls()) return {};
    const QList<QUrl> urls = data->urls();
    if (urls.isEmpty()) return {};
    const QUrl& first = urls.front();
    const QString name = first.isLocalFile() ? first.toLocalFile() : first.toString();
    return ToQString(CutUtf8(ToBytes(name), kDroppedFileMaxBytes));
}

namespace {

// Copy and link are offered to a drag (scrolling needs no effect of its own here).
bool Acceptable(QDropEvent* event) {
    return (event->possibleActions() & (Qt::CopyAction | Qt::LinkAction)) &&
           !AddressBar::DroppedText(event->mimeData()).isEmpty();
}

void AcceptOffered(QDropEvent* event) {
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else
        event->setDropAction(Qt::LinkAction);
    event->accept();
}

} // namespace

void AddressBar::dragEnterEvent(QDragEnterEvent* event) {
    if (Acceptable(event))
        AcceptOffered(event);
    else
        event->ignore();
}

void AddressBar::dragMoveEvent(QDragMoveEvent* event) {
    if (Acceptable(event))
        AcceptOffered(event);
    else
        event->ignore();
}

void AddressBar::dropEvent(QDropEvent* event) {
    if (!Acceptable(event)) {
        event->ignore();
        return;
    }
    AcceptOffered(event);
    const QString text = DroppedText(event->mimeData());
    // Script and mail links do nothing here, whatever keys are held.
    if (BeginsWithScriptScheme(text.trimmed())) return;
    const Qt::KeyboardModifiers mods =
        event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier);
    if (mods == Qt::NoModifier)
        emit urlDropped(text);
    else
        emit searchTextDropped(text, mods);
}

} // namespace ravelo
