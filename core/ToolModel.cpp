/*
 * Passes changes of the tool state and settings on as application events, and tells registered
 * listeners directly when NotifyListeners is called. ConnectToolModel joins the update signals to
 * the two slots; until it has run, changes raise no events.
 */
#include "core/ToolModel.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/ToolSettingsListener.h"

ToolModel::ToolModel() = default;

void ToolModel::AddListener(ToolSettingsListener* widget)
{
    listeners_.insert(widget);
}

void ToolModel::RemoveListener(ToolSettingsListener* widget)
{
    listeners_.remove(widget);
}

void ToolModel::NotifyListeners(void* sender)
{
    // A copy: a widget may unregister (or register another) while being told.
    const QSet<ToolSettingsListener*> current = listeners_;
    for (ToolSettingsListener* widget : current) {
        // A listener removed during this round is skipped, as it may already be deleted; one added
        // meanwhile is first told in the next round.
        if (listeners_.contains(widget)) widget->ToolSettingsChanged(sender);
    }
}

void ToolModel::Reset()
{
    state_.Clear();
    settings_.Clear();
}

void ToolModel::_onSettingsChanged(void* sender)
{
    // A change without a sender raises no event, though direct connections to the signal still
    // receive it.
    if (sender) sendLaserEventArg(LE_TOOL_SETTINGS_CHANGED, sender);
}

void ToolModel::_onStateChanged(void* sender)
{
    if (sender) sendLaserEventArg(LE_TOOL_STATE_CHANGED, sender);
}

void ConnectToolModel(ToolModel& model)
{
    QObject::connect(&model.settings(), &ToolSettings::updated, &model, &ToolModel::_onSettingsChanged,
        Qt::AutoConnection);
    QObject::connect(
        &model.state(), &ToolState::updated, &model, &ToolModel::_onStateChanged, Qt::AutoConnection);
}
