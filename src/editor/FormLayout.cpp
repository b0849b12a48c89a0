#include "FormLayout.h"

#include <algorithm>

namespace tk880 {

FormLayout computeFormLayout(int clientWidth, int clientHeight)
{
    const int right = clientWidth;
    const int bottom = clientHeight;
    FormLayout layout;
    layout.tree = {0, kCaptionHeight, kTreeWidth, bottom};
    layout.deviceCaption = {0, 0, kTreeWidth, kCaptionHeight};
    layout.configCaption = {kTreeWidth, 0, right, kCaptionHeight};
    layout.grid = {kTreeWidth, kCaptionHeight, right, bottom - kDescriptionHeight};
    layout.description = {kTreeWidth, bottom - kDescriptionHeight, right, bottom};
    // In twips the width is positive from one pixel beyond the tree on (15 x 1 / 2 = 7 twips at
    // 96 dpi), so the cells are sized from 231 pixels on; the half pixel is rounded up to one.
    layout.columnWidth = right > kTreeWidth ? std::max(1, (right - kTreeWidth) / 2) : 0;
    return layout;
}

}  // namespace tk880
