// The password and input dialogs as a user meets them: keys go to whatever has the focus, Enter
// and Escape end the dialog, and the caller sees what Ask returns.
#include "app/Language.h"
#include "app/StringTable.h"
#include "app/qt/InputTextDialog.h"
#include "frame/qt/PasswordDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ravelo {
namespace {

namespace fs = std::filesystem;

// A modal dialog blocks its caller, so these tests queue their checks and key presses with
// WhenOpen first and then call Ask. The queued work runs inside the dialog's own event loop, looks
// at the untouched dialog, replays the keys and makes sure that it ends. Ask then returns, and its
// result is compared with what the keys should give, where no value means cancelled. Other tests
// build a dialog without showing it, to check its texts or how the password is cleared.
constexpr int kWaitMs = 10000;

// One step of what the user does in the open dialog.
struct Input {
    // Kind decides which field counts: text for Type, key for Key.
    enum class Kind { Type, Key } kind;
    QString text;
    Qt::Key key = Qt::Key_unknown;
};
// The text is read as UTF-8, so "Grüße" becomes five characters that are sent one by one.
Input Type(const char* text) {
    return {Input::Kind::Type, QString::fromUtf8(text)};
}
Input Press(Qt::Key key) {
    return {Input::Kind::Key, {}, key};
}

// Key presses carrying each character, also those that have no key of their own.
void TypeInto(QWidget* widget, const QString& text) {
    // Goes through UTF-16 units, so a character outside the basic plane would be sent as two
    // halves.
    for (const QChar ch : text) {
        // The char form of keyClick handles ASCII only. 'G' (0x47) goes that way, while 'ü' (0xFC)
        // is sent as an unknown key that carries its text.
        if (ch.unicode() < 0x80)
            QTest::keyClick(widget, static_cast<char>(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(ch), Qt::NoModifier);
    }
}

// Runs `inspect` on the dialog once it is open with the keyboard focus, then sends `inputs` to
// the focused widget one by one. A dialog still open afterwards is rejected, so a test never
// hangs on it.
void WhenOpen(std::function<void(QDialog*)> inspect, std::vector<Input> inputs) {
    // The timer fires once an event loop runs, which is the one of the dialog opened after this
    // call. WhenOpen has returned by then, so the lambda keeps copies of its arguments.
    QTimer::singleShot(0, [inspect, inputs] {
        QDialog* dialog = nullptr;
        // The dialog may get the focus later than the timer fires, so this waits until the focus
        // is inside the active modal dialog.
        const bool ready = QTest::qWaitFor(
            [&] {
                dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dialog && QApplication::focusWidget() &&
                       dialog->isAncestorOf(QApplication::focusWidget());
            },
            kWaitMs);
        if (!ready) {
            // Not fatal, so control still reaches the reject below and Ask can return.
            ADD_FAILURE() << "the dialog never got the keyboard focus";
        } else {
            // Runs before any key is sent, so it sees the prefilled state. A failed ASSERT inside
            // it ends just the inspection; the keys that close the dialog still follow.
            if (inspect) inspect(dialog);
            for (const Input& in : inputs) {
                // Looked up for each input because Tab moves the focus. After the dialog has
                // closed there may be no focused widget, and the remaining inputs are dropped.
                QWidget* focus = QApplication::focusWidget();
                if (!focus) break;
                if (in.kind == Input::Kind::Type)
                    TypeInto(focus, in.text);
                else
                    QTest::keyClick(focus, in.key);
            }
        }
        // Inputs that ended the dialog leave no modal dialog here. One that is still open counts
        // as a failure and is rejected, because Ask would otherwise go on waiting.
        if (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            ADD_FAILURE() << "the dialog was still open";
            open->reject();
        }
    });
}

QString ButtonText(QDialog* dialog, QDialogButtonBox::StandardButton which) {
    auto* box = dialog->findChild<QDialogButtonBox*>();
    // A missing box or button gives an empty text, so the comparison fails instead of the test
    // crashing.
    return box && box->button(which) ? box->button(which)->text() : QString();
}

Language German() {
    Language lang;
    int use = 1;
    // ASSERT cannot be used in a function that returns a value. If loading fails, the test is
    // marked as failed and still goes on with the Language as it is.
    EXPECT_TRUE(
        lang.LoadLanguage(fs::path(RAVELO_SOURCE_DIR) / "resources/Language/Deutsch.ini", use));
    return lang;
}

TEST(PageDialogsTest, PasswordFieldIsMaskedAndTakesWhatIsTyped) {
    const Language builtin;
    // Has to come before Ask, which does not return until the dialog has ended.
    WhenOpen(
        [](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), "Input Password");
            auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            ASSERT_NE(edit, nullptr) << "the password field has the focus";
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_TRUE(edit->text().isEmpty());
            const auto labels = dialog->findChildren<QLabel*>();
            // Checked before labels[0] is read, and it also shows that the prompt is the one label
            // in the dialog.
            ASSERT_EQ(labels.size(), 1);
            EXPECT_EQ(labels[0]->text(), "Please Enter the Password:");
            auto* box = dialog->findChild<QCheckBox*>();
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->text(), "Remember the Password");
            EXPECT_FALSE(box->isChecked());
        },
        {Type("s3cret pw"), Press(Qt::Key_Return)});
    const auto result = PasswordDialog::Ask(nullptr, builtin, "", false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->password, "s3cret pw");
    EXPECT_FALSE(result->remember);
}

TEST(PageDialogsTest, PasswordDialogPrefillsTheRememberedValues) {
    // rememberAfter counts only when a password is expected, since a cancelled dialog returns no
    // result to compare it with.
    struct Case {
        const char* name;
        std::string prefill;
        bool remember;
        std::vector<Input> inputs;
        std::optional<std::string> password; // nothing: cancelled
        bool rememberAfter;
    };
    // For "the box is turned on", x goes into the field, Tab moves to the check box, Space turns
    // it from off to on, and Return accepts from there: "x" and true. The last two cases keep
    // cancelling (no result) apart from accepting an empty field (an empty password).
    const std::vector<Case> cases = {
        {"Enter keeps the remembered password",
         "kept",
         true,
         {Press(Qt::Key_Return)},
         "kept",
         true},
        // the remembered text is selected, so typing replaces it
        {"typing replaces it", "kept", true, {Type("new"), Press(Qt::Key_Return)}, "new", true},
        {"End then typing adds to it",
         "kept",
         true,
         {Press(Qt::Key_End), Type("2"), Press(Qt::Key_Return)},
         "kept2",
         true},
        // Tab reaches the check box, Space turns it off
        {"the box is turned off",
         "kept",
         true,
         {Press(Qt::Key_Tab), Press(Qt::Key_Space), Press(Qt::Key_Return)},
         "kept",
         false},
        {"the box is turned on",
         "",
         false,
         {Type("x"), Press(Qt::Key_Tab), Press(Qt::Key_Space), Press(Qt::Key_Return)},
         "x",
         true},
        {"Escape cancels",
         "kept",
         true,
         {Type("other"), Press(Qt::Key_Escape)},
         std::nullopt,
         false},
        {"OK with an empty field returns it empty", "", false, {Press(Qt::Key_Return)}, "", false},
    };
    const Language builtin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The check refers to c, which is still there because Ask ends within the same round of
        // the loop.
        WhenOpen(
            [&c](QDialog* dialog) {
                auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
                EXPECT_EQ(edit->text().toStdString(), c.prefill);
                // What shows on screen is never the password itself.
                if (!c.prefill.empty()) EXPECT_NE(edit->displayText().toStdString(), c.prefill);
                auto* box = dialog->findChild<QCheckBox*>();
                ASSERT_NE(box, nullptr);
                EXPECT_EQ(box->isChecked(), c.remember);
            },
            c.inputs);
        const auto result = PasswordDialog::Ask(nullptr, builtin, c.prefill, c.remember);
        // Both must agree on whether there is a value; after that, reading *c.password below is
        // valid.
        ASSERT_EQ(result.has_value(), c.password.has_value());
        if (!result) continue;
        EXPECT_EQ(result->password, *c.password);
        EXPECT_EQ(result->remember, c.rememberAfter);
    }
}

TEST(PageDialogsTest, PasswordResultIsWipedWhenMovedOrDropped) {
    PasswordDialog::Result a(std::string("a-secret"), true);
    // Points into a's own buffer, which stays readable after the move because a is still alive.
    // Moving a string need not clear its old characters, so an empty a.password alone would not
    // show that all 8 bytes were wiped.
    const char* bytes = a.password.data();
    PasswordDialog::Result b(std::move(a));
    EXPECT_EQ(b.password, "a-secret");
    EXPECT_TRUE(a.password.empty());
    // A short text lives inside the string object: the moved-from copy holds no trace of it.
    EXPECT_EQ(std::string(bytes, 8), std::string(8, '\0'));
}

TEST(PageDialogsTest, PasswordFieldIsEmptiedOnceTaken) {
    const Language builtin;
    PasswordDialog dialog(nullptr, builtin, "prefilled", true);
    // The dialog is not shown and no event loop runs; the field is read directly.
    QLineEdit* edit = dialog.PasswordEdit();
    EXPECT_EQ(edit->text(), "prefilled");
    // Taking the result clears the field, so the password does not stay behind in the widget while
    // the dialog lives on.
    const PasswordDialog::Result result = dialog.TakeResult();
    EXPECT_EQ(result.password, "prefilled");
    EXPECT_TRUE(result.remember);
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST(PageDialogsTest, PasswordDialogSpeaksTheActiveLanguage) {
    const Language german = German();
    // The expected texts are written out here, so the test also fails if the language file changes
    // them.
    WhenOpen(
        [](QDialog* dialog) {
            EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8("Kennwort eingeben"));
            EXPECT_EQ(dialog->findChild<QLabel*>()->text(),
                      QString::fromUtf8("Bitte geben Sie das Kennwort ein:"));
            EXPECT_EQ(dialog->findChild<QCheckBox*>()->text(),
                      QString::fromUtf8("Kennwort merken"));
            EXPECT_EQ(ButtonText(dialog, QDialogButtonBox::Ok), "OK");
            EXPECT_EQ(ButtonText(dialog, QDialogButtonBox::Cancel), "Abbrechen");
        },
        {Type("geheim"), Press(Qt::Key_Return)});
    const auto result = PasswordDialog::Ask(nullptr, german, "", false);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->password, "geheim");

    // A [DialogPassword] section of the file overrides the caption and the controls it names.
    Language custom;
    // 1001 names the prompt and 1003 the check box. The Cancel text does not come from the
    // dialog's section but from entry 2 of [StringGeneral].
    custom.SetText("[DialogPassword]\r\nCaption=Schutz\r\n1001=Kennwort:\r\n1003=Merken\r\n"
                   "[StringGeneral]\r\n2=Lieber nicht\r\n");
    // The texts are in place once the dialog is constructed, so it need not be opened.
    PasswordDialog dialog(nullptr, custom, "", true);
    EXPECT_EQ(dialog.windowTitle(), "Schutz");
    EXPECT_EQ(dialog.findChild<QLabel*>()->text(), "Kennwort:");
    EXPECT_EQ(dialog.RememberBox()->text(), "Merken");
    EXPECT_TRUE(dialog.RememberBox()->isChecked());
    EXPECT_EQ(ButtonText(&dialog, QDialogButtonBox::Cancel), "Lieber nicht");
    EXPECT_TRUE(dialog.PasswordEdit()->text().isEmpty());
}

TEST(PageDialogsTest, InputDialogAsksWithItsPromptAndReturnsTheText) {
    // An expected value of nothing means cancelled, which differs from an accepted empty text.
    struct Case {
        const char* name;
        int prompt;
        const char* promptText;
        std::string prefill;
        std::vector<Input> inputs;
        std::optional<std::string> expected;
    };
    // The old text starts out selected: typing replaces it, one Backspace empties the field, and
    // End drops the selection, so "Old" and " 2" give "Old 2". The expected UTF-8 bytes are split
    // before the last e, since a hex escape would otherwise take that letter in as another digit.
    const std::vector<Case> cases = {
        {"Enter keeps the URL",
         str::InputUrl,
         "Input URL:",
         "http://127.0.0.1/page",
         {Press(Qt::Key_Return)},
         "http://127.0.0.1/page"},
        {"typing replaces the selected text",
         str::InputTitle,
         "Input Title:",
         "Old title",
         {Type("New title"), Press(Qt::Key_Return)},
         "New title"},
        {"End then typing appends",
         str::InputTitle,
         "Input Title:",
         "Old",
         {Press(Qt::Key_End), Type(" 2"), Press(Qt::Key_Return)},
         "Old 2"},
        {"non-ASCII text comes back as UTF-8",
         str::InputTitle,
         "Input Title:",
         "",
         {Type("Grüße"), Press(Qt::Key_Return)},
         "Gr\xC3\xBC\xC3\x9F"
         "e"},
        {"an emptied field gives an empty text",
         str::InputUrl,
         "Input URL:",
         "x",
         {Press(Qt::Key_Backspace), Press(Qt::Key_Return)},
         ""},
        {"Escape cancels",
         str::InputUrl,
         "Input URL:",
         "http://a/",
         {Type("zzz"), Press(Qt::Key_Escape)},
         std::nullopt},
    };
    const Language builtin;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caption and the normal echo mode are the same in each case; the prompt and the
        // prefilled text come from the table.
        WhenOpen(
            [&c](QDialog* dialog) {
                EXPECT_EQ(dialog->windowTitle(), "Tessaline");
                auto* edit = qobject_cast<QLineEdit*>(QApplication::focusWidget());
                ASSERT_NE(edit, nullptr);
                EXPECT_EQ(edit->echoMode(), QLineEdit::Normal);
                EXPECT_EQ(edit->text().toStdString(), c.prefill);
                EXPECT_EQ(dialog->findChild<QLabel*>()->text(), c.promptText);
            },
            c.inputs);
        const auto result = InputTextDialog::Ask(nullptr, builtin, c.prompt, c.prefill);
        // Comparing the optionals checks cancelled or accepted and the text in one step.
        EXPECT_EQ(result, c.expected);
    }
}

TEST(PageDialogsTest, InputDialogSpeaksTheActiveLanguage) {
    const Language german = German();
    WhenOpen(
        [&german](QDialog* dialog) {
            // The prompt is compared with the string table. The check after it makes sure that the
            // table did not simply give the English text.
            EXPECT_EQ(dialog->findChild<QLabel*>()->text().toStdString(),
                      german.LoadString(str::InputUrl));
            EXPECT_NE(dialog->findChild<QLabel*>()->text(), "Input URL:");
            EXPECT_EQ(ButtonText(dialog, QDialogButtonBox::Cancel), "Abbrechen");
        },
        {Press(Qt::Key_Escape)});
    // Escape gives no value although the field was prefilled, so the caller can keep its old text.
    EXPECT_FALSE(InputTextDialog::Ask(nullptr, german, str::InputUrl, "http://a/").has_value());

    // The section can rename the dialog but not replace the prompt of one use.
    Language custom;
    custom.SetText("[DialogInput]\r\nCaption=Eingabe\r\n");
    // The prompt comes from the string number passed here, so a renamed dialog still asks for what
    // its caller needs.
    InputTextDialog dialog(nullptr, custom, str::InputTitle, "t");
    EXPECT_EQ(dialog.windowTitle(), "Eingabe");
    EXPECT_EQ(dialog.Prompt()->text(), "Input Title:");
    EXPECT_EQ(dialog.Edit()->text(), "t");
}

} // namespace
} // namespace ravelo
