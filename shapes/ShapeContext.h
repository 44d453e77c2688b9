#pragma once

class CutRegistry;
class QString;

// What the shape model reads from the running application: the operation
// registry of the open project, the curve tolerance of the preferences and
// the debug-log switch.
class ShapeContext
{
public:
    // The application context's registry; null before one is published.
    static CutRegistry* Registry();

    // Flattening tolerance of curves for bounds, hit tests and areas (mm):
    // the preference "OutputTolerance", its default without preferences.
    static float OutputTolerance();

    static bool DebugLogEnabled();

    // Orientation of the design space (preferences mirror X and mirror Y).
    static bool MirrorX();
    static bool MirrorY();

    // A critical message for the user, through the hook the interface
    // installs; written to the log without one.
    static void ShowCritical(const QString& title, const QString& text);
    static void (*criticalMessage)(const QString& title, const QString& text);

    // Set while an interactive drag of the design view runs; text set along
    // a path may put off its costly re-layout until it is cleared.
    static bool LiveEditInProgress();
    static void SetLiveEditInProgress(bool on);
};
