#pragma once

// Stands in for the window in tests of undo steps: receives the application's
// events, recording their types, and holds the selection the steps set,
// counting the selections set (each of which the window announces).
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/ShapeSelection.h"
#include "undo/UndoShapeHost.h"

#include <QEvent>
#include <QObject>

#include <vector>

class RecordingSelectionHost : public QObject, public UndoSelectionHost
{
public:
    RecordingSelectionHost()
    {
        MainWindowReceiver = this;
        UndoSelectionHost::SetCurrent(this);
    }
    ~RecordingSelectionHost() override
    {
        selection.shapes.clear();
        MainWindowReceiver = nullptr;
        UndoSelectionHost::SetCurrent(nullptr);
    }
    bool event(QEvent* e) override
    {
        if (e->type() < 1000 || e->type() >= 1100) return QObject::event(e);
        events.push_back(unsigned(e->type()));
        return true;
    }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override
    {
        ++sets;
        selection.Set(shapes);
    }
    void FinishViewEdit() override { ++finishedEdits; }

    ShapeSelection selection { 0 };
    std::vector<unsigned> events;
    int finishedEdits = 0;
    int sets = 0;
};
