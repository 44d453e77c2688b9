/*
 * Traces the height map into the shared picture on a worker thread, with a mutex, flags and two
 * wait conditions as the handshake. Start copies a frame in and raises the request, run takes it
 * and calls RenderRows, and WaitDone returns once the done flag is up again. RenderRows asks the
 * renderer's CastRay for a hit per traced pixel and shades it. Grid and m_frame are read without
 * the lock while tracing, so neither may change before the frame is done.
 */
#include "cnc/sim/M3d_Worker.h"

#include <QMutexLocker>

#include <algorithm>
#include <cmath>

std::atomic<int> M3d_Worker::s_running { 0 };

M3d_Worker::M3d_Worker(const Map3dRenderer* renderer)
    : m_renderer(renderer)
{
}

void M3d_Worker::Start(const Map3dRenderer::Frame& frame)
{
    QMutexLocker lock(&m_mutex);
    m_frame = frame;
    m_startRequest = true;
    // Cleared in the same locked section that raises the request, so a WaitDone right after Start
    // cannot return on the previous frame's result.
    m_done = false;
    m_startCondition.wakeOne();
}

void M3d_Worker::WaitDone()
{
    QMutexLocker lock(&m_mutex);
    while (!m_done)
        m_doneCondition.wait(&m_mutex);
}

bool M3d_Worker::IsDone()
{
    QMutexLocker lock(&m_mutex);
    return m_done;
}

bool M3d_Worker::IsIdle()
{
    QMutexLocker lock(&m_mutex);
    return m_idle;
}

void M3d_Worker::Stop()
{
    {
        QMutexLocker lock(&m_mutex);
        m_frame.count = 0;
        m_startRequest = true;
        m_startCondition.wakeOne();
    }
    // The lock is released before this wait, because run needs the mutex to see the request.
    wait();
}

void M3d_Worker::run()
{
    ++s_running;
    for (;;) {
        m_mutex.lock();
        // The flag carries the request, not the wake-up: a wakeOne sent before the thread waits is
        // lost, and a wait may return spuriously.
        while (!m_startRequest)
            m_startCondition.wait(&m_mutex);
        if (m_frame.count == 0) {
            m_mutex.unlock();
            break;
        }
        m_startRequest = false;
        m_idle = false;
        m_mutex.unlock();

        RenderRows();

        m_mutex.lock();
        m_idle = true;
        m_done = true;
        m_doneCondition.wakeAll();
        m_mutex.unlock();
    }
    --s_running;
}

QRgb M3d_Worker::ShadeNormal(const Map3dRenderer::Frame& f, const Point3& n, int column, int row, int tag)
{
    // Normals point into the material, so a surface facing the camera gives a positive d.
    // Brightness runs from 63 at d = 0 to 255 at d = 1.
    const float d = f.view.x * n.x + f.view.y * n.y + f.view.z * n.z;
    const int b = int(255.0f * (0.25f + 0.75f * std::clamp(d, 0.0f, 1.0f)));
    if (f.texture.isNull()) return qRgb(b, b, b);
    // The mask keeps the index inside the image and repeats it when the size is a power of two:
    // column 300 with 256 texels reads 300 & 255 = 44.
    const QRgb texel = reinterpret_cast<const QRgb*>(
        f.texture.constScanLine(row & f.textureMaskY))[column & f.textureMaskX];
    const int t = tag & 0x7F;
    if (!f.paintColours || t == 0 || t >= int(f.colours.size()))
        return qRgb((b * qRed(texel)) >> 8, (b * qGreen(texel)) >> 8, (b * qBlue(texel)) >> 8);
    const QRgb c = f.colours[size_t(t)];
    // The weights add up to 254, about one third colour to two thirds texel, so the result stays
    // within a byte: full white at b = 255 gives 252.
    auto mix = [b](int colour, int tex) { return (b * ((colour * 84 + tex * 170) >> 8)) >> 8; };
    return qRgb(mix(qRed(c), qRed(texel)), mix(qGreen(c), qGreen(texel)), mix(qBlue(c), qBlue(texel)));
}

QRgb M3d_Worker::ShadeCell(int column, int row) const
{
    const Map3dRenderer& r = *m_renderer;
    const int tag = r.m_tags ? r.m_tags[size_t(row) * size_t(r.m_columns) + size_t(column)] : 0;
    return ShadeNormal(m_frame, r.GridNormal(column, row), column, row, tag);
}

void M3d_Worker::RenderRows()
{
    const Map3dRenderer& r = *m_renderer;
    const Map3dRenderer::Frame& f = m_frame;
    if (!r.m_heights || r.m_columns <= 0 || r.m_rows <= 0 || !f.picture) return;
    const float dc = f.everySecondColumn ? 0.5f : 0.0f;
    const float dr = f.everySecondRow ? 0.5f : 0.0f;
    const Point3 camera = f.cameraToWorld.Map(Point3());
    const Point3 forward(f.cameraToWorld.m31, f.cameraToWorld.m32, f.cameraToWorld.m33);

    // Bands start at multiples of 8, so an even row and its copy below share a band. Workers thus
    // write disjoint rows and need no lock on the picture.
    for (int band = f.index; band * 8 < f.height; band += f.count) {
        const int rowEnd = std::min(band * 8 + 8, f.height);
        for (int y = band * 8; y < rowEnd; ++y) {
            if (f.everySecondRow && ((y & 1) || y == f.lastRow)) continue;
            QRgb* line = f.picture + size_t(y) * size_t(f.stride);
            quint16* depthLine = f.depth ? f.depth + size_t(y) * size_t(f.width) : nullptr;
            const float v = -((float(y) + dr) / f.heightF - 0.5f);
            for (int x = 0; x < f.width; ++x) {
                if (f.everySecondColumn && ((x & 1) || x == f.lastColumn)) continue;
                const float u = (float(x) + dc) / f.widthF - 0.5f;
                Point3 from, to;
                if (f.orthographic) {
                    from = f.cameraToWorld.Map(Point3(u * f.orthoWidth, v * f.orthoHeight, 0.0f));
                    to = from + forward * 1000.0f;
                } else {
                    from = camera;
                    to = f.cameraToWorld.Map(Point3(u * f.aspect, v, 1.0f));
                }
                MapRayHit hit;
                if (!r.CastRay(from, to, !f.orthographic, hit)) continue;
                QRgb colour;
                if (hit.face) {
                    colour = ShadeNormal(f, hit.normal, hit.column, hit.row, 0);
                } else {
                    colour = ShadeCell(hit.column, hit.row);
                }
                colour |= 0xFF000000u;
                quint16 depth = 0xFFFF;
                if (depthLine) {
                    const float z = f.worldToCamera.Map(hit.point).z;
                    // The clamp ends at 65534 because 0xFFFF marks a pixel without a hit. With
                    // nearest 100 and scale 327.5, z = 200 stores 32750.
                    depth = quint16(std::clamp((z - f.nearest) * f.depthScale, 0.0f, 65534.0f));
                    depthLine[x] = depth;
                }
                line[x] = colour;
                const bool right = f.everySecondColumn && x + 1 < f.width;
                if (right) {
                    line[x + 1] = colour;
                    if (depthLine) depthLine[x + 1] = depth;
                }
                if (f.everySecondRow && y + 1 < f.height) {
                    QRgb* below = line + f.stride;
                    quint16* depthBelow = depthLine ? depthLine + f.width : nullptr;
                    below[x] = colour;
                    if (depthBelow) depthBelow[x] = depth;
                    if (right) {
                        below[x + 1] = colour;
                        if (depthBelow) depthBelow[x + 1] = depth;
                    }
                }
            }
        }
    }
}
