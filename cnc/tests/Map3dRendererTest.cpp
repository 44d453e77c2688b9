#include "cnc/sim/Map3dRenderer.h"
#include "cnc/Cut_Profile.h"
#include "cnc/cncToolDef.h"
#include "cnc/sim/M3d_Worker.h"
#include "core/CutRegistry.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <vector>

namespace {

const QColor Blue(0, 0, 255);

// A 20 x 20 x 10 mm stock at one cell per millimetre.
struct Grid
{
    int columns = 21;
    int rows = 21;
    std::vector<quint16> heights = std::vector<quint16>(21 * 21, 0xFFFF);
    std::vector<quint8> tags = std::vector<quint8>(21 * 21, 0);

    quint16& h(int c, int r) { return heights[size_t(r * columns + c)]; }
    quint8& t(int c, int r) { return tags[size_t(r * columns + c)]; }
    void Attach(Map3dRenderer& m)
    {
        m.SetGrid(heights.data(), tags.data(), columns, rows);
        m.SetGridGeometry(20, 20, 10);
    }
};

// Camera above the stock looking down (+z in map coordinates), 100 mm away.
void LookDown(Map3dRenderer& m)
{
    Matrix3 c2w;
    c2w.SetTranslation(Point3(0, 0, -100));
    Matrix3 w2c;
    w2c.SetTranslation(Point3(0, 0, 100));
    m.SetCameraToWorld(c2w);
    m.SetWorldToCamera(w2c);
}

// Camera left of the stock looking along +x; its up is the map's -z.
void LookFromLeft(Map3dRenderer& m)
{
    Matrix3 c2w;
    c2w.m11 = 0, c2w.m12 = 1, c2w.m13 = 0;
    c2w.m21 = 0, c2w.m22 = 0, c2w.m23 = -1;
    c2w.m31 = 1, c2w.m32 = 0, c2w.m33 = 0;
    c2w.SetTranslation(Point3(-100, 0, 0));
    Matrix3 w2c;
    w2c.m11 = 0, w2c.m12 = 0, w2c.m13 = 1;
    w2c.m21 = 1, w2c.m22 = 0, w2c.m23 = 0;
    w2c.m31 = 0, w2c.m32 = -1, w2c.m33 = 0;
    w2c.SetTranslation(Point3(0, 0, 100));
    m.SetCameraToWorld(c2w);
    m.SetWorldToCamera(w2c);
}

QRgb At(const Map3dRenderer& m, int x, int y)
{
    return m.Picture().pixel(x, y) & 0xFFFFFF;
}

bool IsBackground(const Map3dRenderer& m, int x, int y)
{
    return At(m, x, y) == (Blue.rgb() & 0xFFFFFF);
}

QString GreyTexture(QTemporaryDir& dir)
{
    QImage tex(4, 4, QImage::Format_RGB32);
    tex.fill(QColor(128, 128, 128));
    const QString path = dir.filePath(QStringLiteral("grey.png"));
    EXPECT_TRUE(tex.save(path));
    return path;
}

} // namespace

TEST(Map3dRendererTest, WorkerPool)
{
    const struct
    {
        int cores, workers;
    } counts[] = { { 1, 1 }, { 2, 1 }, { 3, 1 }, { 4, 2 }, { 18, 16 }, { 64, 16 } };
    for (const auto& c : counts)
        EXPECT_EQ(Map3dRenderer::WorkerCountFor(c.cores), c.workers) << c.cores;

    const int before = M3d_Worker::Running();
    {
        Map3dRenderer many(nullptr, 64);
        EXPECT_EQ(many.WorkerCount(), 16);
        QElapsedTimer t;
        t.start();
        while (M3d_Worker::Running() < before + 16 && t.elapsed() < 10000)
            QThread::msleep(5);
        EXPECT_EQ(M3d_Worker::Running(), before + 16);

        // The bands dealt to many workers make the same picture as one worker.
        Grid g;
        for (int r = 0; r < 21; ++r)
            for (int c = 0; c < 21; ++c)
                g.h(c, r) = quint16(20000 + 1000 * ((c * 7 + r * 3) % 40));
        Map3dRenderer one(nullptr, 1);
        for (Map3dRenderer* m : { &many, &one }) {
            g.Attach(*m);
            m->SetBackground(Blue);
            m->SetProjection(1);
            m->SetOrthographicExtent(30, 30);
            LookDown(*m);
            m->Resize(97, 61, true);
            m->Render(0);
        }
        EXPECT_EQ(many.Picture(), one.Picture());
        // A frame returns only when every worker has finished its bands.
        for (int i = 0; i < many.WorkerCount(); ++i) {
            EXPECT_TRUE(many.Worker(i)->IsDone()) << i;
            EXPECT_TRUE(many.Worker(i)->IsIdle()) << i;
        }
    }
    EXPECT_EQ(M3d_Worker::Running(), before);
}

TEST(Map3dRendererTest, BackgroundTopAndSides)
{
    QTemporaryDir dir;
    CutRegistry registry;
    auto* op = new Cut_Profile;
    op->paintColor = QColor(255, 0, 0);
    registry.AddCut(op);
    Map3dRenderer m(&registry, 2);
    ASSERT_EQ(m.OperationColours().size(), 2);
    EXPECT_EQ(m.OperationColours()[1] & 0xFFFFFF, 0xFF0000u);

    Grid g;
    std::fill(g.tags.begin(), g.tags.end(), quint8(1));
    g.Attach(m);
    m.SetBackground(Blue);
    m.SetProjection(1);
    m.SetOrthographicExtent(40, 40);
    m.Resize(40, 40, true);
    LookDown(m);

    // Uncut and untextured: plain grey, even with paint colours on.
    m.SetPaintColours(true);
    m.Render(0);
    EXPECT_TRUE(IsBackground(m, 2, 2)); // the ray misses the box
    const QRgb top = At(m, 20, 20);
    EXPECT_EQ(qRed(top), qGreen(top));
    EXPECT_EQ(qGreen(top), qBlue(top));
    EXPECT_EQ(qRed(top), 255); // facing the headlight
    EXPECT_EQ(m.DepthValues()[20 * 40 + 20], 0); // the top is the nearest plane

    // Over a texture the top takes the operation's colour.
    ASSERT_TRUE(m.LoadTexture(GreyTexture(dir)));
    m.Render(0);
    EXPECT_EQ(At(m, 20, 20), qRgb(167, 84, 84) & 0xFFFFFF);
    m.SetPaintColours(false);
    m.Render(0);
    EXPECT_EQ(At(m, 20, 20), qRgb(127, 127, 127) & 0xFFFFFF);

    // A ray entering through a side meets the solid at once and is shaded by
    // the face, never with an operation colour.
    m.SetPaintColours(true);
    LookFromLeft(m);
    m.Render(0);
    EXPECT_EQ(At(m, 20, 20), qRgb(127, 127, 127) & 0xFFFFFF);
    EXPECT_TRUE(IsBackground(m, 20, 2));

    // Everything cut through: only the background remains.
    std::fill(g.heights.begin(), g.heights.end(), quint16(0));
    for (auto view : { LookDown, LookFromLeft }) {
        view(m);
        m.Render(0);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_TRUE(IsBackground(m, x, y)) << x << "," << y;
    }
}

TEST(Map3dRendererTest, PerspectiveAndPicking)
{
    Grid g;
    // A pocket: cells 5..9 of rows 5..9 lowered to half the thickness.
    for (int r = 5; r <= 9; ++r)
        for (int c = 5; c <= 9; ++c)
            g.h(c, r) = 32768;
    Map3dRenderer m(nullptr, 3);
    g.Attach(m);
    m.SetBackground(Blue);
    m.Resize(100, 100, true);
    LookDown(m);
    m.Render(0);
    EXPECT_FALSE(IsBackground(m, 50, 50));
    EXPECT_TRUE(IsBackground(m, 1, 1));

    int column = -1, row = -1, height = -1;
    ASSERT_TRUE(m.PickCell(50, 50, column, row, height));
    EXPECT_EQ(column, 10);
    EXPECT_EQ(row, 10);
    EXPECT_EQ(height, 0xFFFF);
    EXPECT_FALSE(m.PickCell(1, 1, column, row, height));

    // A camera inside the solid block, looking sideways, sees nothing of it.
    LookFromLeft(m);
    Matrix3 inside;
    inside.m12 = 1, inside.m11 = 0, inside.m22 = 0, inside.m23 = -1, inside.m31 = 1, inside.m33 = 0;
    m.SetCameraToWorld(inside);
    m.Render(0);
    EXPECT_TRUE(IsBackground(m, 50, 50));
    EXPECT_TRUE(IsBackground(m, 30, 70));

    LookDown(m);
    m.SetProjection(1);
    m.SetOrthographicExtent(40, 40);
    m.Render(0);
    // Pixel 43 is map x = -2.8 (column 7) and map y = 2.8 (row 7): inside the pocket.
    ASSERT_TRUE(m.PickCell(43, 43, column, row, height));
    EXPECT_EQ(column, 7);
    EXPECT_EQ(row, 7);
    EXPECT_EQ(height, 32768);
}

TEST(Map3dRendererTest, QualityBlocksKeepOddEdges)
{
    Grid g;
    Map3dRenderer m(nullptr, 4);
    g.Attach(m);
    m.SetBackground(Blue);
    m.SetProjection(1);
    m.SetOrthographicExtent(10, 10); // the whole picture sees the stock's top
    LookDown(m);
    const struct
    {
        int w, h, quality;
        bool lastColumnBackground, lastRowBackground;
    } cases[] = {
        { 41, 40, 0, false, false },
        { 41, 40, 1, true, false },
        { 40, 41, 1, false, false },
        { 41, 41, 2, true, true },
        { 40, 41, 2, false, true },
        { 40, 40, 2, false, false },
    };
    for (const auto& c : cases) {
        m.Resize(c.w, c.h, true);
        m.Render(c.quality);
        const std::string name
            = std::to_string(c.w) + "x" + std::to_string(c.h) + " q" + std::to_string(c.quality);
        EXPECT_EQ(IsBackground(m, c.w - 1, c.h / 2), c.lastColumnBackground) << name;
        EXPECT_EQ(IsBackground(m, c.w / 2, c.h - 1), c.lastRowBackground) << name;
        EXPECT_FALSE(IsBackground(m, c.w - 2, c.h - 2)) << name;
        EXPECT_FALSE(IsBackground(m, 1, 1)) << name;
    }
}

TEST(Map3dRendererTest, RemovePieceByTag)
{
    Grid g;
    std::fill(g.heights.begin(), g.heights.end(), quint16(0));
    // Piece A (tag 1): an L of rows 2..6; piece B (tag 2) touches it on the right.
    for (int r = 2; r <= 6; ++r)
        for (int c = 2; c <= 4; ++c)
            g.h(c, r) = 1000, g.t(c, r) = 1;
    for (int c = 5; c <= 9; ++c)
        g.h(c, 6) = 1000, g.t(c, 6) = 1;
    for (int r = 2; r <= 5; ++r)
        for (int c = 5; c <= 7; ++c)
            g.h(c, r) = 2000, g.t(c, r) = 2;
    // A separate piece of tag 1 is not connected and stays.
    for (int c = 12; c <= 14; ++c)
        g.h(c, 12) = 1000, g.t(c, 12) = 1;

    Map3dRenderer m(nullptr, 1);
    g.Attach(m);
    const std::vector<quint16> before = g.heights;
    m.RemovePiece(3, 3);
    for (int r = 0; r < 21; ++r)
        for (int c = 0; c < 21; ++c) {
            const bool wasA = before[size_t(r * 21 + c)] == 1000 && !(r == 12);
            if (wasA)
                EXPECT_EQ(g.h(c, r), 0) << c << "," << r;
            else
                EXPECT_EQ(g.h(c, r), before[size_t(r * 21 + c)]) << c << "," << r;
        }
    EXPECT_EQ(g.t(3, 3), 0);

    // A cell the removal leaves alone in its neighbourhood goes too; an empty
    // start or one outside the grid changes nothing.
    g.h(10, 8) = 500;
    g.h(11, 8) = 500;
    g.h(13, 8) = 700;
    g.t(13, 8) = 4;
    m.RemovePiece(10, 8);
    EXPECT_EQ(g.h(11, 8), 0);
    EXPECT_EQ(g.h(13, 8), 0);
    const std::vector<quint16> after = g.heights;
    m.RemovePiece(0, 0);
    m.RemovePiece(-1, 5);
    m.RemovePiece(21, 5);
    EXPECT_EQ(g.heights, after);
}

TEST(Map3dRendererTest, LinesAndClipping)
{
    Grid g;
    Map3dRenderer m(nullptr, 1);
    g.Attach(m);
    m.SetBackground(Blue);
    m.Resize(100, 100, true);
    LookDown(m);
    m.Render(0);
    const QImage clean = m.Picture();
    const quint32 red = 0xFFFF0000;

    // Behind the near plane or of zero length: nothing.
    m.DrawLine3D(Point3(-1, 0, 0.5f), Point3(1, 0, 50), red);
    m.DrawLine3D(Point3(0.3f, 0.2f, 50), Point3(0.3f, 0.2f, 50), red);
    EXPECT_EQ(m.Picture(), clean);

    // In front of the stock: drawn from column 10 up to, not including, column 30.
    m.DrawLine3D(Point3(-32, 30, 80), Point3(-16, 30, 80), red);
    int drawn = 0;
    for (int x = 0; x < 100; ++x)
        drawn += At(m, x, 12) == 0xFF0000 ? 1 : 0;
    EXPECT_GE(drawn, 18);
    EXPECT_LE(drawn, 20);
    EXPECT_EQ(At(m, 10, 12), 0xFF0000u);
    EXPECT_NE(At(m, 30, 12), 0xFF0000u);
    const QImage withLine = m.Picture();
    m.DrawLine3D(Point3(-5, -5, 150), Point3(5, -5, 150), red);
    EXPECT_EQ(m.Picture(), withLine);
    m.SetOverlayDepthTest(false);
    m.DrawLine3D(Point3(-5, -5, 150), Point3(5, -5, 150), red);
    EXPECT_NE(m.Picture(), withLine);

    // Orthographic: both ends behind the camera draw nothing.
    m.SetProjection(1);
    m.SetOrthographicExtent(40, 40);
    m.Render(0);
    const QImage ortho = m.Picture();
    m.DrawLine3D(Point3(-5, 0, -1), Point3(5, 0, -2), red);
    EXPECT_EQ(m.Picture(), ortho);
    m.DrawLine3D(Point3(-5, 0, -1), Point3(5, 0, 2), red);
    EXPECT_NE(m.Picture(), ortho);

    // Slab clip.
    const Point3 lo(-1, -1, -1), hi(1, 1, 1);
    Point3 in, out;
    EXPECT_FALSE(Map3dRenderer::ClipSegmentToBox(Point3(-5, 2, 0), Point3(5, 2, 0), lo, hi, in, out));
    EXPECT_FALSE(Map3dRenderer::ClipSegmentToBox(Point3(3, 0, 0), Point3(5, 0, 0), lo, hi, in, out));
    ASSERT_TRUE(Map3dRenderer::ClipSegmentToBox(Point3(-5, 0.5f, 0), Point3(5, 0.5f, 0), lo, hi, in, out));
    EXPECT_EQ(in, Point3(-1, 0.5f, 0));
    EXPECT_EQ(out, Point3(1, 0.5f, 0));
    ASSERT_TRUE(Map3dRenderer::ClipSegmentToBox(Point3(0, 0, 0), Point3(4, 0, 0), lo, hi, in, out));
    EXPECT_EQ(in, Point3(-1, 0, 0)); // behind the start
    EXPECT_EQ(out, Point3(1, 0, 0));
}

TEST(Map3dRendererTest, OverlayAndToolWireframe)
{
    cncToolDef vbit;
    vbit.type = ToolKind_VBit;
    vbit.diameter = 6;
    vbit.length = 3;
    vbit.includedAngle = 90;
    cncToolDef mill;
    mill.type = ToolKind_EndMill;
    mill.diameter = 6;
    mill.length = 10;
    mill.UpdateHash();

    Map3dRenderer m(nullptr, 1);
    m.BuildToolWireframe(vbit);
    // Twelve meridians of 40 points, and rings at 1/5 .. 5/5 of the length only.
    EXPECT_EQ(m.ToolWireframe().size(), 12 * 41 + 5 * 14);
    EXPECT_EQ(m.ToolWireframe()[0].colour, 0u);
    EXPECT_FLOAT_EQ(m.ToolWireframe()[1].x, 0.0f);
    EXPECT_FLOAT_EQ(m.ToolWireframe()[1].z, 0.0f);
    m.BuildToolWireframe(mill);
    EXPECT_EQ(m.ToolWireframe().size(), 12 * 41 + 6 * 14);
    cncToolDef none;
    none.length = 0;
    m.BuildToolWireframe(none);
    EXPECT_TRUE(m.ToolWireframe().isEmpty());

    // Render draws the path overlay and rebuilds the wireframe for the shown tool.
    Grid g;
    g.Attach(m);
    m.SetBackground(Blue);
    m.Resize(100, 100, true);
    LookDown(m);
    m.Render(0);
    const QImage plain = m.Picture();
    m.SetOverlayPoints({ { -8, -8, -5, 0 }, { 8, -8, -5, 0xFFFF0000 }, { 8, 8, -5, 0xFFFF0000 } });
    m.SetOverlayRange(0, 3);
    m.SetPathOverlay(true);
    m.SetToolDefinition(&mill);
    m.SetToolPosition(Point3(0, 0, -5));
    m.SetShowTool(true);
    m.Render(0);
    EXPECT_EQ(m.ToolWireframe().size(), 12 * 41 + 6 * 14);
    int red = 0, green = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const QRgb p = At(m, x, y);
            red += p == 0xFF0000 ? 1 : 0;
            green += p == 0x00FF00 ? 1 : 0;
        }
    EXPECT_GT(red, 20);
    EXPECT_GE(green, 10); // from above, the tool's rings and sides fall on one circle
    m.SetShowTool(false);
    m.SetPathOverlay(false);
    m.Render(0);
    EXPECT_EQ(m.Picture(), plain);
}
