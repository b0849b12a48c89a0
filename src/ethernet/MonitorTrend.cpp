#include "MonitorTrend.h"

#include <algorithm>

namespace tk880 {

void TrendSeries::add(int64_t timeMs, double value)
{
    if (!empty())
        timeMs = std::max(timeMs, times_.back());
    times_.push_back(timeMs);
    values_.push_back(static_cast<float>(value));
    const int64_t oldest = timeMs - kTrendKeepMs;
    while (first_ < times_.size() && times_[first_] < oldest)
        ++first_;
    // Drop the expired front now and then, not on every point.
    if (first_ > 4096 && first_ > times_.size() / 2) {
        times_.erase(times_.begin(), times_.begin() + static_cast<std::ptrdiff_t>(first_));
        values_.erase(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(first_));
        first_ = 0;
    }
}

void TrendSeries::clear()
{
    times_.clear();
    values_.clear();
    first_ = 0;
}

void TrendSeries::decimate(int64_t t0, int64_t t1, int width, std::vector<TrendColumn>& out) const
{
    out.assign(static_cast<size_t>(std::max(width, 0)), TrendColumn{});
    if (width <= 0 || t1 <= t0)
        return;
    const auto begin =
        std::lower_bound(times_.begin() + static_cast<std::ptrdiff_t>(first_), times_.end(), t0);
    const int64_t span = t1 - t0;
    for (auto it = begin; it != times_.end() && *it < t1; ++it) {
        const auto col = static_cast<size_t>((*it - t0) * width / span);
        const float v = values_[static_cast<size_t>(it - times_.begin())];
        TrendColumn& c = out[col];
        if (!c.any) {
            c = {v, v, true};
        } else {
            c.min = std::min(c.min, v);
            c.max = std::max(c.max, v);
        }
    }
}

}  // namespace tk880
