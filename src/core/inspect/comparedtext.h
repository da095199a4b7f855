#pragma once

// A file as the comparison reads it: its bytes in one form for every
// encoding (UTF-8, bytes that were not UTF-8 kept as they are) and where
// each line starts, four bytes a line. Lines are compared as bytes and made
// text only when shown, so a file costs little more than its own size.

#include "common/textdecoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <vector>

// Bytes of each file a comparison reads, and lines: with a few bytes per
// line for the comparison, two files at the limits take about 1.5 GB.
constexpr qint64 kMostBytesCompared = qint64(256) << 20;
constexpr qsizetype kMostLinesCompared = qsizetype(16) << 20;

// How much of a file's start tells text from binary data, as git reads it.
constexpr qsizetype kBinaryProbeBytes = 8000;

// A NUL byte in the first block: binary, unless a UTF-16 mark says otherwise.
bool LooksBinary(QByteArrayView head);

class ComparedText
{
public:
    ComparedText() = default;
    // The lines of a file's bytes; false when they are more than `mostLines`.
    bool setData(QByteArray data, qsizetype mostLines = kMostLinesCompared);

    qsizetype size() const { return m_starts.empty() ? 0 : qsizetype(m_starts.size()) - 1; }
    bool isEmpty() const { return size() == 0; }
    TextEncoding encoding() const { return m_encoding; }

    QByteArrayView bytes(qsizetype line) const
    {
        const char* data = m_data.constData() + m_offset;
        const qsizetype from = m_starts[size_t(line)];
        qsizetype to = m_starts[size_t(line) + 1];
        if (to > from && data[to - 1] == '\n')
            --to;
        if (to > from && data[to - 1] == '\r')
            --to;
        return QByteArrayView(data + from, to - from);
    }
    QString line(qsizetype line) const;

private:
    QByteArray m_data;
    qsizetype m_offset = 0; // past a byte-order mark kept in m_data
    std::vector<quint32> m_starts;
    TextEncoding m_encoding = TextEncoding::Utf8;
};
