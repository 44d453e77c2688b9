/*
 * Turns the state of the screens and of the user's display settings into a decision, without
 * showing a dialog or changing anything. DecideLowResolution first looks for usable screens. With
 * none, it gives a notice or proposes the smallest sizes; otherwise it may pick a better screen
 * for the window and then checks whether the interface fits there. The kind of the outcome and the
 * move are independent: a window can be sent to another screen while the kind stays Nothing, so
 * callers must look at moveToScreen in every case.
 */
#include "mainwindow/DisplayCheckRules.h"

#include "app/Version.h"

#include <QCoreApplication>

namespace {

// Looks the text up in the "MainWindow" translation context, since these free functions have no
// class context of their own. A different context name would lose the existing translations.
QString tr(const char* text)
{
    return QCoreApplication::translate("MainWindow", text);
}

QString ChangesHeader()
{
    return tr("\nThe following setting changes can be automatically applied to improve usability:\n");
}

QString ClosingLines()
{
    return QStringLiteral("\n") + tr("Click Accept to apply these changes and restart the application.\n")
        + tr("Click Ignore to continue.\n");
}

// Both sides must be strictly larger: 2560x1080 does not beat 1920x1080, but 2560x1440 does.
bool LargerInBoth(const QSize& a, const QSize& b)
{
    return a.width() > b.width() && a.height() > b.height();
}

} // namespace

// A missing key, or a value that is not a string, counts as not done. Text equal to the recorded
// version is accepted before anything is parsed; other text counts only when it parses to a later
// version.
bool DpiAwareCheckDone(const QJsonObject& history)
{
    const QJsonValue value = history.value(QLatin1String("DpiAwareCheck"));
    if (!value.isString()) return false;
    const QString text = value.toString();
    const QString checked = QString::fromLatin1(DpiAwareCheckVersion);
    return text == checked || Version::Parse(text) > Version::Parse(checked);
}

LowResolutionOutcome DecideLowResolution(const LowResolutionInputs& in)
{
    LowResolutionOutcome out;
    if (in.screens.isEmpty()) return out;
    // Keeps the index inside the list: with three screens, -1 becomes 0 and 5 becomes 2. The list
    // must not be empty here, which the return above ensures.
    const int windowScreen = qBound(0, in.windowScreen, int(in.screens.size()) - 1);
    const bool fontChanged = in.displayFontHeight != 8.0f;
    const int buttons = in.toolButtonSize;
    const bool hiDpi = in.highDpiScaling;
    const bool fontAboveDefault = in.displayFontHeight > in.initialFontPixelSize;
    const QSize physicalFrame = ScaleSize(in.frameGeometry.size(), in.windowRatio);
    // The outcome starts from the present values, so a setting that no branch below changes is
    // proposed as it is. The font height loses its fraction: 7.5 becomes 7.
    out.fontSize = int(in.displayFontHeight);
    out.buttonStep = buttons;
    const bool several = in.screens.size() > 1;

    // The window's own screen is the starting point even if it is not usable. Only a usable screen
    // that is larger in both directions replaces it, so equal screens never cause a move.
    int best = windowScreen;
    QList<int> usable;
    for (int i = 0; i < in.screens.size(); ++i) {
        if (!IsUsableScreen(in.screens.at(i))) continue;
        usable << i;
        if (several
            && LargerInBoth(
                PhysicalAvailableSize(in.screens.at(i)), PhysicalAvailableSize(in.screens.at(best))))
            best = i;
    }

    if (usable.isEmpty()) {
        out.text = several
            ? tr("None of the connected displays meet the minimum recommended resolution.\nYou can "
                 "still use the application, but some UI elements may not be visible or may behave "
                 "incorrectly.\n")
            : tr("The connected display does not meet the minimum recommended resolution.\nYou can "
                 "still use the application, but some UI elements may not be visible or may behave "
                 "incorrectly.\n");
        if (!(fontChanged || buttons > 0 || hiDpi)) {
            out.kind = LowResolutionOutcome::ResolutionNotice;
            return out;
        }
        out.text += ChangesHeader();
        if (fontChanged) {
            out.text += tr("  - Decrease the UI Font size.\n");
            out.fontSize = 8;
        }
        if (buttons > 0) {
            out.text += tr("  - Decrease the Toolbar Icon size.\n");
            out.buttonStep = 0;
        }
        // This adds a line of text only. Several dock rows alone do not lead to a proposal,
        // because the test above does not ask for them.
        if (in.dockRows > 1) out.text += tr("  - Use minimal dock layout.\n");
        if (hiDpi) out.text += tr("  - Disable High DPI Scaling.\n");
        out.text += ClosingLines();
        out.kind = LowResolutionOutcome::ProposeChange;
        return out;
    }

    const QSize borders = in.frameGeometry.size() - in.windowSize;
    int screen = windowScreen;
    // The window stays if it was saved on this screen and the screen is usable; otherwise it moves
    // when a better one was found.
    if (several && !(in.storedScreen == windowScreen && usable.contains(windowScreen))
        && best != windowScreen) {
        const ScreenDescription& target = in.screens.at(best);
        // Converts the borders to the logical units of the target screen. With a window ratio of
        // 2.0 and a target ratio of 1.0, a 16-wide border counts as 32. A ratio of zero or less
        // falls back to 1.0 and avoids a division by zero.
        const double factor = target.devicePixelRatio > 0 ? in.windowRatio / target.devicePixelRatio : 1.0;
        const int dw = int(borders.width() * factor);
        const int dh = int(borders.height() * factor);
        const QRect available = target.availableGeometry;
        const QRect area(
            available.left() + dw, available.top() + dh, available.width() - dw, available.height() - dh);
        out.moveToScreen = best;
        out.movedFrameGeometry = FitRectInto(area, in.frameGeometry, false);
        screen = best;
    }

    const ScreenDescription& s = in.screens.at(screen);
    const QSize available = s.availableGeometry.size();
    if (available.width() >= UsableScreenWidth && available.height() >= UsableScreenHeight
        && available.width() >= physicalFrame.width() && available.height() >= physicalFrame.height())
        return out;

    // Scaling only counts as the cause when it is switched on and really enlarges this screen.
    const bool scaled = hiDpi && s.devicePixelRatio > 1.0;
    out.text = scaled
        ? tr("The current OS display scale settings will prevent the application from displaying "
             "correctly on your screen.\n")
        : tr("Current user settings may cause some UI elements to behave incorrectly or not fit on "
             "screen.\n");
    if (!(fontChanged || buttons > 0 || hiDpi)) return out;
    const QSize client = available - borders;
    // These values are used only when scaling is not the cause. Otherwise fixed limits apply: a
    // font above its initial size goes to 7, and a button step of 4 goes to 2 while a step of 2
    // stays.
    int fittingFont = 8, fittingStep = 0;
    FindFittingUiSizes(client.width(), client.height(), 1, fittingFont, fittingStep);

    out.text += ChangesHeader();
    if (fontChanged && !scaled) {
        out.text += tr("  - Decrease the UI Font size.\n");
        out.fontSize = fittingFont;
    } else if (scaled && fontAboveDefault) {
        out.text += tr("  - Decrease the UI Font size.\n");
        out.fontSize = 7;
    }
    if (buttons > 0 && !scaled) {
        out.text += tr("  - Decrease the Toolbar Icon size.\n");
        out.buttonStep = fittingStep;
    } else if (scaled && buttons > 2) {
        out.text += tr("  - Decrease the Toolbar Icon size.\n");
        out.buttonStep = 2;
    }
    if (hiDpi) out.text += tr("  - Disable High DPI Scaling.\n");
    out.text += ClosingLines();
    out.kind = LowResolutionOutcome::ProposeChange;
    return out;
}
