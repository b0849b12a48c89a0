/*
 * Derives the allowed edit commands from an item's kind and the protocol text its port currently
 * holds in the store. contextMenuRule builds on selectionEnables and adds whether a menu opens.
 * Neither keeps a result, so both have to be asked again once a protocol changes.
 */
#include "EditEnables.h"

#include "TreeLabels.h"

#include "model/ConfigStore.h"
#include "model/SharedFlags.h"
#include "model/StoreTexts.h"

namespace tk880 {

using namespace text;

namespace {

const std::string* protocolOf(const ItemRef& item, const ConfigStore& store)
{
    if (item.port < 0 || item.port >= kPortCount)
        return nullptr;
    return &store.ports[static_cast<size_t>(item.port)][Slot::Protocol];
}

}  // namespace

EditEnables selectionEnables(const ItemRef& item, const ConfigStore& store)
{
    EditEnables e;
    switch (item.kind) {
    case ItemKind::Port:
        // The root label picks the master protocol that counts: an "以太网" root whose port holds
        // kModbusMaster gets no addNode, yet contextMenuRule still opens its menu.
        if (const std::string* protocol = protocolOf(item, store))
            e.addNode = *protocol == (item.rootLabel == kRootEthernet ? kTcpMaster : kModbusMaster);
        break;
    case ItemKind::Node: e.addNode = e.addCommand = e.deleteNode = true; break;
    case ItemKind::Command: e.deleteCommand = true; break;
    case ItemKind::Fieldbus:
    case ItemKind::None: break;
    }
    return e;
}

ContextMenuRule contextMenuRule(const ItemRef& item, const ConfigStore& store)
{
    ContextMenuRule rule;
    if (item.kind == ItemKind::None || item.kind == ItemKind::Fieldbus)
        return rule;
    const std::string* protocol = protocolOf(item, store);
    if (!protocol)
        return rule;
    if (*protocol == kModbusMaster || *protocol == kTcpMaster) {
        rule.enables = selectionEnables(item, store);
        rule.open = true;
    } else if (*protocol == kTcpSlave) {
        // Nodes and commands carry their root's label too, so the kind has to be tested as well.
        rule.open = item.kind == ItemKind::Port && item.rootLabel == kRootEthernet;
    }
    return rule;
}

}  // namespace tk880
