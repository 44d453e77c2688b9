/*
 * Draws a stock height map in 3D by casting rays through its grid, then lays the toolpath and the
 * tool's wireframe over the picture. The stock is a box centred on the origin with z growing
 * downwards; heights count up from the bottom at z = thickness / 2, and row 0 lies at the largest
 * y. SetGrid, SetGridGeometry and Resize prepare the state, which Render copies into a frame for
 * the workers before it blocks until they finish. The overlays then test against the depth buffer
 * the workers filled. PickCell casts a ray of the same kind for a single pixel.
 */
#include "cnc/sim/Map3dRenderer.h"

#include "cnc/CutSetting.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/M3d_Worker.h"
#include "core/CutRegistry.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr float BottomTolerance = 0.002f;

Point3 Normalised(const Point3& v)
{
    const float len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return len > 0.0f ? v * (1.0f / len) : v;
}

} // namespace

// Leaves two threads free, within 1 to 16 workers: 8 gives 6, 2 gives 1, 32 gives 16.
int Map3dRenderer::WorkerCountFor(int idealThreads)
{
    return std::min(std::max(idealThreads - 2, 1), 16);
}

Map3dRenderer::Map3dRenderer(const CutRegistry* operations, int idealThreads)
{
    m_colours.append(0); // entry 0: no operation colour
    if (operations) {
        // A null operation still takes an entry, so tag n keeps pointing at the nth operation.
        for (const CutSetting* op : operations->Cuts())
            m_colours.append(op ? op->paintColor.rgb() : 0);
    }
    const int n = WorkerCountFor(idealThreads);
    m_workers.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        m_workers.push_back(std::make_unique<M3d_Worker>(this));
        m_workers.back()->start(QThread::InheritPriority);
    }
}

Map3dRenderer::~Map3dRenderer()
{
    // Each thread must end first: destroying a running QThread aborts the program, and the workers
    // read this renderer's members through their pointer.
    for (auto& w : m_workers)
        w->Stop();
    m_workers.clear();
    m_depth.reset();
}

void Map3dRenderer::Resize(int width, int height, bool withDepthBuffer)
{
    // An unchanged size keeps both buffers, whatever withDepthBuffer says. New buffers start
    // uninitialised; Render fills them before use.
    if (!m_picture.isNull() && m_picture.width() == width && m_picture.height() == height) return;
    m_picture = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    m_width = m_picture.width();
    m_height = m_picture.height();
    m_widthF = float(m_width);
    m_heightF = float(m_height);
    m_depth.reset(withDepthBuffer ? new quint16[size_t(m_width) * size_t(m_height)] : nullptr);
}

// Keeps the pointers without copying, so the arrays must stay valid while rays are cast. Null
// heights force zero counts, which CastRay rejects. The geometry is derived again because the cell
// factors depend on the counts.
void Map3dRenderer::SetGrid(quint16* heights, quint8* tags, int columns, int rows)
{
    m_heights = heights;
    m_tags = tags;
    m_columns = heights ? columns : 0;
    m_rows = heights ? rows : 0;
    SetGridGeometry(m_stockW, m_stockH, m_stockD);
}

void Map3dRenderer::SetGridGeometry(float width, float height, float thickness)
{
    m_stockW = width;
    m_stockH = height;
    m_stockD = thickness;
    m_boxMin = Point3(-width / 2, -height / 2, -thickness / 2);
    m_boxMax = Point3(width / 2, height / 2, thickness / 2);
    // The first and last cells sit on the box edges, hence count - 1: 401 columns over 100 mm give
    // 4 cells per mm and 0.25 mm per cell. A single column gives 0, and its inverse is set to 0
    // too.
    m_cellsPerMmX = width > 0.0f ? float(m_columns - 1) / width : 0.0f;
    m_cellsPerMmY = height > 0.0f ? float(m_rows - 1) / height : 0.0f;
    m_halfHeightUnit = thickness / 65535.0f * 0.5f;
    m_mmPerCellX = m_cellsPerMmX > 0.0f ? 1.0f / m_cellsPerMmX : 0.0f;
    m_mmPerCellY = m_cellsPerMmY > 0.0f ? 1.0f / m_cellsPerMmY : 0.0f;
    m_inverseHalfHeightUnit = m_halfHeightUnit > 0.0f ? 1.0f / m_halfHeightUnit : 0.0f;
}

bool Map3dRenderer::LoadTexture(const QString& file)
{
    QImage image(file);
    m_textureLoaded = !image.isNull();
    // Four-byte pixels let ShadeNormal read a scan line as QRgb. A failed load drops the previous
    // texture, and shading turns grey.
    m_texture = m_textureLoaded ? image.convertToFormat(QImage::Format_RGB32) : QImage();
    return m_textureLoaded;
}

void Map3dRenderer::SetPartialSegment(
    bool on, const Point3& lastReached, const Point3& toolPoint, quint32 colour)
{
    m_partial = on;
    m_lastReached = lastReached;
    m_toolPoint = toolPoint;
    m_partialColour = colour;
}

bool Map3dRenderer::ClipSegmentToBox(
    const Point3& a, const Point3& b, const Point3& boxMin, const Point3& boxMax, Point3& entry, Point3& exit)
{
    const Point3 d = b - a;
    const float start[3] = { a.x, a.y, a.z };
    const float dir[3] = { d.x, d.y, d.z };
    const float lo[3] = { boxMin.x, boxMin.y, boxMin.z };
    const float hi[3] = { boxMax.x, boxMax.y, boxMax.z };
    float tIn = -std::numeric_limits<float>::infinity();
    float tOut = std::numeric_limits<float>::infinity();
    for (int i = 0; i < 3; ++i) {
        if (dir[i] != 0.0f) {
            const float t1 = (lo[i] - start[i]) / dir[i];
            const float t2 = (hi[i] - start[i]) / dir[i];
            tIn = std::max(tIn, std::min(t1, t2));
            tOut = std::min(tOut, std::max(t1, t2));
        } else if (start[i] < lo[i] || start[i] > hi[i]) {
            return false;
        }
    }
    if (!(tOut >= 0.0f) || !(tIn <= tOut)) return false;
    entry = a + d * tIn;
    exit = a + d * tOut;
    return true;
}

// Normal of the height field, pointing into the material. Slopes are central differences, with the
// border cell standing in for a neighbour outside the grid. Multiplying (dzx / mmX, dzy / mmY, 1)
// by both cell sizes keeps the direction and avoids dividing.
Point3 Map3dRenderer::GridNormal(int c, int r) const
{
    const auto at = [this](int x, int y) {
        x = std::clamp(x, 0, m_columns - 1);
        y = std::clamp(y, 0, m_rows - 1);
        return float(m_heights[size_t(y) * size_t(m_columns) + size_t(x)]);
    };
    const float dzx = (at(c + 1, r) - at(c - 1, r)) * m_halfHeightUnit;
    // Rows run against y, so the smaller row comes first to give the slope towards +y.
    const float dzy = (at(c, r - 1) - at(c, r + 1)) * m_halfHeightUnit;
    return Normalised(Point3(dzx * m_mmPerCellY, dzy * m_mmPerCellX, m_mmPerCellX * m_mmPerCellY));
}

// Walks the cells from the ray's entry to its exit along a Bresenham line and compares the ray's
// level with each cell's height. A cell of height 0 is a hole and does not stop the ray. A false
// return may already have written to hit, so use it only on true.
bool Map3dRenderer::CastRay(const Point3& from, const Point3& to, bool perspective, MapRayHit& hit) const
{
    if (!m_heights || m_columns <= 0 || m_rows <= 0 || !(m_stockD > 0.0f)) return false;
    Point3 entry, exit;
    if (!ClipSegmentToBox(from, to, m_boxMin, m_boxMax, entry, exit)) return false;

    const float W = m_stockW, H = m_stockH, D = m_stockD;
    auto column = [&](float x) { return std::clamp(int((x + W / 2) * m_cellsPerMmX), 0, m_columns - 1); };
    auto row = [&](float y) { return std::clamp(int((H / 2 - y) * m_cellsPerMmY), 0, m_rows - 1); };
    auto level = [&](float z) {
        // Levels carry eight fraction bits below the grid heights: the bottom is 0 and the top
        // 65535 * 256 = 0xFFFF00, hence the h * 256 in the walk.
        const float v = (D / 2 - z) / D * float(0xFFFF00);
        return int(std::clamp(v, -float(0xFFFF00), float(0xFFFF00)));
    };

    const int x0 = column(entry.x), y0 = row(entry.y);
    const int x1 = column(exit.x), y1 = row(exit.y);
    const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    const int count = std::max(dx, dy);
    const int v0 = level(entry.z);
    const int v1 = level(exit.z);
    // Integer division drops the remainder, so the level drifts by less than count: 16776960 over
    // 1000 steps moves 16776 a step and ends 960 off, under 4 height units.
    const int step = count > 0 ? (v1 - v0) / count : 0;

    int x = x0, y = y0, value = v0, err = dx - dy;
    int i = 0;
    bool found = false;
    int h = 0;
    for (;;) {
        h = m_heights[size_t(y) * size_t(m_columns) + size_t(x)];
        if (h == 0 && count == 0) return false;
        if (h != 0 && value < h * 256) {
            found = true;
            break;
        }
        if (i == count) break;
        // One pass may move in x and y together. After count passes the walk stands on (x1, y1),
        // so the index stays inside the grid.
        const int e2 = 2 * err;
        if (e2 > -dy) {
            err -= dy;
            x += sx;
        }
        if (e2 < dx) {
            err += dx;
            y += sy;
        }
        value += step;
        ++i;
    }
    if (!found) {
        // Leaving through the bottom under material still meets it.
        if (h == 0 || exit.z < D / 2 - BottomTolerance) return false;
        i = count;
    }

    hit.column = x;
    hit.row = y;
    hit.height = h;
    hit.step = i;
    hit.steps = count;
    hit.face = false;
    hit.normal = Point3();
    hit.point = count > 0 ? entry + (exit - entry) * (float(i) / float(count)) : entry;

    if (i == 0) {
        // Hit at once: the ray came in through a face of the box.
        const struct
        {
            bool near;
            Point3 normal;
        } faces[] = {
            { std::fabs(entry.y - H / 2) <= m_mmPerCellY, Point3(0, -1, 0) },
            { std::fabs(entry.y + H / 2) <= m_mmPerCellY, Point3(0, 1, 0) },
            { std::fabs(entry.x + W / 2) <= m_mmPerCellX, Point3(1, 0, 0) },
            { std::fabs(entry.x - W / 2) <= m_mmPerCellX, Point3(-1, 0, 0) },
            { entry.z >= D / 2 - BottomTolerance, Point3(0, 0, -1) },
        };
        const bool cameraInside = perspective && from.x > m_boxMin.x && from.x < m_boxMax.x
            && from.y > m_boxMin.y && from.y < m_boxMax.y && from.z > m_boxMin.z && from.z < m_boxMax.z;
        // A camera inside the box has the entry point behind it, so a hit at step 0 is dropped
        // when the entry is at a side wall or the ray runs up or out through the top.
        if (cameraInside) {
            const bool nearSide = faces[0].near || faces[1].near || faces[2].near || faces[3].near;
            const bool upwards = to.z < from.z;
            const bool leavesTop = exit.z <= -D / 2 + BottomTolerance;
            if (nearSide || upwards || leavesTop) return false;
        }
        // The first match wins, so an edge takes a side before the bottom. The top is not in the
        // table: a hit there keeps face false and is shaded from the grid.
        for (const auto& f : faces) {
            if (f.near) {
                hit.face = true;
                hit.normal = f.normal;
                break;
            }
        }
    }
    return true;
}

// Quality 0 traces each pixel, 1 one ray per two columns, 2 one per 2 by 2 block: 800 x 600 takes
// 480000, 240000 or 120000 rays. The grid must not change during the call.
void Map3dRenderer::Render(int quality)
{
    if (m_picture.isNull()) return;
    m_picture.fill(m_background.rgb());
    const size_t pixels = size_t(m_width) * size_t(m_height);
    if (m_depth) std::fill_n(m_depth.get(), pixels, quint16(0xFFFF));

    m_pixelsPerUnitX = m_orthoWidth > 0.0f ? m_widthF / m_orthoWidth : 1.0f;
    m_pixelsPerUnitY = m_orthoHeight > 0.0f ? m_heightF / m_orthoHeight : 1.0f;
    const float aspect = m_widthF / m_heightF;
    const float tan45 = 1.0f;
    if (m_projection != 1) {
        m_xScale = 1.0f / (tan45 * aspect);
        m_yScale = 1.0f / tan45;
    }

    m_nearest = 1e26f;
    m_farthest = -1e26f;
    for (int i = 0; i < 8; ++i) {
        const Point3 corner((i & 1) ? m_boxMax.x : m_boxMin.x, (i & 2) ? m_boxMax.y : m_boxMin.y,
            (i & 4) ? m_boxMax.z : m_boxMin.z);
        const float z = m_worldToCamera.Map(corner).z;
        m_nearest = std::min(m_nearest, z);
        m_farthest = std::max(m_farthest, z);
    }
    // 65500 keeps the farthest corner below the workers' clamp; a range of 200 gives 327.5 steps
    // per unit.
    m_depthScale = m_farthest > m_nearest ? 65500.0f / (m_farthest - m_nearest) : 1.0f;

    Frame f;
    f.count = int(m_workers.size());
    // bits() detaches a shared image, so it is called once here, before the workers write through
    // the raw pointer.
    f.picture = reinterpret_cast<QRgb*>(m_picture.bits());
    f.stride = int(m_picture.bytesPerLine() / 4);
    f.depth = m_depth.get();
    f.nearest = m_nearest;
    f.depthScale = m_depthScale;
    f.tan45 = tan45;
    f.aspect = aspect;
    f.width = m_width;
    f.height = m_height;
    f.widthF = m_widthF;
    f.heightF = m_heightF;
    f.paintColours = m_paintColours;
    f.colours.assign(m_colours.cbegin(), m_colours.cend());
    f.cameraToWorld = m_cameraToWorld;
    f.worldToCamera = m_worldToCamera;
    f.everySecondColumn = quality >= 1;
    f.everySecondRow = quality == 2;
    f.orthographic = m_projection == 1;
    f.orthoWidth = m_orthoWidth;
    f.orthoHeight = m_orthoHeight;
    if (m_textureLoaded) {
        f.texture = m_texture;
        f.textureMaskX = m_texture.width() - 1;
        f.textureMaskY = m_texture.height() - 1;
    }
    f.view = Normalised(Point3(m_cameraToWorld.m31, m_cameraToWorld.m32, m_cameraToWorld.m33));
    f.lastColumn = m_width - 1;
    f.lastRow = m_height - 1;
    for (size_t i = 0; i < m_workers.size(); ++i) {
        f.index = int(i);
        m_workers[i]->Start(f);
    }
    for (auto& w : m_workers)
        w->WaitDone();

    if (m_pathOverlay) DrawPathOverlay();
    if (m_showTool && m_tool) {
        if (m_wireframe.isEmpty() || m_wireframeHash != m_tool->hash) BuildToolWireframe(*m_tool);
        DrawToolWireframe();
    }
}

// Builds the ray that RenderRows traces for this pixel at full resolution, so the cell found is
// the one drawn there. The outputs keep their values on a miss.
bool Map3dRenderer::PickCell(int x, int y, int& column, int& row, int& height) const
{
    if (m_width <= 0 || m_height <= 0) return false;
    const float u = float(x) / m_widthF - 0.5f;
    const float v = float(y) / m_heightF - 0.5f;
    Point3 from, to;
    if (m_projection == 1) {
        from = m_cameraToWorld.Map(Point3(u * m_orthoWidth, -v * m_orthoHeight, 0.0f));
        to = from + Point3(m_cameraToWorld.m31, m_cameraToWorld.m32, m_cameraToWorld.m33) * 1000.0f;
    } else {
        from = m_cameraToWorld.Map(Point3());
        to = m_cameraToWorld.Map(Point3(m_widthF / m_heightF * u, -v, 1.0f));
    }
    MapRayHit hit;
    if (!CastRay(from, to, m_projection != 1, hit)) return false;
    column = hit.column;
    row = hit.row;
    height = hit.height;
    return true;
}

// Clears the connected area of equal tag around a cell, span by span; cells connect over their
// four sides. Setting a height to 0 also marks the cell as visited, which ends the loop and makes
// duplicate seeds harmless.
void Map3dRenderer::RemovePiece(int column, int row)
{
    if (!m_heights || column < 0 || row < 0 || column >= m_columns || row >= m_rows) return;
    const auto index = [this](int c, int r) { return size_t(r) * size_t(m_columns) + size_t(c); };
    const quint8 tag = m_tags ? m_tags[index(column, row)] : 0;
    const auto piece = [&](int c, int r) {
        const size_t i = index(c, r);
        return m_heights[i] != 0 && (!m_tags || m_tags[i] == tag);
    };
    const auto clear = [&](size_t i) {
        m_heights[i] = 0;
        if (m_tags) m_tags[i] = 0;
    };

    std::vector<std::pair<int, int>> stack;
    stack.emplace_back(column, row);
    int lowest = row, highest = row;
    while (!stack.empty()) {
        auto [x, y] = stack.back();
        stack.pop_back();
        if (!piece(x, y)) continue;
        while (x > 0 && piece(x - 1, y))
            --x;
        bool above = false, below = false;
        lowest = std::min(lowest, y);
        highest = std::max(highest, y);
        for (; x < m_columns && piece(x, y); ++x) {
            clear(index(x, y));
            if (y > 0) {
                const bool m = piece(x, y - 1);
                // One seed per run of matching cells in the neighbouring row: 1 1 0 1 pushes the
                // first and the fourth.
                if (m && !above) stack.emplace_back(x, y - 1);
                above = m;
            }
            if (y + 1 < m_rows) {
                const bool m = piece(x, y + 1);
                if (m && !below) stack.emplace_back(x, y + 1);
                below = m;
            }
        }
    }

    // Single cells the piece leaves stranded go with it.
    const int r0 = std::max(lowest - 1, 0);
    const int r1 = std::min(highest + 1, m_rows - 1);
    for (int r = r0; r < r1; ++r) {
        for (int c = 0; c < m_columns; ++c) {
            if (m_heights[index(c, r)] == 0) continue;
            // Neighbours outside the grid count as empty, and tags are ignored. A cell cleared
            // here had no filled neighbour, so the scan order does not change the result.
            const bool alone = (c == 0 || m_heights[index(c - 1, r)] == 0)
                && (c + 1 >= m_columns || m_heights[index(c + 1, r)] == 0)
                && (r == 0 || m_heights[index(c, r - 1)] == 0)
                && (r + 1 >= m_rows || m_heights[index(c, r + 1)] == 0);
            if (alone) clear(index(c, r));
        }
    }
}

// Reverses the rays of RenderRows: at distance 1 the perspective view is 1 unit high, so the
// picture height acts as focal length. At 800 x 600, (1, 0, 10) lands in column 400 + 600 / 10 =
// 460. A negative z would mirror the point, so callers test z first.
bool Map3dRenderer::Project(const Point3& p, float& column, float& row) const
{
    if (m_projection == 1) {
        column = m_widthF / 2 + p.x * m_pixelsPerUnitX;
        row = m_heightF / 2 - p.y * m_pixelsPerUnitY;
    } else {
        if (p.z == 0.0f) return false;
        column = m_widthF / 2 + m_heightF * p.x / p.z;
        row = m_heightF / 2 - m_heightF * p.y / p.z;
    }
    return true;
}

void Map3dRenderer::WriteSample(int x, int y, float z, quint32 colour)
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    if (BehindCamera(z)) return;
    const size_t i = size_t(y) * size_t(m_width) + size_t(x);
    if (m_depth && m_depthTest && z >= m_nearest) {
        const quint16 stored = m_depth[i];
        // A sample up to 3 units behind the surface still shows, so a path lying on it is not
        // broken up by rounding; at a scale of 327.5 that is 982 steps. The comparison uses int,
        // as the sum can pass 16 bits.
        const int tolerance = int(std::min(3.0f * m_depthScale, 65000.0f));
        if (stored != 0xFFFF && int(stored) + tolerance < int((z - m_nearest) * m_depthScale)) return;
    }
    reinterpret_cast<QRgb*>(m_picture.scanLine(y))[x] = colour | 0xFF000000u;
}

void Map3dRenderer::DrawLine3D(const Point3& p, const Point3& q, quint32 colour)
{
    if (m_picture.isNull()) return;
    const bool ortho = m_projection == 1;
    // Perspective drops the whole line when either end is nearer than 1, without clipping.
    // Orthographic drops it when both ends are behind, and WriteSample tests the single samples.
    if (ortho ? (p.z < 0.0f && q.z < 0.0f) : (p.z < 1.0f || q.z < 1.0f)) return;
    float c0, r0, c1, r1;
    if (!Project(p, c0, r0) || !Project(q, c1, r1)) return;
    // The loop stops before the end pixel, where the next segment of a chain starts; a line
    // shorter than one pixel draws nothing.
    const int n = int(std::max(std::fabs(c1 - c0), std::fabs(r1 - r0)));
    for (int i = 0; i < n; ++i) {
        const float t = float(i) / float(n);
        // Perspective: 1/z is linear along the projected line.
        const float z = ortho ? p.z + (q.z - p.z) * t : 1.0f / (1.0f / p.z + (1.0f / q.z - 1.0f / p.z) * t);
        WriteSample(int(c0 + (c1 - c0) * t), int(r0 + (r1 - r0) * t), z, colour);
    }
}

void Map3dRenderer::DrawPathOverlay()
{
    if (m_picture.isNull()) return;
    const bool ortho = m_projection == 1;
    const int start = std::max(m_overlayStart, 0);
    const int end = std::min(m_overlayEnd, int(m_overlay.size()));
    // Point k draws the line from point k - 1 in its own colour, and colour 0 is a move without a
    // line.
    for (int k = start + 1; k < end; ++k) {
        const MapPoint& a = m_overlay[k - 1];
        const MapPoint& b = m_overlay[k];
        if (b.colour == 0) continue;
        const Point3 p = m_worldToCamera.Map(Point3(a.x, a.y, a.z));
        const Point3 q = m_worldToCamera.Map(Point3(b.x, b.y, b.z));
        if (BehindCamera(p.z) || BehindCamera(q.z)) continue;
        float c0, r0, c1, r1;
        if (!Project(p, c0, r0) || !Project(q, c1, r1)) continue;
        if ((c0 < 0 && c1 < 0) || (r0 < 0 && r1 < 0) || (c0 >= m_widthF && c1 >= m_widthF)
            || (r0 >= m_heightF && r1 >= m_heightF))
            continue;
        // Here the end pixel is included, so a segment shorter than a pixel still leaves a dot; n
        // = 0 needs the guard on t.
        const int n = int(std::lround(std::max(std::fabs(c1 - c0), std::fabs(r1 - r0))));
        for (int i = 0; i <= n; ++i) {
            const float t = n > 0 ? float(i) / float(n) : 0.0f;
            // In perspective, halfway between z = 10 and z = 30 is 1 / ((1/10 + 1/30) / 2) = 15,
            // not 20.
            const float z
                = ortho ? p.z + (q.z - p.z) * t : 1.0f / (1.0f / p.z + (1.0f / q.z - 1.0f / p.z) * t);
            WriteSample(int(c0 + (c1 - c0) * t), int(r0 + (r1 - r0) * t), z, b.colour);
        }
    }
    if (m_partial)
        DrawLine3D(m_worldToCamera.Map(m_lastReached), m_worldToCamera.Map(m_toolPoint), m_partialColour);
}

// Points are relative to the tool position, with z holding the height above it. Twelve profiles,
// 30 degrees apart, and up to six rings share one list, with a default point as the break before
// each stroke.
void Map3dRenderer::BuildToolWireframe(const cncToolDef& tool)
{
    m_wireframe.clear();
    m_wireframeHash = tool.hash;
    const float L = tool.length;
    if (!(L > 0.0f)) return;
    constexpr float Deg = 3.14159265358979f / 180.0f;
    for (int j = 0; j < 12; ++j) {
        const float th = float(j) * 30.0f * Deg;
        m_wireframe.append(MapPoint {});
        for (int k = 0; k < 40; ++k) {
            const float h = float(k) * L / 39.0f;
            const float r = tool.RadiusAtHeight(h);
            m_wireframe.append(MapPoint { std::cos(th) * r, std::sin(th) * r, h, m_toolColour });
        }
    }
    for (int j = 0; j <= 5; ++j) {
        const float h = float(j) * L / 5.0f;
        const float r = tool.RadiusAtHeight(h);
        if (!(r > 0.0f)) continue;
        m_wireframe.append(MapPoint {});
        // Thirteen points, as the last one at 360 degrees closes the ring.
        for (int k = 0; k <= 12; ++k) {
            const float th = float(k) * 30.0f * Deg;
            m_wireframe.append(MapPoint { std::cos(th) * r, std::sin(th) * r, h, m_toolColour });
        }
    }
}

void Map3dRenderer::DrawToolWireframe()
{
    for (int i = 1; i < m_wireframe.size(); ++i) {
        const MapPoint& a = m_wireframe[i - 1];
        const MapPoint& b = m_wireframe[i];
        if (a.colour == 0 || b.colour == 0) continue;
        // The height is subtracted because z grows downwards: a point 10 above the tool position
        // lies at z - 10.
        const Point3 p = m_worldToCamera.Map(
            Point3(m_toolPosition.x + a.x, m_toolPosition.y + a.y, m_toolPosition.z - a.z));
        const Point3 q = m_worldToCamera.Map(
            Point3(m_toolPosition.x + b.x, m_toolPosition.y + b.y, m_toolPosition.z - b.z));
        DrawLine3D(p, q, b.colour);
    }
}
