#include "inspect/lineclasses.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstring>

namespace {

bool isBlank(QByteArrayView line)
{
    for (const char c : line) {
        if (static_cast<unsigned char>(c) > ' ')
            return false;
    }
    return true;
}

// Eight bytes a step; seeded per run, so no file can be made to collide.
quint64 hashBytes(QByteArrayView line, quint64 seed)
{
    constexpr quint64 kMultiplier = 0x9E3779B97F4A7C15ull;
    quint64 h = seed ^ (quint64(line.size()) * kMultiplier);
    const char* p = line.data();
    qsizetype left = line.size();
    for (; left >= 8; left -= 8, p += 8) {
        quint64 word;
        std::memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 32;
    }
    if (left > 0) {
        quint64 word = 0;
        std::memcpy(&word, p, size_t(left));
        h = (h ^ word) * kMultiplier;
    }
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ull;
    h ^= h >> 32;
    return h;
}

class LineTable
{
public:
    LineTable(const ComparedText& first, const ComparedText& second)
        : m_texts{&first, &second}
        , m_seed(QRandomGenerator::system()->generate64())
    {
        // Half full when every line of the first file and as many more are
        // distinct, which most pairs of files stay below.
        size_t size = size_t(1) << 12;
        while (size < size_t(first.size() + second.size()))
            size *= 2;
        m_slots.resize(size);
        m_lines.reserve(size_t(first.size()));
    }

    // 0 for a blank line, which takes no slot.
    quint32 hashOf(int text, qsizetype line) const
    {
        const QByteArrayView bytes = m_texts[text]->bytes(line);
        if (isBlank(bytes))
            return 0;
        return std::max(quint32(hashBytes(bytes, m_seed)), quint32(1));
    }

    // Asks the memory for the slot a line will look at, some lines ahead.
    void prefetch(quint32 hash) const { __builtin_prefetch(&m_slots[hash & (m_slots.size() - 1)]); }

    int classOf(int text, qsizetype line, quint32 hash)
    {
        if (hash == 0)
            return 0;
        const QByteArrayView bytes = m_texts[text]->bytes(line);
        const size_t mask = m_slots.size() - 1;
        for (size_t at = hash & mask;; at = (at + 1) & mask) {
            Slot& slot = m_slots[at];
            if (slot.number == 0) {
                m_lines.push_back({text, qint32(line)});
                slot = {hash, qint32(m_lines.size())};
                if (2 * m_lines.size() > m_slots.size())
                    grow();
                return qint32(m_lines.size());
            }
            if (slot.hash == hash && sameBytes(slot.number, bytes))
                return slot.number;
        }
    }

    int count() const { return int(m_lines.size()) + 1; }

private:
    struct Slot
    {
        quint32 hash = 0;
        qint32 number = 0; // 0: empty
    };
    struct Where
    {
        int text;
        qint32 line;
    };

    bool sameBytes(qint32 number, QByteArrayView bytes) const
    {
        const Where& where = m_lines[size_t(number) - 1];
        return m_texts[where.text]->bytes(where.line) == bytes;
    }

    void grow()
    {
        std::vector<Slot> old(m_slots.size() * 2);
        old.swap(m_slots);
        const size_t mask = m_slots.size() - 1;
        for (const Slot& slot : old) {
            if (slot.number == 0)
                continue;
            size_t at = slot.hash & mask;
            while (m_slots[at].number != 0)
                at = (at + 1) & mask;
            m_slots[at] = slot;
        }
    }

    const ComparedText* m_texts[2];
    quint64 m_seed;
    std::vector<Slot> m_slots;
    std::vector<Where> m_lines; // the first line of each class
};

} // namespace

int ClassifyComparedLines(const ComparedText& first, const ComparedText& second, std::vector<int>& firstClasses,
                          std::vector<int>& secondClasses)
{
    LineTable table(first, second);
    const ComparedText* texts[] = {&first, &second};
    std::vector<int>* classes[] = {&firstClasses, &secondClasses};
    // The hashes first, in one sweep, so the table's slots can be fetched
    // ahead of their turn: looking them up is most of the work.
    constexpr qsizetype kAhead = 16;
    std::vector<quint32> hashes;
    for (int t = 0; t < 2; ++t) {
        const qsizetype n = texts[t]->size();
        hashes.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i)
            hashes[size_t(i)] = table.hashOf(t, i);
        std::vector<int>& out = *classes[t];
        out.resize(size_t(n));
        for (qsizetype i = 0; i < n; ++i) {
            if (i + kAhead < n)
                table.prefetch(hashes[size_t(i + kAhead)]);
            out[size_t(i)] = table.classOf(t, i, hashes[size_t(i)]);
        }
    }
    return table.count();
}
