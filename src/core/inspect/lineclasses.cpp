#include "inspect/lineclasses.h"

#include <QRandomGenerator>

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
        m_slots.resize(size_t(1) << 16);
    }

    int classOf(int text, qsizetype line)
    {
        const QByteArrayView bytes = m_texts[text]->bytes(line);
        if (isBlank(bytes))
            return 0;
        const quint32 hash = quint32(hashBytes(bytes, m_seed));
        size_t mask = m_slots.size() - 1;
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
    firstClasses.resize(size_t(first.size()));
    for (qsizetype i = 0; i < first.size(); ++i)
        firstClasses[size_t(i)] = table.classOf(0, i);
    secondClasses.resize(size_t(second.size()));
    for (qsizetype i = 0; i < second.size(); ++i)
        secondClasses[size_t(i)] = table.classOf(1, i);
    return table.count();
}
