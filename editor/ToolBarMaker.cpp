/*
 * Keeps one toolbar maker for the whole program, its functions null until registered.
 */
#include "editor/ToolBarMaker.h"

namespace {
ToolBarMaker current;
} // namespace

void SetToolBarMaker(const ToolBarMaker& maker)
{
    current = maker;
}

const ToolBarMaker& CurrentToolBarMaker()
{
    return current;
}
