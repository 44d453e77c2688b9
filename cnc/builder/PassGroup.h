#pragma once

#include <QList>

#include <cstdint>

class PathShape;

// Marks that ring chaining leaves on pass paths (in PathShape::ScratchFlag).
enum PassPathFlag : uint8_t
{
    PassFirstLoop = 0x01, // no ring inside it: the tool cuts into solid material
    PassOutermost = 0x02, // no ring around it
};

// A chain of pass paths that is cut in one go at depth, each path joined to
// the next by a feed move. Owns its paths unless made otherwise: an outline
// pass runs along a region's own boundary, which the region keeps.
class PassGroup
{
public:
    explicit PassGroup(bool ownsPaths = true)
        : owns(ownsPaths)
    {
    }
    ~PassGroup();
    PassGroup(PassGroup&& other) noexcept;
    PassGroup& operator=(PassGroup&& other) noexcept;
    PassGroup(const PassGroup&) = delete;
    PassGroup& operator=(const PassGroup&) = delete;

    QList<PathShape*> paths;
    bool owns = true;
};
