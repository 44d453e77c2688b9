#include "shapes/ShapeContext.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QString>

void (*ShapeContext::criticalMessage)(const QString&, const QString&) = nullptr;

CutRegistry* ShapeContext::Registry()
{
    return theApp.cutRegistry;
}

float ShapeContext::OutputTolerance()
{
    static const float fallback = Preferences().OutputTolerance;
    const Preferences* prefs = theApp.preferences;
    return prefs ? prefs->OutputTolerance : fallback;
}

bool ShapeContext::DebugLogEnabled()
{
    return ::DebugLogEnabled.load(std::memory_order_relaxed);
}

bool ShapeContext::MirrorX()
{
    return theApp.preferences && theApp.preferences->mirrorX;
}

bool ShapeContext::MirrorY()
{
    return theApp.preferences && theApp.preferences->mirrorY;
}

void ShapeContext::ShowCritical(const QString& title, const QString& text)
{
    if (criticalMessage)
        criticalMessage(title, text);
    else
        qWarning().noquote() << title << ":" << text;
}

namespace {
bool liveEdit = false;
} // namespace

bool ShapeContext::LiveEditInProgress()
{
    return liveEdit;
}

void ShapeContext::SetLiveEditInProgress(bool on)
{
    liveEdit = on;
}
