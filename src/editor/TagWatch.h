#pragma once
// The monitor's view by command, without widgets: one row per element of the tag map with its
// current value and when it last changed, then one row per byte that no command claims, made
// when such a byte first arrives. A filter by port, node and command picks the rows shown.

#include "TagMap.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tk880 {

struct TagRow {
    bool unmapped = false;
    size_t element = 0;   // index into the tag map's elements (mapped rows)
    int32_t address = 0;  // the byte's address (unmapped rows)
    std::string value;    // as shown; empty before the first datagram that carries it
    std::optional<double> number;
    std::string changedAt;   // arrival time of the datagram that last changed it
    uint64_t changedIn = 0;  // number of the update that last changed it (1-based; 0 never)
};

struct TagFilter {
    int port = -1;         // -1: any
    int node = -1;         // 1-based, -1: any
    int command = -1;      // 1-based, -1: any; a status bit has none
    bool unmapped = true;  // show the bytes nothing claims (only while no port is chosen)
};

class TagWatch {
public:
    void reset(const TagMap& map);
    const TagMap& map() const { return *map_; }

    // One datagram: the rows whose value changed, in row order.
    std::vector<size_t> update(const AreaData& data, const std::string& time);
    uint64_t updates() const { return updates_; }

    const std::vector<TagRow>& rows() const { return rows_; }
    // Changed by the newest datagram: the view highlights it.
    bool fresh(size_t row) const { return rows_[row].changedIn != 0 && rows_[row].changedIn == updates_; }

    bool matches(size_t row, const TagFilter& f) const;
    std::string name(size_t row) const;
    // "12" (Modbus address) or "-"; the map address as "0004H" or "0001H.6".
    std::string modbusAddress(size_t row) const;
    std::string mapAddress(size_t row) const;

private:
    const TagMap* map_ = nullptr;
    std::vector<TagRow> rows_;
    std::vector<int32_t> unmappedRow_;  // row of each unclaimed byte, -1 none yet
    uint64_t updates_ = 0;
};

}  // namespace tk880
