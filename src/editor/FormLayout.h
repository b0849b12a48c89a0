#pragma once
// Where the form view puts its children, in client pixels: the tree on the left under its caption
// "设备", the grid on the right under "配置", and the description box under the grid.

namespace tk880 {

struct LayoutRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const LayoutRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
};

inline constexpr int kTreeWidth = 230;
inline constexpr int kCaptionHeight = 20;
inline constexpr int kDescriptionHeight = 130;
inline constexpr int kGridRowHeight = 20;  // 300 twips at 96 dpi

// The sizes that follow the font: the fixed sizes above are those of the default font, and a larger
// font (or a higher DPI) makes rows, captions and the description box as much taller, and the
// tree as much wider, as its text needs. Never smaller than the fixed sizes.
struct FormMetrics {
    int rowHeight = kGridRowHeight;  // grid rows, and the in-place editors over them
    int captionHeight = kCaptionHeight;
    int descriptionHeight = kDescriptionHeight;
    int treeWidth = kTreeWidth;  // where the divider stands until the user moves it
    bool operator==(const FormMetrics& o) const
    {
        return rowHeight == o.rowHeight && captionHeight == o.captionHeight &&
               descriptionHeight == o.descriptionHeight && treeWidth == o.treeWidth;
    }
};

// `textHeight`: the height the grid's texts take in the font, Chinese glyphs included (17 pixels
// for the default 9-point font at 96 dpi, which gives exactly the fixed sizes).
FormMetrics formMetricsFor(int textHeight);

struct FormLayout {
    LayoutRect tree;
    LayoutRect deviceCaption;
    LayoutRect configCaption;
    LayoutRect grid;
    LayoutRect description;
    // Width of each of the two grid columns; 0 when the window is too narrow, and then neither the
    // column widths nor the row heights are touched.
    int columnWidth = 0;
    int rowHeight = kGridRowHeight;
};

// `treeWidth` is where the splitter between tree and grid stands (metrics.treeWidth until the user
// moves it).
FormLayout computeFormLayout(int clientWidth, int clientHeight, int treeWidth = kTreeWidth,
                             const FormMetrics& metrics = {});

// Keeps a splitter position the user asks for inside the window: at least 40 pixels for the tree
// and for the grid.
int clampTreeWidth(int wanted, int clientWidth);

}  // namespace tk880
