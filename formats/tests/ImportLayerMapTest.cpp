/*
 * Exercises two import helpers: a map that groups shapes by colour and then moves each group to a
 * layer, and a decoder that turns one-bit BMP bytes into a QImage. The map tests add shapes first,
 * call AssignLayers once per map, and then read the result back as an index into the fixture's
 * layer table. The decoder tests build files in memory and check the numeric result code, and on
 * success the pixels.
 */
#include "formats/registry/ImportLayerMap.h"
#include "formats/registry/DecodeMonoBmp.h"

#include "FormatsTestSupport.h"

#include <QBuffer>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class ImportLayerMapTest : public ::testing::Test
{
protected:
    // The map works with raw pointers while the vector owns the shapes; growing the vector moves
    // only the unique_ptrs, so pointers returned earlier stay valid.
    PathShape* Make()
    {
        shapes.push_back(std::make_unique<PathShape>());
        return shapes.back().get();
    }
    int LayerOf(const Shape* s) { return layers.IndexOf(s->GetLayer()); }

    ScopedLayerTable layers;
    ImportLayerMap map;
    std::vector<std::unique_ptr<PathShape>> shapes;
};

TEST_F(ImportLayerMapTest, PaletteColourLandsOnItsLayer)
{
    PathShape* a = Make();
    PathShape* b = Make();
    map.AddShape(PaletteColour(5), a);
    map.AddShape(PaletteColour(5), b);
    // The entry number is one-based: the first entry gives 1, which leaves 0 for a shape in no
    // entry.
    EXPECT_EQ(a->UserField, 1u);
    EXPECT_EQ(map.Entries().size(), 1);
    map.AssignLayers();
    EXPECT_EQ(LayerOf(a), 5);
    EXPECT_EQ(LayerOf(b), 5);
    EXPECT_EQ(a->UserField, 0u) << "the entry number is only kept while importing";
}

TEST_F(ImportLayerMapTest, FirstColourKeepsTheSharedNearestEntry)
{
    ScopedPreferences prefs;
    // All three are nearest to entry 3 (#00E000).
    PathShape* first = Make();
    PathShape* second = Make();
    PathShape* third = Make();
    map.AddShape(QColor(0, 230, 0), first);
    map.AddShape(QColor(0, 200, 0), second);
    map.AddShape(QColor(0, 222, 0), third);
    EXPECT_EQ(map.Entries()[1].layer, 3) << "proposed before the assignment";
    // Conflicts are settled in entry order. Green 200 is 24 away from 224 but 40 from 160, so the
    // second group falls back to layer 11; the third then finds both taken and gets layer 0.
    map.AssignLayers();
    EXPECT_EQ(LayerOf(first), 3);
    EXPECT_EQ(LayerOf(second), 11) << "the nearest colour nobody holds (#00A000)";
    EXPECT_EQ(LayerOf(third), 0) << "no free colour near enough: the lowest free layer";
}

TEST_F(ImportLayerMapTest, ColourFarFromThePaletteTakesTheLowestFreeLayer)
{
    ScopedPreferences prefs;
    prefs->LooseColorMatch = false;
    PathShape* black = Make();
    PathShape* odd = Make();
    map.AddShape(QColor(0, 0, 0), black);
    map.AddShape(QColor(60, 200, 140), odd);
    map.AssignLayers();
    EXPECT_EQ(LayerOf(black), 0);
    EXPECT_EQ(LayerOf(odd), 1) << "both palette searches answer -1";
}

TEST_F(ImportLayerMapTest, ToolLayersOnlyWhenMatchingThem)
{
    ScopedPreferences prefs;
    PathShape* a = Make();
    PathShape* b = Make();
    map.AddShape(PaletteColour(30), a);
    map.AddShape(PaletteColour(31), b);
    map.AssignLayers();
    EXPECT_LT(LayerOf(a), 30);
    EXPECT_LT(LayerOf(b), 30);

    ImportLayerMap matching;
    // Set after the map is constructed, so the preference has to take effect when shapes are added
    // or layers assigned.
    prefs->MatchToolLayerColors = true;
    PathShape* c = Make();
    matching.AddShape(PaletteColour(31), c);
    matching.AssignLayers();
    EXPECT_EQ(LayerOf(c), 31);
}

TEST_F(ImportLayerMapTest, GroupsBeyondTheFreeLayersLandOnZero)
{
    ScopedPreferences prefs;
    prefs->LooseColorMatch = false;
    // Colours near no palette entry, so every group takes a free layer in turn.
    QList<QColor> colours;
    // The size check is repeated in all three loops so that collection stops at exactly 34: one
    // group for each of the layers 0 to 29, plus four left over.
    for (int r = 20; r < 256 && colours.size() < 34; r += 37)
        for (int g = 20; g < 256 && colours.size() < 34; g += 37)
            for (int b = 20; b < 256 && colours.size() < 34; b += 37)
                if (FindPaletteIndex(QColor(r, g, b), true) == -1) colours.append(QColor(r, g, b));
    ASSERT_EQ(colours.size(), 34);
    QList<PathShape*> made;
    for (const QColor& c : colours) {
        made.append(Make());
        map.AddShape(c, made.last());
    }
    map.AssignLayers();
    for (int i = 0; i < 30; ++i)
        EXPECT_EQ(LayerOf(made[i]), i);
    // The shapes go to layer 0 while their entry keeps -1, which tells these groups apart from
    // entry 0, the real holder of that layer.
    for (int i = 30; i < 34; ++i) {
        EXPECT_EQ(LayerOf(made[i]), 0) << i;
        EXPECT_EQ(map.Entries()[i].layer, -1);
    }
}

TEST_F(ImportLayerMapTest, RemovalsAndCopies)
{
    PathShape* a = Make();
    PathShape* b = Make();
    PathShape* copy = Make();
    PathShape* stranger = Make();
    map.AddShape(PaletteColour(2), a);
    map.AddShape(PaletteColour(7), b);
    map.AddShapeLike(a, copy);
    EXPECT_EQ(copy->UserField, 1u);
    // A shape without an entry gives the new one nothing to join; the list checks below would show
    // it if it had landed in either group.
    map.AddShapeLike(stranger, Make());
    EXPECT_EQ(map.RemoveShape(stranger), 0) << "never added";
    // Membership is held twice, in the entry's shape list and in an index by shape. The wrong
    // colour clears only the index, so the RemoveShape call that follows returns 0 and b remains
    // listed.
    EXPECT_EQ(map.RemoveShapeOfColor(PaletteColour(9), b), 1)
        << "no entry for the colour, still out of the index";
    EXPECT_EQ(map.RemoveShape(b), 0);
    EXPECT_EQ(map.Entries()[1].shapes.size(), 1) << "only the index was left";
    EXPECT_EQ(map.RemoveShapeOfColor(PaletteColour(2), a), 1);
    EXPECT_EQ(map.Entries()[0].shapes, QList<Shape*>({ copy }));

    // An emptied group still takes its layer.
    EXPECT_EQ(map.RemoveShape(copy), 1);
    // A layer outside the table shows that AssignLayers really replaces b's layer. It also leaves
    // b no pointer to this local once the test body ends.
    Layer marker;
    b->SetLayer(&marker);
    map.AssignLayers();
    EXPECT_EQ(map.Entries()[0].layer, 2);
    EXPECT_EQ(map.Entries()[1].layer, 7);
    EXPECT_EQ(LayerOf(b), 7) << "b stayed in its entry's list";
    EXPECT_EQ(stranger->GetLayer(), nullptr);
}

// A BMP file with the given header fields and rows (bottom row first).
QByteArray Bmp(int width, int height, int bits, int compression, const QList<QByteArray>& rows)
{
    // 62 bytes are the 14-byte file header, the 40-byte info header and two 4-byte palette
    // entries, which stay zero.
    QByteArray b(62, '\0');
    b[0] = 'B';
    b[1] = 'M';
    // The integer type decides how many bytes are written, so 16-bit fields need their own helper
    // to leave the neighbouring field alone.
    auto put32 = [&](int at, qint32 v) { qToLittleEndian(v, b.data() + at); };
    auto put16 = [&](int at, qint16 v) { qToLittleEndian(v, b.data() + at); };
    put32(10, 62);
    put32(14, 40);
    put32(18, width);
    put32(22, height);
    put16(26, 1);
    put16(28, qint16(bits));
    put32(30, compression);
    // The two resolutions differ so that swapped axes would be noticed.
    put32(38, 3780);
    put32(42, 2835);
    for (const QByteArray& r : rows)
        b.append(r);
    return b;
}

TEST(DecodeMonoBmp, Kinds)
{
    QImage image;
    EXPECT_EQ(DecodeMonoBmp(QByteArray(49, 'B'), image), 4);
    EXPECT_EQ(DecodeMonoBmp(QByteArray(60, 'x'), image), 4) << "no BM signature";
    // These files carry no pixel rows, yet the answer is 3 and not 4: the kind is judged before
    // the data length.
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, 2, 4, 0, {}), image), 3);
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, 2, 1, 1, {}), image), 3);
    EXPECT_EQ(DecodeMonoBmp(Bmp(0, 2, 1, 0, {}), image), 3);
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, -2, 1, 0, {}), image), 3) << "top-down files are not read";
    EXPECT_TRUE(image.isNull());
}

TEST(DecodeMonoBmp, RowsArePaddedAndBottomUp)
{
    // 10 pixels: two bytes of data, padded to four.
    const QByteArray bottom("\xC0\x40\xAA\xAA", 4);
    const QByteArray top("\x81\xFF\x55\x55", 4);
    QImage image;
    ASSERT_EQ(DecodeMonoBmp(Bmp(10, 2, 1, 0, { bottom, top }), image), 0);
    ASSERT_EQ(image.width(), 10);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.format(), QImage::Format_Mono);
    EXPECT_EQ(image.dotsPerMeterX(), 3780);
    EXPECT_EQ(image.dotsPerMeterY(), 2835);
    EXPECT_EQ(uchar(image.constScanLine(0)[0]), 0x81);
    // Ten pixels fill one byte and the top two bits of the next, hence the 0xC0 mask.
    EXPECT_EQ(uchar(image.constScanLine(0)[1]) & 0xC0, 0xC0);
    EXPECT_EQ(uchar(image.constScanLine(1)[0]), 0xC0);
    EXPECT_EQ(uchar(image.constScanLine(1)[1]) & 0xC0, 0x40);
    EXPECT_EQ(uchar(image.constScanLine(1)[1]) & 0x3F, 0) << "bits past the width are not copied";
}

TEST(DecodeMonoBmp, ShortOrOverflowingDataFailsBeforeAllocating)
{
    QImage image;
    const QByteArray row("\xFF\xFF\x00\x00", 4);
    // Three rows need 4 + 4 + 2 = 10 bytes, and only 8 are present.
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, 3, 1, 0, { row, row }), image), 4) << "one row missing";
    // The last row needs its first two bytes only.
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, 2, 1, 0, { row, row.left(2) }), image), 0);
    // Five bytes, one short of the six that were just enough above.
    EXPECT_EQ(DecodeMonoBmp(Bmp(10, 2, 1, 0, { row, row.left(1) }), image), 4);
    // Sizes that would need gigabytes are refused from the header alone.
    EXPECT_EQ(DecodeMonoBmp(Bmp(0x7FFFFFFF, 0x7FFFFFFF, 1, 0, { row }), image), 4);
    // Eight by one pixels need a single byte, which is present, so only the negative data offset
    // can cause the failure.
    QByteArray offset = Bmp(8, 1, 1, 0, { row });
    qToLittleEndian(qint32(-1), offset.data() + 10);
    EXPECT_EQ(DecodeMonoBmp(offset, image), 4);
}

} // namespace
