#include "plugins/iconengine/RecolorIconEngine.h"

#include "plugins/iconengine/RecolorIconEngineDebug.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPalette>

#include <cstdlib>

namespace {

// The colours every icon is drawn in, red, green and blue; index 0 stands for
// transparency and is searched only while transparent pixels are not skipped.
constexpr int Reference[IconTheme::RoleCount][3] = {
    { 255, 255, 255 },
    { 0, 0, 0 },
    { 0, 225, 255 },
    { 0, 255, 0 },
    { 23, 0, 0 },
    { 219, 155, 17 },
    { 255, 0, 0 },
    { 0, 182, 29 },
};

// The Normal colours of the base theme under a dark palette.
const std::array<QColor, IconTheme::RoleCount> DarkNormal = {
    QColor(0, 0, 0, 0),
    QColor(250, 250, 250),
    QColor(20, 184, 166),
    QColor(59, 130, 246),
    QColor(14, 165, 233),
    QColor(245, 158, 11),
    QColor(239, 68, 68),
    QColor(34, 197, 94),
};

int groupOf(QIcon::Mode mode)
{
    // Selected icons keep the Normal look: the selection colours come from the view.
    return mode == QIcon::Selected ? IconTheme::Normal : int(mode);
}

} // namespace

QPixmap RecolorIconEngine::_recolorIcon(const QPixmap& source, QIcon::Mode mode, QIcon::State state)
{
    QElapsedTimer timer;
    if (shared().metrics) timer.start();
    _propertyInit(false);
    const SharedState& settings = shared();
    if (settings.debug) recolorDebug() << "\tplugin icon engine - Recolor Started";
    if (!settings.themePresent) {
        if (settings.debug) recolorDebug() << "\tplugin icon engine - Recolor Fail - No Theme";
        return source;
    }
    if (!m_recolorEnabled) {
        if (settings.debug)
            recolorDebug() << "\tplugin icon engine - Cancel Recolor - This icon is excluded from recolor";
        return source;
    }
    const int group = groupOf(mode);
    const IconTheme& theme = settings.theme;
    if (group == IconTheme::Normal && theme.isDefault()) {
        if (settings.debug)
            recolorDebug() << "\tplugin icon engine - Cancel Recolor - Theme is default and Group is normal";
        return source;
    }

    QRgb replacement[IconTheme::RoleCount];
    for (int i = 0; i < IconTheme::RoleCount; ++i)
        replacement[i] = theme.color(i, group).rgb() & 0x00FFFFFFu;
    const int first = settings.ignoreTransparent ? 1 : 0;
    const int tr = settings.tolerance[0];
    const int tg = settings.tolerance[1];
    const int tb = settings.tolerance[2];

    QImage image = source.toImage();
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            const int alpha = qAlpha(pixel);
            if (alpha == 0 && settings.ignoreTransparent) continue;
            const QRgb plain = qUnpremultiply(pixel);
            const int r = qRed(plain);
            const int g = qGreen(plain);
            const int b = qBlue(plain);
            for (int i = first; i < IconTheme::RoleCount; ++i) {
                if (std::abs(r - Reference[i][0]) <= tr && std::abs(g - Reference[i][1]) <= tg
                    && std::abs(b - Reference[i][2]) <= tb) {
                    line[x] = qPremultiply(replacement[i] | (QRgb(alpha) << 24));
                    break;
                }
            }
        }
    }
    if (settings.debug) recolorDebug() << "\t plugin icon engine - Pixmap Recoloured";
    QPixmap result = QPixmap::fromImage(image, Qt::AutoColor);

    if (settings.metrics) {
        SharedState& totals = shared();
        totals.recolorNanoseconds += timer.nsecsElapsed();
        ++totals.recolorCount;
        if (totals.recolorCount % 8 == 0)
            recolorDebug() << "Avg recolor:" << totals.recolorNanoseconds / (1000 * totals.recolorCount)
                           << "uSec x" << totals.recolorCount << "icons";
    }
    return result;
}

bool RecolorIconEngine::isDarkLuminance(float luminance)
{
    return !(luminance > 0.51f);
}

IconTheme RecolorIconEngine::_generateBaseTheme()
{
    IconTheme theme;
    const QColor window = QPalette().color(QPalette::Active, QPalette::Window);
    const float luminance = 0.3f * window.redF() + 0.6f * window.greenF() + 0.1f * window.blueF();
    if (!isDarkLuminance(luminance)) return theme;
    if (shared().debug)
        recolorDebug() << "\t plugin icon engine - Detected Dark Mode while generating base theme";
    theme.setGroupColors(IconTheme::Normal, DarkNormal);
    for (int i = 0; i < IconTheme::RoleCount; ++i) {
        const QColor normal = theme.color(i, IconTheme::Normal);
        const int hue = normal.hslHue();
        theme.setColor(i, IconTheme::Disabled, QColor::fromHsl(hue, 30, 100));
        theme.setColor(i, IconTheme::Selected, QColor::fromHsl(hue, 220, normal.lightness()));
        theme.setColor(
            i, IconTheme::Active, QColor::fromHsl(hue, normal.hslSaturation(), normal.lightness()));
    }
    return theme;
}
