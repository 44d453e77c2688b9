/*
 * Holds a tool's outline as profile functions and turns it on demand into a depth buffer, kept
 * until another resolution is asked for; profiles have to be added before that, as the cache
 * compares the resolution alone.
 */
#include "cnc/ToolMap.h"

#include "cnc/sim/DepthBuffer.h"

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

ToolMap::~ToolMap() = default;

DepthBuffer* ToolMap::Stamp(float resolution)
{
    if (m_stamp && m_stamp->Resolution() == resolution) return m_stamp.get();
    // Dropped first, so a failed build leaves no buffer of another resolution behind.
    m_stamp.reset();
    if (!(length > 0.0f) || !(radius > 0.0f) || !(resolution > 0.0f)) return nullptr;
    QList<DepthBuffer::Profile> list;
    for (const Profile& p : profiles)
        list.append(p);
    auto stamp = std::make_unique<DepthBuffer>(
        Point3(), Point3(2.0f * radius, 2.0f * radius, length), resolution, list);
    if (!stamp->Heights()) return nullptr;
    m_stamp = std::move(stamp);
    return m_stamp.get();
}

void ToolMap::AddProfile(Profile profile)
{
    profiles.append(std::move(profile));
}

float ToolMap::HeightAt(float u) const
{
    // A lone profile's value is returned as it is; several are combined by their lowest value,
    // capped at 1, which is also the result without profiles.
    if (profiles.size() == 1) return profiles.first()(u);
    float h = 1.0f;
    for (const Profile& p : profiles)
        h = std::min(h, p(u));
    return h;
}
