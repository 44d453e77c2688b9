#pragma once

#include <QList>

#include <cstdint>
#include <functional>
#include <memory>

class DepthBuffer;

// A tool's height profile in normalised units: u = r / radius (0 on the axis,
// 1 at the rim) to height / length. Owned by the tool that built it.
class ToolMap
{
public:
    using Profile = std::function<float(float)>;

    ToolMap(float radius, float length);
    ~ToolMap();
    ToolMap(const ToolMap&) = delete;
    ToolMap& operator=(const ToolMap&) = delete;

    float radius = 0.0f;
    float length = 0.0f;
    QList<Profile> profiles;

    void AddProfile(Profile profile);
    // One profile: its value as it is; otherwise the least of 1 and every
    // profile's value.
    float HeightAt(float u) const;

    // Distinct for every map built in a run, so a cache keyed by it never
    // mistakes a new map for a freed one that had the same address.
    std::uint64_t Serial() const { return m_serial; }

    // The tool's stamp for a grid of the given cells per millimetre: a square
    // of the tool's diameter holding its height above the tip. Kept until a
    // stamp of another resolution is asked for; null when the tool has no
    // length or the stamp cannot be allocated. Not for concurrent callers:
    // a thread pool takes the stamp once before it starts.
    DepthBuffer* Stamp(float resolution);

private:
    std::uint64_t m_serial;
    std::unique_ptr<DepthBuffer> m_stamp;
};
