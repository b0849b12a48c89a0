#pragma once
// The values of one monitored element over time, for the trend plot: points kept for the longest
// window (24 h), and their minimum and maximum per pixel column of a time window, so a day at
// twenty datagrams a second draws as fast as a minute.

#include <cstdint>
#include <string>
#include <vector>

namespace tk880 {

constexpr int64_t kTrendKeepMs = 24LL * 3600 * 1000;

struct TrendColumn {
    float min = 0;
    float max = 0;
    bool any = false;
};

class TrendSeries {
public:
    // Points arrive in time order; one older than the newest is placed at the newest time.
    void add(int64_t timeMs, double value);
    void clear();
    size_t size() const { return times_.size() - first_; }
    bool empty() const { return size() == 0; }
    int64_t newest() const { return empty() ? 0 : times_.back(); }

    // Minimum and maximum of the points in [t0, t1) for each of `width` equal columns.
    void decimate(int64_t t0, int64_t t1, int width, std::vector<TrendColumn>& out) const;

private:
    std::vector<int64_t> times_;
    std::vector<float> values_;
    size_t first_ = 0;  // points before it are past the kept span
};

}  // namespace tk880
