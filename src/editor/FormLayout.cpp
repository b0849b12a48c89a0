#include "FormLayout.h"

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
    layout.columnWidth = right > kTreeWidth ? (right - kTreeWidth) / 2 : 0;
    return layout;
}

}  // namespace tk880
