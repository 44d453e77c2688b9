#pragma once

#include "app/IconTheme.h"
#include "plugins/iconengine/RecolorIconEngine.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QVariantMap>

#include <gtest/gtest.h>

// The properties the host may set; every test starts and ends without them.
inline const char* const AllIconProperties[] = {
    IconTheme::PropertyTheme,
    IconTheme::PropertyHash,
    RecolorIconEngine::PropertyDebug,
    RecolorIconEngine::PropertyMetrics,
    RecolorIconEngine::PropertyIgnoreTransparent,
    RecolorIconEngine::PropertyToleranceRed,
    RecolorIconEngine::PropertyToleranceGreen,
    RecolorIconEngine::PropertyToleranceBlue,
};

// A theme the process has not published before: its hash passes the gate and
// the next refresh reads every property. Only a Selected colour differs, which
// recolouring never uses.
inline IconTheme unseenTheme(IconTheme theme = IconTheme())
{
    static int serial = 0;
    ++serial;
    theme.setColor(IconTheme::Info, IconTheme::Selected, QColor(serial % 256, (serial / 256) % 256, 77));
    return theme;
}

// A theme unlike the reference colours in every Normal, Disabled and Active
// colour, with the groups unlike each other.
inline QColor changedColor(int role, int group)
{
    return QColor(10 + role * 30, 20 + group * 70, 240 - role * 25);
}

inline IconTheme changedTheme()
{
    IconTheme theme;
    for (int group : { IconTheme::Normal, IconTheme::Disabled, IconTheme::Active })
        for (int role = 0; role < IconTheme::RoleCount; ++role)
            theme.setColor(role, group, changedColor(role, group));
    return theme;
}

// Sets the host's properties and the theme and lets the engine read them all.
inline void hostPublishes(const QVariantMap& properties, const IconTheme& theme)
{
    IconTheme::publish(unseenTheme());
    RecolorIconEngine::_propertyInit(false);
    for (auto it = properties.begin(); it != properties.end(); ++it)
        qApp->setProperty(it.key().toLatin1().constData(), it.value());
    IconTheme::publish(theme);
    RecolorIconEngine::_propertyInit(false);
}

inline void clearIconProperties()
{
    for (const char* name : AllIconProperties)
        qApp->setProperty(name, QVariant());
}

// Every test starts from the engine's defaults: an absent flag leaves a flag as
// it was, so the defaults are published once, then the properties removed.
inline void resetIconState()
{
    clearIconProperties();
    hostPublishes({ { QLatin1String(RecolorIconEngine::PropertyDebug), false },
                      { QLatin1String(RecolorIconEngine::PropertyMetrics), false },
                      { QLatin1String(RecolorIconEngine::PropertyIgnoreTransparent), true } },
        unseenTheme());
    clearIconProperties();
    hostPublishes({}, unseenTheme());
}

class IconEngineTest : public ::testing::Test
{
protected:
    void SetUp() override { resetIconState(); }
    void TearDown() override { resetIconState(); }
};

// The raw premultiplied value of one pixel.
inline QRgb pixelAt(const QPixmap& pixmap, int x, int y = 0)
{
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    return reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
}

inline QRgb opaque(const QColor& color)
{
    return color.rgb() | 0xFF000000u;
}
