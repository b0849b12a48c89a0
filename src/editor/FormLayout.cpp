#include "FormLayout.h"

#include <algorithm>

namespace tk880 {

FormMetrics formMetricsFor(int textHeight)
{
    FormMetrics m;
    // Three pixels around the text keep a row from being filled edge to edge.
    m.rowHeight = std::max(kGridRowHeight, textHeight + 3);
    m.captionHeight = std::max(kCaptionHeight, textHeight + 3);
    // Six lines of help and the box's margins.
    m.descriptionHeight = std::max(kDescriptionHeight, 6 * textHeight + 28);
    // The tree's node names grow with the font as the rows do.
    m.treeWidth = std::max(kTreeWidth, kTreeWidth * m.rowHeight / kGridRowHeight);
    return m;
}

FormLayout computeFormLayout(int clientWidth, int clientHeight, int treeWidth, const FormMetrics& metrics)
{
    const int right = clientWidth;
    const int bottom = clientHeight;
    const int caption = metrics.captionHeight;
    const int description = metrics.descriptionHeight;
    FormLayout layout;
    layout.tree = {0, caption, treeWidth, bottom};
    layout.deviceCaption = {0, 0, treeWidth, caption};
    layout.configCaption = {treeWidth, 0, right, caption};
    layout.grid = {treeWidth, caption, right, bottom - description};
    layout.description = {treeWidth, bottom - description, right, bottom};
    layout.rowHeight = metrics.rowHeight;
    // In twips the width is positive from one pixel beyond the tree on (15 x 1 / 2 = 7 twips at
    // 96 dpi), so with the tree at 230 the cells are sized from 231 pixels on; the half pixel is rounded up to one.
    layout.columnWidth = right > treeWidth ? std::max(1, (right - treeWidth) / 2) : 0;
    return layout;
}

int clampTreeWidth(int wanted, int clientWidth)
{
    constexpr int kMinimum = 40;
    return std::max(kMinimum, std::min(wanted, clientWidth - kMinimum));
}

}  // namespace tk880
