#pragma once

// Layouts the strip optimiser hands back, as test cases: a jigsaw board whose
// pieces two runs of the search packed with its fit tolerance, and two
// instances of the published strip-packing sets (shirts and fu, their
// outlines as published) with a layout of each the optimiser finished,
// exact-clean on the floats.

#include "nesting/StripOptimizer.h"

#include <array>
#include <cstdint>
#include <vector>

namespace striplayouts {

struct Placed
{
    std::uint64_t item;
    int degrees;
    float x;
    float y;
};

struct Case
{
    float height;
    std::vector<StripOpt::ItemInput> items;
    StripOpt::Solution layout;
};

inline StripOpt::Solution Layout(const std::vector<Placed>& placed, double width)
{
    StripOpt::Solution s;
    s.stripWidth = width;
    for (const Placed& p : placed)
        s.placements.push_back({ p.item, float(p.degrees), double(p.x), double(p.y) });
    return s;
}

struct Outline
{
    std::uint64_t demand;
    std::vector<std::array<float, 2>> points;
};

// An instance whose items all take the same turns, and a layout of it.
inline Case Instance(float height, const std::vector<float>& rotations, const std::vector<Outline>& outlines,
    const std::vector<Placed>& placed, double width)
{
    Case c;
    c.height = height;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        StripOpt::ItemInput item;
        item.id = i;
        item.demand = outlines[i].demand;
        item.hasRotations = true;
        item.rotations = rotations;
        item.points = outlines[i].points;
        c.items.push_back(std::move(item));
    }
    c.layout = Layout(placed, width);
    return c;
}

// A side of a jigsaw piece: straight, a dovetail tab out of it, or the
// socket that takes one.
enum Side : char
{
    Flat = 'F',
    Tab = 'T',
    Socket = 'S'
};

// A 100 x 100 piece whose sides (bottom, right, top, left) carry dovetails
// 22 deep, 24 wide at the base and 36 at the tip, the outline's corner at
// the origin (the body 22 in where a tab stands out left or below).
inline StripOpt::ItemInput JigsawPiece(std::uint64_t id, const char sides[4])
{
    const float ox = sides[3] == Tab ? 22 : 0, oy = sides[0] == Tab ? 22 : 0;
    std::vector<std::array<float, 2>> p { { ox, oy } };
    // Along each side: the base and tip points at 38, 32, 68, 62 from its start.
    const auto side = [&](char kind, float x, float y, float ux, float uy, float nx, float ny) {
        if (kind == Flat) return;
        const float out = kind == Tab ? 22 : -22;
        p.push_back({ x + 38 * ux, y + 38 * uy });
        p.push_back({ x + 32 * ux + out * nx, y + 32 * uy + out * ny });
        p.push_back({ x + 68 * ux + out * nx, y + 68 * uy + out * ny });
        p.push_back({ x + 62 * ux, y + 62 * uy });
    };
    side(sides[0], ox, oy, 1, 0, 0, -1);
    p.push_back({ ox + 100, oy });
    side(sides[1], ox + 100, oy, 0, 1, 1, 0);
    p.push_back({ ox + 100, oy + 100 });
    side(sides[2], ox + 100, oy + 100, -1, 0, 0, 1);
    p.push_back({ ox, oy + 100 });
    side(sides[3], ox, oy + 100, 0, -1, -1, 0);
    StripOpt::ItemInput item;
    item.id = id;
    item.hasRotations = true;
    item.rotations = { 0, 90, 180, 270 };
    item.points = std::move(p);
    return item;
}

// The 20 pieces of a board 400 high (a layout of density 1 exists) and the
// search's best layout of them, 591.72 long, where dovetails sit up to
// 2.4e-4 off their sockets (the search's fit tolerance on its 1e-4 grid).
inline Case JigsawSearchBest()
{
    const char* sides[] = { "FTSF", "FTTS", "FSTS", "FSTT", "FFTT", "TSTF", "STST", "SSSS", "SSST", "SFST",
        "STTF", "TTTS", "TTSS", "TSTS", "TFTT", "STFF", "SSFS", "TSFT", "SSFT", "SFFT" };
    Case c;
    c.height = 400;
    for (std::uint64_t i = 0; i < 20; ++i)
        c.items.push_back(JigsawPiece(i, sides[i]));
    c.layout = Layout(
        { { 14, 270, 279.7192f, 122.0f }, { 4, 180, 122.0075f, 400.0f }, { 11, 90, 323.7194f, 100.0f },
            { 1, 0, 100.0077f, 200.0f }, { 3, 0, 447.719f, 200.0002f }, { 5, 270, 347.7192f, 200.0f },
            { 10, 180, 268.7154f, 400.0f }, { 17, 0, 79.7196f, 78.0f }, { 0, 0, 1.7196f, 0.0f },
            { 6, 180, 591.7187f, 400.0f }, { 12, 270, 247.7194f, 300.0f }, { 13, 270, 447.7187f, 100.0f },
            { 15, 0, 269.7189f, 300.0f }, { 19, 90, 101.7196f, 78.0f }, { 2, 0, 201.7194f, 0.0f },
            { 9, 90, 569.719f, 77.9999f }, { 18, 180, 122.0077f, 300.0002f }, { 8, 0, 347.7192f, 200.0f },
            { 16, 0, 369.7189f, 300.0f }, { 7, 90, 201.7194f, 0.0f } },
        591.718933f);
    return c;
}

// Another run's best layout of the same board, 732.06 long, two pieces
// side by side along the bottom a dovetail 3 grid steps into its socket
// and 10 steps above it. The moves that put it back share the 3 steps out
// between the pieces and their neighbours, to within the solve's tolerance
// of a step and a half each way: rounded at a half they part it by 2, and
// the pieces pushed past their neighbours made the board 754 long.
inline Case JigsawSearchBestHalfSteps()
{
    Case c = JigsawSearchBest();
    c.layout = Layout(
        { { 14, 0, 0.0f, 0.0f }, { 4, 0, 17.8269f, 144.0003f }, { 11, 0, 0.0f, 256.0f },
            { 1, 0, 132.057f, 0.0f }, { 3, 0, 141.7731f, 122.0f }, { 5, 0, 122.0f, 222.0003f },
            { 10, 0, 610.0568f, 122.0f }, { 17, 0, 483.1814f, 122.0021f }, { 0, 90, 363.7731f, 122.0f },
            { 6, 90, 422.0f, 243.8292f }, { 12, 0, 332.057f, 0.0f }, { 13, 0, 432.0568f, 0.0003f },
            { 15, 90, 463.7939f, 143.8292f }, { 19, 90, 322.0f, 246.1625f }, { 2, 0, 232.057f, 0.0f },
            { 9, 90, 622.0f, 244.0023f }, { 18, 90, 522.0f, 272.5782f }, { 8, 90, 632.0568f, 0.0f },
            { 16, 0, 632.0568f, 0.0f }, { 7, 0, 622.5816f, 244.0002f } },
        732.057007f);
    return c;
}

// Shirts: 99 copies of 8 garment pieces in a strip 40 high, and a finished
// layout 61.70 long (87.5 %).
inline Case ShirtsFinished()
{
    return Instance(40, { 0, 180 },
        {
            { 8, { { 0, 0 }, { 7, 1 }, { 7, 5 }, { 0, 7 }, { -1, 5 }, { -1, 4 }, { -2, 3 }, { -1, 2 } } },
            { 8,
                { { 0, 0 }, { 11, 0 }, { 12, 2 }, { 11, 3 }, { 11, 5 }, { 10, 6 }, { 6, 5 }, { 3, 6 },
                    { 0, 5 }, { -1, 3 } } },
            { 8,
                { { 0, 0 }, { 3, 0 }, { 3, -1 }, { 5, 0 }, { 8, 0 }, { 11, -1 }, { 12, 4 }, { 11, 8 },
                    { 7, 7 }, { 0, 7 } } },
            { 15, { { 0, 0 }, { 4, 0 }, { 4, 2 }, { 3, 3 }, { 0, 3 } } },
            { 15, { { 0, 0 }, { 8, 0 }, { 7, 1 }, { 1, 1 } } },
            { 15, { { 0, 0 }, { 4, 0 }, { 4, 1 }, { 0, 1 } } },
            { 15, { { 0, 0 }, { 3, 0 }, { 3, 1 }, { 0, 1 } } },
            { 15, { { 0, 0 }, { 8, 0 }, { 8, 2 }, { 6, 2 }, { 4, 1 }, { 3, 1 }, { 2, 2 }, { -1, 2 } } },
        },
        { { 2, 0, 0.0f, 1.0f }, { 2, 0, 0.004398346f, 10.0f }, { 2, 0, 0.0040016174f, 19.0f },
            { 2, 0, 0.02809906f, 28.0f }, { 2, 180, 23.004398f, 13.0f }, { 2, 180, 23.004398f, 22.0f },
            { 2, 180, 23.028301f, 31.0f }, { 2, 0, 12.059502f, 32.0f }, { 1, 0, 23.2f, 0.0f },
            { 1, 180, 36.0044f, 17.131401f }, { 1, 0, 24.317898f, 19.176098f },
            { 1, 0, 24.0891f, 26.604702f }, { 1, 180, 39.0595f, 40.0f }, { 1, 180, 44.0819f, 11.118099f },
            { 1, 0, 36.6468f, 15.212399f }, { 1, 180, 47.0468f, 26.5624f }, { 0, 180, 42.126f, 34.5824f },
            { 0, 180, 47.7014f, 40.0f }, { 0, 0, 44.6507f, 0.23339844f }, { 0, 0, 46.5505f, 6.7490997f },
            { 0, 0, 45.1262f, 26.729801f }, { 0, 0, 49.6468f, 15.565102f }, { 0, 0, 50.7016f, 32.9798f },
            { 0, 0, 54.7016f, 3.0f }, { 7, 180, 31.0107f, 7.7028008f }, { 7, 180, 31.032104f, 26.604702f },
            { 7, 180, 24.004398f, 15.0f }, { 7, 0, 53.5787f, 0.0f }, { 7, 0, 37.6944f, 13.122299f },
            { 7, 180, 60.4266f, 28.602299f }, { 7, 180, 31.004398f, 19.1759f }, { 7, 180, 43.2268f, 2.0f },
            { 7, 180, 44.5353f, 13.118099f }, { 7, 0, 53.2906f, 28.602299f },
            { 7, 0, 25.916603f, 32.714275f }, { 7, 0, 49.7014f, 23.236198f }, { 7, 0, 49.6951f, 25.236301f },
            { 7, 0, 13.799801f, 1.0f }, { 7, 180, 31.006f, 10.702801f }, { 3, 0, 38.2002f, 2.0f },
            { 3, 0, 53.7016f, 13.113201f }, { 3, 0, 24.059502f, 34.7143f }, { 3, 180, 61.7016f, 40.0f },
            { 3, 180, 61.7016f, 23.120499f }, { 3, 180, 53.7016f, 15.5713005f },
            { 3, 180, 61.7016f, 15.1203f }, { 3, 180, 61.7016f, 12.052799f },
            { 3, 180, 57.7016f, 13.008202f }, { 3, 0, 56.66f, 17.120499f }, { 3, 180, 58.6239f, 33.2692f },
            { 3, 180, 61.7016f, 26.460999f }, { 3, 180, 61.7016f, 36.6327f }, { 3, 0, 4.0098f, 37.0f },
            { 3, 180, 38.2f, 5.0f }, { 4, 180, 20.0098f, 40.0f }, { 4, 0, 14.055698f, 3.0f },
            { 4, 0, 53.7016f, 2.0f }, { 4, 180, 8.0f, 9.0f }, { 4, 180, 24.028301f, 24.0f },
            { 4, 180, 31.0057f, 8.702801f }, { 4, 180, 57.813f, 23.2322f }, { 4, 180, 8.0f, 36.0f },
            { 4, 180, 44.428f, 27.5822f }, { 4, 0, 15.200001f, 0.0f }, { 4, 180, 8.004398f, 18.0f },
            { 4, 0, 15.004398f, 5.0f }, { 4, 180, 20.7239f, 5.0f }, { 4, 180, 8.004002f, 27.0f },
            { 4, 0, 0.058898926f, 36.0f }, { 5, 180, 12.041302f, 39.0f }, { 5, 180, 12.0098f, 40.0f },
            { 5, 0, 31.6311f, 18.176098f }, { 5, 180, 4.0096016f, 38.0f }, { 5, 180, 12.058899f, 37.0f },
            { 5, 0, 0.0f, 39.0f }, { 5, 0, 48.7635f, 6.0621986f }, { 5, 0, 11.200001f, 0.0f },
            { 5, 180, 60.9344f, 17.120499f }, { 5, 0, 23.4314f, 38.7442f }, { 5, 180, 4.0051994f, 39.0f },
            { 5, 0, 57.7016f, 15.120499f }, { 5, 180, 49.7014f, 14.983101f }, { 5, 180, 35.5371f, 26.6045f },
            { 5, 180, 12.054199f, 38.0f }, { 6, 180, 57.7014f, 40.0f }, { 6, 180, 23.005901f, 23.0f },
            { 6, 0, 0.004398346f, 9.0f }, { 6, 0, 0.02809906f, 27.0f }, { 6, 0, 51.6237f, 32.0583f },
            { 6, 0, 5.0043983f, 9.0f }, { 6, 0, 23.894001f, 37.7143f }, { 6, 180, 61.6714f, 32.8481f },
            { 6, 0, 58.7016f, 30.658401f }, { 6, 0, 5.0f, 0.0f }, { 6, 0, 5.028099f, 27.0f },
            { 6, 180, 31.2901f, 11.702801f }, { 6, 180, 35.0044f, 18.1759f }, { 6, 0, 5.0040016f, 18.0f },
            { 6, 0, 54.7014f, 21.229301f } },
        61.7016f);
}

// Fu: 12 convex and concave pieces in a strip 38.0038 high, every quarter
// turn, and a finished layout 31.14 long (91.5 %).
inline Case FuFinished()
{
    return Instance(38.0038f, { 0, 90, 180, 270 },
        {
            { 1, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
            { 1, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } } },
            { 1, { { 0, 0 }, { 14, 0 }, { 14, 9 }, { 0, 9 } } },
            { 1, { { 0, 0 }, { 14, 0 }, { 7, 7 } } },
            { 1, { { 0, 9 }, { 0, 0 }, { 14, 9 } } },
            { 1, { { 0, 0 }, { 14, 0 }, { 14, 14 }, { 0, 14 } } },
            { 1, { { 0, 0 }, { 10, 4 }, { 10, 9 }, { 0, 9 } } },
            { 1, { { 0, 0 }, { 5, 0 }, { 5, 9 }, { 0, 9 } } },
            { 1, { { 0, 0 }, { 14, 0 }, { 14, 14 } } },
            { 1, { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 14 } } },
            { 1, { { 0, 8 }, { 4, 0 }, { 8, 8 } } },
            { 1, { { 0, 0 }, { 14, 0 }, { 7, 12 } } },
        },
        { { 5, 90, 14.0f, 0.0f }, { 2, 90, 9.0f, 14.0036f }, { 9, 90, 31.1419f, 11.8584f },
            { 0, 90, 20.0f, 28.0036f }, { 1, 180, 10.0f, 38.0038f }, { 8, 270, 14.0f, 14.0f },
            { 11, 180, 24.206f, 27.2676f }, { 6, 0, 20.0f, 29.0038f }, { 4, 90, 18.0f, 14.0037f },
            { 3, 180, 30.1418f, 11.8582f }, { 7, 0, 25.8898f, 22.0712f }, { 10, 270, 23.1418f, 8.8582f } },
        31.1419f);
}

} // namespace striplayouts
