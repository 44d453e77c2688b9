#include "core/MinNode.h"

// Out of line so that the vtable is emitted once, here. A node must already be
// unlinked when anyone but an owning list destroys it.
MinNode::~MinNode() = default;
