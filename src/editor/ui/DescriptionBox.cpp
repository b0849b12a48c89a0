#include "DescriptionBox.h"

namespace tk880 {

DescriptionBox::DescriptionBox(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setWordWrap(true);
    setMargin(6);
    setTextFormat(Qt::PlainText);
    // Drawn on the palette's base, so in the palette's text colour (not the window text, which a
    // theme may make for another background).
    setBackgroundRole(QPalette::Base);
    setForegroundRole(QPalette::Text);
    setAutoFillBackground(true);
    // Reachable by Tab and readable from the keyboard; its text can be selected and copied.
    // (after the flags, which set a click-only policy of their own)
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace tk880
