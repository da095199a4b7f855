// The keyboard of every dialog: Enter presses the default button, Ctrl+Enter
// does so from a multi-line field, Escape cancels, Tab leaves a multi-line
// field; and the main window's menus open from the keyboard.

#include "app/mainwindow.h"
#include "app/vellumcore.h"
#include "components/dialogkeys.h"
#include "guitestmain.h"
#include "scriptedprompt.h"

#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// A dialog with a line, a multi-line field, a second button and OK.
struct Form
{
    // The dialog comes first because the widgets below take it as parent in their initializers. It
    // owns them, so nothing here deletes them. Their declaration order is also the Tab order: Tab
    // from text lands on other, which the "Tab leaves text" row relies on.
    QDialog dialog;
    QLineEdit* line = new QLineEdit(&dialog);
    QLineEdit* next = new QLineEdit(&dialog);
    QPlainTextEdit* text = new QPlainTextEdit(&dialog);
    QPushButton* other = new QPushButton(QStringLiteral("Browse"), &dialog);
    QPushButton* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    // Clicks on the second button. That button never closes the dialog, so this count is how a
    // test sees that it was pressed.
    int others = 0;

    Form()
    {
        auto* layout = new QVBoxLayout(&dialog);
        for (QWidget* w : std::initializer_list<QWidget*>{line, next, text, other, ok})
            layout->addWidget(w);
        QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
        QObject::connect(other, &QPushButton::clicked, [this] { ++others; });
        // The keys are set up once the widgets exist and before the dialog is first shown.
        SetDialogKeys(dialog, ok);
        dialog.show();
    }
};

} // namespace

class TestDialogKeys : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keys_data();
    void keys();
    void enterMovesOntoAnotherPage_data();
    void enterMovesOntoAnotherPage();
    void reopenedDialogStartsAfresh();
    void everyDialogHasOneDefaultButton();
    void menusOpenFromTheKeyboard();
};

// Each row gives focus to one field, presses one key and states the outcome. The text and focus
// columns are compared just for rows whose result is -1, so rows that close the dialog leave them
// empty.
void TestDialogKeys::keys_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<int>("result"); // -1: still open
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("focus");
    QTest::newRow("Enter in a line") << "line" << QKeyCombination(Qt::Key_Return) << int(QDialog::Accepted) << ""
                                     << "";
    // The keypad key has its own key code, Key_Enter instead of Key_Return, so it needs its own
    // row.
    QTest::newRow("Enter in the keypad") << "line" << QKeyCombination(Qt::KeypadModifier, Qt::Key_Enter)
                                         << int(QDialog::Accepted) << ""
                                         << "";
    // Enter goes to the focused button here, not to the default one: the dialog stays open and
    // keys() expects one click counted.
    QTest::newRow("Enter on another button") << "other" << QKeyCombination(Qt::Key_Return) << -1 << ""
                                             << "other";
    QTest::newRow("Escape") << "text" << QKeyCombination(Qt::Key_Escape) << int(QDialog::Rejected) << ""
                            << "";
    QTest::newRow("Enter in text") << "text" << QKeyCombination(Qt::Key_Return) << -1 << "\n"
                                   << "text";
    QTest::newRow("Ctrl+Enter in text") << "text" << QKeyCombination(Qt::ControlModifier, Qt::Key_Return)
                                        << int(QDialog::Accepted) << ""
                                        << "";
    QTest::newRow("Tab leaves text") << "text" << QKeyCombination(Qt::Key_Tab) << -1 << ""
                                     << "other";
    // Ctrl+Tab is the way to type a tab character, since plain Tab moves the focus away.
    QTest::newRow("Ctrl+Tab in text") << "text" << QKeyCombination(Qt::ControlModifier, Qt::Key_Tab) << -1 << "\t"
                                      << "text";
    // "moving" is the same widget as "line", but keys() first calls EnterMovesFocus on it, so
    // Enter goes to next instead of accepting.
    QTest::newRow("Enter moves on") << "moving" << QKeyCombination(Qt::Key_Return) << -1 << ""
                                    << "next";
}

void TestDialogKeys::keys()
{
    QFETCH(QString, field);
    QFETCH(QKeyCombination, key);
    QFETCH(int, result);
    QFETCH(QString, text);
    QFETCH(QString, focus);
    Form form;
    // A widget has keyboard focus only while its window is active, so setFocus below would not
    // take effect before this.
    QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
    // Wired for this row alone; otherwise "Enter in a line" would move the focus too and never
    // accept the dialog.
    if (field == QLatin1String("moving"))
        EnterMovesFocus(form.line, form.next);
    const QHash<QString, QWidget*> widgets{{QStringLiteral("line"), form.line},   {QStringLiteral("moving"), form.line},
                                           {QStringLiteral("next"), form.next},   {QStringLiteral("text"), form.text},
                                           {QStringLiteral("other"), form.other}, {QStringLiteral("ok"), form.ok}};
    QWidget* target = widgets.value(field);
    target->setFocus();
    QTRY_VERIFY(target->hasFocus());
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
    // Accepted is 1 and Rejected is 0, so a negative value can't be mistaken for a real dialog
    // result.
    if (result < 0) {
        QVERIFY(form.dialog.isVisible());
        QCOMPARE(form.text->toPlainText(), text);
        QCOMPARE(QApplication::focusWidget(), widgets.value(focus));
    } else {
        QVERIFY(!form.dialog.isVisible());
        QCOMPARE(form.dialog.result(), result);
    }
    // Checked for every row: "Tab leaves text" puts the focus on the second button but must not
    // click it, so it expects 0.
    QCOMPARE(form.others, field == QLatin1String("other") ? 1 : 0);
}

// Enter that moves to a field on a page behind brings the page to the front;
// a disabled field leaves Enter to the default button.
void TestDialogKeys::enterMovesOntoAnotherPage_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::newRow("enabled") << true;
    QTest::newRow("disabled") << false;
}

void TestDialogKeys::enterMovesOntoAnotherPage()
{
    QFETCH(bool, enabled);
    QDialog dialog;
    auto* pages = new QTabWidget(&dialog);
    // Created without a parent; addTab below hands both fields to the tab widget, which then owns
    // them.
    auto* line = new QLineEdit;
    auto* folder = new QLineEdit;
    pages->addTab(line, QStringLiteral("General"));
    pages->addTab(folder, QStringLiteral("Files"));
    auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(pages);
    layout->addWidget(ok);
    QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    SetDialogKeys(dialog, ok);
    EnterMovesFocus(line, folder);
    // The field is disabled after the wiring, so its state has to be looked at when Enter is
    // pressed, not when the move is set up.
    folder->setEnabled(enabled);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    line->setFocus();
    QTRY_VERIFY(line->hasFocus());
    QTest::keyClick(line, Qt::Key_Return);
    // One comparison serves both rows: with the target enabled the dialog stays open, with it
    // disabled Enter accepts and closes it.
    QCOMPARE(dialog.isVisible(), enabled);
    if (enabled) {
        QCOMPARE(pages->currentWidget(), folder);
        QTRY_VERIFY(folder->hasFocus());
    } else {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

// A dialog shown again starts at its first field, not on the button that
// had the focus when it closed, so Enter presses the default button again.
void TestDialogKeys::reopenedDialogStartsAfresh()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
    form.other->setFocus();
    QTRY_VERIFY(form.other->hasFocus());
    // Closes the dialog while the second button has the focus. If that focus survived, the later
    // Enter would click the button, leaving the dialog open and others at 1.
    QTest::keyClick(form.other, Qt::Key_Escape);
    QVERIFY(!form.dialog.isVisible());
    form.dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&form.dialog));
    // Waits, because the focus may settle only after the window has become active.
    QTRY_COMPARE(QApplication::focusWidget(), form.line);
    QTest::keyClick(form.line, Qt::Key_Return);
    QVERIFY(!form.dialog.isVisible());
    QCOMPARE(form.dialog.result(), int(QDialog::Accepted));
    QCOMPARE(form.others, 0);
}

// Every dialog the window holds answers Enter with exactly one button.
void TestDialogKeys::everyDialogHasOneDefaultButton()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    TFVellum window(core);
    const auto dialogs = window.findChildren<QDialog*>();
    // A lower bound, so that the loop can't pass by finding no dialogs.
    QVERIFY(dialogs.size() >= 6);
    for (QDialog* dialog : dialogs) {
        const auto buttons = dialog->findChildren<QPushButton*>();
        if (buttons.isEmpty())
            continue;
        int defaults = 0;
        // findChildren also descends into dialogs nested in this one. Comparing window() leaves
        // their buttons out of this dialog's count.
        for (QPushButton* button : buttons)
            defaults += button->window() == dialog && button->isDefault() ? 1 : 0;
        QVERIFY2(defaults == 1, qPrintable(dialog->objectName()));
        // A button that deletes without asking never takes Enter, focused or not.
        for (QPushButton* button : buttons) {
            // Both flags matter: a push button in a dialog is autoDefault unless told otherwise,
            // and would then take Enter whenever it has the focus.
            if (button->objectName() == QLatin1String("btDelete"))
                QVERIFY2(!button->autoDefault() && !button->isDefault(), qPrintable(dialog->objectName()));
        }
    }
}

void TestDialogKeys::menusOpenFromTheKeyboard()
{
    ScriptedPrompt prompt;
    VellumCore core(prompt);
    TFVellum window(core);
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F10);
    // The active action is null until the menu bar reacts to F10, so this wait also guards the
    // dereferences below.
    QTRY_VERIFY(window.menuBar()->activeAction());
    QCOMPARE(window.menuBar()->activeAction()->menu()->objectName(), QStringLiteral("menuFile"));
    QTRY_VERIFY(window.menuBar()->activeAction()->menu()->isVisible());
    // Closes the popup menu before the window is destroyed at the end of the test.
    QTest::keyClick(window.menuBar()->activeAction()->menu(), Qt::Key_Escape);
}

VELLUM_GUI_TEST_MAIN(TestDialogKeys)
#include "tst_dialogkeys.moc"
