/*
 * Turns one tree into the likeness of another with few item changes. syncTree first compares the
 * roots, then syncChildren handles each root: it pairs the children that match at the front and at
 * the back, refreshes those in place, and renames or replaces what is left between them. Items
 * that are kept hold on to their ids, which is what lets a view stay in step.
 */
#include "TreeSync.h"

#include "ConfigTree.h"

#include <algorithm>
#include <vector>

namespace tk880 {

namespace {

// Same label and the same children labels in order; item data may differ (renumbering).
bool sameShape(const ConfigTree& a, ItemId x, const ConfigTree& b, ItemId y)
{
    if (a.label(x) != b.label(y))
        return false;
    const std::vector<ItemId>& cx = a.children(x);
    const std::vector<ItemId>& cy = b.children(y);
    if (cx.size() != cy.size())
        return false;
    // A child with children of its own counts as a mismatch, so a deeper item goes through the
    // middle run instead.
    for (size_t i = 0; i < cx.size(); ++i)
        if (a.label(cx[i]) != b.label(cy[i]) || !a.children(cx[i]).empty() || !b.children(cy[i]).empty())
            return false;
    return true;
}

// Labels and item data of `x` and its children from `y`, whose shape has as many children.
void copyInPlace(ConfigTree& tree, ItemId x, const ConfigTree& fresh, ItemId y)
{
    if (tree.label(x) != fresh.label(y))
        tree.setLabel(x, fresh.label(y));
    if (tree.data(x) != fresh.data(y))
        tree.setData(x, fresh.data(y));
    // Copied, so the loop does not lean on the tree's own list while the recursion edits items.
    const std::vector<ItemId> cx = tree.children(x);
    const std::vector<ItemId>& cy = fresh.children(y);
    for (size_t i = 0; i < cx.size() && i < cy.size(); ++i)
        copyInPlace(tree, cx[i], fresh, cy[i]);
}

// Copies depth first; each child is appended at its new parent's current end, which keeps the
// order.
void insertCopy(ConfigTree& tree, ItemId parent, size_t index, const ConfigTree& fresh, ItemId y)
{
    const ItemId x = tree.insertChild(parent, index, fresh.label(y), fresh.data(y));
    for (ItemId child : fresh.children(y))
        insertCopy(tree, x, tree.children(x).size(), fresh, child);
}

bool sameCounts(const ConfigTree& a, ItemId x, const ConfigTree& b, ItemId y)
{
    const std::vector<ItemId>& cx = a.children(x);
    const std::vector<ItemId>& cy = b.children(y);
    if (cx.size() != cy.size())
        return false;
    for (size_t i = 0; i < cx.size(); ++i)
        if (a.children(cx[i]).size() != b.children(cy[i]).size())
            return false;
    return true;
}

void syncChildren(ConfigTree& tree, ItemId root, const ConfigTree& fresh, ItemId freshRoot)
{
    // A copy, because the removals and insertions below change the tree's own list while these ids
    // are still needed.
    const std::vector<ItemId> now = tree.children(root);
    const std::vector<ItemId>& want = fresh.children(freshRoot);
    const size_t shorter = std::min(now.size(), want.size());
    size_t head = 0;
    while (head < shorter && sameShape(tree, now[head], fresh, want[head]))
        ++head;
    size_t tail = 0;
    // Stopping at shorter - head keeps an item from being paired twice: with A, A now and A
    // wanted, head is 1, tail stays 0 and the second A is removed.
    while (tail < shorter - head &&
           sameShape(tree, now[now.size() - 1 - tail], fresh, want[want.size() - 1 - tail]))
        ++tail;
    for (size_t i = 0; i < head; ++i)
        copyInPlace(tree, now[i], fresh, want[i]);
    for (size_t i = 0; i < tail; ++i)
        copyInPlace(tree, now[now.size() - 1 - i], fresh, want[want.size() - 1 - i]);

    const size_t middleNow = now.size() - head - tail;
    const size_t middleWant = want.size() - head - tail;
    bool inPlace = middleNow == middleWant;
    for (size_t i = 0; inPlace && i < middleNow; ++i)
        inPlace = sameCounts(tree, now[head + i], fresh, want[head + i]);
    if (inPlace) {
        // Renamed nodes keep their items.
        for (size_t i = 0; i < middleNow; ++i)
            copyInPlace(tree, now[head + i], fresh, want[head + i]);
        return;
    }
    for (size_t i = 0; i < middleNow; ++i)
        tree.removeItem(now[head + i]);
    // With the old middle gone, the matched tail starts at index head, and each insertion pushes
    // it one further.
    for (size_t i = 0; i < middleWant; ++i)
        insertCopy(tree, root, head + i, fresh, want[head + i]);
}

}  // namespace

bool syncTree(ConfigTree& tree, const ConfigTree& fresh)
{
    const std::vector<ItemId>& roots = tree.roots();
    const std::vector<ItemId>& wanted = fresh.roots();
    if (roots.size() != wanted.size())
        return false;
    // Every root is checked before the first change, so a false return leaves the tree untouched.
    for (size_t i = 0; i < roots.size(); ++i)
        if (tree.label(roots[i]) != fresh.label(wanted[i]))
            return false;
    for (size_t i = 0; i < roots.size(); ++i)
        syncChildren(tree, roots[i], fresh, wanted[i]);
    return true;
}

}  // namespace tk880
