#pragma once
// The bit pop-up of the conflict check: a borderless window of eight cells showing, by colour
// only, bits 0..7 of the byte the mouse is pressed on. It never takes the focus, so the grid
// keeps the mouse and sees the release that hides it.

#include "editor/ConflictMap.h"

#include <QWidget>

#include <array>

class QTableWidget;

namespace tk880 {

// The conflict check's bit pop-up.
class CDBitShow : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 165;
    static constexpr int kHeight = 23;

    explicit CDBitShow(QWidget* parent = nullptr);

    // Paints the bits of `offset` of the input or output area and shows the pop-up at `globalPos`.
    void showByte(const ConflictMap& map, bool outputArea, int offset, QPoint globalPos);

    int offset() const { return offset_; }
    bool outputArea() const { return output_; }
    MapColour bitColour(int bit) const { return bits_[static_cast<size_t>(bit & 7)]; }
    QTableWidget* cells() const { return cells_; }

private:
    QTableWidget* cells_ = nullptr;
    std::array<MapColour, 8> bits_{};
    int offset_ = -1;
    bool output_ = false;
};

}  // namespace tk880
