#pragma once
// Screen colours and names of the memory-map cells.

#include "editor/ConflictMap.h"

#include <QColor>
#include <QString>
#include <QVariant>

namespace tk880 {

// The cell's background; an invalid variant for the default (the view's own background).
inline QVariant mapBrushColour(MapColour c)
{
    switch (c) {
    case MapColour::Green: return QColor(0, 255, 0);
    case MapColour::Blue: return QColor(0, 0, 255);
    case MapColour::Red: return QColor(255, 0, 0);
    case MapColour::Yellow: return QColor(255, 255, 0);
    case MapColour::Default: break;
    }
    return {};
}

// What the legend calls the colour, for assistive technology; empty for the default.
inline QString mapColourName(MapColour c)
{
    switch (c) {
    case MapColour::Green: return QStringLiteral("输入");
    case MapColour::Blue: return QStringLiteral("输出");
    case MapColour::Red: return QStringLiteral("冲突");
    case MapColour::Yellow: return QStringLiteral("本地数据交换");
    case MapColour::Default: break;
    }
    return {};
}

}  // namespace tk880
