#pragma once
// Configurations for the export tests and the openpyxl reader that checks written workbooks
// independently of the exporter.

#include "support/CliRunner.h"
#include "support/StateBuilders.h"

#include "export/ExportLayout.h"
#include "model/Slot.h"
#include "model/State.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tk880::exporttest {

// Every text slot of a port holds its own field name, so a cell shows which slot it came from.
inline void nameSlots(CONFIG& port)
{
    for (int s = 0; s < kSlotCount; ++s)
        port.slots[static_cast<size_t>(s)] = std::string(slotName(s));
}

// Node i (0-based) of the port holds "n<i>.<Field>" in every field, with the status bit on for
// even i; command j holds "c<j>.<Field>".
inline void fillTables(CONFIG& port, int nodes, int commands)
{
    port.nodeCount = nodes;
    for (int i = 0; i < nodes; ++i) {
        NodeEntry& n = port.nodes[static_cast<size_t>(i)];
        for (int f = 0; f < NodeEntry::kFieldCount; ++f)
            n.field(f) = "n" + std::to_string(i) + "." + std::string(NodeEntry::fieldName(f));
        n.statusEnabled = i % 2 == 0 ? "开启" : "关闭";
    }
    port.commandCount = commands;
    for (int j = 0; j < commands; ++j) {
        CommandEntry& c = port.commands[static_cast<size_t>(j)];
        for (int f = 0; f < CommandEntry::kTextFieldCount; ++f)
            c.field(f) = "c" + std::to_string(j) + "." + std::string(CommandEntry::fieldName(f));
        c.nodeNumber = 1;
    }
}

// A configuration of the model with named slots on the two first ports and full tables.
inline State fullState(ModelChoice model, std::string_view ethernetProtocol, int nodes = 36,
                       int commands = 128)
{
    State s = test::freshState(model);
    for (int p = 0; p < 2; ++p) {
        CONFIG& port = s.store().ports[static_cast<size_t>(p)];
        const std::string protocol = port[Slot::Protocol];
        nameSlots(port);
        port[Slot::Protocol] = protocol;
        fillTables(port, nodes, commands);
    }
    s.store().ports[0][Slot::Protocol] = std::string(ethernetProtocol);
    s.store().fieldbus[FieldbusField::DoubleErrorClear] = "DoubleErrorClear";
    return s;
}

// The cells of one row of a sheet, column -> text.
inline std::map<int, std::string> rowOf(const std::vector<ExportCell>& cells, std::string_view sheet, int row)
{
    std::map<int, std::string> out;
    for (const ExportCell& c : cells)
        if (c.sheet == sheet && c.row == row)
            out[c.column] = c.text;
    return out;
}

// The workbook as openpyxl reads it (see xlsx_tool.py).
inline nlohmann::json readWorkbook(const std::string& path, const std::filesystem::path& ioDir)
{
    const test::CliResult r = test::runCli(TK880_PYTHON, {TK880_XLSX_TOOL, "dump", path}, ioDir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    if (r.exitCode != 0)
        return {};
    return nlohmann::json::parse(r.out);
}

// A company's own template made by openpyxl.
inline void makeBrandedTemplate(const std::string& path, const std::filesystem::path& ioDir)
{
    const test::CliResult r = test::runCli(TK880_PYTHON, {TK880_XLSX_TOOL, "brand", path}, ioDir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
}

inline std::string cellRef(int row, int column)
{
    std::string letters;
    for (; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters + std::to_string(row);
}

}  // namespace tk880::exporttest
