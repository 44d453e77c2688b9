#include "cnc/undo/UndoChangeTabs.h"

#include "cnc/CutSetting.h"
#include "cnc/undo/UndoChangeCutSetting_cnc.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/Shape.h"

#include <QCoreApplication>

namespace {
bool tabsOn(const Shape* shape)
{
    return shape->HasFlag(Shape::ManualTabMode) ? shape->HasFlag(Shape::ManualTabsSet)
                                                : shape->HasFlag(Shape::AutoTabsSet);
}
} // namespace

UndoChangeTabs::UndoChangeTabs(Shape* shape, int kind, const Point2& tabPosition, bool)
    : shape(shape)
    , savedTabs(shape->GetTabs(false))
    , savedFlag(tabsOn(shape))
    , tabPosition(tabPosition)
    , tabEditKind(kind)
{
    Redo();
}

UndoChangeTabs::UndoChangeTabs(Shape* shape, const QList<Point2>& tabs)
    : shape(shape)
    , savedTabs(shape->GetTabs(false))
    , wizardTabs(tabs)
    , savedFlag(true)
    , tabEditKind(Wizard)
{
    Redo();
}

UndoChangeTabs::~UndoChangeTabs()
{
    delete subStep;
}

QString UndoChangeTabs::DisplayName() const
{
    switch (tabEditKind) {
    case AddTab:
        return QCoreApplication::translate("UndoChangeTabs", "Add tab");
    case RemoveTab:
        return QCoreApplication::translate("UndoChangeTabs", "Remove tab");
    case RemoveAllTabs:
        return QCoreApplication::translate("UndoChangeTabs", "Remove all tabs");
    case SetAutomatic:
        return QCoreApplication::translate("UndoChangeTabs", "Set tabs to automatic");
    case SetManual:
        return QCoreApplication::translate("UndoChangeTabs", "Set tabs to manual");
    case Backup:
        return QCoreApplication::translate("UndoChangeTabs", "Backup tab state");
    case Wizard:
        return QCoreApplication::translate("UndoChangeTabs", "Tab Wizard generated tabs");
    default:
        return QString();
    }
}

void UndoChangeTabs::SetOperationTabs(bool enabled)
{
    CutSetting* operation = shape->GetFirstOperation();
    if (!operation || operation->TabsEnabled() == enabled || !operation->SupportsTabs()) return;
    delete subStep;
    subStep = new UndoChangeCutSetting_cnc(operation, UndoChangeCutSetting_cnc::TabsEnabled, enabled);
}

void UndoChangeTabs::Redo()
{
    switch (tabEditKind) {
    case AddTab:
        shape->AddTabs(tabPosition, true);
        break;
    case RemoveTab:
        shape->RemoveTabs(tabPosition, true);
        break;
    case RemoveAllTabs:
        shape->ClearTabs();
        break;
    case SetAutomatic:
        shape->SetTabsAutomatic(true);
        break;
    case SetManual:
        shape->SetTabsAutomatic(false);
        break;
    case Wizard:
        shape->SetTabs(wizardTabs, true);
        break;
    default:
        break;
    }
    if (tabEditKind == AddTab || tabEditKind == RemoveTab || tabEditKind == Wizard)
        SetOperationTabs(true);
    else if (tabEditKind == RemoveAllTabs)
        SetOperationTabs(false);
    shape->MarkModified();
    sendLaserEvent(LE_PROJECT_MODIFIED_QUIET);
}

void UndoChangeTabs::Undo()
{
    if (subStep) subStep->Undo();
    // The list comes back too when the tabs were off: a redo adds to it again.
    shape->SetTabs(savedTabs, savedFlag);
    shape->MarkModified();
    sendLaserEvent(LE_PROJECT_MODIFIED_QUIET);
}
