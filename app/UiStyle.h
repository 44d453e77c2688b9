#pragma once

#include <QHash>
#include <QSize>
#include <QString>

class Core_Theme;
class QColor;

// Named style sheets for the widgets. Templates carry tokens between dollar
// signs (theme colour roles, palette roles, headings) that are resolved
// against the current theme, and rebuilt whenever the theme's fingerprint or
// the base font size changes.
class UiStyle
{
public:
    UiStyle();

    static UiStyle& global();

    void setTheme(Core_Theme* theme);
    Core_Theme* theme() const { return m_theme; }
    QString styleSheet(const QString& name);
    void rebuild();

    float baseFontSize() const { return m_baseFontSize; }
    // Never below 6 pixels; a changed size rebuilds the sheets.
    void setBaseFontSize(float size);
    // The theme fingerprint the resolved sheets were built for.
    qint64 cachedThemeHash() const { return m_themeHash; }

    // Icon sizes by the preference's step: 0..6 through the tables, or in
    // offset mode a signed step -5..5 around 24 (toolbars) and 18 (buttons).
    QSize iconSizeForStep(int step, bool buttonSizes) const;
    void setIconSizeStep(int step);
    // Changes how later steps are read; the stored sizes stay.
    void setOffsetIconMode(bool on) { m_offsetIconMode = on; }
    bool offsetIconMode() const { return m_offsetIconMode; }
    QSize iconSize(int kind) const { return kind == 1 ? m_smallIconSize : m_iconSize; } // 0 toolbar, 1 button
    QSize toolbarIconSize() const { return m_iconSize; }
    QSize buttonIconSize() const { return m_smallIconSize; }

    void defineStyleSheets();
    void defineHeadingStyles();
    QString resolveTokens(const QString& text) const;
    QString replaceWorkspaceTokens(const QString& text) const;
    QString replacePaletteTokens(const QString& text) const;
    QString replaceHeadingTokens(const QString& text) const;
    static QString colorToCss(const QColor& color);

private:
    static QString fixedPitchFamily();

    QHash<QString, QString> m_raw;
    QHash<QString, QString> m_headings;
    QHash<QString, QString> m_resolved;
    Core_Theme* m_theme = nullptr;
    qint64 m_themeHash = 0;
    float m_baseFontSize = 7.0f;
    float m_fontSize = 7.0f;
    QSize m_iconSize { 24, 24 };
    QSize m_smallIconSize { 18, 18 };
    bool m_offsetIconMode = false;
};
