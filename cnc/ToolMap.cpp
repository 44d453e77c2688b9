#include "cnc/ToolMap.h"

#include <algorithm>
#include <atomic>

namespace {
std::atomic<std::uint64_t> nextSerial { 1 };
}

ToolMap::ToolMap(float radius_, float length_)
    : radius(radius_)
    , length(length_)
    , m_serial(nextSerial.fetch_add(1))
{
}

void ToolMap::AddProfile(Profile profile)
{
    profiles.append(std::move(profile));
}

float ToolMap::HeightAt(float u) const
{
    if (profiles.size() == 1) return profiles.first()(u);
    float h = 1.0f;
    for (const Profile& p : profiles)
        h = std::min(h, p(u));
    return h;
}
