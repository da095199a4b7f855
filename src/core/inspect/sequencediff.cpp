#include "sequencediff.h"

#include <algorithm>
#include <vector>

namespace {

// The backward search, in coordinates counted from the ends: a point (x, y)
// has consumed the last x elements of the first sequence and the last y of
// the second; its diagonal is k = x - y. Wave e holds, for each diagonal,
// the largest x whose remaining suffixes differ by at most e edits (the
// distance only grows along a diagonal, so every point up to it is within e).
class BackwardSearch
{
public:
    BackwardSearch(const int* a, qsizetype n, const int* b, qsizetype m)
        : m_a(a)
        , m_b(b)
        , m_n(n)
        , m_m(m)
    {
    }

    DiffStatus run(const DiffOptions& options);
    qsizetype distance() const { return qsizetype(m_waves.size()) - 1; }

    // The furthest x on diagonal k within e edits, or -1 for a diagonal the
    // wave does not hold.
    qsizetype reach(qsizetype e, qsizetype k) const
    {
        const Wave& wave = m_waves[size_t(e)];
        if (k < wave.low || ((k - wave.low) & 1) != 0)
            return -1;
        const size_t at = size_t((k - wave.low) / 2);
        return at < wave.reach.size() ? wave.reach[at] : -1;
    }

private:
    struct Wave
    {
        qsizetype low = 0;         // first diagonal held; the others follow two apart
        std::vector<qint32> reach; // inputs never exceed qint32 elements
    };

    // Follows equal elements towards the starts.
    qsizetype slide(qsizetype x, qsizetype k) const
    {
        qsizetype y = x - k;
        while (x < m_n && y < m_m && m_a[m_n - 1 - x] == m_b[m_m - 1 - y]) {
            ++x;
            ++y;
        }
        return x;
    }

    const int* m_a;
    const int* m_b;
    qsizetype m_n;
    qsizetype m_m;
    std::vector<Wave> m_waves;
};

DiffStatus BackwardSearch::run(const DiffOptions& options)
{
    const qsizetype n = m_n;
    const qsizetype m = m_m;
    const qsizetype target = n - m;
    qint64 held = 0;
    int shownPercent = -1;
    for (qsizetype e = 0;; ++e) {
        if (options.cancel && options.cancel->load(std::memory_order_relaxed))
            return DiffStatus::Cancelled;
        // Diagonals of this wave's parity that meet the grid.
        qsizetype low = std::max(-e, -m);
        qsizetype high = std::min(e, n);
        if (((low - e) & 1) != 0)
            ++low;
        if (((high - e) & 1) != 0)
            --high;
        Wave wave;
        wave.low = low;
        const qsizetype count = high >= low ? (high - low) / 2 + 1 : 0;
        held += qint64(count) * qint64(sizeof(qint32)) + qint64(sizeof(Wave));
        if (held > options.memoryBudget)
            return DiffStatus::TooDifferent;
        wave.reach.resize(size_t(count));

        qsizetype furthest = 0;
        for (qsizetype i = 0; i < count; ++i) {
            const qsizetype k = low + 2 * i;
            qsizetype x = 0;
            if (e > 0) {
                x = -1;
                // One more element of the second sequence (from diagonal k + 1),
                // or of the first (from k - 1). A move that would leave the grid
                // stops at its edge: that point is within e edits as well.
                const qsizetype down = reach(e - 1, k + 1);
                if (down >= 0)
                    x = std::min(down, m + k);
                const qsizetype right = reach(e - 1, k - 1);
                if (right >= 0)
                    x = std::max(x, std::min(right + 1, n));
            }
            x = slide(x, k);
            wave.reach[size_t(i)] = qint32(x);
            furthest = std::max(furthest, 2 * x - k);
        }
        m_waves.push_back(std::move(wave));

        if (target >= low && target <= high && ((target - low) & 1) == 0 && reach(e, target) >= n)
            return DiffStatus::Ok;
        if (options.progress && n + m > 0) {
            const int percent = int(qint64(furthest) * 100 / qint64(n + m));
            if (percent != shownPercent) {
                shownPercent = percent;
                options.progress(percent);
            }
        }
    }
}

} // namespace

DiffOutcome DiffSequences(const int* a, qsizetype n, const int* b, qsizetype m, const DiffOptions& options)
{
    DiffOutcome outcome;
    BackwardSearch search(a, n, b, m);
    outcome.status = search.run(options);
    if (outcome.status != DiffStatus::Ok)
        return outcome;

    QVector<DiffStep>& steps = outcome.steps;
    steps.reserve(n + m - (n + m - search.distance()) / 2);
    qsizetype i = 0;
    qsizetype j = 0;
    // The edit distance from (i, j) to the ends; equal elements keep it.
    qsizetype d = search.distance();
    while (i < n && j < m) {
        if (a[i] == b[j]) {
            steps.append({qint32(i++), qint32(j++)});
            continue;
        }
        // A difference: one neighbour is a step closer to the ends, perhaps
        // both. The second sequence's element comes first unless only
        // skipping the first's keeps to a shortest path.
        const qsizetype x = n - i;
        const qsizetype k = x - (m - j - 1);
        if (d > 0 && search.reach(d - 1, k) >= x)
            steps.append({-1, qint32(j++)});
        else
            steps.append({qint32(i++), -1});
        --d;
    }
    for (; i < n; ++i)
        steps.append({qint32(i), -1});
    for (; j < m; ++j)
        steps.append({-1, qint32(j)});
    outcome.differences = int(search.distance());
    return outcome;
}
