#include "app/Preferences.h"

QStringList Preferences::RefreshThemeList() { return themeNames; }
void Preferences::SetTheme(const QString&) { }
QString Preferences::GetThemeName() { return ThemeName; }
