/*
 * Shows a small icon beside a bold line of text, centred as a pair, and replaces both through
 * setStatus.
 */
#include "controls/StatusWidget.h"

#include "controls/ControlsResources.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

StatusWidget::StatusWidget(QWidget* parent)
    : QWidget(parent)
    , m_iconLabel(new QLabel(this))
    , m_textLabel(new QLabel(this))
{
    InitControlsResources();
    m_textLabel->setStyleSheet(QStringLiteral("font-weight: bold; padding: 2px;"));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_iconLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_textLabel, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addLayout(row);
    // The row has to be in the column already, since setAlignment only finds layouts it contains.
    column->setAlignment(row, Qt::AlignHCenter);
}

void StatusWidget::setStatus(const QString& text, int type)
{
    static const char* const icons[] = {
        ":/res/icons/icoAlertInformation64.png",
        ":/res/icons/icoAlertQuestion64.png",
        ":/res/icons/icoAlertWarning-Black64.png",
        ":/res/icons/icoAlertCritical64.png",
        ":/res/icons/icoAlertTick64.png",
    };
    // Any other type changes the text alone and leaves the previous icon standing.
    if (type >= 0 && type < 5) {
        // The icon is scaled to device pixels and then tagged with the ratio, so it stays 20
        // logical pixels and sharp: at a ratio of 1.5 it is scaled to 30 pixels.
        const qreal ratio = devicePixelRatioF();
        const int side = static_cast<int>(ratio * 20);
        QPixmap icon = QPixmap(QString::fromLatin1(icons[type]))
                           .scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        icon.setDevicePixelRatio(ratio);
        m_iconLabel->setPixmap(icon);
    }
    m_textLabel->setText(text);
}
