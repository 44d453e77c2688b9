#include "vision/YuvConversion.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr int Width = 1920;
constexpr int Height = 1080;

std::vector<uchar> noise(std::size_t n)
{
    std::vector<uchar> bytes(n);
    std::mt19937 random(7);
    for (uchar& b : bytes)
        b = uchar(random());
    return bytes;
}

VisionPlane plane(std::vector<uchar>& bytes, int width, int height, int bytesPerLine)
{
    VisionPlane p;
    p.width = width;
    p.height = height;
    p.data = bytes.data();
    p.bytesPerLine = quint32(bytesPerLine);
    p.size = quint32(bytes.size());
    return p;
}

void nv12(benchmark::State& state)
{
    std::vector<uchar> luma = noise(std::size_t(Width) * Height);
    std::vector<uchar> chroma = noise(std::size_t(Width) * Height / 2);
    const VisionPlaneList planes { plane(luma, Width, Height, Width),
        plane(chroma, Width / 2, Height / 2, Width) };
    std::vector<quint32> out(std::size_t(Width) * Height);
    for (auto _ : state) {
        nv12ToRgb32(QSize(Width, Height), planes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void packed(benchmark::State& state, bool uyvy)
{
    std::vector<uchar> bytes = noise(std::size_t(Width) * Height * 2);
    const VisionPlaneList planes { plane(bytes, Width, Height, 2 * Width) };
    std::vector<quint32> out(std::size_t(Width) * Height);
    for (auto _ : state) {
        if (uyvy)
            uyvyToRgb32(QSize(Width, Height), planes, out.data());
        else
            yuy2ToRgb32(QSize(Width, Height), planes, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
}

void yuy2(benchmark::State& state)
{
    packed(state, false);
}

void uyvy(benchmark::State& state)
{
    packed(state, true);
}

void yuy2Grey(benchmark::State& state)
{
    std::vector<uchar> bytes = noise(std::size_t(Width) * Height * 2);
    const VisionPlaneList planes { plane(bytes, Width, Height, 2 * Width) };
    for (auto _ : state) {
        cv::Mat grey = yuy2ToGray(QSize(Width, Height), planes);
        benchmark::DoNotOptimize(grey.data);
    }
}

} // namespace

// One 1080p frame per iteration; 30 frames a second leave 33 ms each.
BENCHMARK(nv12)->Unit(benchmark::kMillisecond);
BENCHMARK(yuy2)->Unit(benchmark::kMillisecond);
BENCHMARK(uyvy)->Unit(benchmark::kMillisecond);
BENCHMARK(yuy2Grey)->Unit(benchmark::kMillisecond);
