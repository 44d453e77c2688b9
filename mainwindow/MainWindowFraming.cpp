// Framing a job on the material: the machine head traces a rectangle or an
// outline, at the control panel's jog speed.

#include "mainwindow/MainWindow.h"

#include "CoreGui/laser/JobSettings.h"
#include "CoreGui/laser/Protocol.h"
#include "app/Preferences.h"
#include "app/UserDeviceDef.h"
#include "cnc/ProjectOperationsBinding.h"
#include "controls/EasySpeedWidget.h"
#include "core/AppContext.h"
#include "core/Rect2.h"
#include "machine/widgets/CNCControlDock.h"
#include "machine/widgets/CNCControlWidget.h"
#include "project/Project.h"

#include <QJsonValue>

#include <cmath>

namespace {

// Run types the status reports: 2 while a rectangle frame runs.
constexpr qint32 FrameRunType = 2;

constexpr float DefaultFrameSpeed = 50.0f;

} // namespace

void MainWindow::MakeFrameSettings(JobSettings& settings, const Point2& position, float startZ) const
{
    settings.originX = position.x;
    settings.originY = position.y;
    const QPointF offset = m_operations ? m_operations->cncSetup.OriginOffset() : QPointF();
    settings.originOffsetX = float(offset.x());
    settings.originOffsetY = float(offset.y());
    settings.originType = 2;
    settings.optimisation1 = m_project ? m_project->uiPrefs.alignH : 0;
    settings.optimisation2 = m_project ? m_project->uiPrefs.alignV : 0;
    settings.mirrorX = m_preferences && m_preferences->mirrorX;
    settings.mirrorY = m_preferences && m_preferences->mirrorY;
    settings.startZ = startZ;
    settings.rotaryOn = 0;
    settings.rotaryAxisIndex = 1;
    settings.rotaryUnitsPerTurn = 360.0f;
    settings.rotaryTurnDiameter = 100.0f;
    // The job's own safe height: above the stock top, or above its bottom
    // when Z is zeroed on the bed.
    if (m_operations) {
        const CNCProjectSetup& setup = m_operations->cncSetup;
        settings.safeZ = setup.SafeZ + (setup.Z_Zero == 1 ? setup.MaxDepth : 0.0f);
    }
}

float MainWindow::FrameSpeed() const
{
    float speed = 0.0f;
    if (m_controlDock && m_controlDock->controlWidget()) {
        const float scale = theApp.controlUnits.speedScale;
        if (scale > 0.0f) speed = m_controlDock->controlWidget()->xySpeed()->value() / scale;
    }
    return speed > 0.0f ? speed : DefaultFrameSpeed;
}

bool MainWindow::FrameRectangle(const Rect2& rectangle, float value)
{
    if (!theApp.protocol) return false;
    theApp.runType = FrameRunType;
    JobSettings settings;
    MakeFrameSettings(settings, Point2(0, 0), 0.0f);
    QList<QPointF> points;
    for (const Point2& corner : rectangle.Corners())
        points << QPointF(corner.x, corner.y);
    return FrameOutline(points, settings, value);
}

bool MainWindow::FrameOutline(const QList<QPointF>& points, const JobSettings& settings, float value)
{
    Protocol* protocol = theApp.protocol;
    if (!protocol) return false;
    // The protocol lifts a frame to the job's safe height only on a device
    // marked as driving its Z ("EnableZ", a laser's focus axis); a router's
    // profile does not say so, yet its tool may stand on the stock. A frame
    // from here always asks for the lift, for that one call.
    UserDeviceDef* device = theApp.currentDevice;
    const QLatin1StringView enableZ("EnableZ");
    const bool lift = device && protocol->SupportsZ() && !std::isnan(settings.safeZ)
        && !device->Settings.value(enableZ).toBool(false);
    const QJsonValue before = device ? device->Settings.value(enableZ) : QJsonValue();
    if (lift) device->Settings.insert(enableZ, true);
    const bool sent = protocol->ShowTightFrame(points, settings, FrameSpeed(), value, false, false);
    if (lift) {
        if (before.isUndefined())
            device->Settings.remove(enableZ);
        else
            device->Settings.insert(enableZ, before);
    }
    return sent;
}
