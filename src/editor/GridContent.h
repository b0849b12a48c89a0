#pragma once
// The cells of the property grid as the logic fills them: 40 rows of caption (column 0) and value
// (column 1), each cell with its text and whether its background is the grey of a value that
// cannot be edited.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tk880 {

inline constexpr int kGridRows = 40;
inline constexpr int kGridColumns = 2;
inline constexpr uint32_t kGreyCellColour = 0xC8C8C8;
inline constexpr uint32_t kWhiteCellColour = 0xFFFFFF;

struct GridCell {
    std::string text;
    bool grey = false;
    bool operator==(const GridCell& o) const { return text == o.text && grey == o.grey; }
    bool operator!=(const GridCell& o) const { return !(*this == o); }
};

struct GridContent {
    std::array<std::array<GridCell, kGridColumns>, kGridRows> cells;

    static size_t at(int index) { return static_cast<size_t>(index); }

    GridCell& cell(int row, int column) { return cells[at(row)][at(column)]; }
    const GridCell& cell(int row, int column) const { return cells[at(row)][at(column)]; }
    const std::string& caption(int row) const { return cells[at(row)][0].text; }
    const std::string& value(int row) const { return cells[at(row)][1].text; }
    bool valueGrey(int row) const { return cells[at(row)][1].grey; }

    void setCaption(int row, std::string text) { cells[at(row)][0].text = std::move(text); }
    void setValue(int row, std::string text) { cells[at(row)][1].text = std::move(text); }
    void setValueGrey(int row, bool grey) { cells[at(row)][1].grey = grey; }
    void setRow(int row, std::string caption, std::string value)
    {
        setCaption(row, std::move(caption));
        setValue(row, std::move(value));
    }

    // One past the last row with any text or grey cell; 0 for an empty grid.
    int usedRows() const
    {
        for (int row = kGridRows; row > 0; --row)
            for (const GridCell& c : cells[at(row - 1)])
                if (!c.text.empty() || c.grey)
                    return row;
        return 0;
    }

    bool operator==(const GridContent& o) const { return cells == o.cells; }
};

}  // namespace tk880
