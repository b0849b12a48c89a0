#include "Artwork.h"

#include "artwork/ArtworkDrawing.h"
#include "artwork/ArtworkPixels.h"

#include <QResource>
#include <QString>

// Registers the pictures that artwork/make_artwork drew at build time (in a static library
// nothing else would pull them in).
static void initArtworkResources()
{
    static const bool registered = [] {
        Q_INIT_RESOURCE(tk880_artwork);
        return true;
    }();
    (void)registered;
}

namespace tk880 {

namespace {

// The saved picture `name` (a null pixmap when there is none).
QPixmap savedPicture(const QString& name)
{
    initArtworkResources();
    const QResource resource(QStringLiteral(":/artwork/") + name + QStringLiteral(".px"));
    if (!resource.isValid())
        return {};
    return QPixmap::fromImage(artwork::decodePixels(resource.uncompressedData()));
}

// The icon of the saved sizes `stem`-SIZE (a null icon when there are none).
QIcon savedIcon(const QString& stem)
{
    QIcon icon;
    for (int size : artwork::kIconSizes) {
        const QPixmap pixmap = savedPicture(QStringLiteral("%1-%2").arg(stem).arg(size));
        if (!pixmap.isNull())
            icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QIcon applicationIcon()
{
    return savedIcon(QStringLiteral("app"));
}

QIcon commandIcon(int commandId)
{
    return savedIcon(QStringLiteral("command-%1").arg(commandId));
}

QPixmap deviceBanner(qreal devicePixelRatio)
{
    // The copy with at least the screen's pixels (the largest one beyond), shown at 400 x 110.
    int scale = 1;
    for (int s : artwork::kBannerScales) {
        scale = s;
        if (s >= devicePixelRatio - 0.01)
            break;
    }
    QPixmap banner =
        savedPicture(scale == 1 ? QStringLiteral("banner") : QStringLiteral("banner@%1x").arg(scale));
    banner.setDevicePixelRatio(scale);
    return banner;
}

QPixmap productLogo()
{
    return savedPicture(QStringLiteral("logo"));
}

}  // namespace tk880
