#pragma once
// The monitor's recording by command: a CSV file with the arrival time and one column per chosen
// element. Each column's title names the command, the Modbus and map address, the value's type
// and its byte and word order, so the values can always be turned back into the gateway's bytes.

#include "TagMap.h"

#include "model/FileIo.h"

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tk880 {

inline constexpr std::string_view kTagCsvTimeTitle = "时间";
inline constexpr std::string_view kTagCsvFailedText = "写入CSV文件失败，已停止保存";

class TagCsv {
public:
    TagCsv() = default;
    ~TagCsv() = default;
    TagCsv(const TagCsv&) = delete;
    TagCsv& operator=(const TagCsv&) = delete;

    // "以太网 / 节点-3 / 命令2 03 读保持寄存器 | 12 | 0004H | uint16 | 不交换"; a bit's map address
    // carries its bit ("0001H.6"), a status bit has no Modbus address.
    static std::string columnTitle(const TagMap& map, const TagElement& e);
    static std::string headerLine(const TagMap& map, const std::vector<size_t>& columns);
    // The value exactly (floats with every digit they need); empty when a byte is missing.
    static std::string cellValue(const TagMap& map, const TagElement& e, const AreaData& data);
    static std::string rowLine(const TagMap& map, const std::vector<size_t>& columns, const std::string& time,
                               const AreaData& data);

    // Reading a recording back.
    struct Column {
        std::string name;
        std::string modbusAddress;
        std::string mapAddress;
        std::string type;
        std::string order;
    };
    static std::optional<Column> parseTitle(std::string_view title);
    // The fields of one line (quotes as the writer puts them).
    static std::vector<std::string> splitLine(std::string_view line);
    // The element's raw bits from a cell of the given type; nothing for a cell that is no value of it.
    static std::optional<uint32_t> rawOf(std::string_view type, std::string_view value);

    // Opens the file with the checks of every save; an existing file keeps its content until the
    // first row replaces it (the header goes with that row). False with `error`. The recording
    // keeps its own copy of the map, so its columns stay as they began.
    bool open(const std::string& path, const TagMap& map, std::vector<size_t> columns, std::string& error);
    // Nothing, or the message to show once: the file is then closed.
    std::optional<std::string> append(const std::string& time, const AreaData& data);
    void close();
    bool isOpen() const { return file_.isOpen(); }

private:
    RecordFile file_;
    TagMap map_;
    std::vector<size_t> columns_;
};

}  // namespace tk880
