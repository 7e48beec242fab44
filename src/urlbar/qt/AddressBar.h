#pragma once

#include <QComboBox>
#include <QString>

namespace ravelo {

// The address box: an editable drop-down of typed URLs. Enter reports the typed text with the
// modifiers held; choosing a list item reports that item. The box decides nothing itself.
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

  signals:
    void enterPressed(const QString& text, Qt::KeyboardModifiers modifiers);
    void itemChosen(const QString& text);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace ravelo
