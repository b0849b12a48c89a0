/*
 * Checks which commands are enabled in a given state, and that the toolbar layout agrees with the
 * command table. The rule tests build a plain State, add a CommandContext where selection,
 * clipboard or history matters, and ask commandEnabled; no window is started. The toolbar test
 * walks the layout in order and looks each id up in the table, then goes through the table to
 * compare the other way round.
 */
#include "app/CommandRules.h"
#include "app/CommandTable.h"

#include <gtest/gtest.h>

#include <set>

namespace tk880 {
namespace {

State stateOf(int deviceType, bool tcpSlaveActive = false)
{
    State state;
    state.model.deviceType = deviceType;
    state.flags.tcpSlaveActive = tcpSlaveActive;
    return state;
}

TEST(CommandRules, ToolsFollowTheDeviceType)
{
    struct Case {
        int type;
        bool serial, ethernet, monitor, conflict;
    };
    // Types 0 to 3 have serial settings, 4 and 5 Ethernet. The monitor starts at type 3 and the
    // conflict check ends at type 4, so types 3 and 4 have both tools.
    for (const Case& c : {Case{0, true, false, false, true}, Case{1, true, false, false, true},
                          Case{2, true, false, false, true}, Case{3, true, false, true, true},
                          Case{4, false, true, true, true}, Case{5, false, true, true, false}}) {
        const State state = stateOf(c.type);
        EXPECT_EQ(commandEnabled(cmd::SerialSettings, state), c.serial) << c.type;
        EXPECT_EQ(commandEnabled(cmd::EthernetSettings, state), c.ethernet) << c.type;
        EXPECT_EQ(commandEnabled(cmd::IoMonitor, state), c.monitor) << c.type;
        EXPECT_EQ(commandEnabled(cmd::ConflictCheck, state), c.conflict) << c.type;
        EXPECT_EQ(commandEnabled(cmd::AutoAddress, state), c.conflict) << c.type;
        // A Modbus TCP slave on port 0 has no memory map of its own to check.
        EXPECT_FALSE(commandEnabled(cmd::ConflictCheck, stateOf(c.type, true))) << c.type;
        EXPECT_FALSE(commandEnabled(cmd::AutoAddress, stateOf(c.type, true))) << c.type;
    }
    // Values read from a device outside 0..5 enable neither link's settings.
    EXPECT_FALSE(commandEnabled(cmd::SerialSettings, stateOf(7)));
    // A rule that took every type without serial settings for an Ethernet one would enable this
    // for -1.
    EXPECT_FALSE(commandEnabled(cmd::EthernetSettings, stateOf(-1)));
}

TEST(CommandRules, EditCommandsFollowTheirFlagsInMenuAndContextMenu)
{
    struct Pair {
        int menu, context;
        // A pointer to the member lets one loop set a different flag in each round.
        bool CommandContext::*flag;
    };
    for (const Pair& p :
         {Pair{cmd::AddNode, cmd::ContextAddNode, &CommandContext::canAddNode},
          Pair{cmd::DeleteNode, cmd::ContextDeleteNode, &CommandContext::canDeleteNode},
          Pair{cmd::AddCommand, cmd::ContextAddCommand, &CommandContext::canAddCommand},
          Pair{cmd::DeleteCommand, cmd::ContextDeleteCommand, &CommandContext::canDeleteCommand}}) {
        const State state = stateOf(4);
        CommandContext context;
        EXPECT_FALSE(commandEnabled(p.menu, state, context));
        EXPECT_FALSE(commandEnabled(p.context, state, context));
        // One flag is set in a fresh context, so a command tied to another pair's flag stays
        // disabled and fails here.
        context.*p.flag = true;
        EXPECT_TRUE(commandEnabled(p.menu, state, context));
        EXPECT_TRUE(commandEnabled(p.context, state, context));
    }
    const State state = stateOf(4);
    EXPECT_FALSE(commandEnabled(cmd::ContextCopyNode, state));
    // The braces fill CommandContext by position: copy, paste, undo, redo. Moving its members
    // would silently change what these calls ask.
    EXPECT_TRUE(commandEnabled(cmd::ContextCopyNode, state, {true, false}));
    EXPECT_TRUE(commandEnabled(cmd::ContextPasteNode, state, {false, true}));
    // Undo and redo follow the history alone, whatever the flags.
    EXPECT_FALSE(commandEnabled(cmd::EditUndo, stateOf(4, true)));
    EXPECT_FALSE(commandEnabled(cmd::EditRedo, stateOf(4, true)));
    EXPECT_TRUE(commandEnabled(cmd::EditUndo, state, {false, false, true, false}));
    EXPECT_FALSE(commandEnabled(cmd::EditRedo, state, {false, false, true, false}));
    EXPECT_TRUE(commandEnabled(cmd::EditRedo, state, {false, false, false, true}));
}

TEST(CommandRules, EverythingElseIsAlwaysEnabled)
{
    for (int id : {cmd::FileNew, cmd::FileOpen, cmd::FileSave, cmd::FileSaveAs, cmd::AppExit, cmd::Upload,
                   cmd::Download, cmd::Export, cmd::HelpContents, cmd::About})
        for (int type : {0, 2, 3, 4, 5})
            EXPECT_TRUE(commandEnabled(id, stateOf(type, true))) << id << " " << type;
    // An id no rule knows must come out disabled, not fall through to enabled.
    EXPECT_FALSE(commandEnabled(12345, stateOf(4)));
}

TEST(CommandTable, ToolbarHasEveryIconOnceInOrderWithFiveSeparators)
{
    int separators = 0;
    int expectedIcon = 1;
    std::set<int> seen;
    std::vector<int> before;  // icon number before each separator
    for (int id : kToolbarLayout) {
        if (id == 0) {
            ++separators;
            // expectedIcon already names the next icon: after the third it is 4, so 3 is noted.
            before.push_back(expectedIcon - 1);
            continue;
        }
        const CommandInfo* info = findCommand(id);
        // A fatal check, because the next lines read through the pointer.
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->icon, expectedIcon++);
        EXPECT_FALSE(info->tooltip.empty());
        EXPECT_TRUE(seen.insert(id).second);
    }
    EXPECT_EQ(expectedIcon, 14);
    EXPECT_EQ(separators, 5);
    // After Save, Delete command, Download, Conflict check and Auto address.
    EXPECT_EQ(before, (std::vector<int>{3, 7, 9, 10, 11}));
    // The other direction: a command with an icon must be on the toolbar, and one without must
    // not.
    for (const CommandInfo& c : kCommands)
        EXPECT_EQ(c.icon != 0, seen.count(c.id) == 1) << c.id;
}

}  // namespace
}  // namespace tk880
