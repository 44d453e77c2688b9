// The first show's placement on the remembered screen, the display scaling
// checks that may propose better font and tool-button sizes, and the restart
// that applies them.

#include "mainwindow/window/DisplayChecks.h"
#include "core/StartupTables.h"

#include "app/DebugLog.h"
#include "app/EnvSettings.h"
#include "app/PixelHelpers.h"
#include "app/PreferenceHistory.h"
#include "app/Preferences.h"
#include "app/PreferencesStorage.h"
#include "app/ProcessStart.h"
#include "app/SettingsPaths.h"
#include "app/WindowSizing.h"
#include "app/widgets/MessageBoxes.h"
#include "mainwindow/DisplayCheckRules.h"
#include "mainwindow/ScreenHash.h"
#include "mainwindow/SideDocks.h"

#include <QApplication>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSet>
#include <QtDebug>

#include <climits>

namespace {

// The presence of this file also carries a message from one run to the next: CheckDpiAwareness
// leaves it behind after an accepted change, and PostShowSettingsChecks looks for it.
QString PrefRevertPath()
{
    return QDir(GetSettingsDir()).absoluteFilePath(QStringLiteral("pref_revert.json"));
}

QString PrefsPath()
{
    return QDir(GetSettingsDir()).absoluteFilePath(QStringLiteral("prefs.ini"));
}

// Copies plain values out of the QScreen, so a description stays usable after the screen is
// unplugged.
ScreenDescription Describe(const QScreen* screen)
{
    ScreenDescription d;
    d.name = screen->name();
    d.serialNumber = screen->serialNumber();
    d.geometry = screen->geometry();
    d.availableGeometry = screen->availableGeometry();
    d.devicePixelRatio = screen->devicePixelRatio();
    return d;
}

} // namespace

// The list can be empty. Callers test for that before they use first().
QList<ScreenDescription> DisplayChecks::Screens() const
{
    if (screenList) return screenList();
    QList<ScreenDescription> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << Describe(screen);
    return screens;
}

int DisplayChecks::CurrentScreenIndex() const
{
    if (windowScreenIndex) return windowScreenIndex();
    // indexOf gives -1 for a screen that isn't listed, and qMax turns that into 0. The result is
    // therefore 0 for an empty list too, so it doesn't prove that a screen exists.
    return qMax(0, int(QGuiApplication::screens().indexOf(window.screen())));
}

QRect DisplayChecks::FrameGeometry() const
{
    return windowFrameGeometry ? windowFrameGeometry() : window.frameGeometry();
}

qreal DisplayChecks::WindowRatio() const
{
    return windowPixelRatio ? windowPixelRatio() : window.devicePixelRatioF();
}

void DisplayChecks::MoveToScreen(int index)
{
    // Described screens of a test have no QScreen behind them.
    if (screenList) return;
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (index >= 0 && index < screens.size() && screens.at(index) != window.screen())
        window.setScreen(screens.at(index));
}

// Returns -1 for an empty hash or when no connected screen matches. Of two screens with the same
// name and serial number, the one listed first is taken.
int DisplayChecks::FindScreenByHash(const QString& hash) const
{
    if (hash.isEmpty()) return -1;
    const QList<ScreenDescription> screens = Screens();
    for (int i = 0; i < screens.size(); ++i)
        if (ScreenHash(screens.at(i).name, screens.at(i).serialNumber) == hash) return i;
    return -1;
}

bool DisplayChecks::EstimateWindowScale(float& scale) const
{
    // The leading :: picks the free function; without it the name would resolve to this member. On
    // false, callers put their own fallback in scale.
    return ::EstimateWindowScale(
        WindowRatio(), window.isFullScreen(), FrameGeometry().height(), window.geometry().height(), scale);
}

// Holds the docked panels at their minimum width while PlaceMainWindowOnFirstShow changes fonts,
// button sizes and geometry; UnfreezeDockWidths gives the old limits back. Floating docks are
// resized once by stored / current instead: a stored ratio of 2.0 on a 1.0 screen gives the factor
// 2.
void DisplayChecks::FreezeDockWidths(float storedRatio, float currentRatio)
{
    if (currentRatio == 0.0f || storedRatio == currentRatio) return;
    // A stored ratio of 0 counts as the current one, so floating docks get the factor 1. The
    // docked ones are still frozen, because 0 differs from the current ratio in the test above.
    const float stored = storedRatio == 0.0f ? currentRatio : storedRatio;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        if (dock->isFloating()) {
            dock->resize(ScaleSize(dock->size(), double(stored) / double(currentRatio)));
        } else if (dock->maximumWidth() != dock->minimumWidth()) {
            dock->setProperty("OldMaxWidth", dock->maximumWidth());
            dock->setMaximumWidth(dock->minimumWidth());
        }
    }
}

void DisplayChecks::UnfreezeDockWidths()
{
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        if (dock->isFloating()) continue;
        bool ok = false;
        const int width = dock->property("OldMaxWidth").toInt(&ok);
        // A dock without the property leaves ok false and gets INT_MAX, which means no limit of
        // its own.
        dock->setMaximumWidth(ok ? width : INT_MAX);
    }
}

// Counts the places that docks take up in one area, with a tab group as one. Three docks tabbed
// together and a fourth on its own give 2.
int DisplayChecks::CountDockStacks(Qt::DockWidgetArea area) const
{
    QSet<QDockWidget*> counted;
    int stacks = 0;
    for (QDockWidget* dock : window.findChildren<QDockWidget*>()) {
        // isVisibleTo asks whether the dock would show once the window does, so the count also
        // works before the window is on screen.
        if (dock->isFloating() || !dock->isVisibleTo(&window) || window.dockWidgetArea(dock) != area
            || counted.contains(dock))
            continue;
        ++stacks;
        counted.insert(dock);
        for (QDockWidget* partner : window.tabifiedDockWidgets(dock))
            counted.insert(partner);
    }
    return stacks;
}

// More than a query: when the frame is larger than the available area, this shrinks the window as
// far as it will go and then reports whether that was enough. The lowered minimum size stays in
// force afterwards.
bool DisplayChecks::WindowFitsScreen()
{
    const QList<ScreenDescription> screens = Screens();
    if (screens.isEmpty()) return true;
    const QSize available = screens.value(CurrentScreenIndex(), screens.first()).availableGeometry.size();
    const QSize frame = FrameGeometry().size();
    if (available.width() >= frame.width() && available.height() >= frame.height()) return true;
    // The room left for the client area once the frame is taken off. With 1920x1040 available, a
    // 1900x1060 window and a 1916x1099 frame, it is 1904x1001, so the height has to shrink.
    const QSize client = available + window.size() - frame;
    if (client.width() >= window.width() && client.height() >= window.height()) return true;
    // Let the window shrink into the client area as far as its layout allows.
    const QSize oldMaximum = window.maximumSize();
    // The old minimum, cut to the client area, so that restoring it can't push the window out
    // again. A minimum of 1000x1050 against 1904x1001 comes back as 1000x1001.
    const QSize newMinimum = window.minimumSize().boundedTo(client);
    // The minimum is dropped before the maximum is set, since a larger minimum would keep the
    // window above the cap. The old maximum returns after adjustSize, so the user can enlarge the
    // window later.
    window.setMinimumSize(0, 0);
    window.setMaximumSize(client);
    window.adjustSize();
    window.setMaximumSize(oldMaximum);
    window.setMinimumSize(newMinimum);
    return client.width() >= window.width() && client.height() >= window.height();
}

// True means that the user accepted and a restart is due. The preferences are changed in memory
// here and written by the RequestRestart that the callers make next, while the scaling switch is
// saved at once.
bool DisplayChecks::ProposeSettingsChange(
    const QString& text, bool dpiAware, int fontValue, int buttonValue, bool applyDockLayout, QWidget* parent)
{
    //: Message box title for user prompt informing user that the listed settings can be changed if they
    //: choose.
    const QString title = tr("Apply Settings Change");
    // Accept 0, "Do Not Show Again" 1 (also Escape and closing), Ignore 2.
    const int answer = ShowChoice(AlertIcon::Information, title, text, tr("&Accept"),
        tr("&Do Not Show Again"), tr("&Ignore"), QString(), 0, parent ? parent : &window);
    // Ignore leaves no trace, so the question may come again. The other refusal sets
    // WindowScaleIgnoreChecks, which also turns off the size check at the first show.
    if (answer == 2) return false;
    if (answer != 0) {
        prefs.WindowScaleIgnoreChecks = true;
        return false;
    }
    // The two modes keep separate values, so accepting one leaves the font and button sizes of the
    // other untouched.
    if (dpiAware) {
        prefs.DisplayFontOffsetHDPI = float(fontValue);
        prefs.ToolButtonSizeHDPI = buttonValue;
        prefs.DPIDrawScaleEnabled = true;
    } else {
        prefs.DisplayFontHeight = float(fontValue);
        prefs.ToolButtonSize = buttonValue;
    }
    if (applyDockLayout && parent) TabifySideDocks(&window);
    EnvSettings env = EnvSettings::Load();
    env.SetHighDpiScaling(dpiAware);
    env.Save();
    return true;
}

// Proposes high DPI scaling when it is off and the screen measures at least 1920 by 1080. Both
// sides must reach the limit: 2560x1080 qualifies, 1600x1200 doesn't. True asks the caller to
// restart.
bool DisplayChecks::CheckDpiAwareness()
{
    if (prefs.envHighDpiScaling) return false;
    QJsonObject history;
    ReadJsonFile(history, GetPrefHistoryPath());
    if (DpiAwareCheckDone(history)) return false;
    // An earlier opt-out counts here unless PrefsSavedBefore holds for this check's version; in
    // that case the question is put despite it.
    if (prefs.WindowScaleIgnoreChecks && !PrefsSavedBefore(QString::fromLatin1(DpiAwareCheckVersion)))
        return false;
    const QList<ScreenDescription> screens = Screens();
    if (screens.isEmpty()) return false;
    const ScreenDescription screen = screens.value(CurrentScreenIndex(), screens.first());
    if (screen.geometry.width() < 1920 || screen.geometry.height() < 1080) return false;

    float scale = 1.0f;
    if (!EstimateWindowScale(scale)) scale = 1.0f;
    // A failed estimate counts as 1.0, and qMax raises smaller ones to 1.0, so the proposal is
    // never worked out from a scale below 1.
    const UiSizeProposal proposal
        = ProposeHighDpiSizes(screen.geometry.size(), screen.availableGeometry.size(), qMax(scale, 1.0f));

    // Recorded before the question is put, so the entry is on disk whatever the answer, and even
    // if the program ends while the box is open.
    history.insert(QLatin1String("DpiAwareCheck"), QString::fromLatin1(DpiAwareCheckVersion));
    SafeReplaceFile(history, GetPrefHistoryPath());

    // A copy of the preferences as they were, for going back by hand.
    const QString revert = PrefRevertPath();
    // QFile::copy doesn't overwrite, so a leftover copy has to go first. The existence test after
    // it makes sure that nothing is proposed without a copy.
    if (QFile::exists(revert)) QFile::remove(revert);
    QFile::copy(PrefsPath(), revert);
    if (!QFile::exists(revert)) return false;

    const QString text = tr(
        "This screen can show %1 sharper and at a comfortable size with High DPI Scaling turned on.\n\nThe "
        "following settings will change:\n  - Enable High DPI Scaling.\n  - UI Font offset: %2\n  - Toolbar "
        "Icon size offset: %3\n\nClick Accept to apply these changes and restart the application.\nClick "
        "Ignore to continue.\n")
                             .arg(ProductName)
                             .arg(proposal.fontOffset)
                             .arg(proposal.buttonStep);
    if (ProposeSettingsChange(text, true, proposal.fontOffset, proposal.buttonStep, false, &window))
        return true;
    // Nothing was changed, so the copy must go; the next start would otherwise take it for an
    // applied change and skip its check.
    QFile::remove(revert);
    return false;
}

// Uses the copy as a flag for one start: if it is there, it is deleted and the DPI check is left
// out for this run.
void DisplayChecks::PostShowSettingsChecks()
{
    const QString revert = PrefRevertPath();
    if (QFile::exists(revert)) {
        // The change it was taken for has been applied and the program restarted.
        QFile::remove(revert);
        return;
    }
    // The user has just agreed in the proposal, so there is no second question and no prompt to
    // save a project.
    if (CheckDpiAwareness()) RequestRestart(false, true);
}

// A one-time correction of the font height, for use without high DPI scaling, on a screen of at
// least 1920 by 1080 and with preferences that PrefsSavedBefore places before 0.9.02.
void DisplayChecks::ApplyFontDpiFix()
{
    if (prefs.envHighDpiScaling) return;
    const QList<ScreenDescription> screens = Screens();
    if (screens.isEmpty()) return;
    const ScreenDescription screen = screens.value(CurrentScreenIndex(), screens.first());
    if (screen.geometry.width() < 1920 || screen.geometry.height() < 1080) return;
    if (!PrefsSavedBefore(QStringLiteral("0.9.02"))) return;
    QJsonObject history;
    // An unreadable history counts as "not yet fixed". When it can be read, its other entries are
    // kept, since the marker is added to the same object before it is written back.
    if (ReadJsonFile(history, GetPrefHistoryPath()) && history.contains(QLatin1String("FontDpiFix"))) return;
    float scale = 0;
    if (!EstimateWindowScale(scale)) {
        if (screen.geometry.height() == 0) return;
        scale = QuarterScaleOfHeight(screen.geometry.height());
    }
    const int font = FontDpiFixValue(prefs.DisplayFontHeight, scale);
    // Zero means there is nothing to correct. No marker is written then, so the next start looks
    // again.
    if (font == 0) return;
    prefs.DisplayFontHeight = float(font);
    host.ApplyFontScale(float(font));
    // Marks the fix as done once the font has changed, so that a later start doesn't correct the
    // corrected value again.
    history.insert(QLatin1String("FontDpiFix"), true);
    SafeReplaceFile(history, GetPrefHistoryPath());
}

// Gathers the state of the window and screens into a plain struct, lets DecideLowResolution judge
// it and carries out the outcome. True means that a change was accepted and the caller must
// restart.
bool DisplayChecks::CheckLowResolution()
{
    LowResolutionInputs in;
    in.screens = Screens();
    in.windowScreen = CurrentScreenIndex();
    // This is -1 when the remembered screen isn't connected.
    in.storedScreen = FindScreenByHash(prefs.WindowScreenHash);
    in.displayFontHeight = prefs.DisplayFontHeight;
    in.toolButtonSize = prefs.ToolButtonSize;
    in.highDpiScaling = prefs.envHighDpiScaling;
    in.initialFontPixelSize = host.BaseFontPixelSize();
    in.dockRows = CountDockStacks(Qt::RightDockWidgetArea);
    in.frameGeometry = FrameGeometry();
    in.windowSize = window.size();
    in.windowRatio = WindowRatio();
    const LowResolutionOutcome out = DecideLowResolution(in);
    // The move doesn't depend on the kind of outcome: it also happens when there is nothing to
    // ask, and it comes before a message box appears.
    if (out.moveToScreen >= 0) {
        MoveToScreen(out.moveToScreen);
        window.setGeometry(out.movedFrameGeometry);
    }
    switch (out.kind) {
    case LowResolutionOutcome::Nothing:
        return false;
    case LowResolutionOutcome::ResolutionNotice:
        // False stands for the second button, "Do Not Show Again".
        if (!ShowTwoButtonMessage(AlertIcon::Warning, tr("Screen Resolution"), out.text, tr("&Continue"),
                tr("&Do Not Show Again"), true, &window))
            prefs.WindowScaleIgnoreChecks = true;
        return false;
    case LowResolutionOutcome::ProposeChange:
        return ProposeSettingsChange(out.text, false, out.fontSize, out.buttonStep, true, &window);
    }
    return false;
}

void DisplayChecks::PlaceMainWindowOnFirstShow()
{
    if (DebugLogEnabled) qDebug() << "main showEvent";
    if (!firstShowPending) return;
    // Cleared before any work, so that later show events, including those set off by the calls
    // below, return at once.
    firstShowPending = false;

    if (prefs.WindowState.isEmpty()) {
        // First run: nothing to restore. The form's own size suits no
        // particular screen; the window takes the usable area of its own.
        const QList<ScreenDescription> screens = Screens();
        if (!screens.isEmpty()) {
            // What the frame adds to the client area. setGeometry places the client area, so the
            // frame's share is taken off: 1920x1040 at 0,0 with 16x39 extra gives 1904x1001 at
            // 16,39, which ends exactly at the right and bottom edges.
            const QSize extra = FrameGeometry().size() - window.size();
            const ScreenDescription screen = screens.value(CurrentScreenIndex(), screens.first());
            const QRect available = screen.availableGeometry;
            window.setGeometry(QRect(available.left() + extra.width(), available.top() + extra.height(),
                available.width() - extra.width(), available.height() - extra.height()));
        }
        host.RestorePanelVisibility();
        if (DebugLogEnabled) qDebug() << "main showEvent completed";
        return;
    }

    // Holding Shift skips the stored layout, sizes and position. The font fix, the size check and
    // the panel visibility below still run.
    const bool shift = host.ShiftHeld();
    const bool validSize = prefs.WindowSizeX > 0 && prefs.WindowSizeY > 0;
    if (!shift && validSize) {
        const QList<ScreenDescription> screens = Screens();
        const int stored = FindScreenByHash(prefs.WindowScreenHash);
        // If the remembered screen is gone, the window stays on the one it is on.
        const int target = stored >= 0 ? stored : CurrentScreenIndex();
        MoveToScreen(target);
        window.restoreState(prefs.WindowState, 0);
        // An index out of range falls back to the first screen, and an empty list to a default
        // description.
        const ScreenDescription screen = screens.value(target, screens.value(0));
        // Comes after restoreState, which sets the dock sizes itself, and before the font and
        // button sizes, which could otherwise change the dock widths.
        FreezeDockWidths(prefs.WindowScale, float(screen.devicePixelRatio));
        if (prefs.envHighDpiScaling) {
            host.ApplyToolButtonSize(prefs.ToolButtonSizeHDPI, false);
            host.ApplyFontScale(prefs.DisplayFontOffsetHDPI);
        } else {
            host.ApplyToolButtonSize(prefs.ToolButtonSize, false);
            host.ApplyFontScale(prefs.DisplayFontHeight);
        }
        // Measured after the sizes above are applied, so that extra describes the window as it is
        // now.
        const QRect frame = FrameGeometry();
        const QSize extra = frame.size() - window.size();
        const QRect storedRect(
            int(prefs.WindowPosX), int(prefs.WindowPosY), int(prefs.WindowSizeX), int(prefs.WindowSizeY));
        const QRect placed = RestoredWindowGeometry(storedRect, screen, extra);
        window.setGeometry(placed);
        if (DebugLogEnabled) {
            qDebug().noquote() << "\n\tRestore Main Window Position";
            qDebug().noquote() << "\t\t- Stored Screen Hash:\t\t" << prefs.WindowScreenHash
                               << (stored >= 0 ? QStringLiteral("Found at Index %1").arg(stored)
                                               : QStringLiteral("Not Found"));
            qDebug().noquote() << "\t\t- Moved to Screen:\t\t" << screen.name << "\tDPI:\t"
                               << screen.devicePixelRatio;
            qDebug().noquote() << "\t\t- Screen Geometry:\t\t" << screen.geometry;
            qDebug().noquote() << "\t\t- Stored Window Geometry:\t" << storedRect << "\tVirtual:\t" << placed;
            qDebug().noquote() << "\t\t- Window Minimum Size:\t" << window.minimumSize();
            qDebug().noquote() << "\t\t- Window Size Hint:\t\t" << window.sizeHint();
            qDebug().noquote() << "\t\t- Applied Window Geometry:\t" << window.geometry();
            qDebug().noquote() << "\t\t- Actual Window Size:\t" << FrameGeometry().size();
            qDebug().noquote() << "\t\t- Window Offset:\t\t" << extra;
        }
    } else if (DebugLogEnabled && !validSize) {
        qDebug() << "WinSize" << prefs.WindowSizeX << prefs.WindowSizeY << "not valid.";
    }

    ApplyFontDpiFix();
    // Comes after the font fix, so it measures the window with any corrected font, and before the
    // docks are released, while they are still narrow. After an opt-out WindowFitsScreen isn't
    // called at all, so the window isn't shrunk either.
    const bool tooLarge = !prefs.WindowScaleIgnoreChecks && !WindowFitsScreen();
    if (!shift && validSize) {
        if (prefs.WindowScale != float(WindowRatio())) UnfreezeDockWidths();
        // Maximizing comes last, so that the geometry set above is the one the window returns to
        // when it is un-maximized.
        if (prefs.WindowIsMaximized) window.showMaximized();
    }
    host.RestorePanelVisibility();
    if (DebugLogEnabled) qDebug() << "main showEvent completed";
    // The question waits until the show event is over: a window only reaches
    // the screen after its show event, and the user should see the window the
    // question is about. The start-up work waits for the answer (RunFirstShow),
    // and an accepted change restarts at once.
    if (tooLarge) {
        // Set before the task is queued, so that LowResolutionQuestionPending already answers true
        // when this method returns. It is cleared once the question is answered, before a restart
        // begins. The task captures this, so the object must outlive it.
        lowResolutionQuestionPending = true;
        host.ScheduleTask(0, [this] {
            const bool restart = CheckLowResolution();
            lowResolutionQuestionPending = false;
            if (restart) RequestRestart(false, true);
        });
    }
}

// The order matters: every step that can still be refused comes before the preferences are saved,
// and the program exits only once its successor has started.
void DisplayChecks::RequestRestart(bool ask, bool skipSavePrompt)
{
    if (ask
        && !ShowMessage(AlertIcon::Information, tr("Restart required"),
            tr("%1 needs to restart to apply changes.\nWould you like to restart now?").arg(ProductName),
            true, true, &window))
        return;
    if (!skipSavePrompt && !host.CloseProject()) return;
    // Written before the new process starts, because that process is meant to read the changed
    // values.
    SavePreferences();
    QStringList arguments = QCoreApplication::arguments();
    // The first argument is the program itself, which StartDetachedProcess gets separately. Left
    // in, it would reach the new process as an extra argument.
    if (!arguments.isEmpty()) arguments.removeFirst();
    if (!StartDetachedProcess(QCoreApplication::applicationFilePath(), arguments)) {
        // Quitting now would lose what the user has not saved.
        ShowCritical(tr("Restart required"),
            tr("%1 could not be started again. Please restart it yourself to apply the changes.")
                .arg(ProductName),
            false, false, &window);
        return;
    }
    // Set only after a successful start, so RestartRequested stays false when the user declines or
    // the start fails.
    restartRequested = true;
    host.ExitProgram(0);
}
