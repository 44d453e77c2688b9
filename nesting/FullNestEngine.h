#pragma once

// The genetic nesting engine's own records: an individual of an island's
// population.

#include "nesting/FullNest.h"

#include <vector>

namespace FullNest {

class FullNestEngine
{
public:
    // An order of item indices with one orientation index per position, and the
    // layout that evaluating them produced (empty until evaluated).
    struct Individual
    {
        std::vector<int> order;
        std::vector<int> orientations;
        Layout layout;
    };
};

} // namespace FullNest
