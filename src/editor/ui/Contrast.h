#pragma once
// Text colours that stay readable on whatever they are drawn on. The windows follow the desktop's
// palette, but some of their colours are fixed (the grid's white and grey cells, red warnings, the
// link's blue): text drawn with or on them is chosen here so it keeps a contrast of at least 4.5:1,
// light theme or dark.

#include <QColor>

#include <algorithm>
#include <cmath>

namespace tk880 {

inline constexpr double kMinimumTextContrast = 4.5;

// Relative luminance of an sRGB colour, 0 (black) to 1 (white).
inline double relativeLuminance(const QColor& colour)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

// 1:1 for equal colours up to 21:1 for black on white, whichever is in front.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Dark text on a light background, light text on a dark one.
inline QColor textColourOn(const QColor& background)
{
    const QColor dark(0, 0, 0);
    const QColor light(255, 255, 255);
    return contrastRatio(dark, background) >= contrastRatio(light, background) ? dark : light;
}

// `wanted` when it is readable on `background`; otherwise the same hue made darker or lighter
// (whichever way the background leaves room) just far enough to be.
inline QColor readableOn(const QColor& wanted, const QColor& background)
{
    if (contrastRatio(wanted, background) >= kMinimumTextContrast)
        return wanted;
    const QColor towards = textColourOn(background);
    const QColor from = wanted.toRgb();
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        auto mix = [t](double a, double b) { return a + (b - a) * t; };
        const QColor c = QColor::fromRgbF(static_cast<float>(mix(from.redF(), towards.redF())),
                                          static_cast<float>(mix(from.greenF(), towards.greenF())),
                                          static_cast<float>(mix(from.blueF(), towards.blueF())));
        if (contrastRatio(c, background) >= kMinimumTextContrast)
            return c;
    }
    return towards;
}

}  // namespace tk880
