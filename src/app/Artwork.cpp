#include "Artwork.h"

#include "artwork/ArtworkDrawing.h"

#include <QFile>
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

// An icon of the saved sizes `stem`-SIZE.png; each size is read only when it is shown.
QIcon savedIcon(const QString& stem)
{
    initArtworkResources();
    QIcon icon;
    for (int size : artwork::kIconSizes) {
        const QString path = QStringLiteral(":/artwork/%1-%2.png").arg(stem).arg(size);
        if (QFile::exists(path))
            icon.addFile(path, QSize(size, size));
    }
    return icon;
}

QPixmap savedPicture(const QString& name)
{
    initArtworkResources();
    return QPixmap(QStringLiteral(":/artwork/") + name);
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

QPixmap deviceBanner()
{
    return savedPicture(QStringLiteral("banner.png"));
}

QPixmap productLogo()
{
    return savedPicture(QStringLiteral("logo.png"));
}

}  // namespace tk880
