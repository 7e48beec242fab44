#pragma once

#include <QComboBox>
#include <QIcon>
#include <QPointer>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QCompleter;
class QMenu;
class QToolBar;
class QToolButton;

namespace ravelo {

class RegistryStore;

// The address box: an editable drop-down of typed URLs. Enter and the Go button report the
// typed text with the modifiers held; choosing a list item reports that item; drops report
// what was dropped. The box decides nothing itself.
class AddressBar : public QComboBox {
    Q_OBJECT
  public:
    explicit AddressBar(QWidget* parent = nullptr);

    // The edit shows url (the active page's address).
    void ShowUrl(const QString& url);
    QString GetText() const;
    // url goes to the top of the typed list unless the list holds it already (any case, with or
    // without a trailing "/").
    void AddTypedUrl(const QString& url);

    // The Go button (command 1) with its drop-down arrow, after the box in `bar`; hidden unless
    // `shown`. Its image is the first of the skin's "Go.bmp".
    void AddGoButton(QToolBar* bar, const QString& skinFolder, const QString& skinName,
                     const QString& toolTip, bool shown);
    QToolButton* GoButton() const { return go_; }
    // Fills the Go button's menu each time it opens.
    void SetGoMenuFiller(std::function<void(QMenu*)> filler) { fillGoMenu_ = std::move(filler); }
    // Image 1 of the skin's "FavBar.bmp" (a plain page without one) on every item and the edit;
    // none when `shown` is false.
    void ShowImages(bool shown, const QString& skinFolder, const QString& skinName);
    QIcon ItemImage() const { return image_; }
    static QIcon SkinImage(const QString& skinFolder, const QString& skinName,
                           const QString& fileName, int index);

    // The typed list, newest first.
    std::vector<std::string> TypedUrls() const;
    void SetTypedUrls(const std::vector<std::string>& urls);
    // Where the list is kept between runs; not owned. Without one nothing is read or written.
    void SetTypedUrlStore(RegistryStore* store) { store_ = store; }
    RegistryStore* TypedUrlStore() const { return store_; }
    // The list from the store (nothing without one).
    void LoadTypedUrls();
    // The list into the store; false without one or when the store refused it.
    bool SaveTypedUrls() const;
    // Empties the list and deletes the stored values up to the first missing one.
    void CleanTypedUrls();

    // The text a drop carries: its plain text, else its first file (at most 1024 bytes).
    static QString DroppedText(const QMimeData* data);

  signals:
    void enterPressed(const QString& text, Qt::KeyboardModifiers modifiers);
    void itemChosen(const QString& text);
    // Dropped with no modifier: to be opened in a new page window.
    void urlDropped(const QString& text);
    // Dropped with Ctrl, Shift or both: for the search bar.
    void searchTextDropped(const QString& text, Qt::KeyboardModifiers modifiers);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void CloseCompletionList();

    QToolButton* go_ = nullptr;
    QMenu* goMenu_ = nullptr;
    std::function<void(QMenu*)> fillGoMenu_;
    QCompleter* completer_ = nullptr;
    QAction* editImage_ = nullptr;
    QIcon image_;
    RegistryStore* store_ = nullptr;
};

} // namespace ravelo
