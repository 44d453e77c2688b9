/*
 * Defining the virtual destructor here gives the interface's vtable one home.
 */
#include "net/rest/RestConnectApprover.h"

RestConnectApprover::~RestConnectApprover() = default;
