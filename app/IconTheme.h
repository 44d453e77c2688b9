#pragma once

#include <QByteArray>
#include <QColor>
#include <QMetaType>

#include <array>

// The icon colours of a theme, shared with the icon plug-in through properties
// of the application object. A plain value: copied bit for bit.
class IconTheme
{
public:
    enum Role
    {
        Base,
        Foreground,
        Highlight,
        Info,
        Question,
        Warning,
        Critical,
        Success,
        RoleCount
    };
    enum Mode
    {
        Normal,
        Disabled,
        Active,
        Selected,
        ModeCount
    };

    static constexpr const char* PropertyTheme = "kxIconTheme/IconTheme";
    static constexpr const char* PropertyHash = "kxIconTheme/IconThemeHash";

    IconTheme();

    QColor color(int role, int mode) const;
    // Stores the colour opaque; a mode outside Normal..Selected stores nothing.
    void setColor(int role, int mode, const QColor& color);
    // setColor for every role of the mode, in role order.
    void setGroupColors(int mode, const std::array<QColor, RoleCount>& colors);
    qint64 hash() const;
    // True while the Normal colours are the reference colours the icons are drawn in,
    // so that recolouring the Normal mode would change nothing.
    bool isDefault() const;
    static QColor referenceColor(int role);

    // Makes the value the process's current icon theme and sets both properties
    // on the application object when one exists.
    static void publish(const IconTheme& theme);
    static IconTheme current();
    static qint64 currentHash();

    // Folds an MD5 digest into the signed 64-bit fingerprint used for themes.
    static qint64 foldDigest(const QByteArray& digest);
    static void appendArgb(QByteArray& data, const QColor& color);

    static void registerMetaType();

private:
    QColor* modeColors(int mode);
    const QColor* modeColors(int mode) const;

    mutable qint64 m_hash = 0;
    mutable bool m_hashValid = false;
    QColor m_normal[RoleCount];
    QColor m_active[RoleCount];
    QColor m_disabled[RoleCount];
    QColor m_selected[RoleCount];
};

Q_DECLARE_METATYPE(IconTheme)
