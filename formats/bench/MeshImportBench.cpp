// Import time of the other mesh formats on one grid of n triangles (every
// corner shared by several): OFF, OBJ, PLY in ASCII and binary, a 3MF
// package and AMF.
#include "formats/mesh/AMFTranslator.h"
#include "formats/mesh/OBJTranslator.h"
#include "formats/mesh/PLYTranslator.h"
#include "formats/mesh/ThreeMFTranslator.h"
#include "net/bundles/ZipWriter.h"
#include "shapes/Shape.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr int Columns = 500;

// The grid's corners, row by row, and its triangles as corner indices.
struct Grid
{
    explicit Grid(int triangles)
    {
        const int cells = (triangles + 1) / 2;
        rows = (cells + Columns - 1) / Columns;
        for (int i = 0; i < triangles; ++i) {
            const int cell = i / 2, x = cell % Columns, y = cell / Columns;
            const int a = y * (Columns + 1) + x, b = a + 1, c = a + Columns + 2, d = a + Columns + 1;
            if (i % 2 == 0)
                faces.push_back({ a, b, c });
            else
                faces.push_back({ a, c, d });
        }
    }
    int Vertices() const { return (rows + 1) * (Columns + 1); }
    float X(int v) const { return float(v % (Columns + 1)) * 0.37f; }
    float Y(int v) const { return float(v / (Columns + 1)) * 0.37f; }
    float Z(int v) const { return float(v % 7) * 0.125f; }

    int rows = 0;
    std::vector<std::array<int, 3>> faces;
};

QByteArray Off(const Grid& g)
{
    QByteArray b = "OFF\n" + QByteArray::number(g.Vertices()) + ' '
        + QByteArray::number(qsizetype(g.faces.size())) + " 0\n";
    for (int v = 0; v < g.Vertices(); ++v)
        b += QByteArray::number(g.X(v)) + ' ' + QByteArray::number(g.Y(v)) + ' ' + QByteArray::number(g.Z(v))
            + '\n';
    for (const auto& f : g.faces)
        b += "3 " + QByteArray::number(f[0]) + ' ' + QByteArray::number(f[1]) + ' ' + QByteArray::number(f[2])
            + '\n';
    return b;
}

QByteArray Obj(const Grid& g)
{
    QByteArray b = "# grid\no grid\n";
    for (int v = 0; v < g.Vertices(); ++v)
        b += "v " + QByteArray::number(g.X(v)) + ' ' + QByteArray::number(g.Y(v)) + ' '
            + QByteArray::number(g.Z(v)) + '\n';
    for (const auto& f : g.faces)
        b += "f " + QByteArray::number(f[0] + 1) + ' ' + QByteArray::number(f[1] + 1) + ' '
            + QByteArray::number(f[2] + 1) + '\n';
    return b;
}

QByteArray Ply(const Grid& g, bool binary)
{
    QByteArray b = QByteArray("ply\nformat ") + (binary ? "binary_little_endian" : "ascii")
        + " 1.0\nelement vertex " + QByteArray::number(g.Vertices())
        + "\nproperty float x\nproperty float y\nproperty float z\nelement face "
        + QByteArray::number(qsizetype(g.faces.size()))
        + "\nproperty list uchar int vertex_indices\nend_header\n";
    for (int v = 0; v < g.Vertices(); ++v) {
        const float p[3] = { g.X(v), g.Y(v), g.Z(v) };
        if (binary)
            b.append(reinterpret_cast<const char*>(p), sizeof p);
        else
            b += QByteArray::number(p[0]) + ' ' + QByteArray::number(p[1]) + ' ' + QByteArray::number(p[2])
                + '\n';
    }
    for (const auto& f : g.faces) {
        if (binary) {
            b.append(char(3));
            const int32_t i[3] = { f[0], f[1], f[2] };
            b.append(reinterpret_cast<const char*>(i), sizeof i);
        } else {
            b += "3 " + QByteArray::number(f[0]) + ' ' + QByteArray::number(f[1]) + ' '
                + QByteArray::number(f[2]) + '\n';
        }
    }
    return b;
}

// A model part as exporters commonly write it: one element a line, indented.
QByteArray ThreeMfPart(const Grid& g)
{
    QByteArray b = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<model unit=\"millimeter\" "
                   "xmlns=\"http://schemas.microsoft.com/3dmanufacturing/core/2015/02\">\n <resources>\n"
                   "  <object id=\"1\" type=\"model\">\n   <mesh>\n    <vertices>\n";
    for (int v = 0; v < g.Vertices(); ++v)
        b += "     <vertex x=\"" + QByteArray::number(g.X(v)) + "\" y=\"" + QByteArray::number(g.Y(v))
            + "\" z=\"" + QByteArray::number(g.Z(v)) + "\" />\n";
    b += "    </vertices>\n    <triangles>\n";
    for (const auto& f : g.faces)
        b += "     <triangle v1=\"" + QByteArray::number(f[0]) + "\" v2=\"" + QByteArray::number(f[1])
            + "\" v3=\"" + QByteArray::number(f[2]) + "\" />\n";
    b += "    </triangles>\n   </mesh>\n  </object>\n </resources>\n <build>\n  <item objectid=\"1\" />\n"
         " </build>\n</model>\n";
    return b;
}

QByteArray ThreeMfPackage(const Grid& g)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("grid.3mf"));
    {
        ZipWriter zip(path);
        zip.AddData(QStringLiteral("3D/3dmodel.model"), ThreeMfPart(g));
        zip.close();
    }
    QFile f(path);
    (void)f.open(QIODevice::ReadOnly);
    return f.readAll();
}

QByteArray Amf(const Grid& g)
{
    QByteArray b = "<?xml version=\"1.0\"?>\n<amf unit=\"millimeter\">\n<object id=\"1\"><mesh><vertices>\n";
    for (int v = 0; v < g.Vertices(); ++v)
        b += "<vertex><coordinates><x>" + QByteArray::number(g.X(v)) + "</x><y>" + QByteArray::number(g.Y(v))
            + "</y><z>" + QByteArray::number(g.Z(v)) + "</z></coordinates></vertex>\n";
    b += "</vertices><volume>\n";
    for (const auto& f : g.faces)
        b += "<triangle><v1>" + QByteArray::number(f[0]) + "</v1><v2>" + QByteArray::number(f[1])
            + "</v2><v3>" + QByteArray::number(f[2]) + "</v3></triangle>\n";
    b += "</volume></mesh></object>\n</amf>\n";
    return b;
}

template<class T> void Run(benchmark::State& state, const QByteArray& bytes)
{
    for (auto _ : state) {
        T t;
        std::unique_ptr<Shape> s(t.Import(bytes.constData(), size_t(bytes.size())));
        if (!s) state.SkipWithError("nothing imported");
        benchmark::DoNotOptimize(s.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_ImportOff(benchmark::State& state)
{
    Run<OFFTranslator>(state, Off(Grid(int(state.range(0)))));
}

void BM_ImportObj(benchmark::State& state)
{
    Run<OBJTranslator>(state, Obj(Grid(int(state.range(0)))));
}

void BM_ImportAsciiPly(benchmark::State& state)
{
    Run<PLYTranslator>(state, Ply(Grid(int(state.range(0))), false));
}

void BM_ImportBinaryPly(benchmark::State& state)
{
    Run<PLYTranslator>(state, Ply(Grid(int(state.range(0))), true));
}

void BM_Import3mf(benchmark::State& state)
{
    Run<ThreeMFTranslator>(state, ThreeMfPackage(Grid(int(state.range(0)))));
}

void BM_ImportAmf(benchmark::State& state)
{
    Run<AMFTranslator>(state, Amf(Grid(int(state.range(0)))));
}

} // namespace

BENCHMARK(BM_ImportOff)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportObj)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAsciiPly)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBinaryPly)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import3mf)->Arg(400000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAmf)->Arg(400000)->Unit(benchmark::kMillisecond);
