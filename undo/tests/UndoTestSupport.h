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
        if (MainWindowReceiver == this) MainWindowReceiver = nullptr;
    }
    bool event(QEvent* e) override
    {
        if (e->type() >= 1000 && e->type() < 1100) {
            types.push_back(static_cast<unsigned>(e->type()));
            return true;
        }
        return QObject::event(e);
    }
    std::vector<unsigned> types;
};
