#pragma once
// The program's pictures as its own code draws them. The build runs this once (make_artwork) and
// compiles the pictures into the program, which shows them as they are: no font is looked up or
// loaded for them at start-up, as none is for a bitmap resource.

#include <QPixmap>
#include <QStringList>

namespace tk880::artwork {

// The sizes each icon is saved in.
inline constexpr int kIconSizes[] = {16, 24, 32};

QPixmap drawApplicationIcon(int size);
// Icon of a toolbar command (by command id); a null pixmap for commands without a button.
QPixmap drawCommandIcon(int commandId, int size);
// The sharper copies of the banner saved besides the plain one (for screens at 125 % and more).
inline constexpr int kBannerScales[] = {1, 2, 3};
// The picture across the top of the model selection dialog, 400 x 110, at `scale` times its
// pixels.
QPixmap drawDeviceBanner(int scale = 1);
// The product logo of the about box.
QPixmap drawProductLogo();

// The pictures' texts that no installed font can show, which would be drawn as empty boxes.
QStringList missingGlyphs();

}  // namespace tk880::artwork
