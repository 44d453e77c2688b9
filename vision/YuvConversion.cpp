#include "vision/YuvConversion.h"

#include "geometry/WrapPlaneAsMat.h"

#include <opencv2/core.hpp>

namespace {

inline int clamp255(int v)
{
    return v < 0 ? 0 : (v > 255 ? 255 : v);
}

// The chroma terms shared by the pixels of one sample pair or block.
struct Chroma
{
    int r = 0;
    int g = 0;
    int b = 0;
};

inline Chroma chromaOf(int u, int v)
{
    const int d = u - 128;
    const int e = v - 128;
    return { 409 * e + 128, -100 * d - 208 * e + 128, 516 * d + 128 };
}

inline quint32 pixel(int y, const Chroma& c)
{
    const int luma = 298 * (y - 16);
    return 0xFF000000u | quint32(clamp255((luma + c.r) >> 8)) << 16
        | quint32(clamp255((luma + c.g) >> 8)) << 8 | quint32(clamp255((luma + c.b) >> 8));
}

// Byte offsets inside one 4-byte sample pair.
struct PackedLayout
{
    int y0;
    int u;
    int y1;
    int v;
};
constexpr PackedLayout Uyvy { 1, 0, 3, 2 };
constexpr PackedLayout Yuy2 { 0, 1, 2, 3 };

// Converts count pixels from src, which holds available bytes. An odd last
// pixel takes the chroma of its own sample pair when that pair is whole, else
// of the pair before it, else neutral chroma.
template<const PackedLayout& L>
void convertPackedRun(const uchar* src, qint64 count, qint64 available, quint32* out)
{
    const qint64 pairs = count / 2;
    for (qint64 i = 0; i < pairs; ++i) {
        const uchar* s = src + 4 * i;
        const Chroma c = chromaOf(s[L.u], s[L.v]);
        out[2 * i] = pixel(s[L.y0], c);
        out[2 * i + 1] = pixel(s[L.y1], c);
    }
    if (count % 2 == 0) return;
    const uchar* last = src + 4 * pairs;
    Chroma c = chromaOf(128, 128);
    if (4 * pairs + 4 <= available)
        c = chromaOf(last[L.u], last[L.v]);
    else if (pairs > 0)
        c = chromaOf(last[L.u - 4], last[L.v - 4]);
    out[count - 1] = pixel(last[L.y0], c);
}

// The first plane when it holds rows of 2 bytes a pixel for the frame size.
const VisionPlane* packedPlane(QSize size, const VisionPlaneList& planes)
{
    if (planes.empty() || size.width() <= 0 || size.height() <= 0) return nullptr;
    const VisionPlane& p = planes.front();
    const qint64 rowBytes = 2 * qint64(size.width());
    if (!p.data || p.bytesPerLine < rowBytes) return nullptr;
    if (p.size > 0 && p.size < qint64(p.bytesPerLine) * (size.height() - 1) + rowBytes) return nullptr;
    return &p;
}

template<const PackedLayout& L> bool packedToRgb32(QSize size, const VisionPlaneList& planes, quint32* out)
{
    const VisionPlane* p = packedPlane(size, planes);
    if (!p || !out) return false;
    const int w = size.width();
    const int h = size.height();
    if (p->bytesPerLine == 2u * quint32(w)) {
        const qint64 count = qint64(w) * h;
        convertPackedRun<L>(p->data, count, 2 * count, out);
        return true;
    }
    for (int row = 0; row < h; ++row)
        convertPackedRun<L>(
            p->data + qint64(row) * p->bytesPerLine, w, p->bytesPerLine, out + qint64(row) * w);
    return true;
}

// Two rows of a 4:2:0 frame sharing one chroma row. The pointers never
// overlap, which lets the compiler keep the samples in registers.
void convert420Rows(const uchar* __restrict y0, const uchar* __restrict y1, const uchar* __restrict u,
    const uchar* __restrict v, int step, quint32* __restrict o0, quint32* __restrict o1, int width)
{
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const Chroma c = chromaOf(u[i * step], v[i * step]);
        o0[2 * i] = pixel(y0[2 * i], c);
        o0[2 * i + 1] = pixel(y0[2 * i + 1], c);
        o1[2 * i] = pixel(y1[2 * i], c);
        o1[2 * i + 1] = pixel(y1[2 * i + 1], c);
    }
    if (width % 2 != 0) {
        const Chroma c = chromaOf(u[pairs * step], v[pairs * step]);
        o0[width - 1] = pixel(y0[width - 1], c);
        o1[width - 1] = pixel(y1[width - 1], c);
    }
}

void convert420Row(const uchar* __restrict y0, const uchar* __restrict u, const uchar* __restrict v, int step,
    quint32* __restrict o0, int width)
{
    const int pairs = width / 2;
    for (int i = 0; i < pairs; ++i) {
        const Chroma c = chromaOf(u[i * step], v[i * step]);
        o0[2 * i] = pixel(y0[2 * i], c);
        o0[2 * i + 1] = pixel(y0[2 * i + 1], c);
    }
    if (width % 2 != 0) o0[width - 1] = pixel(y0[width - 1], chromaOf(u[pairs * step], v[pairs * step]));
}

cv::Mat packedLuma(QSize size, const VisionPlaneList& planes, int channel)
{
    const VisionPlane* p = packedPlane(size, planes);
    if (!p) return {};
    const cv::Mat pairs(size.height(), size.width(), CV_8UC2, p->data, std::size_t(p->bytesPerLine));
    cv::Mat luma;
    cv::extractChannel(pairs, luma, channel);
    return luma;
}

} // namespace

bool uyvyToRgb32(QSize size, const VisionPlaneList& planes, quint32* out)
{
    return packedToRgb32<Uyvy>(size, planes, out);
}

bool yuy2ToRgb32(QSize size, const VisionPlaneList& planes, quint32* out)
{
    return packedToRgb32<Yuy2>(size, planes, out);
}

bool nv12ToRgb32(QSize size, const VisionPlaneList& planes, quint32* out)
{
    const int w = size.width();
    const int h = size.height();
    if (planes.size() < 2 || w <= 0 || h <= 0 || !out) return false;
    const VisionPlane& luma = planes[0];
    const VisionPlane& chroma = planes[1];
    const qint64 chromaRowBytes = 2 * qint64((w + 1) / 2);
    const int chromaRows = (h + 1) / 2;
    if (!luma.data || !chroma.data || luma.bytesPerLine < quint32(w) || chroma.bytesPerLine < chromaRowBytes)
        return false;
    if (luma.size > 0 && luma.size < qint64(luma.bytesPerLine) * (h - 1) + w) return false;
    if (chroma.size > 0 && chroma.size < qint64(chroma.bytesPerLine) * (chromaRows - 1) + chromaRowBytes)
        return false;
    yuv420ToRgb32(luma.data, int(luma.bytesPerLine), chroma.data, int(chroma.bytesPerLine), chroma.data + 1,
        int(chroma.bytesPerLine), 2, out, w, h);
    return true;
}

void yuv420ToRgb32(const uchar* luma, int lumaBytesPerLine, const uchar* u, int uBytesPerLine, const uchar* v,
    int vBytesPerLine, int chromaStep, quint32* out, int width, int height)
{
    if (width <= 0 || height <= 0) return;
    for (int row = 0; row < height; row += 2) {
        quint32* o0 = out + qint64(row) * width;
        if (row + 1 < height)
            convert420Rows(luma, luma + lumaBytesPerLine, u, v, chromaStep, o0, o0 + width, width);
        else // an odd last row has no partner below it
            convert420Row(luma, u, v, chromaStep, o0, width);
        luma += 2 * qint64(lumaBytesPerLine);
        u += uBytesPerLine;
        v += vBytesPerLine;
    }
}

cv::Mat uyvyToGray(QSize size, const VisionPlaneList& planes)
{
    return packedLuma(size, planes, 1);
}

cv::Mat yuy2ToGray(QSize size, const VisionPlaneList& planes)
{
    return packedLuma(size, planes, 0);
}

cv::Mat planeToGray(QSize size, const VisionPlaneList& planes)
{
    if (planes.empty() || size.width() <= 0 || size.height() <= 0 || !planes.front().data
        || planes.front().bytesPerLine < quint32(size.width()))
        return {};
    cv::Mat out;
    return WrapPlaneAsMat(out, size, QList<VisionPlane> { planes.front() });
}
