#include "formfields.h"

#include "components/memo.h"
#include "components/typededit.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>

QString FormFieldName(const QWidget* widget)
{
    return widget->property("field").toString();
}

QList<QWidget*> FormFieldWidgets(const QWidget& dialog)
{
    QList<QWidget*> widgets;
    for (QWidget* widget : dialog.findChildren<QWidget*>()) {
        if (!FormFieldName(widget).isEmpty())
            widgets << widget;
    }
    return widgets;
}

void ShowFieldValue(QWidget* widget, FieldShape shape, const QVariant& value)
{
    if (auto* edit = qobject_cast<TOrb_edit*>(widget); edit && shape == FieldShape::Number) {
        edit->asFloat(value.toDouble());
        edit->Filter();
    } else if (auto* memo = qobject_cast<TOrb_memo*>(widget)) {
        memo->SetLines(value.toStringList());
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        text->setPlainText(value.toStringList().join(u'\n'));
    } else if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(value.toString());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setChecked(value.toBool());
    }
}

QVariant FieldValueShown(QWidget* widget, FieldShape shape)
{
    if (auto* edit = qobject_cast<TOrb_edit*>(widget); edit && shape == FieldShape::Number) {
        // Cleaned as leaving the field would clean it.
        edit->Filter();
        return edit->asFloat();
    }
    if (auto* memo = qobject_cast<TOrb_memo*>(widget))
        return memo->Lines();
    if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
        const QString plain = text->toPlainText();
        QStringList lines = plain.isEmpty() ? QStringList() : plain.split(u'\n');
        if (plain.endsWith(u'\n'))
            lines.removeLast();
        return lines;
    }
    if (auto* line = qobject_cast<QLineEdit*>(widget))
        return line->text();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->isChecked();
    return QVariant();
}
