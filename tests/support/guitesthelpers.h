#pragma once

// Helpers for widget tests: finding children by object name, acting
// inside a modal dialog without ever blocking the test, and the fields a
// dialog's widgets show. Header-only, as the support library links QtCore
// only.

#include "components/formfields.h"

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

// The form names of the fields the dialog's widgets show and of the rows
// of the table its form edits, each sorted: the two lists must agree.
template <typename R>
QPair<QStringList, QStringList> formFieldsAndRows(const QWidget& dialog, const QVector<ProjectFields::Field<R>>& table)
{
    QStringList shown;
    for (const QWidget* widget : FormFieldWidgets(dialog))
        shown << FormFieldName(widget);
    QStringList rows;
    for (const auto& field : ProjectFields::formFields(table))
        rows << field.form;
    shown.sort();
    rows.sort();
    return {shown, rows};
}
