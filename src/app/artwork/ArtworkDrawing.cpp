/*
 * Paints the program's icons, banner and logo with QPainter at run time instead of loading image
 * files. Icons go through `render`, which lets each drawing use fixed 16 by 16 coordinates at
 * whatever size is asked for; the banner and logo set up their own pixmaps. The icon, banner and
 * logo share `drawGateway`, which scales itself to its rectangle. As pixmaps and fonts are used, a
 * QGuiApplication must exist before these functions are called.
 */
#include "ArtworkDrawing.h"

#include "app/CommandTable.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <functional>

namespace tk880::artwork {

namespace {

using Draw = std::function<void(QPainter&)>;

// Draws on a 16 x 16 canvas scaled to `size`.
QPixmap render(int size, const Draw& draw)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined contents, so it is cleared before anything is drawn over it.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // At size 32 the factor is 2, so pen widths and font sizes grow along with the coordinates.
    p.scale(size / 16.0, size / 16.0);
    draw(p);
    return pixmap;
}

const QColor kOutline(60, 60, 70);
const QColor kBlue(40, 100, 190);
const QColor kGreen(40, 150, 60);
const QColor kRed(200, 40, 40);

// Both the banner and the glyph check read these strings, which keeps the checked text equal to
// the painted one. They are UTF-8 and need `fromUtf8`.
const char* const kBannerTitle = "TK-880";
const char* const kBannerSubtitle = "网关配置软件";

QFont pixelFont(int pixels, bool bold)
{
    QFont font;
    // Pixels rather than points, so the text keeps its proportion to the drawing whatever the
    // screen's DPI is.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

// Whether every character of `text` has a glyph in `font` or in one of its fallbacks.
bool drawable(const QFont& font, const QString& text)
{
    // The text has to be laid out first, since `glyphRuns` reports the glyphs of a finished
    // layout, with the fallback fonts already chosen. Glyph index 0 is a font's "missing" glyph,
    // and one of them fails the whole text. An empty text passes.
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun& run : layout.glyphRuns())
        for (quint32 glyph : run.glyphIndexes())
            if (glyph == 0)
                return false;
    return true;
}

void page(QPainter& p)
{
    QPainterPath path;
    path.moveTo(3, 1.5);
    path.lineTo(10, 1.5);
    path.lineTo(13, 4.5);
    path.lineTo(13, 14.5);
    path.lineTo(3, 14.5);
    path.closeSubpath();
    p.setPen(QPen(kOutline, 1));
    p.setBrush(Qt::white);
    p.drawPath(path);
    // These two lines draw the folded corner; the outline itself only cuts the corner off
    // diagonally.
    p.drawLine(QPointF(10, 1.5), QPointF(10, 4.5));
    p.drawLine(QPointF(10, 4.5), QPointF(13, 4.5));
}

// Centred on (12, 12) in the lower right, so it is painted after the picture it marks. The flat
// caps end the strokes at 15.5; caps that project by half the pen width would reach 16.6, past the
// edge of the canvas.
void plus(QPainter& p)
{
    p.setPen(QPen(kGreen, 2.2, Qt::SolidLine, Qt::FlatCap));
    p.drawLine(QPointF(12, 8.5), QPointF(12, 15.5));
    p.drawLine(QPointF(8.5, 12), QPointF(15.5, 12));
}

// Round caps fit here: 14.5 plus half the pen width of 2.2 is 15.6, still inside the 16 units.
void cross(QPainter& p)
{
    p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(9.5, 9.5), QPointF(14.5, 14.5));
    p.drawLine(QPointF(14.5, 9.5), QPointF(9.5, 14.5));
}

// A node: a small device with a status light.
void node(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(90, 140, 210));
    // With edges on half units, a pen of width 1 fills whole pixels at size 16: the left edge at
    // 1.5 covers exactly 1 to 2 and stays sharp under antialiasing.
    p.drawRoundedRect(QRectF(1.5, 2.5, 10, 7), 1.5, 1.5);
    p.setBrush(QColor(120, 230, 120));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(3, 4.5, 2.5, 2.5));
    p.setPen(QPen(kOutline, 1));
    p.drawLine(QPointF(6.5, 9.5), QPointF(6.5, 12.5));
    p.drawLine(QPointF(2, 12.5), QPointF(8, 12.5));
}

// A command: a list of lines.
void command(QPainter& p)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(250, 245, 220));
    p.drawRect(QRectF(1.5, 1.5, 10, 11));
    p.setPen(QPen(kBlue, 1.2));
    for (double y : {4.5, 7.0, 9.5})
        p.drawLine(QPointF(3.5, y), QPointF(9.5, y));
}

// The two directions mirror each other about y = 8, so each y of one is 16 minus that of the
// other: the tip at 1.5 becomes 14.5, and the shaft's end at 11 becomes 5. The bar stands at the
// tail end of the arrow. A change to one branch needs the mirrored change in the other.
void arrow(QPainter& p, bool up)
{
    p.setPen(QPen(kOutline, 1));
    p.setBrush(QColor(200, 200, 210));
    p.drawRect(QRectF(1.5, up ? 12.5 : 1.5, 13, 2));
    QPainterPath path;
    if (up) {
        path.moveTo(8, 1.5);
        path.lineTo(13.5, 7);
        path.lineTo(10, 7);
        path.lineTo(10, 11);
        path.lineTo(6, 11);
        path.lineTo(6, 7);
        path.lineTo(2.5, 7);
    } else {
        path.moveTo(8, 14.5);
        path.lineTo(13.5, 9);
        path.lineTo(10, 9);
        path.lineTo(10, 5);
        path.lineTo(6, 5);
        path.lineTo(6, 9);
        path.lineTo(2.5, 9);
    }
    path.closeSubpath();
    p.setBrush(up ? kGreen : kBlue);
    p.drawPath(path);
}

// Each case sets its own pen and brush, because the painter keeps whatever the previous call left.
// An id without a case draws nothing and leaves the canvas transparent.
void drawCommandIcon(QPainter& p, int id)
{
    switch (id) {
    case cmd::FileNew: page(p); break;
    // The braces are required: without them a later case label would jump past the initialisation
    // of `flap`, which C++ does not allow.
    case cmd::FileOpen: {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(230, 190, 80));
        p.drawRect(QRectF(1.5, 3.5, 12, 10));
        p.setBrush(QColor(250, 215, 110));
        QPainterPath flap;
        flap.moveTo(1.5, 13.5);
        flap.lineTo(4, 7.5);
        flap.lineTo(15, 7.5);
        flap.lineTo(13.5, 13.5);
        flap.closeSubpath();
        p.drawPath(flap);
        break;
    }
    case cmd::FileSave:
        p.setPen(QPen(kOutline, 1));
        p.setBrush(kBlue);
        p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(4, 1.5, 8, 5));
        p.setBrush(QColor(200, 200, 210));
        p.drawRect(QRectF(4, 9.5, 8, 5));
        break;
    case cmd::AddNode:
        node(p);
        plus(p);
        break;
    case cmd::DeleteNode:
        node(p);
        cross(p);
        break;
    case cmd::AddCommand:
        command(p);
        plus(p);
        break;
    case cmd::DeleteCommand:
        command(p);
        cross(p);
        break;
    case cmd::Upload: arrow(p, true); break;
    case cmd::Download: arrow(p, false); break;
    case cmd::ConflictCheck:
        p.setPen(QPen(kOutline, 1));
        // An alpha of 220 lets a little of what lies underneath show through both squares.
        p.setBrush(QColor(120, 170, 230, 220));
        p.drawRect(QRectF(1.5, 1.5, 8, 8));
        p.setBrush(QColor(230, 120, 110, 220));
        p.drawRect(QRectF(6.5, 6.5, 8, 8));
        p.setBrush(kRed);
        // The squares cover 1.5 to 9.5 and 6.5 to 14.5, so they share 6.5 to 9.5, a field of 3 by
        // 3. It is filled last to stand out from both.
        p.drawRect(QRectF(6.5, 6.5, 3, 3));
        break;
    case cmd::AutoAddress: {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        p.setPen(QPen(QColor(170, 170, 180), 1));
        for (double y : {5.5, 9.5})
            p.drawLine(QPointF(1.5, y), QPointF(14.5, y));
        // The size is in canvas units and is scaled by the painter, so the text takes half the
        // icon's height at any size.
        p.setFont(pixelFont(8, true));
        p.setPen(kBlue);
        p.drawText(QRectF(1.5, 5.5, 13, 9), Qt::AlignCenter, QStringLiteral("0H"));
        break;
    }
    case cmd::Export:
        page(p);
        p.setPen(QPen(kGreen, 1));
        for (double y : {6.5, 9.0, 11.5})
            p.drawLine(QPointF(4.5, y), QPointF(11.5, y));
        // One upright across the three lines turns the page into a table.
        p.drawLine(QPointF(8, 5.5), QPointF(8, 12.5));
        break;
    case cmd::IoMonitor: {
        p.setPen(QPen(kOutline, 1));
        p.setBrush(QColor(30, 40, 60));
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 9), 1, 1);
        p.drawLine(QPointF(8, 11.5), QPointF(8, 13.5));
        p.drawLine(QPointF(4.5, 14), QPointF(11.5, 14));
        QPainterPath wave;
        wave.moveTo(3, 8);
        wave.lineTo(5, 8);
        wave.lineTo(6.5, 4.5);
        wave.lineTo(8.5, 10);
        wave.lineTo(10, 6);
        wave.lineTo(13, 6);
        p.setPen(QPen(QColor(110, 230, 120), 1.2));
        // Without this the screen's brush would still be set, and `drawPath` would fill the open
        // wave as if it were closed.
        p.setBrush(Qt::NoBrush);
        p.drawPath(wave);
        break;
    }
    default: break;
    }
}

// The gateway as a small box with status lights, a network socket and a terminal block.
void drawGateway(QPainter& p, const QRectF& r)
{
    QLinearGradient body(r.topLeft(), r.bottomLeft());
    body.setColorAt(0, QColor(95, 105, 120));
    body.setColorAt(1, QColor(55, 62, 75));
    p.setPen(QPen(QColor(30, 35, 45), 1.5));
    p.setBrush(body);
    p.drawRoundedRect(r, r.height() * 0.08, r.height() * 0.08);
    // All parts are measured in tenths of the height and placed from the edges. The terminal block
    // ends 11.5 units from the left and the connector starts 4.5 units from the right, so they
    // stay apart when the box is at least 16 units wide, as with 130 by 72. In a narrower box the
    // connector, painted later, covers the block's end.
    const double u = r.height() / 10.0;
    // Status lights.
    const QColor lights[] = {QColor(90, 230, 100), QColor(90, 230, 100), QColor(250, 180, 50),
                             QColor(220, 60, 50)};
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(lights[i]);
        p.drawEllipse(QRectF(r.left() + u * (1 + 1.6 * i), r.top() + u, u, u));
    }
    // Network socket.
    p.setBrush(QColor(25, 25, 30));
    p.setPen(QPen(QColor(160, 165, 175), 1));
    p.drawRect(QRectF(r.left() + u, r.top() + u * 4, u * 3, u * 3));
    // Terminal block.
    p.setBrush(QColor(40, 120, 60));
    p.drawRect(QRectF(r.left() + u * 5, r.top() + u * 4.5, u * 6.5, u * 2.5));
    p.setBrush(QColor(200, 200, 205));
    // The last of the four ends at 5.5 + 4.8 + 1.1 = 11.4 units, just inside the block's end at
    // 11.5.
    for (int i = 0; i < 4; ++i)
        p.drawEllipse(QRectF(r.left() + u * (5.5 + 1.6 * i), r.top() + u * 5.2, u * 1.1, u * 1.1));
    // Fieldbus connector.
    p.setBrush(QColor(120, 80, 160));
    p.drawRoundedRect(QRectF(r.right() - u * 4.5, r.top() + u * 4, u * 3.5, u * 3), u * 0.5, u * 0.5);
    // The cast cuts the fraction off: a height of 72 gives 9.36 and so 9 pixels, a height of 11
    // gives 1. Below a height of about 7.7 the result would be 0, which is not a valid font size.
    p.setFont(pixelFont(static_cast<int>(u * 1.3), true));
    p.setPen(QColor(230, 232, 236));
    p.drawText(QRectF(r.left(), r.bottom() - u * 2.6, r.width() - u, u * 2),
               Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("TK-880"));
}

}  // namespace

QPixmap drawApplicationIcon(int size)
{
    return render(size, [](QPainter& p) { drawGateway(p, QRectF(0.5, 2.5, 15, 11)); });
}

QPixmap drawCommandIcon(int commandId, int size)
{
    // An id that is not in the table, or whose entry has no icon, gives a null pixmap. That
    // differs from an id with an icon but no drawing, which gives a transparent pixmap of the full
    // size.
    const CommandInfo* info = findCommand(commandId);
    if (!info || info->icon == 0)
        return {};
    // The two arguments select the painter overload above, not this function again.
    return render(size, [commandId](QPainter& p) { drawCommandIcon(p, commandId); });
}

QPixmap drawDeviceBanner(int scale)
{
    // Drawn in the banner's own units on `scale` times the pixels, for screens that have them.
    const QSize size(400, 110);
    QPixmap pixmap(size * scale);
    // Has to be set before the painter is opened. At scale 2 the pixmap has 800 by 220 pixels
    // while the painter still works in 400 by 110.
    pixmap.setDevicePixelRatio(scale);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, size.width(), size.height());
    sky.setColorAt(0, QColor(22, 62, 120));
    sky.setColorAt(1, QColor(40, 120, 180));
    // This covers every pixel, which is why the pixmap needs no clearing first.
    p.fillRect(QRect(QPoint(0, 0), size), sky);
    // Network lines behind the device.
    p.setPen(QPen(QColor(255, 255, 255, 60), 2));
    // The lines start 15 apart at the device's right edge and end 19 apart, so they fan out. They
    // come before the device, which then covers their starting ends.
    for (int i = 0; i < 5; ++i)
        p.drawLine(QPointF(150, 25 + i * 15), QPointF(size.width() - 10, 18 + i * 19));
    drawGateway(p, QRectF(20, 20, 130, 72));
    p.setFont(pixelFont(28, true));
    p.setPen(Qt::white);
    p.drawText(QRectF(170, 18, 220, 40), Qt::AlignLeft | Qt::AlignVCenter, QString::fromUtf8(kBannerTitle));
    p.setFont(pixelFont(16, false));
    p.setPen(QColor(220, 232, 245));
    p.drawText(QRectF(170, 58, 220, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QString::fromUtf8(kBannerSubtitle));
    return pixmap;
}

QPixmap drawProductLogo()
{
    const QSize size(96, 96);
    QPixmap pixmap(size);
    // The corners outside the rounded square stay transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(22, 62, 120));
    sky.setColorAt(1, QColor(40, 120, 180));
    p.setPen(Qt::NoPen);
    p.setBrush(sky);
    p.drawRoundedRect(QRectF(0.5, 0.5, size.width() - 1, size.height() - 1), 12, 12);
    // The field devices on the gateway's bus.
    p.setPen(QPen(QColor(255, 255, 255, 150), 2));
    // The drop line starts at 62, the lower edge of the gateway drawn below (16 + 46); moving the
    // gateway means moving this too.
    p.drawLine(QPointF(48, 62), QPointF(48, 74));
    p.drawLine(QPointF(20, 74), QPointF(76, 74));
    p.setBrush(QColor(200, 215, 235));
    // The devices hang at x = 20, 48 and 76, and each box starts 7 to the left so that its width
    // of 14 is centred on its line.
    for (int i = 0; i < 3; ++i) {
        p.drawLine(QPointF(20 + i * 28, 74), QPointF(20 + i * 28, 79));
        p.drawRoundedRect(QRectF(13 + i * 28, 79, 14, 9), 2, 2);
    }
    drawGateway(p, QRectF(8, 16, 80, 46));
    return pixmap;
}

QStringList missingGlyphs()
{
    QStringList missing;
    // The sizes and weights repeat those of the drawing code by hand, so a new text or font there
    // needs an entry here to be checked. The gateway's own label has the same characters as the
    // title.
    const std::pair<QFont, QString> texts[] = {
        {pixelFont(28, true), QString::fromUtf8(kBannerTitle)},
        {pixelFont(16, false), QString::fromUtf8(kBannerSubtitle)},
        {pixelFont(8, true), QStringLiteral("0H")},
    };
    // A text that fails is returned whole, not just the characters that lack a glyph; an empty
    // list means that every entry can be drawn.
    for (const auto& [font, text] : texts)
        if (!drawable(font, text))
            missing.append(text);
    return missing;
}

}  // namespace tk880::artwork
