/*
 * An owning group deletes its paths once: a move leaves the source with an empty list, so its
 * destructor has nothing left to free.
 */
#include "cnc/builder/PassGroup.h"

#include "shapes/PathShape.h"

PassGroup::~PassGroup()
{
    if (owns) qDeleteAll(paths);
}

PassGroup::PassGroup(PassGroup&& other) noexcept
    : paths(std::move(other.paths))
    , owns(other.owns)
{
    other.paths.clear();
}

PassGroup& PassGroup::operator=(PassGroup&& other) noexcept
{
    if (this != &other) {
        if (owns) qDeleteAll(paths);
        paths = std::move(other.paths);
        owns = other.owns;
        other.paths.clear();
    }
    return *this;
}
