#pragma once

#include "app/WindowSizing.h"

#include <QCoreApplication>
#include <QList>
#include <QRect>

#include <functional>

class Preferences;
class QMainWindow;
class QWidget;

// What the display checks ask of the window beyond its geometry.
class DisplayChecksHost
{
public:
    virtual ~DisplayChecksHost() = default;

    virtual void ApplyFontScale(float fontSize) = 0;
    virtual void ApplyToolButtonSize(int step, bool skipMain) = 0;
    virtual float BaseFontPixelSize() const = 0;
    virtual void RestorePanelVisibility() = 0;
    virtual void ScheduleTask(int delayMs, std::function<void()> task) = 0;
    // False when the user keeps the project open.
    virtual bool CloseProject() = 0;
    virtual void ExitProgram(int code) = 0;
    virtual bool ShiftHeld() const = 0;
};

// The first show's placement on the remembered screen, the display scaling
// checks that may propose better font and tool-button sizes, and the restart
// that applies them (DisplayCheckRules.h has the decisions).
class DisplayChecks
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    DisplayChecks(QMainWindow& window, Preferences& prefs, DisplayChecksHost& host)
        : window(window)
        , prefs(prefs)
        , host(host)
    {
    }

    // Starts the program anew on the same command line after saving the
    // preferences; asks first when ask is set, offers to save the project
    // unless skipSavePrompt. Stays when the new process did not start.
    void RequestRestart(bool ask, bool skipSavePrompt);
    bool RestartRequested() const { return restartRequested; }

    bool CheckDpiAwareness();
    void ApplyFontDpiFix();
    bool ProposeSettingsChange(const QString& text, bool dpiAware, int fontValue, int buttonValue,
        bool applyDockLayout, QWidget* parent);
    bool EstimateWindowScale(float& scale) const;
    void PlaceMainWindowOnFirstShow();
    bool FirstShowPending() const { return firstShowPending; }
    bool LowResolutionQuestionPending() const { return lowResolutionQuestionPending; }
    bool WindowFitsScreen();
    bool CheckLowResolution();
    int FindScreenByHash(const QString& hash) const;
    void FreezeDockWidths(float storedRatio, float currentRatio);
    void UnfreezeDockWidths();
    int CountDockStacks(Qt::DockWidgetArea area) const;
    // After the first show: the DPI check, unless its restart just happened.
    void PostShowSettingsChecks();

    // The screens, the window's screen among them, its frame geometry and its
    // device pixel ratio (offscreen has one screen and no frame).
    std::function<QList<ScreenDescription>()> screenList;
    std::function<int()> windowScreenIndex;
    std::function<QRect()> windowFrameGeometry;
    std::function<qreal()> windowPixelRatio;

private:
    QList<ScreenDescription> Screens() const;
    int CurrentScreenIndex() const;
    QRect FrameGeometry() const;
    qreal WindowRatio() const;
    void MoveToScreen(int index);

    QMainWindow& window;
    Preferences& prefs;
    DisplayChecksHost& host;
    bool firstShowPending = true;
    bool restartRequested = false;
    bool lowResolutionQuestionPending = false;
};
