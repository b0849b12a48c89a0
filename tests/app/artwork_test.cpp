// The pictures the program shows are the ones its drawing code draws: made at build time, saved
// as raw pixels and compiled in, they must come back pixel for pixel.

#include "app/Artwork.h"
#include "app/CommandTable.h"
#include "app/artwork/ArtworkDrawing.h"
#include "app/artwork/ArtworkPixels.h"

#include <QTest>

using namespace tk880;

// The image comparisons cover size and format as well as pixels, so a picture stored at another
// scale fails even if it looks alike.
class ArtworkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void shownPicturesAreTheDrawnOnes()
    {
        QCOMPARE(deviceBanner().toImage(), artwork::drawDeviceBanner().toImage());
        // Screens with more pixels get the copy drawn with them, shown at the same size.
        for (const auto& [ratio, scale] :
             {std::pair{1.25, 2}, std::pair{2.0, 2}, std::pair{2.5, 3}, std::pair{4.0, 3}}) {
            // The ratio is rounded up to a whole scale that stops at 3: 1.25 takes the copy drawn
            // at 2, 2.5 the one at 3, and 4.0 still the one at 3.
            const QPixmap banner = deviceBanner(ratio);
            QCOMPARE(banner.toImage(), artwork::drawDeviceBanner(scale).toImage());
            QCOMPARE(banner.size(), QSize(400, 110) * scale);
            // At scale 2 the pixmap holds 800 by 220 pixels; its device pixel ratio must bring
            // that back to 400 by 110, or the sharper copy would show larger.
            QCOMPARE(banner.deviceIndependentSize().toSize(), QSize(400, 110));
        }
        QCOMPARE(productLogo().toImage(), artwork::drawProductLogo().toImage());
        const QIcon app = applicationIcon();
        for (int size : artwork::kIconSizes)
            QCOMPARE(app.pixmap(size).toImage(), artwork::drawApplicationIcon(size).toImage());
        for (const CommandInfo& command : kCommands) {
            const QIcon icon = commandIcon(command.id);
            QCOMPARE(icon.isNull(), command.icon == 0);
            if (command.icon == 0)
                continue;
            // QIcon::pixmap can shrink a larger picture without saying so, so the number of stored
            // sizes is checked too.
            QCOMPARE(icon.availableSizes().size(), qsizetype(std::size(artwork::kIconSizes)));
            for (int size : artwork::kIconSizes)
                QCOMPARE(icon.pixmap(size).toImage(), artwork::drawCommandIcon(command.id, size).toImage());
        }
    }

    void pixelsRoundTripAndRejectOtherBytes()
    {
        QImage image(3, 2, QImage::Format_ARGB32_Premultiplied);
        // Premultiplied colours may not exceed their alpha, which 10, 20 and 30 under 40 respect.
        // The one different pixel sits in the last corner, so a lost or shifted row shows.
        image.fill(qRgba(10, 20, 30, 40));
        image.setPixel(2, 1, qRgba(1, 2, 3, 255));
        const QByteArray bytes = artwork::encodePixels(image);
        QCOMPARE(artwork::decodePixels(bytes), image);
        QCOMPARE(artwork::decodePixels(bytes).format(), QImage::Format_ARGB32_Premultiplied);

        QVERIFY(artwork::encodePixels(QImage()).isEmpty());
        QVERIFY(artwork::encodePixels(QImage(2, 2, QImage::Format_Grayscale8)).isEmpty());
        QByteArray badMagic = bytes;
        badMagic[0] = 'X';
        QByteArray badFormat = bytes;
        badFormat[12] = char(QImage::Format_Grayscale8);
        QByteArray hugeWidth = bytes;
        hugeWidth[7] = char(0x7f);
        // Each entry spoils one thing. The length must match exactly, so one byte missing or one
        // too many is refused like a damaged header, with a null image as the answer.
        for (const QByteArray& bad :
             {QByteArray(), bytes.left(15), bytes.chopped(1), bytes + 'x', badMagic, badFormat, hugeWidth})
            QVERIFY(artwork::decodePixels(bad).isNull());
    }
};

QTEST_MAIN(ArtworkTest)
#include "artwork_test.moc"
