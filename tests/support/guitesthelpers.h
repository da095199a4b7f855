#pragma once

// Helpers for widget tests: finding children by object name, and acting
// inside a modal dialog without ever blocking the test. Header-only, as
// the support library links QtCore only.

#include <QDialog>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

template <typename T>
T* child(QWidget* parent, const char* name)
{
    T* found = parent->findChild<T*>(QLatin1String(name));
    if (!found)
        qWarning("no child %s", name);
    return found;
}

// Runs `steps` once the dialog shows modally; a safety net closes it so a
// failed step never leaves the test waiting.
inline void whileShown(QDialog* dialog, std::function<void()> steps)
{
    QTimer::singleShot(0, dialog, [dialog, steps] {
        QTRY_VERIFY(dialog->isVisible());
        steps();
    });
    QTimer::singleShot(20000, dialog, [dialog] {
        if (dialog->isVisible())
            dialog->reject();
    });
}
