#pragma once

#include "core/LaserEventDelivery.h"
#include "core/LaserEvent_Arg.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QThread>
#include <gtest/gtest.h>

// Stands in for the main window: records the application events it receives,
// with their argument and the thread they arrived on.
class EventRecorder : public QObject
{
public:
    struct Received
    {
        int type;
        void* arg;
        QThread* thread;
    };

    bool event(QEvent* e) override
    {
        const int type = static_cast<int>(e->type());
        if (type < 1001 || type > 1052) return QObject::event(e);
        auto* withArg = dynamic_cast<LaserEvent_Arg*>(e);
        received.append({ type, withArg ? withArg->arg : nullptr, QThread::currentThread() });
        return true;
    }

    QList<int> types() const
    {
        QList<int> t;
        for (const Received& r : received)
            t << r.type;
        return t;
    }

    QList<Received> received;
};

// Installs an EventRecorder as the receiver of application events.
class EventRecorderTest : public ::testing::Test
{
protected:
    void SetUp() override { MainWindowReceiver = &recorder; }
    void TearDown() override { MainWindowReceiver = nullptr; }

    EventRecorder recorder;
};

// An EventRecorder that is the receiver of application events while it lives.
class ScopedEventRecorder : public EventRecorder
{
public:
    ScopedEventRecorder() { MainWindowReceiver = this; }
    ~ScopedEventRecorder() override { MainWindowReceiver = nullptr; }
};
