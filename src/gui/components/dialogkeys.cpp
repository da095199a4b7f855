#include "dialogkeys.h"

#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>
#include <QVariant>

namespace {

const char* const kEnterOff = "vellumKeepEnterOff";

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

class MultilineKeys : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Tab || key->modifiers() != Qt::ControlModifier)
            return false;
        if (auto* plain = qobject_cast<QPlainTextEdit*>(watched); plain && !plain->isReadOnly())
            plain->insertPlainText(QStringLiteral("\t"));
        else if (auto* rich = qobject_cast<QTextEdit*>(watched); rich && !rich->isReadOnly())
            rich->insertPlainText(QStringLiteral("\t"));
        return true;
    }
};

// A widget on a tab page that is not shown cannot take the focus: the page
// comes to the front first.
void showPageOf(QWidget* widget)
{
    for (QWidget* page = widget; page; page = page->parentWidget()) {
        QWidget* stack = page->parentWidget();
        auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
        if (tabs && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
    }
}

// A reused dialog opens like a new one: the focus it had when it closed is
// forgotten, so it starts at its first field (or where its caller puts it),
// not on whatever button closed it last time.
class FreshFocus : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Hide && !event->spontaneous()) {
            if (QWidget* focus = static_cast<QWidget*>(watched)->focusWidget())
                focus->clearFocus();
        }
        return false;
    }
};

class EnterMoves : public QObject
{
public:
    EnterMoves(QLineEdit* field, QWidget* next)
        : QObject(field)
        , m_next(next)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        if (!isEnter(key) || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        // A field that cannot take the focus leaves Enter to the default button.
        if (!m_next->isEnabled())
            return false;
        // The field still takes its Enter (a typed field formats its value),
        // but the key goes no further, to no default button: a line edit
        // ignores Enter, which would hand it on to the dialog.
        watched->event(event);
        event->accept();
        showPageOf(m_next);
        m_next->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    QWidget* m_next;
};

} // namespace

void SetMultilineKeys(QWidget* field)
{
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        plain->setTabChangesFocus(true);
    else if (auto* rich = qobject_cast<QTextEdit*>(field))
        rich->setTabChangesFocus(true);
    else
        return;
    field->installEventFilter(new MultilineKeys(field));
}

void SetDialogKeys(QDialog& dialog, QPushButton* defaultButton)
{
    // Enter presses the default button, or the button that has the focus.
    for (QPushButton* button : dialog.findChildren<QPushButton*>()) {
        if (button->window() != &dialog)
            continue; // a dialog this one holds has keys of its own
        button->setAutoDefault(!button->property(kEnterOff).toBool());
        button->setDefault(button == defaultButton);
    }
    dialog.installEventFilter(new FreshFocus(&dialog));
    for (QWidget* field : dialog.findChildren<QPlainTextEdit*>())
        SetMultilineKeys(field);
    for (QWidget* field : dialog.findChildren<QTextEdit*>())
        SetMultilineKeys(field);
    if (!defaultButton)
        return;
    for (const QKeyCombination keys : {Qt::CTRL | Qt::Key_Return, Qt::CTRL | Qt::Key_Enter}) {
        auto* shortcut = new QShortcut(QKeySequence(keys), &dialog);
        shortcut->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(shortcut, &QShortcut::activated, defaultButton, [defaultButton] {
            if (defaultButton->isVisible() && defaultButton->isEnabled())
                defaultButton->click();
        });
    }
}

void KeepEnterOff(QPushButton* button)
{
    button->setProperty(kEnterOff, true);
    button->setAutoDefault(false);
    button->setDefault(false);
}

void EnterMovesFocus(QLineEdit* field, QWidget* next)
{
    field->installEventFilter(new EnterMoves(field, next));
}
