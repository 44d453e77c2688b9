#include "app/IconTheme.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QVariant>

namespace {

struct Published
{
    IconTheme theme;
    qint64 hash = 0;
};

Published& published()
{
    static Published p;
    return p;
}

// The default theme: the Normal colours are the ones the icons are drawn in.
constexpr QRgb DefaultColors[IconTheme::RoleCount][IconTheme::ModeCount] = {
    // Normal, Disabled, Active, Selected
    { 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF },
    { 0x000000, 0x666666, 0x000000, 0x000000 },
    { 0x00E1FF, 0x00E1FF, 0x00E1FF, 0x00E1FF },
    { 0x00FF00, 0x66AA66, 0x00FF00, 0x00FF00 },
    { 0x170000, 0x333388, 0x333388, 0x333388 },
    { 0xDB9B11, 0x8B8B61, 0xDB9B11, 0xDB9B11 },
    { 0xFF0000, 0xAA6666, 0xFF0000, 0xFF0000 },
    { 0x00B61D, 0x34B24E, 0x00B61D, 0x00B61D },
};

} // namespace

IconTheme::IconTheme()
{
    for (int r = 0; r < RoleCount; ++r)
        for (int m = 0; m < ModeCount; ++m)
            modeColors(m)[r] = QColor::fromRgb(DefaultColors[r][m] | 0xFF000000u);
}

QColor IconTheme::referenceColor(int role)
{
    if (role < 0 || role >= RoleCount) return QColor();
    return QColor::fromRgb(DefaultColors[role][Normal] | 0xFF000000u);
}

bool IconTheme::isDefault() const
{
    for (int r = 0; r < RoleCount; ++r)
        if (m_normal[r] != referenceColor(r)) return false;
    return true;
}

QColor* IconTheme::modeColors(int mode)
{
    return const_cast<QColor*>(static_cast<const IconTheme*>(this)->modeColors(mode));
}

const QColor* IconTheme::modeColors(int mode) const
{
    switch (mode) {
    case Normal:
        return m_normal;
    case Disabled:
        return m_disabled;
    case Active:
        return m_active;
    case Selected:
        return m_selected;
    default:
        return nullptr;
    }
}

QColor IconTheme::color(int role, int mode) const
{
    const QColor* colors = modeColors(mode);
    if (!colors || role < 0 || role >= RoleCount) return QColor();
    return colors[role];
}

void IconTheme::setColor(int role, int mode, const QColor& color)
{
    m_hashValid = false;
    QColor* colors = modeColors(mode);
    if (!colors || role < 0 || role >= RoleCount) return;
    colors[role] = QColor(color.red(), color.green(), color.blue());
}

void IconTheme::setGroupColors(int mode, const std::array<QColor, RoleCount>& colors)
{
    for (int r = 0; r < RoleCount; ++r)
        setColor(r, mode, colors[r]);
}

void IconTheme::appendArgb(QByteArray& data, const QColor& color)
{
    const quint32 v = color.rgba();
    for (int i = 0; i < 4; ++i)
        data.append(char((v >> (8 * i)) & 0xFF));
}

qint64 IconTheme::foldDigest(const QByteArray& d)
{
    auto term = [](char byte, int k) -> qint64 {
        const qint32 extended = qint32(qint8(byte));
        const quint32 shifted = quint32(extended) << (8 * (k % 4));
        return qint64(qint32(shifted));
    };
    qint64 a = 0;
    qint64 b = 0;
    for (int k = 0; k < 8; ++k) {
        a += term(d.at(15 - k), k);
        b += term(d.at(7 + k), k);
    }
    return a ^ b;
}

qint64 IconTheme::hash() const
{
    if (m_hashValid) return m_hash;
    QByteArray data;
    for (int r = 0; r < RoleCount; ++r)
        for (int m = 0; m < ModeCount; ++m)
            appendArgb(data, color(r, m));
    m_hash = foldDigest(QCryptographicHash::hash(data, QCryptographicHash::Md5));
    m_hashValid = true;
    return m_hash;
}

void IconTheme::registerMetaType()
{
    qRegisterMetaType<IconTheme>("IconTheme");
}

void IconTheme::publish(const IconTheme& theme)
{
    registerMetaType();
    published().theme = theme;
    published().hash = theme.hash();
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->setProperty(PropertyTheme, QVariant::fromValue(theme));
        app->setProperty(PropertyHash, QVariant::fromValue(published().hash));
    }
}

IconTheme IconTheme::current()
{
    return published().theme;
}
qint64 IconTheme::currentHash()
{
    return published().hash;
}
