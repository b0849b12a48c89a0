// The import on damaged files: the first byte says whether the rest is a CSV or a workbook, which
// is read and imported over a KVS-600QT configuration with a node and a command on each port.

#include "import/ConfigImport.h"
#include "import/CsvFormat.h"
#include "import/WorkbookReader.h"
#include "model/ModelState.h"
#include "model/State.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

using namespace tk880;

const ConfigSnapshot& base()
{
    static const ConfigSnapshot snapshot = [] {
        State s;
        chooseModel(s.model, s.flags, ModelChoice::Kvs600qt);
        s.store().reset(s.model, s.flags);
        for (int p = 0; p < 2; ++p) {
            CONFIG& c = s.store().ports[static_cast<size_t>(p)];
            c[Slot::Protocol] = p == 0 ? "Modbus TCP主站" : "Modbus主站";
            c.nodeCount = 1;
            c.nodes[0].address = "1";
            c.nodes[0].serverIp = p == 0 ? "192.168.0.20" : "";
            c.nodes[0].name = p == 0 ? "节点-192.168.0.20-1" : "节点-1";
            c.commandCount = 1;
            CommandEntry& cmd = c.commands[0];
            cmd.nodeNumber = 1;
            cmd.nodeAddress = "1";
            cmd.nodeIp = c.nodes[0].serverIp;
            cmd.functionCode = "3";
            cmd.registerStart = "0";
            cmd.dataCount = "2";
            cmd.byteCount = "4";
            cmd.mapAddress = "10";
            cmd.mapBit = "0";
        }
        return s.snapshot();
    }();
    return snapshot;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    SheetFile file;
    std::string error;
    const bool csv = data[0] % 2 == 0;
    if (csv ? readCsv(rest, exportLayoutOf(base().model), file, error) : readWorkbook(rest, file, error))
        importSheets(base(), file);
    return 0;
}
