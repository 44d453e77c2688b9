#pragma once

#include <QEvent>

// A Qt event of one of the application's own types (LaserEventType).
class LaserEvent : public QEvent
{
public:
    explicit LaserEvent(unsigned type)
        : QEvent(static_cast<QEvent::Type>(type))
    {
    }
    ~LaserEvent() override;
};
