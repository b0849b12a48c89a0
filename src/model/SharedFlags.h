#pragma once
// Process-wide flags that tie the subsystems together. None of them is saved or sent. The enables
// of the edit commands are not among them: the editor keeps those for the windows (EditEnables).

#include <cstdint>

namespace tk880 {

struct SharedFlags {
    bool modified = false;            // changed since the last new document or save
    bool storeFilled = false;         // the next first view update keeps the store
    bool uploadFilled = false;        // a serial upload has just filled the store
    int32_t newDocumentCount = 0;     // new documents created in this run
    bool remoteConfigAllowed = true;  // the last chosen gateway permits remote configuration
    bool tcpSlaveActive = false;      // port 0 runs as Modbus TCP slave
    bool conflictChecked = false;     // memory map examined since the last change
    bool conflictPresent = false;     // the last conflict check painted a conflict
    bool selectionValid = false;      // a tree item was selected since the last rebuild
};

}  // namespace tk880
