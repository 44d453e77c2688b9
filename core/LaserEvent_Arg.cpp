/*
 * Defines the destructor only; arg is left alone, being unowned.
 */
#include "core/LaserEvent_Arg.h"

LaserEvent_Arg::~LaserEvent_Arg() = default;
