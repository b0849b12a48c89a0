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
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    // Reachable by Tab and readable from the keyboard; its text can be selected and copied.
    // (after the flags, which set a click-only policy of their own)
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFocusPolicy(Qt::StrongFocus);
}

}  // namespace tk880
