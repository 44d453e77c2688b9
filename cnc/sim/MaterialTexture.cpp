/*
 * Paints tiling material pictures by arithmetic. A request by file name finds its entry in the
 * Materials table; shaderFor turns that entry into a function from a position (u, v) to a colour,
 * and generate calls the function once per pixel. The patterns are sums of lattice noise, rings
 * and round spots, seeded by the file name, so nothing is read from disk and no random state is
 * kept. Tiling holds as long as each term repeats after u or v grows by 1, a rule new shaders have
 * to keep. The cache behind its mutex is the one piece of shared state.
 */
#include "cnc/sim/MaterialTexture.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>

namespace {

constexpr double TwoPi = 6.28318530717958647692;

enum class Kind
{
    Flatsawn,
    Riftsawn,
    Peeled,
    Burl,
    Bamboo,
    Mdf,
    Painted,
    Plain,
    Brushed,
    Concrete,
    Cheese,
    Leopard,
    Fur,
    IceCream,
    Foam
};

struct Material
{
    // Serves as the lookup key and, through seedOf, as the seed of the pattern, so renaming an
    // entry also changes its picture.
    const char* file;
    Kind kind;
    QRgb light;
    // 0 for the Painted, Plain and Brushed kinds, whose shaders only scale the light colour.
    QRgb dark;
};

constexpr Material Materials[] = {
    { "WoodOakRedFlatsawn.jpg", Kind::Flatsawn, qRgb(208, 160, 120), qRgb(150, 96, 64) },
    { "WoodBambooGlulam.jpg", Kind::Bamboo, qRgb(224, 192, 136), qRgb(172, 130, 74) },
    { "WoodBasswoodPeeled.jpg", Kind::Peeled, qRgb(236, 222, 192), qRgb(204, 182, 146) },
    { "WoodBirchPeeled.jpg", Kind::Peeled, qRgb(232, 210, 170), qRgb(194, 160, 112) },
    { "WoodCedarAromaticFlatsawn.jpg", Kind::Flatsawn, qRgb(200, 124, 88), qRgb(138, 70, 50) },
    { "WoodCherryFlatsawn.jpg", Kind::Flatsawn, qRgb(198, 122, 82), qRgb(140, 76, 46) },
    { "WoodEucalyptFlatsawn.jpg", Kind::Flatsawn, qRgb(192, 112, 86), qRgb(134, 70, 54) },
    { "WoodFirFlatsawn.jpg", Kind::Flatsawn, qRgb(224, 182, 132), qRgb(168, 108, 68) },
    { "WoodMapleHardBurl.jpg", Kind::Burl, qRgb(224, 182, 126), qRgb(140, 94, 54) },
    { "WoodMapleHardPeeled.jpg", Kind::Peeled, qRgb(238, 218, 186), qRgb(208, 178, 138) },
    { "WoodOakRiftsawn.jpg", Kind::Riftsawn, qRgb(202, 166, 122), qRgb(150, 114, 74) },
    { "WoodOakWhiteRiftsawn.jpg", Kind::Riftsawn, qRgb(212, 182, 142), qRgb(160, 124, 84) },
    { "WoodPineFlatsawn.jpg", Kind::Flatsawn, qRgb(236, 202, 148), qRgb(188, 132, 72) },
    { "WoodWallnutBlackFlatsawn.jpg", Kind::Flatsawn, qRgb(124, 86, 58), qRgb(68, 44, 30) },
    { "MDF.jpg", Kind::Mdf, qRgb(178, 140, 98), qRgb(140, 104, 68) },
    { "PaintedWood10Pink.jpg", Kind::Painted, qRgb(236, 128, 170), 0 },
    { "PaintedWood11Black.jpg", Kind::Painted, qRgb(34, 34, 36), 0 },
    { "PaintedWood12Gray.jpg", Kind::Painted, qRgb(130, 130, 132), 0 },
    { "PaintedWood13White.jpg", Kind::Painted, qRgb(238, 238, 232), 0 },
    { "PaintedWood1Red.jpg", Kind::Painted, qRgb(198, 42, 40), 0 },
    { "PaintedWood2Orange.jpg", Kind::Painted, qRgb(232, 124, 36), 0 },
    { "PaintedWood3Yellow.jpg", Kind::Painted, qRgb(238, 204, 52), 0 },
    { "PaintedWood4Green.jpg", Kind::Painted, qRgb(62, 150, 72), 0 },
    { "PaintedWood5Teal.jpg", Kind::Painted, qRgb(22, 128, 128), 0 },
    { "PaintedWood6Aqua.jpg", Kind::Painted, qRgb(82, 198, 210), 0 },
    { "PaintedWood7Blue.jpg", Kind::Painted, qRgb(42, 90, 188), 0 },
    { "PaintedWood8Purple.jpg", Kind::Painted, qRgb(120, 62, 168), 0 },
    { "PaintedWood9Magenta.jpg", Kind::Painted, qRgb(198, 52, 158), 0 },
    { "MetalAluminumBrushed.jpg", Kind::Brushed, qRgb(198, 201, 206), 0 },
    { "MetalBrassBrushed.jpg", Kind::Brushed, qRgb(200, 164, 82), 0 },
    { "MetalCopperBrushed.jpg", Kind::Brushed, qRgb(192, 112, 72), 0 },
    { "Color10Black.jpg", Kind::Plain, qRgb(28, 28, 28), 0 },
    { "Color1Red.jpg", Kind::Plain, qRgb(204, 36, 36), 0 },
    { "Color2Orange.jpg", Kind::Plain, qRgb(240, 130, 30), 0 },
    { "Color3Yellow.jpg", Kind::Plain, qRgb(246, 214, 40), 0 },
    { "Color4Green.jpg", Kind::Plain, qRgb(46, 160, 66), 0 },
    { "Color5Turquoise.jpg", Kind::Plain, qRgb(40, 190, 180), 0 },
    { "Color6Blue.jpg", Kind::Plain, qRgb(36, 96, 210), 0 },
    { "Color7Purple.jpg", Kind::Plain, qRgb(124, 56, 180), 0 },
    { "Color8White.jpg", Kind::Plain, qRgb(244, 244, 244), 0 },
    { "Color9Gray.jpg", Kind::Plain, qRgb(136, 136, 136), 0 },
    { "Aircrete.jpg", Kind::Concrete, qRgb(206, 204, 198), qRgb(150, 148, 142) },
    { "FoodCheese.jpg", Kind::Cheese, qRgb(244, 204, 92), qRgb(200, 150, 50) },
    { "FurLeopard.jpg", Kind::Leopard, qRgb(222, 170, 96), qRgb(40, 28, 20) },
    { "Fur.jpg", Kind::Fur, qRgb(170, 168, 164), qRgb(96, 94, 92) },
    { "IceCream.jpg", Kind::IceCream, qRgb(250, 240, 222), qRgb(238, 156, 178) },
    { "zulmo.jpg", Kind::Foam, qRgb(120, 190, 200), qRgb(70, 130, 150) },
};

// A fixed hash: the same name gives the same picture in every process.
quint32 seedOf(const char* text)
{
    // FNV-1a over the bytes. The cast to quint8 keeps the result the same whether the platform's
    // char is signed or not.
    quint32 h = 2166136261u;
    for (const char* c = text; *c; ++c)
        h = (h ^ quint32(quint8(*c))) * 16777619u;
    return h;
}

// Scrambles the bits so that neighbouring inputs give unrelated outputs. Each step can be undone,
// so two different inputs never collide; 0 maps to 0.
quint32 mix(quint32 x)
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

// The fixed pseudo-random value of one lattice point, 0 to 1 with both ends possible. The mixes
// are nested rather than added, so that swapping i and j gives a different value; the products
// wrap at 32 bits by design of unsigned arithmetic.
double lattice(int i, int j, quint32 seed)
{
    return double(mix(seed ^ mix(quint32(i) * 0x9E3779B1u ^ mix(quint32(j) + 0x632BE5ABu)))) / 4294967295.0;
}

// Eases 0..1 with zero slope at both ends, so neighbouring noise cells join without a visible
// crease: 0.25 gives 0.156, 0.5 stays 0.5.
double smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Value noise on the unit torus with cellsU x cellsV cells: periodic in u and
// v, which is what makes every texture tile.
double noise(double u, double v, int cellsU, int cellsV, quint32 seed)
{
    const double x = u * cellsU;
    const double y = v * cellsV;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    // Wraps the cell index into 0..cellsU-1, also for a negative position, where % alone would
    // give a negative result. With 8 cells, -1 becomes 7 and 8 becomes 0.
    const int i0 = ((int(fx) % cellsU) + cellsU) % cellsU;
    const int j0 = ((int(fy) % cellsV) + cellsV) % cellsV;
    // The last cell interpolates towards cell 0, which closes the seam. With a single cell both
    // ends are the same point and the noise is constant along that axis.
    const int i1 = (i0 + 1) % cellsU;
    const int j1 = (j0 + 1) % cellsV;
    const double tx = smooth(x - fx);
    const double ty = smooth(y - fy);
    const double a = lattice(i0, j0, seed) + (lattice(i1, j0, seed) - lattice(i0, j0, seed)) * tx;
    const double b = lattice(i0, j1, seed) + (lattice(i1, j1, seed) - lattice(i0, j1, seed)) * tx;
    return a + (b - a) * ty;
}

// Adds layers of noise, each with twice the cells and half the weight of the one before. Doubling
// keeps the cell counts whole, so each layer still tiles. Dividing by the total weight (0.875 for
// three octaves) keeps the result within 0 to 1; octaves must be at least 1, or this is 0/0.
double fbm(double u, double v, int cellsU, int cellsV, int octaves, quint32 seed)
{
    double sum = 0.0;
    double amplitude = 0.5;
    double total = 0.0;
    for (int o = 0; o < octaves; ++o) {
        sum += amplitude * noise(u, v, cellsU << o, cellsV << o, seed + quint32(o) * 101u);
        total += amplitude;
        amplitude *= 0.5;
    }
    return sum / total;
}

QRgb blend(QRgb a, QRgb b, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    return qRgb(int(std::lround(qRed(a) + (qRed(b) - qRed(a)) * t)),
        int(std::lround(qGreen(a) + (qGreen(b) - qGreen(a)) * t)),
        int(std::lround(qBlue(a) + (qBlue(b) - qBlue(a)) * t)));
}

QRgb shade(QRgb c, double factor)
{
    const auto channel = [factor](int v) { return std::clamp(int(std::lround(v * factor)), 0, 255); };
    return qRgb(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)));
}

// Growth rings: an integer number of rings across v keeps the phase periodic.
double ringDarkness(double phase)
{
    // The position within the current ring. Cubed, 0.5 gives 0.125 and 0.9 gives 0.729; at the
    // next whole phase the value drops back to 0, which draws the sharp line between rings.
    const double t = phase - std::floor(phase);
    // Early wood lightens slowly, late wood darkens towards the ring's end.
    return std::pow(t, 3.0);
}

double fibres(double u, double v, quint32 seed)
{
    // Long along the grain (u), fine across it (v).
    return noise(u, v, 6, 160, seed) * 0.6 + noise(u, v, 12, 320, seed + 7u) * 0.4;
}

// Distance on the unit torus, so features crossing an edge continue on the other side.
double torusDistance(double u1, double v1, double u2, double v2)
{
    // Going round the edge may be shorter: 0.02 and 0.98 are 0.96 apart directly but 0.04 across
    // the seam. Both coordinates must lie within 0 to 1.
    double du = std::abs(u1 - u2);
    double dv = std::abs(v1 - v2);
    du = std::min(du, 1.0 - du);
    dv = std::min(dv, 1.0 - dv);
    return std::sqrt(du * du + dv * dv);
}

// Centre and radius of a round feature, as fractions of the texture's side.
struct Spot
{
    double u;
    double v;
    double r;
};

// Reads centre and radius from three separate lattice columns, so a seed gives the same spots
// every time. Spots may overlap; the shaders then take the first one in the list that matches.
std::vector<Spot> spots(int count, double minR, double maxR, quint32 seed)
{
    std::vector<Spot> out;
    out.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        out.push_back(
            { lattice(i, 1, seed), lattice(i, 2, seed), minR + (maxR - minR) * lattice(i, 3, seed) });
    return out;
}

using Shader = std::function<QRgb(double u, double v)>;

// The colours, the seed and any spot list are captured by value, so the returned function stays
// usable without the Material. Spot lists are built here once, not per pixel.
Shader shaderFor(const Material& m)
{
    const quint32 seed = seedOf(m.file);
    const QRgb light = m.light;
    const QRgb dark = m.dark;
    switch (m.kind) {
    case Kind::Flatsawn:
        return [=](double u, double v) {
            // Cathedral figure: rings bent into arches along the board.
            const double warp = 1.6 * fbm(u, v, 2, 2, 3, seed) + 0.35 * std::sin(TwoPi * u);
            // The factor of v has to be a whole number: from v = 0 to 1 the phase then grows by
            // exactly 9 rings and the fraction matches at the seam. The warp repeats by itself.
            const double ring = ringDarkness(9.0 * v + 2.0 * warp);
            return blend(light, dark, 0.65 * ring + 0.3 * fibres(u, v, seed) - 0.1);
        };
    case Kind::Riftsawn:
        return [=](double u, double v) {
            const double warp = 0.25 * fbm(u, v, 2, 4, 3, seed);
            // The warp shifts a ring by at most 0.75 of its width here, against more than three
            // rings in the flatsawn figure, so these rings stay nearly straight.
            const double ring = ringDarkness(24.0 * v + warp * 3.0);
            // The rays of oak cut across the rings as short light flecks.
            const double fleck = noise(u, v, 24, 6, seed + 3u) > 0.82 ? 0.25 : 0.0;
            // Subtracting the fleck moves the colour towards light; blend absorbs a negative sum.
            return blend(light, dark, 0.5 * ring + 0.35 * fibres(u, v, seed) - fleck);
        };
    case Kind::Peeled:
        return [=](double u, double v) {
            // A veneer peeled round the log: few, wide, wandering rings.
            const double warp = 2.5 * fbm(u, v, 2, 3, 4, seed);
            const double ring = ringDarkness(3.0 * v + warp);
            return blend(light, dark, 0.45 * ring + 0.3 * fibres(u, v, seed));
        };
    case Kind::Burl:
        return [=](double u, double v) {
            const double swirl = fbm(u, v, 4, 4, 4, seed);
            // The phase comes from noise alone, without a term in v, so the rings follow the
            // noise's contours and close into swirls instead of crossing the board.
            const double ring = ringDarkness(7.0 * swirl + 2.0 * fbm(u, v, 8, 8, 2, seed + 9u));
            const double eye = noise(u, v, 20, 20, seed + 5u) > 0.86 ? 0.5 : 0.0;
            return blend(light, dark, 0.55 * ring + 0.15 * noise(u, v, 64, 64, seed) + eye);
        };
    case Kind::Bamboo:
        return [=](double u, double v) {
            // Glued strips across v, each its own shade, with the darker nodes of the cane.
            constexpr int Strips = 8;
            // The cap matters only for v = 1, which would otherwise select a ninth strip; generate
            // samples strictly below 1.
            const int strip = std::min(Strips - 1, int(v * Strips));
            const double tone = 0.35 * lattice(strip, 0, seed);
            const double nodeAt = lattice(strip, 4, seed);
            double du = std::abs(u - nodeAt);
            du = std::min(du, 1.0 - du);
            const double node = du < 0.012 ? 0.45 : 0.0;
            // Darkens the outer 3 % at each side of a strip. At 256 pixels a strip is 32 rows high
            // and one row per side qualifies, giving a two-row glue line. The texture's own seam
            // falls on such a joint.
            const double edge = std::abs(v * Strips - (strip + 0.5)) > 0.47 ? 0.3 : 0.0;
            return blend(light, dark, tone + 0.3 * fibres(u, v, seed) + node + edge);
        };
    case Kind::Mdf:
        return [=](double u, double v) {
            // Pressed fibres: a fine, even speckle without grain.
            return blend(light, dark,
                0.25 + 0.45 * (noise(u, v, 128, 128, seed) - 0.5) + 0.2 * noise(u, v, 16, 16, seed));
        };
    case Kind::Painted:
        return [=](double u, double v) {
            // The grain still shows faintly through the paint.
            const double warp = 1.6 * fbm(u, v, 2, 2, 3, seed);
            const double ring = ringDarkness(9.0 * v + 2.0 * warp);
            // The factor stays between 0.93 and 1.03, so the grain remains a hint and the paint
            // keeps its colour.
            return shade(light, 1.03 - 0.06 * ring - 0.04 * fibres(u, v, seed));
        };
    case Kind::Plain:
        return [=](double u, double v) { return shade(light, 0.98 + 0.04 * noise(u, v, 32, 32, seed)); };
    case Kind::Brushed:
        return [=](double u, double v) {
            // Fine scratches along u, a slow sheen across the sheet.
            const double streak = noise(u, v, 3, 256, seed) * 0.6 + noise(u, v, 8, 128, seed + 1u) * 0.4;
            // One cell along u makes the first octave constant in that direction; only the second,
            // with two cells, varies along the scratches.
            const double sheen = fbm(u, v, 1, 2, 2, seed + 2u);
            return shade(light, 0.82 + 0.22 * streak + 0.12 * sheen);
        };
    case Kind::Concrete: {
        // Radii of about 1 to 3.6 pixels at size 256. Each pixel may test all 220 pores, which
        // makes this a costly shader and one reason to go through cached().
        const std::vector<Spot> pores = spots(220, 0.004, 0.014, seed);
        return [=](double u, double v) {
            for (const Spot& s : pores)
                if (torusDistance(u, v, s.u, s.v) < s.r) return shade(dark, 0.8);
            return blend(light, dark, 0.35 * fbm(u, v, 16, 16, 3, seed));
        };
    }
    case Kind::Cheese: {
        const std::vector<Spot> holes = spots(14, 0.03, 0.08, seed);
        return [=](double u, double v) {
            for (const Spot& s : holes) {
                const double d = torusDistance(u, v, s.u, s.v);
                // Shades a hole from 0.5 at the rim to fully dark at its centre. The surrounding
                // cheese reaches at most 0.2, so the rim stays visible.
                if (d < s.r) return blend(light, dark, 0.5 + 0.5 * (1.0 - d / s.r));
            }
            return blend(light, dark, 0.2 * fbm(u, v, 8, 8, 3, seed));
        };
    }
    case Kind::Leopard: {
        const std::vector<Spot> rosettes = spots(26, 0.035, 0.06, seed);
        return [=](double u, double v) {
            const double wobble = 0.012 * (noise(u, v, 24, 24, seed) - 0.5);
            for (const Spot& s : rosettes) {
                const double d = torusDistance(u, v, s.u, s.v) + wobble;
                // The inner test has to come first. With r = 0.05 the centre reaches to 0.031 and
                // the dark ring from there to 0.05; the wobble moves both borders by up to 0.006.
                if (d < s.r * 0.62) return shade(light, 0.78);
                if (d < s.r) return dark;
            }
            return shade(light, 0.95 + 0.1 * noise(u, v, 48, 48, seed + 4u));
        };
    }
    case Kind::Fur:
        return [=](double u, double v) {
            // Hairs lying along a slowly bending direction.
            // The offset is itself periodic, so the hairs still meet across the edges.
            const double bend = 0.06 * fbm(u, v, 2, 2, 2, seed);
            // The shifted coordinates can exceed 1; noise wraps the cell index, so that is
            // allowed.
            const double hair = noise(u + bend, v + bend, 8, 200, seed + 6u);
            return blend(light, dark, 0.2 + 0.7 * hair * hair);
        };
    case Kind::IceCream:
        return [=](double u, double v) {
            // Whole factors of u and v make the diagonal stripes meet at the edges.
            const double swirl = std::sin(TwoPi * (2.0 * u + 1.0 * v) + 5.0 * fbm(u, v, 3, 3, 3, seed));
            return blend(light, dark, 0.5 + 0.5 * swirl + 0.1 * noise(u, v, 64, 64, seed));
        };
    case Kind::Foam:
        return [=](double u, double v) {
            // Closed cells: a dark rim where the distance to the cell pattern changes fast.
            const double cells = noise(u, v, 40, 40, seed);
            return blend(light, dark, std::abs(cells - 0.5) < 0.06 ? 0.8 : 0.25 * cells);
        };
    }
    // Not reached while each Kind has its case above. A new Kind needs one too, because generate
    // calls the result without testing it and an empty function throws.
    return {};
}

} // namespace

QImage MaterialTexture::generate(const QString& file, int size)
{
    // The name has to match exactly, including case. An unknown name or a size below 1 gives a
    // null image.
    const Material* material = nullptr;
    for (const Material& m : Materials)
        if (file == QLatin1String(m.file)) material = &m;
    if (!material || size <= 0) return {};
    const Shader shader = shaderFor(*material);
    QImage image(size, size, QImage::Format_RGB32);
    // Samples pixel centres, so the last column and the first of the next tile are one normal
    // pixel step apart and no column is doubled at the seam.
    for (int y = 0; y < size; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < size; ++x)
            line[x] = shader((x + 0.5) / size, (y + 0.5) / size);
    }
    return image;
}

// The lock is held while the picture is made, so two threads asking for the same name cannot both
// generate it; a request for another name waits as well. Null results are stored too. The returned
// QImage shares its pixels with the stored one until somebody writes to it.
QImage MaterialTexture::cached(const QString& file)
{
    static QMutex mutex;
    static QHash<QString, QImage> images;
    QMutexLocker lock(&mutex);
    auto found = images.constFind(file);
    if (found != images.constEnd()) return *found;
    const QImage image = generate(file);
    images.insert(file, image);
    return image;
}

QStringList MaterialTexture::names()
{
    QStringList list;
    for (const Material& m : Materials)
        list.append(QLatin1String(m.file));
    return list;
}
