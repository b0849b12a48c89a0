/*
 * Finds a command by scanning kCommands in order; the first match wins.
 */
#include "CommandTable.h"

namespace tk880 {

const CommandInfo* findCommand(int id)
{
    for (const CommandInfo& c : kCommands)
        if (c.id == id)
            return &c;
    return nullptr;
}

}  // namespace tk880
