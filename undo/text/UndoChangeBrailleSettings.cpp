/*
 * Switches a Braille shape between two complete copies of its settings. The constructor copies the
 * current ones before it applies the new, and both directions go through one helper, so every
 * switch also marks the project as modified.
 */
#include "undo/text/UndoChangeBrailleSettings.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"

#include <QCoreApplication>

UndoChangeBrailleSettings::UndoChangeBrailleSettings(
    BrailleShape* braille, const BrailleSettings& newSettings)
    : braille(braille)
    , oldSettings(braille->GetSettings())
    , newSettings(newSettings)
{
    Apply(newSettings);
}

QString UndoChangeBrailleSettings::DisplayName() const
{
    return QCoreApplication::translate("UndoChangeBrailleSettings", "Edit Braille Settings");
}

void UndoChangeBrailleSettings::Apply(const BrailleSettings& settings)
{
    braille->ApplySettings(settings);
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoChangeBrailleSettings::Undo()
{
    Apply(oldSettings);
}

void UndoChangeBrailleSettings::Redo()
{
    Apply(newSettings);
}
