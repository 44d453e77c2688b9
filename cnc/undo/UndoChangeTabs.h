#pragma once

#include "core/Point2.h"
#include "undo/UndoNode.h"

#include <QList>

class Shape;
class UndoChangeCutSetting_cnc;

// One edit of a shape's holding tabs by the tab tool or the tab wizard. Adding
// tabs switches on the tabs of the shape's operation, removing them all
// switches them off; that switch is kept as a step of its own, owned here.
class UndoChangeTabs : public UndoNode
{
public:
    enum Kind : qint32
    {
        AddTab = 0,
        RemoveTab = 1,
        RemoveAllTabs = 2,
        SetAutomatic = 3,
        SetManual = 4,
        Backup = 5,
        Wizard = 6,
    };

    // The tab tool's edits (kinds 0 to 5); the flag is not used.
    UndoChangeTabs(Shape* shape, int kind, const Point2& tabPosition, bool flag);
    // The tab wizard's result.
    UndoChangeTabs(Shape* shape, const QList<Point2>& tabs);
    ~UndoChangeTabs() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    Shape* shape = nullptr;
    QList<Point2> savedTabs;
    QList<Point2> wizardTabs;
    bool savedFlag = false;
    Point2 tabPosition;
    qint32 tabEditKind = 0;
    UndoChangeCutSetting_cnc* subStep = nullptr;

private:
    void SetOperationTabs(bool enabled);
};
