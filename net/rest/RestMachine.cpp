/*
 * Defines the interface's destructor out of line, in one translation unit.
 */
#include "net/rest/RestMachine.h"

RestMachine::~RestMachine() = default;
