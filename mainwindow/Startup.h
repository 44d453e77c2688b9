#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class Core_Theme;

// Pieces of the program's start-up that are decided from plain inputs.

struct StartupOptions
{
    bool debugLog = false;
    bool forceNew = false;
};

// Scans arguments 1 to argc-1 for "-d" and "--forcenew".
StartupOptions ScanStartupArguments(int argc, char** argv);

// Release mode: "release_mode.txt" in the settings folder is readable, or
// KX_FORCERELEASEMODE is exactly "1".
bool DecideReleaseMode(const QString& settingsFolder, const QByteArray& forceReleaseValue);

// Reads the theme file when it loads, else the built-in theme for the system
// scheme named "System"; applies it either way.
void ApplyStartupTheme(Core_Theme& theme, const QString& themeFile, bool systemSchemeIsLight);

// Dark artwork on the theme's window colour, or the light artwork.
bool SplashIsDark(const Core_Theme& theme, bool systemSchemeIsDark);
QPixmap MakeSplashPixmap(bool dark, const QColor& background);

void InitMainWindowResources();
