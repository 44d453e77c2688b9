#pragma once

#include "core/LaserEvent.h"

// An application event about one object: the sender, an operation, a layer or
// a port. The object is not owned by the event.
class LaserEvent_Arg : public LaserEvent
{
public:
    LaserEvent_Arg(unsigned type, void* arg)
        : LaserEvent(type)
        , arg(arg)
    {
    }
    ~LaserEvent_Arg() override;

    void* arg;
};
