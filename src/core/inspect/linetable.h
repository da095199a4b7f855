#pragma once

// The lines of a text kept as the one decoded text and the bounds of each
// line: a file of 100,000 lines costs two allocations instead of 100,000.
// Lines are read as views, made when asked for, so a copy stays valid.

#include "common/textfiles.h"

#include <QString>
#include <QStringView>
#include <QVector>

class TextLineTable
{
public:
    TextLineTable() = default;
    explicit TextLineTable(QString text)
        : m_text(std::move(text))
        , m_bounds(LineBounds(m_text))
    {
    }

    qsizetype size() const { return m_bounds.size() / 2; }
    bool isEmpty() const { return m_bounds.isEmpty(); }
    QStringView at(qsizetype i) const
    {
        return QStringView(m_text).mid(m_bounds[2 * i], m_bounds[2 * i + 1] - m_bounds[2 * i]);
    }
    QString line(qsizetype i) const { return at(i).toString(); }

private:
    QString m_text;
    QVector<qsizetype> m_bounds;
};
