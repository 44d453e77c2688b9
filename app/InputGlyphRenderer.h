#pragma once

#include <QFont>
#include <QList>
#include <QMap>
#include <QPixmap>
#include <QRect>
#include <QString>

class Core_Theme;
class UiStyle;

// Pictures of input gestures for help texts: key caps with their labels, a
// mouse with the pressed buttons or the wheel highlighted, and combinations
// of them joined by "+" signs. A gesture is described as text ("Mouse1",
// "Control, MouseScrollY", "Ctrl+Shift+A"). Key caps are rendered once and
// kept; the pictures follow the theme: a dark theme (colour scheme 1) gets
// them with inverted lightness. A theme change does not re-render caps
// already kept.
class InputGlyphRenderer
{
public:
    // The style gives the base font size; either may be null.
    InputGlyphRenderer(UiStyle* style, Core_Theme* theme);

    // Empty for a description without any input that has a picture.
    QPixmap renderInput(const QString& description);
    QPixmap renderCodes(const QList<int>& codes);
    // The mouse with the overlays of the buttons and the wheel in codes.
    QPixmap renderMouse(const QList<int>& codes);
    QPixmap renderKeyCap(const QString& label, const QString& glyphPath);

    void cacheKey(int key);
    void cacheKeyRange(int first, int last); // both inclusive
    // The printable ASCII keys and Qt's special keys, for help cards that
    // draw without delay.
    void prerenderKeys();
    void loadMousePictures();

    // Bold, 60 pixels; 42 for labels of more than 2 characters, 40 for more than 8.
    QFont labelFont(const QString& label) const;
    bool keysRendered() const { return m_keysRendered; }
    int cachedKeyCount() const { return int(m_keyCache.size()); }

private:
    void loadCaps();
    bool darkTheme() const;
    QPixmap themed(const QPixmap& picture) const;

    Core_Theme* m_theme = nullptr;
    QMap<int, QPixmap> m_keyCache;
    QMap<int, QPixmap> m_mouseOverlays;
    bool m_keysRendered = false;
    bool m_mouseLoaded = false;
    bool m_capsLoaded = false;
    QPixmap m_mouseBase;
    QPixmap m_caps[3];
    QRect m_capFaces[3];
    QFont m_font;
};

// The one renderer while the main window exists; null before and after.
extern InputGlyphRenderer* TheInputGlyphRenderer;
