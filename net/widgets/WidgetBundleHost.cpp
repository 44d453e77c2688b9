/*
 * Passes the bundle import's messages, its question and its file choice on to the application's
 * box and file dialog helpers, handing each of them the window given at construction.
 */
#include "net/widgets/WidgetBundleHost.h"

#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"

WidgetBundleHost::WidgetBundleHost(QWidget* window)
    : window(window)
{
}

void WidgetBundleHost::Warning(const QString& title, const QString& text)
{
    ShowWarning(title, text, false, false, window);
}

void WidgetBundleHost::Critical(const QString& title, const QString& text)
{
    ShowCritical(title, text, false, false, window);
}

bool WidgetBundleHost::Question(const QString& title, const QString& text, bool yesIsDefault)
{
    return ShowQuestion(title, text, true, yesIsDefault, window);
}

QString WidgetBundleHost::ChooseOpenFile(const QString& title, const QString& folder, const QString& filter)
{
    int filterIndex = 0;
    // value(0) turns an empty answer list into a null string, where indexing it would be out of
    // range.
    return RunExternalFileDialog(window, title, { filter }, &filterIndex, folder, OpenFile).value(0);
}
