#include "sequencediff.h"

#include <algorithm>
#include <vector>

namespace {

// Coordinates counted from the ends: a point (x, y) has the last x elements
// of the first (searched) sequence and the last y of the second still to go
// when walked forwards; its diagonal is k = x - y. Wave g holds, for each
// diagonal, the largest x whose remaining suffixes differ by at most g
// edits (the distance only grows along a diagonal, so every point up to it
// is within g). Diagonals of a wave share the parity of g.

constexpr qint32 kNone = -1;

// A wave's diagonals low, low + 2, ... as a view.
struct WaveView
{
    qsizetype low = 0;
    qsizetype count = 0;
    const qint32* reach = nullptr;

    qint32 at(qsizetype k) const
    {
        if (k < low || ((k - low) & 1) != 0)
            return kNone;
        const qsizetype index = (k - low) / 2;
        return index < count ? reach[index] : kNone;
    }
};

struct OwnedWave
{
    qsizetype low = 0;
    std::vector<qint32> reach;

    WaveView view() const { return {low, qsizetype(reach.size()), reach.data()}; }
};

// Where the walk stands: in the full sequences (i, j), in the searched ones
// (r, s), and the edit distance d from (r, s) to the ends.
struct WalkState
{
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype r = 0;
    qsizetype s = 0;
    qsizetype d = 0;
};

class ExactDiff
{
public:
    explicit ExactDiff(const DiffOptions& options)
        : m_options(options)
    {
    }

    // The searched sequences, and for each full sequence which of its
    // elements they hold (null: all of them).
    void setSequences(const int* a, qsizetype nr, const int* b, qsizetype ms, const std::vector<bool>* keptA,
                      qsizetype n, const std::vector<bool>* keptB, qsizetype m);
    DiffStatus run(QVector<DiffStep>& steps);

private:
    qsizetype slide(qsizetype x, qsizetype k, qsizetype xMax, qsizetype yMax) const
    {
        qsizetype y = x - k;
        const int* a = m_a + m_nr - 1;
        const int* b = m_b + m_ms - 1;
        while (x < xMax && y < yMax && a[-x] == b[-y]) {
            ++x;
            ++y;
        }
        return x;
    }

    // The diagonals of wave g within [low, high] that a shortest path can
    // use and that meet the rectangle of sizes xMax by yMax.
    bool liveRange(qsizetype g, qsizetype& low, qsizetype& high, qsizetype xMax, qsizetype yMax) const;
    qsizetype liveCount(qsizetype g, qsizetype low, qsizetype high, qsizetype xMax, qsizetype yMax) const;
    // Wave g from wave g - 1 on the diagonals within [low, high].
    bool nextWave(const WaveView& previous, qsizetype g, qsizetype low, qsizetype high, qsizetype xMax, qsizetype yMax,
                  qsizetype& outLow, std::vector<qint32>& out);
    OwnedWave endWave(qsizetype xMax, qsizetype yMax) const;

    bool stopped() const;
    void report(int percent);
    qsizetype alignmentBound() const;
    qsizetype searchDistance();
    // Whether the waves base .. base + distance for a walk from `from` fit
    // the store, growing from `baseWave`'s diagonals.
    bool storeFits(const WalkState& from, const WaveView& baseWave, qsizetype base, qsizetype distance) const;
    // Walks from `state` until its distance falls to `stop` (to the end for
    // 0), asking `within(g, k, x)`: is the point at x on diagonal k within g
    // edits of the ends?
    template <typename Within>
    void walk(WalkState& state, qsizetype stop, const Within& within);
    // The walk from `state`, whose distance is `base + distance`, until its
    // distance is `base`; `baseWave` is wave `base` on the diagonals the walk
    // can reach.
    bool solve(WalkState& state, const WaveView& baseWave, qsizetype base, qsizetype distance);
    bool walkStored(WalkState& state, const WaveView& baseWave, qsizetype base, qsizetype distance);
    // Every element once, the common ones once for both.
    void reserveSteps(qsizetype distance) { m_steps->reserve(m_n + m_m - (m_nr + m_ms - distance) / 2); }

    const DiffOptions& m_options;
    const int* m_a = nullptr;
    const int* m_b = nullptr;
    qsizetype m_nr = 0;
    qsizetype m_ms = 0;
    const std::vector<bool>* m_keptA = nullptr;
    const std::vector<bool>* m_keptB = nullptr;
    qsizetype m_n = 0;
    qsizetype m_m = 0;
    qsizetype m_target = 0; // the diagonal of the starts
    qsizetype m_bound = 0;  // no shortest path is longer
    qsizetype m_distance = 0;
    qint64 m_storeLimit = 0;
    qint64 m_work = 0;
    bool m_tooMuchWork = false;
    int m_shownPercent = -1;
    QVector<DiffStep>* m_steps = nullptr;
};

void ExactDiff::setSequences(const int* a, qsizetype nr, const int* b, qsizetype ms, const std::vector<bool>* keptA,
                             qsizetype n, const std::vector<bool>* keptB, qsizetype m)
{
    m_a = a;
    m_b = b;
    m_nr = nr;
    m_ms = ms;
    m_keptA = keptA;
    m_keptB = keptB;
    m_n = n;
    m_m = m;
    m_target = nr - ms;
    // Enough to keep every wave of a search with a few thousand differences,
    // and never less than a few entries per element.
    m_storeLimit = m_options.storeLimit > 0 ? m_options.storeLimit : std::max<qint64>(qint64(1) << 22, 2 * (n + m));
}

bool ExactDiff::stopped() const
{
    return m_tooMuchWork || (m_options.cancel && m_options.cancel->requested());
}

void ExactDiff::report(int percent)
{
    if (!m_options.progress || percent == m_shownPercent)
        return;
    m_shownPercent = percent;
    m_options.progress(percent);
}

bool ExactDiff::liveRange(qsizetype g, qsizetype& low, qsizetype& high, qsizetype xMax, qsizetype yMax) const
{
    // A point on diagonal k needs at least |target - k| more edits to reach
    // the starts; past the bound it lies on no shortest path.
    const qsizetype slack = m_bound - g;
    if (slack < 0)
        return false;
    low = std::max({low, -yMax, m_target - slack});
    high = std::min({high, xMax, m_target + slack});
    if (((low - g) & 1) != 0)
        ++low;
    if (((high - g) & 1) != 0)
        --high;
    return low <= high;
}

qsizetype ExactDiff::liveCount(qsizetype g, qsizetype low, qsizetype high, qsizetype xMax, qsizetype yMax) const
{
    return liveRange(g, low, high, xMax, yMax) ? (high - low) / 2 + 1 : 0;
}

bool ExactDiff::nextWave(const WaveView& previous, qsizetype g, qsizetype low, qsizetype high, qsizetype xMax,
                         qsizetype yMax, qsizetype& outLow, std::vector<qint32>& out)
{
    out.clear();
    outLow = low;
    // A wave reaches one diagonal further on each side than the one before.
    if (previous.count == 0)
        return !stopped();
    low = std::max(low, previous.low - 1);
    high = std::min(high, previous.low + 2 * (previous.count - 1) + 1);
    if (!liveRange(g, low, high, xMax, yMax))
        return !stopped();
    outLow = low;
    const qsizetype count = (high - low) / 2 + 1;
    out.resize(size_t(count));
    for (qsizetype index = 0; index < count; ++index) {
        const qsizetype k = low + 2 * index;
        qsizetype x = kNone;
        // One more element of the second sequence (from diagonal k + 1), or
        // of the first (from k - 1). A move that would leave the rectangle
        // stops at its edge: that point is within g edits as well.
        const qint32 down = previous.at(k + 1);
        if (down >= 0)
            x = std::min<qsizetype>(down, yMax + k);
        const qint32 right = previous.at(k - 1);
        if (right >= 0)
            x = std::max<qsizetype>(x, std::min<qsizetype>(right + 1, xMax));
        out[size_t(index)] = x < 0 ? kNone : qint32(slide(x, k, xMax, yMax));
    }
    m_work += count;
    // Diagonals no point reached stay out of the next wave's range.
    qsizetype first = 0;
    while (first < count && out[size_t(first)] == kNone)
        ++first;
    qsizetype last = count;
    while (last > first && out[size_t(last) - 1] == kNone)
        --last;
    out.erase(out.begin() + last, out.end());
    out.erase(out.begin(), out.begin() + first);
    outLow = low + 2 * first;
    if (m_options.workLimit > 0 && m_work > m_options.workLimit)
        m_tooMuchWork = true;
    return !stopped();
}

OwnedWave ExactDiff::endWave(qsizetype xMax, qsizetype yMax) const
{
    OwnedWave wave;
    wave.reach = {qint32(slide(0, 0, xMax, yMax))};
    return wave;
}

// Anchors on elements that occur once in each sequence (their longest
// increasing chain), the gaps between them compared on their own where that
// is quick: a common subsequence, so its edit distance bounds the true one.
qsizetype ExactDiff::alignmentBound() const
{
    const qsizetype trivial = m_nr + m_ms;
    if (m_nr == 0 || m_ms == 0)
        return trivial;
    int highest = 0;
    int lowest = 0;
    for (qsizetype r = 0; r < m_nr; ++r) {
        highest = std::max(highest, m_a[r]);
        lowest = std::min(lowest, m_a[r]);
    }
    for (qsizetype s = 0; s < m_ms; ++s) {
        highest = std::max(highest, m_b[s]);
        lowest = std::min(lowest, m_b[s]);
    }
    // Classes are dense when they come from a classifier; character codes
    // are too. Anything else gets the trivial bound.
    if (lowest < 0 || qsizetype(highest) > 4 * trivial + 65536)
        return trivial;
    std::vector<quint8> inFirst(size_t(highest) + 1, 0);
    std::vector<quint8> inSecond(size_t(highest) + 1, 0);
    std::vector<qint32> whereInSecond(size_t(highest) + 1, -1);
    for (qsizetype r = 0; r < m_nr; ++r)
        inFirst[size_t(m_a[r])] = quint8(std::min(2, inFirst[size_t(m_a[r])] + 1));
    for (qsizetype s = 0; s < m_ms; ++s) {
        inSecond[size_t(m_b[s])] = quint8(std::min(2, inSecond[size_t(m_b[s])] + 1));
        whereInSecond[size_t(m_b[s])] = qint32(s);
    }
    // Patience: the longest chain of anchors increasing in both sequences.
    std::vector<qint32> anchorFirst;
    std::vector<qint32> anchorSecond;
    for (qsizetype r = 0; r < m_nr; ++r) {
        const size_t c = size_t(m_a[r]);
        if (inFirst[c] == 1 && inSecond[c] == 1) {
            anchorFirst.push_back(qint32(r));
            anchorSecond.push_back(whereInSecond[c]);
        }
    }
    std::vector<qint32> tails; // anchor index ending the best chain of each length
    std::vector<qint32> before(anchorFirst.size(), -1);
    for (size_t p = 0; p < anchorFirst.size(); ++p) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), anchorSecond[p],
                                         [&](qint32 t, qint32 value) { return anchorSecond[size_t(t)] < value; });
        if (at != tails.begin())
            before[p] = *(at - 1);
        if (at == tails.end())
            tails.push_back(qint32(p));
        else
            *at = qint32(p);
    }
    std::vector<qint32> chain;
    for (qint32 p = tails.empty() ? -1 : tails.back(); p >= 0; p = before[size_t(p)])
        chain.push_back(p);
    std::reverse(chain.begin(), chain.end());

    // Each gap: the shorter of its exact distance (when a small search finds
    // it) and the edits that keep its common head and tail.
    qsizetype bound = 0;
    qsizetype r0 = 0;
    qsizetype s0 = 0;
    const auto gap = [&](qsizetype r1, qsizetype s1) {
        qsizetype head = 0;
        while (r0 + head < r1 && s0 + head < s1 && m_a[r0 + head] == m_b[s0 + head])
            ++head;
        qsizetype tail = 0;
        while (r1 - tail > r0 + head && s1 - tail > s0 + head && m_a[r1 - 1 - tail] == m_b[s1 - 1 - tail])
            ++tail;
        const qsizetype g1 = r1 - r0 - head - tail;
        const qsizetype g2 = s1 - s0 - head - tail;
        qsizetype cost = g1 + g2;
        if (g1 > 0 && g2 > 0) {
            DiffOptions small;
            small.workLimit = 64 * (g1 + g2) + 4096;
            small.useBound = false;
            ExactDiff inner(small);
            inner.setSequences(m_a + r0 + head, g1, m_b + s0 + head, g2, nullptr, g1, nullptr, g2);
            inner.m_bound = g1 + g2;
            const qsizetype exact = inner.searchDistance();
            if (exact >= 0)
                cost = exact;
        }
        bound += cost;
    };
    for (const qint32 p : chain) {
        gap(anchorFirst[size_t(p)], anchorSecond[size_t(p)]);
        r0 = anchorFirst[size_t(p)] + 1;
        s0 = anchorSecond[size_t(p)] + 1;
    }
    gap(m_nr, m_ms);
    return std::min(bound, trivial);
}

// The edit distance of the whole searched sequences, keeping two waves;
// -1 when stopped.
qsizetype ExactDiff::searchDistance()
{
    OwnedWave wave = endWave(m_nr, m_ms);
    OwnedWave next;
    for (qsizetype g = 0;; ++g) {
        if (wave.view().at(m_target) >= m_nr)
            return g;
        if (!nextWave(wave.view(), g + 1, -(g + 1), g + 1, m_nr, m_ms, next.low, next.reach))
            return -1;
        std::swap(wave, next);
        if (m_options.progress && m_bound > 0)
            report(int(qMin<qsizetype>(g * 30 / m_bound, 30)));
    }
}

bool ExactDiff::storeFits(const WalkState& from, const WaveView& baseWave, qsizetype base, qsizetype distance) const
{
    const qsizetype xMax = m_nr - from.r;
    const qsizetype yMax = m_ms - from.s;
    const qsizetype k = xMax - yMax;
    const qsizetype low = baseWave.low;
    const qsizetype high = baseWave.low + 2 * (baseWave.count - 1);
    qint64 entries = 0;
    for (qsizetype e = 0; e <= distance; ++e) {
        // A few entries for each wave's own bookkeeping.
        entries += 4
            + liveCount(base + e, std::max(low - e, k - (distance - e)), std::min(high + e, k + (distance - e)), xMax,
                        yMax);
        if (entries > m_storeLimit)
            return false;
    }
    return true;
}

template <typename Within>
void ExactDiff::walk(WalkState& t, qsizetype stop, const Within& within)
{
    QVector<DiffStep>& steps = *m_steps;
    const std::vector<bool>* keptA = m_keptA;
    const std::vector<bool>* keptB = m_keptB;
    while (t.i < m_n && t.j < m_m) {
        if (stop > 0 && t.d == stop)
            return;
        // An element of the second sequence that the first never holds
        // comes out at once: no path can do better than to pass it.
        if (keptB && !(*keptB)[size_t(t.j)]) {
            steps.append({-1, qint32(t.j++)});
            continue;
        }
        const bool aKept = !keptA || (*keptA)[size_t(t.i)];
        if (aKept && m_a[t.r] == m_b[t.s]) {
            steps.append({qint32(t.i++), qint32(t.j++)});
            ++t.r;
            ++t.s;
            continue;
        }
        // Otherwise the second sequence's element comes first exactly when
        // passing it keeps to a shortest path.
        const qsizetype x = m_nr - t.r;
        const qsizetype k = x - (m_ms - t.s - 1);
        if (t.d > 0 && within(t.d - 1, k, x)) {
            steps.append({-1, qint32(t.j++)});
            ++t.s;
            --t.d;
        } else {
            steps.append({qint32(t.i++), -1});
            if (aKept) {
                ++t.r;
                --t.d;
            }
        }
    }
    for (; t.i < m_n; ++t.i)
        steps.append({qint32(t.i), -1});
    for (; t.j < m_m; ++t.j)
        steps.append({-1, qint32(t.j)});
    t.r = m_nr;
    t.s = m_ms;
    t.d = 0;
}

bool ExactDiff::walkStored(WalkState& state, const WaveView& baseWave, qsizetype base, qsizetype distance)
{
    const qsizetype xMax = m_nr - state.r;
    const qsizetype yMax = m_ms - state.s;
    const qsizetype k0 = xMax - yMax;
    // Wave base + e on the diagonals the walk can still reach with the
    // edits left: it is asked about wave base + e from d = base + e + 1 on.
    std::vector<qint32> values;
    std::vector<qsizetype> lows{baseWave.low};
    std::vector<qsizetype> offsets{0};
    values.assign(baseWave.reach, baseWave.reach + baseWave.count);
    std::vector<qint32> next;
    for (qsizetype e = 1; e < distance; ++e) {
        const size_t at = offsets.back();
        const WaveView previous{lows.back(), qsizetype(values.size() - at), values.data() + at};
        qsizetype low = 0;
        if (!nextWave(previous, base + e, k0 - (distance - e), k0 + (distance - e), xMax, yMax, low, next))
            return false;
        lows.push_back(low);
        offsets.push_back(values.size());
        values.insert(values.end(), next.begin(), next.end());
    }
    offsets.push_back(values.size());
    walk(state, base, [&](qsizetype g, qsizetype k, qsizetype x) {
        const size_t e = size_t(g - base);
        const WaveView wave{lows[e], qsizetype(offsets[e + 1] - offsets[e]), values.data() + offsets[e]};
        return wave.at(k) >= x;
    });
    return true;
}

bool ExactDiff::solve(WalkState& state, const WaveView& baseWave, qsizetype base, qsizetype distance)
{
    if (state.i >= m_n || state.j >= m_m || distance <= 0) {
        walk(state, base, [](qsizetype, qsizetype, qsizetype) { return false; });
        return true;
    }
    if (stopped())
        return false;
    if (distance <= 2 || storeFits(state, baseWave, base, distance)) {
        if (!walkStored(state, baseWave, base, distance))
            return false;
        if (m_distance > 0)
            report(30 + int((m_distance - state.d) * 70 / m_distance));
        return true;
    }
    // The walk's first part ends where it first comes within `base + half`
    // edits of the ends; up to there it only asks about waves from that one
    // on, so it is the same walk towards that wave as towards the ends.
    const qsizetype half = distance / 2;
    const qsizetype xMax = m_nr - state.r;
    const qsizetype yMax = m_ms - state.s;
    const qsizetype k0 = xMax - yMax;
    OwnedWave wave;
    wave.low = baseWave.low;
    wave.reach.assign(baseWave.reach, baseWave.reach + baseWave.count);
    OwnedWave next;
    for (qsizetype e = 1; e <= half; ++e) {
        if (!nextWave(wave.view(), base + e, k0 - (distance - e), k0 + (distance - e), xMax, yMax, next.low,
                      next.reach))
            return false;
        std::swap(wave, next);
    }
    next = OwnedWave();
    if (!solve(state, wave.view(), base + half, distance - half))
        return false;
    wave = OwnedWave();
    return solve(state, baseWave, base, state.d - base);
}

DiffStatus ExactDiff::run(QVector<DiffStep>& steps)
{
    m_steps = &steps;
    m_bound = m_options.useBound ? alignmentBound() : m_nr + m_ms;
    WalkState start;
    const OwnedWave end = endWave(m_nr, m_ms);
    bool done;
    if (storeFits(start, end.view(), 0, m_bound)) {
        // The usual case: every wave the walk asks about fits the budget,
        // and the search that finds the distance also keeps them.
        std::vector<qint32> values(end.reach);
        std::vector<qsizetype> lows{0};
        std::vector<size_t> offsets{0};
        std::vector<qint32> next;
        qsizetype g = 0;
        done = true;
        while (done) {
            const size_t at = offsets.back();
            const WaveView wave{lows.back(), qsizetype(values.size() - at), values.data() + at};
            if (wave.at(m_target) >= m_nr)
                break;
            qsizetype low = 0;
            done = nextWave(wave, g + 1, -(g + 1), g + 1, m_nr, m_ms, low, next);
            ++g;
            lows.push_back(low);
            offsets.push_back(values.size());
            values.insert(values.end(), next.begin(), next.end());
            if (m_bound > 0)
                report(int(qMin<qsizetype>(g * 90 / m_bound, 90)));
        }
        if (done) {
            offsets.push_back(values.size());
            start.d = g;
            reserveSteps(g);
            walk(start, 0, [&](qsizetype level, qsizetype k, qsizetype x) {
                const size_t e = size_t(level);
                const WaveView wave{lows[e], qsizetype(offsets[e + 1] - offsets[e]), values.data() + offsets[e]};
                return wave.at(k) >= x;
            });
        }
    } else {
        m_distance = searchDistance();
        done = m_distance >= 0;
        if (done) {
            start.d = m_distance;
            reserveSteps(m_distance);
            done = solve(start, end.view(), 0, m_distance);
        }
    }
    if (!done) {
        steps.clear();
        return m_tooMuchWork ? DiffStatus::TooDifferent : DiffStatus::Cancelled;
    }
    report(100);
    return DiffStatus::Ok;
}

DiffOutcome finish(DiffStatus status, QVector<DiffStep>&& steps)
{
    DiffOutcome outcome;
    outcome.status = status;
    if (status != DiffStatus::Ok)
        return outcome;
    outcome.steps = std::move(steps);
    for (const DiffStep& step : outcome.steps)
        outcome.differences += step.isCommon() ? 0 : 1;
    return outcome;
}

} // namespace

DiffOutcome DiffSequences(const int* a, qsizetype n, const int* b, qsizetype m, const DiffOptions& options)
{
    ExactDiff diff(options);
    diff.setSequences(a, n, b, m, nullptr, n, nullptr, m);
    QVector<DiffStep> steps;
    const DiffStatus status = diff.run(steps);
    return finish(status, std::move(steps));
}

DiffOutcome DiffClassSequences(const int* a, qsizetype n, const int* b, qsizetype m, int classCount,
                               const DiffOptions& options)
{
    // Which classes each sequence holds; the others' elements are left out.
    std::vector<quint8> holds(size_t(std::max(classCount, 0)), 0);
    for (qsizetype i = 0; i < n; ++i)
        holds[size_t(a[i])] |= 1;
    for (qsizetype j = 0; j < m; ++j)
        holds[size_t(b[j])] |= 2;
    std::vector<bool> keptA(static_cast<size_t>(n));
    std::vector<bool> keptB(static_cast<size_t>(m));
    std::vector<int> searchedA;
    std::vector<int> searchedB;
    for (qsizetype i = 0; i < n; ++i) {
        keptA[size_t(i)] = holds[size_t(a[i])] == 3;
        if (keptA[size_t(i)])
            searchedA.push_back(a[i]);
    }
    for (qsizetype j = 0; j < m; ++j) {
        keptB[size_t(j)] = holds[size_t(b[j])] == 3;
        if (keptB[size_t(j)])
            searchedB.push_back(b[j]);
    }
    holds = std::vector<quint8>();
    ExactDiff diff(options);
    diff.setSequences(searchedA.data(), qsizetype(searchedA.size()), searchedB.data(), qsizetype(searchedB.size()),
                      &keptA, n, &keptB, m);
    QVector<DiffStep> steps;
    const DiffStatus status = diff.run(steps);
    return finish(status, std::move(steps));
}
