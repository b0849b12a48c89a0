#pragma once
// The program's pictures: the window icon, the toolbar icons, the banner of the model selection
// dialog and the logo of the about box. They are drawn at build time (artwork/) and read from
// the program's resources.

#include <QIcon>
#include <QPixmap>

namespace tk880 {

QIcon applicationIcon();
// Icon of a toolbar command (by command id); a null icon for commands without a button.
QIcon commandIcon(int commandId);
// The picture across the top of the model selection dialog, drawn with as many pixels as a screen
// of `devicePixelRatio` shows (its size in the window is 400 x 110 whatever the ratio).
QPixmap deviceBanner(qreal devicePixelRatio = 1);
// The product logo of the about box.
QPixmap productLogo();

}  // namespace tk880
