#pragma once

// The root of x's set in a forest of parent links (a root is its own parent),
// halving the path on the way so later look-ups are short.
template<typename Parents, typename Index> Index FindSetRoot(Parents& parent, Index x)
{
    while (parent[x] != x) {
        parent[x] = parent[parent[x]];
        x = parent[x];
    }
    return x;
}
