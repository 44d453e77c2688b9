#include "mainwindow/Startup.h"

#include "app/Core_Theme.h"

#include <QFile>
#include <QPainter>

StartupOptions ScanStartupArguments(int argc, char** argv)
{
    StartupOptions options;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "-d") == 0)
            options.debugLog = true;
        else if (qstrcmp(argv[i], "--forcenew") == 0)
            options.forceNew = true;
    }
    return options;
}

bool DecideReleaseMode(const QString& settingsFolder, const QByteArray& forceReleaseValue)
{
    QFile marker(settingsFolder + QStringLiteral("/release_mode.txt"));
    if (marker.open(QIODevice::ReadOnly)) return true;
    return QString::fromLocal8Bit(forceReleaseValue) == QLatin1String("1");
}

void ApplyStartupTheme(Core_Theme& theme, const QString& themeFile, bool systemSchemeIsLight)
{
    if (!themeFile.isEmpty() && QFile::exists(themeFile) && theme.loadFromFile(themeFile)) theme.apply();
    if (!theme.isApplied()) {
        theme.loadBuiltIn(!systemSchemeIsLight);
        theme.apply();
        theme.setName(QStringLiteral("System"));
    }
}

bool SplashIsDark(const Core_Theme& theme, bool systemSchemeIsDark)
{
    if (theme.isApplied()) return theme.colorScheme() != Core_Theme::Light;
    return systemSchemeIsDark;
}

QPixmap MakeSplashPixmap(bool dark, const QColor& background)
{
    InitMainWindowResources();
    if (!dark) return QPixmap(QStringLiteral(":/res/graphics/Quenmark_Light_Splash.png"));
    const QImage image(QStringLiteral(":/res/graphics/Quenmark_Dark_Splash.png"));
    QPixmap pixmap(image.size());
    pixmap.fill(background);
    QPainter painter(&pixmap);
    painter.drawImage(0, 0, image);
    return pixmap;
}

void InitMainWindowResources()
{
    Q_INIT_RESOURCE(mainwindow);
}
