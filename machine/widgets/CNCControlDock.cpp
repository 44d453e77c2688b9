/*
 * Wraps the machine control panel in a dock widget that takes its preferred size from the panel's
 * minimum and renews its title when the language changes.
 */
#include "machine/widgets/CNCControlDock.h"

#include "machine/widgets/CNCControlWidget.h"

#include <QEvent>

CNCControlDock::CNCControlDock(QWidget* parent)
    : QDockWidget(parent)
    , m_controlWidget(new CNCControlWidget(this))
{
    // QMainWindow saves and restores a dock's place by its object name, so this name is not
    // translated, unlike the title.
    setObjectName(QStringLiteral("Move"));
    setAllowedAreas(Qt::AllDockWidgetAreas);
    setFeatures(
        QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setWidget(m_controlWidget);
    retranslate();
}

QSize CNCControlDock::sizeHint() const
{
    return m_controlWidget ? m_controlWidget->minimumSizeHint() : QSize(200, 150);
}

void CNCControlDock::changeEvent(QEvent* event)
{
    // The panel inside gets its own language-change event.
    if (event->type() == QEvent::LanguageChange) retranslate();
    QDockWidget::changeEvent(event);
}

void CNCControlDock::retranslate()
{
    setWindowTitle(tr("Move"));
}
