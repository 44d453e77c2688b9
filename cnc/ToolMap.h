#pragma once

#include <QList>

#include <cstdint>
#include <functional>

// A tool's height profile in normalised units: u = r / radius (0 on the axis,
// 1 at the rim) to height / length. Owned by the tool that built it.
class ToolMap
{
public:
    using Profile = std::function<float(float)>;

    ToolMap(float radius, float length);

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

private:
    std::uint64_t m_serial;
};
