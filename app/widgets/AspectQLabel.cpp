#include "app/widgets/AspectQLabel.h"

#include <QResizeEvent>

AspectQLabel::AspectQLabel(QWidget* parent)
    : QLabel(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Double clicks are mapped to the picture as it is shown: centred.
    setAlignment(Qt::AlignCenter);
}

AspectQLabel::~AspectQLabel() = default;

void AspectQLabel::setAspectRatio(double heightOverWidth)
{
    ratio = heightOverWidth;
    updateGeometry();
}

void AspectQLabel::setSourcePixmap(const QPixmap& pixmap)
{
    source = pixmap;
    updateShownPixmap();
}

void AspectQLabel::setPixmapProvider(PixmapProvider newProvider)
{
    provider = std::move(newProvider);
    updateShownPixmap();
}

QSize AspectQLabel::sizeHint() const
{
    return { 100, qMax(1, int(100 * ratio)) };
}

QSize AspectQLabel::minimumSizeHint() const
{
    return { 16, qMax(1, int(16 * ratio)) };
}

int AspectQLabel::heightForWidth(int width) const
{
    return int(width * ratio);
}

void AspectQLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    updateShownPixmap();
}

void AspectQLabel::updateShownPixmap()
{
    // Narrower than 2 pixels there is nothing worth scaling to.
    if (provider && width() >= 2 && height() >= 2)
        setPixmap(provider(size()));
    else if (!source.isNull() && width() >= 2)
        setPixmap(source.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}
