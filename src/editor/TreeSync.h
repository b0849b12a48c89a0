#pragma once
// Brings a tree to the items of another, item by item where they agree, so that the views
// mirroring it keep their items, expansion and place (used after undo and redo, which change the
// store behind the tree).

namespace tk880 {

class ConfigTree;

// Makes the items under each root of `tree` equal those of `fresh` (same labels, item data and
// order), changing only the run of items between the ones that match at both ends. Returns false,
// changing nothing, when the roots themselves differ (the caller then rebuilds).
bool syncTree(ConfigTree& tree, const ConfigTree& fresh);

}  // namespace tk880
