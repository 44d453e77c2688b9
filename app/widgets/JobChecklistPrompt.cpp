#include "app/widgets/JobChecklistPrompt.h"

#include "app/UserDeviceDef.h"
#include "app/widgets/MessageBoxes.h"
#include "core/JsonMembers.h"

#include <QCoreApplication>

bool ConfirmJobChecklist(const UserDeviceDef* device, bool sending, QWidget* parent)
{
    if (!device || device->Checklist.isEmpty()) return true;
    bool enabled = false;
    ReadJsonBool(device->Settings, QLatin1StringView("Checklist"), enabled);
    if (!enabled) return true;
    const QString title = sending ? QCoreApplication::translate("JobChecklist", "Confirm Send")
                                  : QCoreApplication::translate("JobChecklist", "Confirm Start");
    // An information box with Yes and No, No the default: starting is the
    // step to think twice about.
    return ShowInfo(title, device->Checklist, true, false, parent);
}
