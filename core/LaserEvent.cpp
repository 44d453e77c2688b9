/*
 * Defines the event's virtual destructor once, outside the class body.
 */
#include "core/LaserEvent.h"

LaserEvent::~LaserEvent() = default;
