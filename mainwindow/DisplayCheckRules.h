#pragma once

#include "app/WindowSizing.h"

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

// The decisions of the display checks of the first show, from plain values:
// whether the one-time high-DPI check has run, and what the low-resolution
// check tells the user and proposes.

// The version the high-DPI check records in "pref_history.json".
inline constexpr const char DpiAwareCheckVersion[] = "0.9.01";
// True when the history says the high-DPI check ran in this version or later.
bool DpiAwareCheckDone(const QJsonObject& history);

struct LowResolutionInputs
{
    QList<ScreenDescription> screens;
    int windowScreen = 0; // the screen the window is on
    int storedScreen = -1; // the screen it was saved on, -1 when not attached
    float displayFontHeight = 7.0f;
    int toolButtonSize = 2;
    bool highDpiScaling = false;
    float initialFontPixelSize = 0; // the window's UI font before any change
    int dockRows = 1; // dock stacks on the right
    QRect frameGeometry; // logical, with the title bar and borders
    QSize windowSize; // logical, the client area
    double windowRatio = 1.0;
};

struct LowResolutionOutcome
{
    enum Kind
    {
        Nothing,
        // Nothing can be changed: the two-button "Screen Resolution" box.
        ResolutionNotice,
        // "Apply Settings Change" with the suggested values.
        ProposeChange,
    };
    Kind kind = Nothing;
    QString text;
    int fontSize = 8;
    int buttonStep = 0;
    // The window moves to this screen first (-1: it stays), at this frame geometry.
    int moveToScreen = -1;
    QRect movedFrameGeometry;
};

LowResolutionOutcome DecideLowResolution(const LowResolutionInputs& in);
