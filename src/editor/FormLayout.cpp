#include "FormLayout.h"

#include <algorithm>

namespace tk880 {

FormLayout computeFormLayout(int clientWidth, int clientHeight, int treeWidth)
{
    const int right = clientWidth;
    const int bottom = clientHeight;
    FormLayout layout;
    layout.tree = {0, kCaptionHeight, treeWidth, bottom};
    layout.deviceCaption = {0, 0, treeWidth, kCaptionHeight};
    layout.configCaption = {treeWidth, 0, right, kCaptionHeight};
    layout.grid = {treeWidth, kCaptionHeight, right, bottom - kDescriptionHeight};
    layout.description = {treeWidth, bottom - kDescriptionHeight, right, bottom};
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
