#pragma once

#include "app/IconTheme.h"
#include "app/ThemeColorRole.h"

#include <QColor>
#include <QJsonObject>
#include <QPalette>
#include <QString>
#include <QStringList>

// One colour theme: the application palette, the icon colours and the colours
// of the design view, previews, G-code views and message labels, read from a
// JSON theme file. The application never writes theme files.
class Core_Theme
{
public:
    static constexpr int PaletteRoleCount = 21;
    static constexpr int PaletteGroupCount = 3;
    static constexpr int LayerCount = 32;
    static constexpr const char* LightResource = ":/res/themes/classic_light.json";
    static constexpr const char* DarkResource = ":/res/themes/classic_dark.json";
    static constexpr const char* ResourceFolder = ":/res/themes";

    enum ColorScheme
    {
        Light = 0,
        Dark = 1
    };

    // Reads the built-in theme matching the system colour scheme.
    Core_Theme();
    // Reads the file, or the built-in light theme when the file fails.
    explicit Core_Theme(const QString& path);

    static const QStringList& paletteGroupNames();
    static const QStringList& paletteRoleNames();
    static const QStringList& colorRoleNames();
    static const QStringList& iconRoleNames();
    static const QStringList& iconModeNames();
    // True when the platform reports a dark colour scheme; unknown is not dark.
    static bool systemSchemeIsDark();
    // True only when the platform reports a light colour scheme.
    static bool systemSchemeIsLight();

    bool loadFromFile(const QString& path);
    bool loadBuiltIn(bool dark);
    bool _deserializeTheme(const QByteArray& bytes);

    bool readPalette(QPalette& palette, const QJsonObject& object) const;
    bool readIconRole(IconTheme& icons, int role, const QJsonObject& object) const;
    bool readWorkspace(QColor* colors, QColor* layers, QColor* layerTexts, const QJsonObject& object) const;
    void setWorkspaceColors(const QColor* colors, const QColor* layers, const QColor* layerTexts);

    qint64 computeHash();
    qint64 hash();
    // Publishes the palette and icon colours and applies the icon theme that suits them.
    void apply();
    // Makes Breeze (Breeze Dark on a dark window colour) the icon theme and its
    // fallback, so the standard commands look alike on every desktop.
    static void applyIconTheme(const QPalette& palette);
    static QString freedesktopThemeFor(const QPalette& palette);
    bool isApplied() const { return m_applied; }

    static bool sanitizeName(QString& name);
    QString name() const { return m_name; }
    void setName(const QString& name);
    QString description() const { return m_description; }
    int version() const { return m_version; }
    bool isReadOnly() const { return m_readOnly; }
    bool isFlat() const { return m_flat; }
    int colorScheme() const { return m_colorScheme; }

    QColor color(int role) const { return m_colors[role]; }
    QColor paletteColor(QPalette::ColorRole role, QPalette::ColorGroup group) const
    {
        return m_palette.color(group, role);
    }
    const QPalette& palette() const { return m_palette; }
    const IconTheme& iconTheme() const { return m_iconTheme; }
    QColor layerColor(int index) const { return m_layerColors[index]; }
    QColor layerTextColor(int index) const { return m_layerTextColors[index]; }

    void setDiagnostics(bool on) { m_diagnostics = on; }

private:
    void setDefaults();

    bool m_diagnostics = false;
    qint32 m_version = 1;
    QString m_name;
    QString m_description;
    bool m_readOnly = false;
    bool m_flat = false;
    bool m_applied = false;
    bool m_hashValid = false;
    qint64 m_hash = 0;
    QPalette m_palette;
    IconTheme m_iconTheme;
    qint32 m_colorScheme = Light;
    QColor m_colors[ThemeColorRoleCount];
    QColor m_layerColors[LayerCount];
    QColor m_layerTextColors[LayerCount];
};
