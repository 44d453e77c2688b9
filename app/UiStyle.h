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
    void setBaseFontSize(float size) { m_baseFontSize = size; }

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
};
