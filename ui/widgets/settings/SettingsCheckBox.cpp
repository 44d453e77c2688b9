#include "ui/widgets/settings/SettingsCheckBox.h"

#include "app/Core_Theme.h"
#include "core/AppContext.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

QColor themeColor(ThemeColorRole role, const QColor& fallback)
{
    return theApp.theme ? theApp.theme->color(role) : fallback;
}

QColor withAlpha(QColor color, qreal factor)
{
    color.setAlphaF(color.alphaF() * factor);
    return color;
}

} // namespace

SettingsCheckBox::SettingsCheckBox(QWidget* parent)
    : QCheckBox(parent)
{
}

QSize SettingsCheckBox::sizeHint() const
{
    return { 20, 20 };
}

QSize SettingsCheckBox::minimumSizeHint() const
{
    return { 20, 20 };
}

void SettingsCheckBox::enterEvent(QEnterEvent* event)
{
    QCheckBox::enterEvent(event);
    update();
}

void SettingsCheckBox::leaveEvent(QEvent* event)
{
    QCheckBox::leaveEvent(event);
    update();
}

void SettingsCheckBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(width(), height()) - 2;
    const QRectF square((width() - s) / 2.0, (height() - s) / 2.0, s, s);
    const QPalette& pal = palette();
    const QColor brand = themeColor(BrandColorBase, pal.color(QPalette::Active, QPalette::Highlight));
    const QColor brandHigh = themeColor(BrandColorHigh, brand.lighter(120));

    QColor fill = isChecked() ? brand : pal.color(QPalette::Active, QPalette::Base);
    QColor border = isChecked() ? brand : pal.color(QPalette::Active, QPalette::PlaceholderText);
    if (!isEnabled()) {
        fill = withAlpha(fill, 0.5);
        border = withAlpha(border, 0.5);
    } else if (underMouse()) {
        if (isChecked()) {
            fill = brandHigh;
            border = brandHigh;
        } else {
            border = brand;
            fill = pal.color(QPalette::Active, QPalette::Button);
        }
    }

    painter.setPen(QPen(border, 1.5, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.setBrush(fill);
    painter.drawRoundedRect(square.adjusted(0.75, 0.75, -0.75, -0.75), 4, 4);

    if (isChecked()) {
        QColor tick = pal.color(QPalette::Active, QPalette::HighlightedText);
        if (!isEnabled()) tick = withAlpha(tick, 0.6);
        painter.setPen(QPen(tick, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        QPainterPath path;
        const QPointF origin = square.topLeft();
        path.moveTo(origin + QPointF(0.26 * s, 0.54 * s));
        path.lineTo(origin + QPointF(0.43 * s, 0.71 * s));
        path.lineTo(origin + QPointF(0.76 * s, 0.32 * s));
        painter.drawPath(path);
    }

    if (hasFocus()) {
        painter.setPen(QPen(brandHigh, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(square.adjusted(-1.5, -1.5, 1.5, 1.5), 5.5, 5.5);
    }
}
