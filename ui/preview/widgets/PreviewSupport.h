#pragma once

#include "app/ThemeColorRole.h"
#include "core/Point3.h"

#include <QColor>
#include <QString>

class Preferences;
struct CNCProjectSetup;

// Small pieces the preview's views share: the preferences they read, theme
// colours, the wheel's zoom steps, the play-time text and the values the
// dialog remembers while the program runs.

// The application's preferences, or the defaults while none are published.
const Preferences& PreviewPrefs();
// The theme's colour, or the fallback without a theme.
QColor PreviewColor(ThemeColorRole role, const QColor& fallback = QColor(Qt::black));
// The line colour of a move: by the direction of Z, then rapid or feed.
ThemeColorRole MoveColorRole(float dz, bool rapid);

// Adds the wheel delta to the rest and answers the whole 40-unit steps taken
// out of it (the rest keeps the remainder).
int TakeWheelSteps(int& rest, int delta);
// 1.1764705 to the power steps / 3, or 0.85 to the power -steps / 3.
float WheelZoomFactor(int steps);

// Whole seconds as "m:ss" below one hour, "h:mm:ss" from one hour on.
QString PlayTimeText(float seconds);

// The project's CNC setup, or null without a project.
CNCProjectSetup* CurrentCncSetup();

// Camera values of one view, kept between openings of the preview.
struct PreviewViewMemory
{
    float tilt = -30.0f;
    float rotation = -30.0f;
    float panX = 0.0f;
    float panY = 0.0f;
    float zoom = 0.92f;
};

// What the preview remembers while the program runs (not saved).
struct PreviewMemory
{
    bool paintColors = false;
    bool showTool = true;
    bool syncViews = false;
    bool projectShapes = false;
    int pathsInSim = 0;
    PreviewViewMemory simulation;
    PreviewViewMemory map;
};
PreviewMemory& RememberedPreview();

// The frame of the 3D map: centred on the stock box, Z growing downwards
// from the box's middle. Job coordinates have the stock's corner at the
// origin and Z = 0 at the stock's Z zero.
struct MapFrame
{
    float width = 0.0f;
    float height = 0.0f;
    float thickness = 0.0f;
    float stockTop = 0.0f; // the job's Z reference

    float OffsetX() const { return -width / 2; }
    float OffsetY() const { return -height / 2; }
    float OffsetZ() const { return -thickness / 2; }
    Point3 ToMap(const Point3& job) const
    {
        return Point3(job.x + OffsetX(), job.y + OffsetY(), stockTop + OffsetZ() - job.z);
    }
};
