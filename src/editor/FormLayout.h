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

// `treeWidth` is where the splitter between tree and grid stands (230 until the user moves it).
FormLayout computeFormLayout(int clientWidth, int clientHeight, int treeWidth = kTreeWidth);

// Keeps a splitter position the user asks for inside the window: at least 40 pixels for the tree
// and for the grid.
int clampTreeWidth(int wanted, int clientWidth);

}  // namespace tk880
