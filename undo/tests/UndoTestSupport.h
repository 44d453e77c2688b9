/*
 * Gives tests two substitutes that register themselves when constructed: one receives events and
 * keeps their type numbers, the other holds shapes in a plain list as the current page. Both are
 * found through globals rather than passed in, so each has to exist before the code that is meant
 * to reach it runs.
 */
#pragma once

#include "core/LaserEventDelivery.h"

#include <QEvent>
#include <QObject>

#include <vector>

// Stands in for the main window: records every application event it is sent.
class EventRecorder : public QObject
{
public:
    EventRecorder() { MainWindowReceiver = this; }
    ~EventRecorder() override
    {
        // Clears the global only while it still points here, so a recorder made later keeps its
        // registration.
        if (MainWindowReceiver == this) MainWindowReceiver = nullptr;
    }
    bool event(QEvent* e) override
    {
        // Types 1000 to 1099 are kept and reported as handled; 1100 and Qt's own events go on to
        // QObject.
        if (e->type() >= 1000 && e->type() < 1100) {
            types.push_back(static_cast<unsigned>(e->type()));
            return true;
        }
        return QObject::event(e);
    }
    std::vector<unsigned> types;
};

#include "core/MinList.h"
#include "core/ShapeSelection.h"
#include "shapes/Shape.h"
#include "undo/UndoShapeHost.h"

// A one-page stand-in for the project, published while it lives.
class FakePage : public UndoShapeHost
{
public:
    FakePage() { UndoShapeHost::SetCurrent(this); }
    void AddShape(Shape* s, bool) override { list.InsertAfter(list.tail, s); }
    void RemoveShape(Shape* s, bool) override
    {
        if (list.Contains(s)) list.Remove(s);
    }
    void InsertShapeAfter(Shape* s, bool, Shape* anchor) override { list.InsertAfter(anchor, s); }
    void InsertShapeOnPage(Shape* s, bool, int, bool front, Shape* anchor) override
    {
        // An anchor wins over front. Without one, front passes null as the predecessor, and
        // otherwise the tail does, which appends.
        list.InsertAfter(anchor ? anchor : (front ? nullptr : list.tail), s);
    }
    void RemoveShapeFromPage(Shape* s, bool r, int) override { RemoveShape(s, r); }
    bool HasShape(const Shape* s) const override { return list.Contains(s); }
    Shape* FirstShapeOfCurrentPage() const override { return static_cast<Shape*>(list.head); }
    Shape* LastShapeOfCurrentPage() const override { return static_cast<Shape*>(list.tail); }
    int CurrentPageIndex() const override { return 0; }
    void LinkShapes(Shape*, Shape*) override { }
    void UnlinkShape(Shape*) override { }
    MinList list; // owns what is left in it
};
