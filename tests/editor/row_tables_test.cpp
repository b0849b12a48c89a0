// The row tables themselves: a row that opens an editor must have somewhere to store what it gets.

#include "editor/RowTables.h"

#include "model/ModelState.h"
#include "model/StoreTexts.h"

#include <gtest/gtest.h>

namespace tk880 {
namespace {

// On a subnet every editable row but the protocol row stores into a slot of its protocol: a
// chosen value where it has a list, a typed value where it has a check, never both.
TEST(SerialLayouts, EveryEditableSubnetRowStoresWhatItGets)
{
    for (int type = 0; type <= 3; ++type) {
        const ModelState model{type, 0, 0};
        for (std::string_view protocol :
             {text::kModbusMaster, text::kModbusSlave, text::kCustomProtocol, text::kGeneralMode}) {
            const SerialLayout& layout = serialLayout(model, protocol);
            EXPECT_EQ(layout.pastEnd.subnetEdit, SerialEdit::Never);
            for (size_t row = 1; row < layout.rows.size(); ++row) {
                const SerialRow& r = layout.rows[row];
                SCOPED_TRACE(testing::Message() << "type " << type << " " << protocol << " row " << row);
                const bool listed = r.choices != nullptr;
                const bool typed = r.check.kind != RowCheck::None;
                EXPECT_FALSE(listed && typed);
                if (r.subnetEdit != SerialEdit::Never) {
                    EXPECT_TRUE(r.slot.has_value());
                    EXPECT_TRUE(listed || typed);
                }
            }
        }
    }
}

// The Modbus TCP gateway's serial port: a row with a list stores the choice, a typed row has a
// slot and a check.
TEST(SerialLayouts, GatewayRowsStoreTheirListsAndTypedValues)
{
    for (const GatewaySerialRow& r : gatewaySerialRows()) {
        if (r.choices) {
            EXPECT_TRUE(r.protocolSlot || (r.slot && r.check.kind == RowCheck::None));
        }
        if (r.check.kind != RowCheck::None) {
            EXPECT_TRUE(r.slot && !r.protocolSlot && !r.choices);
        }
    }
    // The line rows store into the protocol's own group.
    const SerialLayout& slave = serialLayout(ModelState{4, 1, 0}, text::kModbusSlave);
    for (int row = 1; row <= 4; ++row) {
        ASSERT_TRUE(gatewaySerialRow(row)->protocolSlot);
        EXPECT_TRUE(slave.at(row).slot && slave.at(row).choices) << "row " << row;
    }
}

}  // namespace
}  // namespace tk880
