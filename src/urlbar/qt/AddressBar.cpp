#include "urlbar/qt/AddressBar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <string>
#include <vector>

#include "urlbar/UrlForms.h"

namespace ravelo {

AddressBar::AddressBar(QWidget* parent) : QComboBox(parent) {
    setEditable(true);
    // The list is kept by AddTypedUrl, never by the box on its own.
    setInsertPolicy(QComboBox::NoInsert);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(30);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Enter is taken before the box sees it, so it is reported once and never as a list choice.
    lineEdit()->installEventFilter(this);
    connect(this, &QComboBox::activated, this,
            [this](int index) { emit itemChosen(itemText(index)); });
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
    insertItem(0, url);
    setEditText(shown);
}

void AddressBar::keyPressEvent(QKeyEvent* event) {
    // The box holds the keyboard focus and hands keys to its edit itself, past the edit's
    // event filter: Enter typed by a user arrives here.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed(lineEdit()->text(), event->modifiers() & ~Qt::KeypadModifier);
        event->accept();
        return;
    }
    QComboBox::keyPressEvent(event);
}

bool AddressBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == lineEdit() && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            emit enterPressed(lineEdit()->text(), key->modifiers() & ~Qt::KeypadModifier);
            return true;
        }
    }
    return QComboBox::eventFilter(watched, event);
}

} // namespace ravelo
