// Writes the preview's material textures and the resource file that holds
// them, at build time, from the generator the renderer's tests check.
//   preview_texture_maker <folder>

#include "cnc/sim/MaterialTexture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImageWriter>
#include <QTextStream>

#include <cstdio>

// The textures come first and the resource file last, and the first failure ends the run. A usage
// mistake returns 2, a failed write or folder returns 1.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // arguments() counts the program's own name, so one folder argument makes a size of 2.
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: preview_texture_maker <folder>\n");
        return 2;
    }
    const QDir folder(args[1]);
    if (!QDir().mkpath(folder.path())) {
        std::fprintf(stderr, "preview_texture_maker: cannot make %s\n", qPrintable(folder.path()));
        return 1;
    }
    QString qrc = QStringLiteral("<RCC>\n    <qresource prefix=\"/\">\n");
    for (const QString& name : MaterialTexture::names()) {
        QImageWriter writer(folder.filePath(name), "jpg");
        writer.setQuality(92);
        if (!writer.write(MaterialTexture::generate(name))) {
            std::fprintf(stderr, "preview_texture_maker: %s: %s\n", qPrintable(name),
                qPrintable(writer.errorString()));
            return 1;
        }
        // The path is relative to the .qrc, which lands in the same folder. A single arg() fills
        // both marks: "x.jpg" would be reachable as ":/res/graphics/textures/x.jpg".
        qrc += QStringLiteral("        <file alias=\"res/graphics/textures/%1\">%1</file>\n").arg(name);
    }
    qrc += QStringLiteral("    </qresource>\n</RCC>\n");
    // Reached after every texture was written, so a failed one leaves this file untouched.
    QFile out(folder.filePath(QStringLiteral("preview_textures.qrc")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(qrc.toUtf8()) < 0) {
        std::fprintf(stderr, "preview_texture_maker: cannot write the resource file\n");
        return 1;
    }
    return 0;
}
