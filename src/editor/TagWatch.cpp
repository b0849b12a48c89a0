/*
 * Keeps one row per map element, followed by rows for unclaimed bytes, and records which rows each
 * datagram changes. reset must come first, as it binds the map and lays out the rows; update then
 * refreshes them, and the other methods look up names and addresses through the same map.
 */
#include "TagWatch.h"

#include "TagCsv.h"

#include <cstdio>

namespace tk880 {

// Only a pointer is kept, so the map must outlive this object, and rebuilding it calls for another
// reset.
void TagWatch::reset(const TagMap& map)
{
    map_ = &map;
    rows_.clear();
    rows_.reserve(map.elements().size());
    for (size_t i = 0; i < map.elements().size(); ++i) {
        TagRow r;
        r.element = i;
        rows_.push_back(r);
    }
    unmappedRow_.assign(TagMap::kMapBytes, -1);
    updates_ = 0;
}

std::vector<size_t> TagWatch::update(const AreaData& data, const std::string& time)
{
    ++updates_;
    std::vector<size_t> changed;
    // The number is passed as a callable and computed only when the text differs. A row starts
    // with empty text, so even a first "--" counts as a change.
    const auto set = [&](size_t row, std::string value, auto number) {
        TagRow& r = rows_[row];
        if (r.value == value)
            return;
        r.value = std::move(value);
        r.number = number();
        r.changedAt = time;
        r.changedIn = updates_;
        changed.push_back(row);
    };
    const size_t mapped = map_->elements().size();
    for (size_t i = 0; i < mapped; ++i) {
        const TagElement& e = map_->elements()[i];
        set(i, map_->text(e, data), [&] { return map_->number(e, data); });
    }
    for (const int32_t a : map_->unclaimed(data)) {
        // Once made, a row keeps its index for this byte until the next reset.
        int32_t& row = unmappedRow_[static_cast<size_t>(a)];
        if (row < 0) {
            row = static_cast<int32_t>(rows_.size());
            TagRow r;
            r.unmapped = true;
            r.address = a;
            rows_.push_back(r);
        }
        const uint8_t b = *data.byteAt(a);
        char text[8];
        std::snprintf(text, sizeof text, "%02x", b);
        set(static_cast<size_t>(row), text, [b] { return std::optional<double>(b); });
    }
    return changed;
}

bool TagWatch::matches(size_t row, const TagFilter& f) const
{
    const TagRow& r = rows_[row];
    // Unclaimed bytes belong to no port, node or command, so choosing any of these hides them.
    if (r.unmapped)
        return f.unmapped && f.port < 0 && f.node < 0 && f.command < 0;
    const Tag& t = map_->tags()[map_->elements()[r.element].tag];
    if (f.port >= 0 && t.port != f.port)
        return false;
    if (f.node >= 0 && t.node != f.node)
        return false;
    return f.command < 0 || (!t.status && t.number == f.command);
}

std::string TagWatch::name(size_t row) const
{
    const TagRow& r = rows_[row];
    return r.unmapped ? std::string(kUnmappedText) : map_->tags()[map_->elements()[r.element].tag].name;
}

std::string TagWatch::modbusAddress(size_t row) const
{
    const TagRow& r = rows_[row];
    if (r.unmapped)
        return "-";
    const int64_t a = map_->elements()[r.element].modbusAddress;
    return a < 0 ? std::string("-") : std::to_string(a);
}

std::string TagWatch::mapAddress(size_t row) const
{
    const TagRow& r = rows_[row];
    if (r.unmapped) {
        char text[16];
        std::snprintf(text, sizeof text, "%04XH", static_cast<unsigned>(r.address));
        return text;
    }
    // Takes the address from the column title, so both agree; parseTitle has to accept whatever
    // columnTitle produces.
    return TagCsv::parseTitle(TagCsv::columnTitle(*map_, map_->elements()[r.element]))->mapAddress;
}

}  // namespace tk880
