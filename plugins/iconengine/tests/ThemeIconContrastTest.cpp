// Every picture of the program stays legible in both of its themes: recoloured
// as the plug-in recolours it, enough of its ink stands out from the theme's
// window colour.
#include "IconEngineTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

struct ThemeColours
{
    QString name;
    IconTheme icons;
    QColor window;
};

// The Normal icon colours and the window colour of one of the program's themes.
ThemeColours ReadTheme(const QString& name)
{
    ThemeColours theme { name, IconTheme(), QColor() };
    QFile file(QStringLiteral(QM_SOURCE_DIR "/app/res/themes/%1.json").arg(name));
    if (!file.open(QIODevice::ReadOnly)) return theme;
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    theme.window
        = QColor(root.value("Palette").toObject().value("Window").toObject().value("Active").toString());
    const char* const roles[IconTheme::RoleCount]
        = { "Base", "Foreground", "Highlight", "Info", "Question", "Warning", "Critical", "Success" };
    const QJsonObject icons = root.value("IconTheme").toObject();
    for (int role = 0; role < IconTheme::RoleCount; ++role)
        theme.icons.setColor(role, IconTheme::Normal,
            QColor(icons.value(QLatin1String(roles[role])).toObject().value("Normal").toString()));
    return theme;
}

double Luminance(QRgb c)
{
    const auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.03928 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The share of the picture's opaque ink that stands out from the window.
double LegibleShare(const QImage& picture, const QColor& window)
{
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    int ink = 0;
    int legible = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 128) continue;
            ++ink;
            if (Contrast(line[x], window.rgb()) >= 2.2) ++legible;
        }
    }
    return ink ? double(legible) / ink : 1.0;
}

} // namespace

using ThemeIconContrast = IconEngineTest;

TEST_F(ThemeIconContrast, EveryPictureStandsOutFromTheWindowInBothThemes)
{
    const ThemeColours themes[] = { ReadTheme("classic_light"), ReadTheme("classic_dark") };
    for (const ThemeColours& theme : themes)
        ASSERT_TRUE(theme.window.isValid()) << theme.name.toStdString();
    // The On pictures of the checkable tools show on their button's own
    // highlight, not on the window; the message boxes' pictures keep the
    // warning colours every desktop uses; the key caps are the ground the
    // input glyphs draw their labels on.
    const QRegularExpression exempt(QStringLiteral("(-C(-128)?|Color|-on)\\.png$|/icoAlert|/InputDevices/"));
    QStringList illegible;
    int pictures = 0;
    const QDir sources(QStringLiteral(QM_SOURCE_DIR));
    QStringList paths;
    for (const QString& folder : sources.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (folder == QLatin1String("build")) continue;
        QDirIterator files(
            sources.filePath(folder), { QStringLiteral("*.png") }, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext())
            paths << files.next();
    }
    for (const QString& path : std::as_const(paths)) {
        const QString relative = sources.relativeFilePath(path);
        if (!relative.contains(QLatin1String("/res/icons/")) || exempt.match(relative).hasMatch()) continue;
        const QPixmap source(path);
        if (source.isNull()) continue;
        ++pictures;
        for (const ThemeColours& theme : themes) {
            hostPublishes({}, unseenTheme(theme.icons));
            RecolorIconEngine engine;
            const QImage shown = engine._recolorIcon(source, QIcon::Normal, QIcon::Off).toImage();
            if (LegibleShare(shown, theme.window) < 0.15)
                illegible << relative + QLatin1String(" in ") + theme.name;
        }
    }
    EXPECT_GT(pictures, 250);
    EXPECT_TRUE(illegible.isEmpty()) << illegible.join(QLatin1Char('\n')).toStdString();
}
