#pragma once

// A dialog's widgets that show a field of its form carry the field's form
// name (see model/projectfields.h) in the dynamic property "field", set in
// Designer or with FormField. ShowFormFields and ReadFormFields copy those
// fields between the widgets and a record through the record's table, so a
// field the table gives to a form needs nothing here but its widget: a
// one-line edit holds a text (a typed edit a number), a memo the lines of a
// caret list, a check box a flag.

#include "model/projectfields.h"

#include <QList>
#include <QVariant>
#include <QWidget>

enum class FieldShape { Text, Lines, Flag, Number };

// Names the field the widget shows; returns the widget.
template <typename W>
W* FormField(W* widget, const char* form)
{
    widget->setProperty("field", QLatin1String(form));
    return widget;
}

QString FormFieldName(const QWidget* widget);
// The dialog's widgets that show a field, in the order they were made.
QList<QWidget*> FormFieldWidgets(const QWidget& dialog);
void ShowFieldValue(QWidget* widget, FieldShape shape, const QVariant& value);
QVariant FieldValueShown(QWidget* widget, FieldShape shape);

template <typename R>
FieldShape ShapeOf(const ProjectFields::Field<R>& field)
{
    using Type = typename ProjectFields::Field<R>::Type;
    switch (field.type) {
    case Type::Text: return field.lines ? FieldShape::Lines : FieldShape::Text;
    case Type::Flag: return FieldShape::Flag;
    case Type::Integer:
    case Type::Date:
    case Type::Decimal: return FieldShape::Number;
    }
    return FieldShape::Text;
}

template <typename R>
void ShowFormFields(const QWidget& dialog, const QVector<ProjectFields::Field<R>>& table, const R& record)
{
    for (QWidget* widget : FormFieldWidgets(dialog)) {
        if (const auto* field = ProjectFields::formField(table, FormFieldName(widget)))
            ShowFieldValue(widget, ShapeOf(*field), ProjectFields::formValue(*field, record));
    }
}

template <typename R>
void ReadFormFields(const QWidget& dialog, const QVector<ProjectFields::Field<R>>& table, R& record)
{
    for (QWidget* widget : FormFieldWidgets(dialog)) {
        if (const auto* field = ProjectFields::formField(table, FormFieldName(widget)))
            ProjectFields::setFormValue(*field, record, FieldValueShown(widget, ShapeOf(*field)));
    }
}
