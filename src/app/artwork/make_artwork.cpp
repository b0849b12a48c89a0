// Draws the program's pictures once, at build time, into FOLDER, with FOLDER/artwork.qrc listing
// them under the prefix /artwork:
//   banner.px (and banner@2x.px, banner@3x.px), logo.px, app-SIZE.px, command-ID-SIZE.px (toolbar commands only)
// and a PNG of each beside it to look at. A .px file holds the pixels as the program shows them
// (ArtworkPixels.h), so reading one back needs no image decoder.
// Usage: make_artwork FOLDER

#include "ArtworkDrawing.h"
#include "ArtworkPixels.h"

#include "app/CommandTable.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTextStream>

#include <cstdio>

using namespace tk880;

int main(int argc, char** argv)
{
    // Pictures are drawn the same with or without a display; the build must not need one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_artwork FOLDER\n");
        return 2;
    }
    const QStringList missing = artwork::missingGlyphs();
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "make_artwork: no installed font shows \"%s\" (install fonts-noto-cjk)\n",
                     qPrintable(missing.join(QStringLiteral("\", \""))));
        return 1;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "make_artwork: cannot make %s\n", argv[1]);
        return 1;
    }

    QStringList files;
    bool saved = true;
    auto save = [&](const QPixmap& picture, const QString& stem) {
        const QString name = stem + QStringLiteral(".px");
        QFile file(folder.filePath(name));
        const QByteArray pixels = artwork::encodePixels(picture.toImage());
        saved = saved && !pixels.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
                file.write(pixels) == pixels.size() && file.flush() &&
                picture.save(folder.filePath(stem + QStringLiteral(".png")), "PNG");
        files.append(name);
    };
    for (int scale : artwork::kBannerScales)
        save(artwork::drawDeviceBanner(scale),
             scale == 1 ? QStringLiteral("banner") : QStringLiteral("banner@%1x").arg(scale));
    save(artwork::drawProductLogo(), QStringLiteral("logo"));
    for (int size : artwork::kIconSizes) {
        save(artwork::drawApplicationIcon(size), QStringLiteral("app-%1").arg(size));
        for (const CommandInfo& command : kCommands)
            if (command.icon != 0)
                save(artwork::drawCommandIcon(command.id, size),
                     QStringLiteral("command-%1-%2").arg(command.id).arg(size));
    }

    QFile qrc(folder.filePath(QStringLiteral("artwork.qrc")));
    if (!saved || !qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "make_artwork: cannot write the pictures to %s\n", argv[1]);
        return 1;
    }
    QTextStream out(&qrc);
    out << "<RCC>\n  <qresource prefix=\"/artwork\">\n";
    for (const QString& name : files)
        out << "    <file>" << name << "</file>\n";
    out << "  </qresource>\n</RCC>\n";
    out.flush();
    return qrc.error() == QFile::NoError ? 0 : 1;
}
