/*
 * Checks bar codes and markers from the table of types to the finished outline. A type key selects
 * name, limits and options; the content is evaluated, with control characters and serial numbers
 * filled in, and becomes a symbol, drawn by zint for bar codes or from an OpenCV dictionary for
 * markers. GetPath gives the outline, scaled to the shape's width. After fields are set directly,
 * SettingsChanged has to be called so that the outline follows them. When no valid symbol results,
 * LastError holds the reason and the outline is a cross.
 */
#include "ShapeTestSupport.h"

#include "app/Preferences.h"
#include "core/VariableTextSettings.h"
#include "shapes/ShapeCopier.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/barcode/BarCodeSymbol.h"
#include "shapes/barcode/BarCodeTypeTable.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

std::unique_ptr<BarCodeShape> BarCode(int type, const QByteArray& content, float width)
{
    auto b = std::make_unique<BarCodeShape>();
    b->BarCodeType = type;
    b->Content = content;
    // The shape stores half its width; the height is not set here, because it follows from the
    // symbol.
    b->HalfWidth = width * 0.5f;
    b->SettingsChanged();
    return b;
}

// The outline is two diagonals over a square of the shape's width.
void ExpectErrorCross(BarCodeShape& b)
{
    // The path is fetched before HalfHeight is compared, since that value belongs to the outline
    // built last.
    PathShape* path = b.GetPath();
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->prims().size(), 2);
    ASSERT_EQ(path->verts().size(), 4);
    const float hw = b.HalfWidth;
    EXPECT_EQ(path->verts()[0].pos, Point2(-hw, -hw));
    EXPECT_EQ(path->verts()[1].pos, Point2(hw, hw));
    EXPECT_EQ(path->verts()[2].pos, Point2(hw, -hw));
    EXPECT_EQ(path->verts()[3].pos, Point2(-hw, hw));
    EXPECT_FLOAT_EQ(b.HalfHeight, hw);
}

QString PathData(const QByteArray& svg)
{
    // Takes the data of the first path. A missing path and one with empty data both give an empty
    // string, so a test that must tell them apart has to look at the SVG itself.
    const QRegularExpression re(QStringLiteral("<path d=\"([^\"]*)\""));
    return re.match(QString::fromUtf8(svg)).captured(1);
}

} // namespace

TEST(BarCodeTypeTable, HoldsThirtyTypesWithTheirOptions)
{
    const BarCodeTypeTable table = BuildBarCodeTypeTable();
    // Dereferences without checking, so it may be used only with keys that are in the table. The
    // loop below asserts that for every key looked up afterwards.
    auto at = [&](int key) -> const BarCodeTypeInfo& { return *table.constFind(key); };
    const QList<int> keys { 2, 4, 7, 86, 9, 73, 25, 20, 16, 13, 69, 34, 37, 18, 55, 56, 84, 71, 58, 97, 145,
        92, 116, 142, 256, 257, 258, 259, 261, 262 };
    EXPECT_EQ(table.size(), 30);
    for (int k : keys) {
        ASSERT_TRUE(table.contains(k)) << k;
        EXPECT_EQ(at(k).Symbology, k);
        // In this table the marker families have the keys from 256 up, and the keys below are bar
        // code symbologies.
        EXPECT_EQ(at(k).IsMarker(), k >= 256) << k;
    }
    EXPECT_EQ(at(9).Name, QStringLiteral("Code 39"));
    EXPECT_EQ(at(9).MaxLength, 85);
    EXPECT_EQ(at(73).Name, QStringLiteral("VIN"));
    EXPECT_EQ(at(73).MaxLength, 17);
    EXPECT_TRUE(at(20).SupportsGS1);
    EXPECT_TRUE(at(20).CanShowText);
    EXPECT_FALSE(at(37).CanShowText);
    EXPECT_EQ(at(262).MarkerDictionary, 15);
    EXPECT_EQ(at(259).MarkerDictionary, 20);
    EXPECT_EQ(at(259).TranslatedName(), QStringLiteral("AprilTag 36h11"));

    const BarCodeOption& qr = at(58).Options[0];
    EXPECT_TRUE(qr.Enabled);
    EXPECT_EQ(qr.Label, QStringLiteral("Error Correction Level"));
    // The values are what gets stored and the names what is shown, entry by entry: level 4 is
    // called Very High.
    EXPECT_EQ(qr.Values, (QList<int32_t> { 1, 2, 3, 4 }));
    EXPECT_EQ(qr.Names.last(), QStringLiteral("Very High"));
    EXPECT_FALSE(at(58).Options[1].Enabled);

    const BarCodeOption& size = at(71).Options[1];
    EXPECT_EQ(size.Kind, BarCodeOption::GeneratedChoice);
    // Entry 0 leaves the size open. The square sizes end at entry 24 with 144 x 144, the plain
    // rectangles at 30, and the DMRE sizes fill the rest up to 48.
    ASSERT_EQ(size.Values.size(), 49);
    ASSERT_EQ(size.Names.size(), 49);
    EXPECT_EQ(size.Names[0], QStringLiteral("Auto"));
    EXPECT_EQ(size.Names[24], QStringLiteral("144 x 144"));
    EXPECT_EQ(size.Names[30], QStringLiteral("16 x 48"));
    EXPECT_EQ(size.Names[31], QStringLiteral("8 x 48 (DMRE)"));
    EXPECT_EQ(size.Names[48], QStringLiteral("26 x 64 (DMRE)"));
    const BarCodeOption& square = at(71).Options[2];
    EXPECT_EQ(square.Kind, BarCodeOption::Switch);
    EXPECT_EQ(square.Default, 100);
    EXPECT_EQ(at(13).Options[1].Values, MakeIntRange(7, 12));
    EXPECT_EQ(at(37).Options[1].Default, 9);
    // With three arguments the first value stands alone in front of the run from the second to the
    // third, both included.
    EXPECT_EQ(MakeIntRange(-1, 3, 5), (QList<int32_t> { -1, 3, 4, 5 }));

    // A key that is not in the table still yields a record: it keeps the key, counts as no marker
    // and its first option is off.
    const BarCodeTypeInfo missing = LookupBarCodeType(1);
    EXPECT_EQ(missing.Symbology, 1);
    EXPECT_FALSE(missing.IsMarker());
    EXPECT_FALSE(missing.Options[0].Enabled);
}

TEST(BarCodeTypeTable, TheListOffersOnlyMarkersThisBuildDraws)
{
    const BarCodeTypeTable& offered = BarCodeTypes();
    const BarCodeTypeTable all = BuildBarCodeTypeTable();
    int left = 0;
    for (const BarCodeTypeInfo& info : all) {
        // Bar codes are always offered; a marker only if the linked OpenCV has its dictionary.
        const bool drawable = !info.IsMarker() || MarkerDictionaryAvailable(info.MarkerDictionary);
        EXPECT_EQ(offered.contains(info.Symbology), drawable) << info.Symbology;
        if (!drawable) ++left;
    }
    // The loop looks only at known types. The sum also rules out entries in the offered list that
    // the full table lacks.
    EXPECT_EQ(offered.size() + left, all.size());
    // Debian's OpenCV 4.6 has no ArUco MIP dictionary.
    EXPECT_EQ(offered.contains(261), MarkerDictionaryAvailable(21));
    EXPECT_TRUE(MarkerDictionaryAvailable(20));
    EXPECT_FALSE(MarkerDictionaryAvailable(-1));

    // Every marker offered draws its first marker.
    for (const BarCodeTypeInfo& info : offered) {
        if (!info.IsMarker()) continue;
        auto b = BarCode(info.Symbology, "0", 20);
        EXPECT_TRUE(b->LastError.isEmpty()) << info.Symbology << ": " << b->LastError.toStdString();
        // The error cross has just two lines, so more than two means that a marker was drawn.
        EXPECT_GT(b->GetPath()->prims().size(), 2) << info.Symbology;
    }
    // A bar code of a type left out, read from a file, keeps its type and
    // says why it shows nothing.
    const BarCodeTypeInfo mip = LookupBarCodeType(261);
    // The lookup knows types that are not on offer, so name and dictionary are there even where
    // the marker cannot be drawn.
    EXPECT_EQ(mip.Name, QStringLiteral("ArUco MIP 36h11"));
    EXPECT_EQ(mip.MarkerDictionary, 21);
}

TEST(BarCodeSymbols, MarkerCellsMergeIntoRectangles)
{
    // One block over rows 2 to 4 and columns 3 to 5 of the turned grid.
    std::vector<bool> dark(8 * 8, false);
    for (int r = 2; r <= 4; ++r)
        for (int c = 3; c <= 5; ++c)
            dark[size_t(r * 8 + c)] = true;
    BarCodeSymbol symbol;
    symbol.marker = true;
    // Eight cells of ten units each, the cell size the path data below is written in.
    symbol.width = symbol.height = 80;
    symbol.rects = MergeMarkerCells(dark, 8);
    // Column 3 and row 2 give the start at 30, 20, and three cells make 30 units. Three sides are
    // drawn and Z closes the fourth.
    EXPECT_EQ(PathData(WriteSymbolSVG(symbol)), QStringLiteral("M30 20h30v30h-30Z"));

    // A run that changes length closes the rectangle above it; what is still
    // open at the end follows in column order.
    std::vector<bool> steps(4 * 4, false);
    steps[0] = steps[1] = true; // row 0: columns 0-1
    steps[4] = true; // row 1: column 0
    steps[4 + 3] = steps[8 + 3] = steps[12 + 3] = true; // column 3, rows 1-3
    // Row 0 has a run of two cells. In row 1 it shrinks to one, so the first rectangle ends and a
    // second starts at 0, 10, closed in turn by the empty cell in row 2. Column 3 stays open until
    // the end and comes last, 30 units high.
    symbol.rects = MergeMarkerCells(steps, 4);
    EXPECT_EQ(
        PathData(WriteSymbolSVG(symbol)), QStringLiteral("M0 0h20v10h-20ZM0 10h10v10h-10ZM30 10h10v30h-10Z"));

    symbol.rects.clear();
    // A symbol without dark cells keeps its path element with empty data. The whole tag is
    // searched for, because PathData would also be empty if the element were missing.
    EXPECT_TRUE(WriteSymbolSVG(symbol).contains("<path d=\"\"/>"));
}

TEST(BarCodeSymbols, AprilTagIsEightCellsSquareWithMergedRectangles)
{
    QString error;
    const BarCodeTypeInfo info = LookupBarCodeType(259);
    const QByteArray svg = MakeMarkerSVG(info, "7", 1, error);
    ASSERT_FALSE(svg.isEmpty()) << error.toStdString();
    EXPECT_TRUE(svg.startsWith("<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE svg PUBLIC"));
    EXPECT_TRUE(svg.contains("<svg width=\"80\" height=\"80\" stroke=\"none\" version=\"1.1\""));
    EXPECT_TRUE(svg.endsWith("/>\n</g>\n</svg>\n"));

    BarCodeSymbol symbol;
    // The same marker once more as plain rectangles, which can be counted and compared with the
    // SVG and the outline.
    ASSERT_TRUE(MakeMarkerSymbol(info, "7", 1, symbol, error));
    // The rectangles tile the dark cells exactly once: the frame alone is 28
    // cells, yet far fewer rectangles describe the whole marker.
    QSet<int> covered;
    for (const BarCodeSymbol::Rect& r : std::as_const(symbol.rects)) {
        // Turns units back into cells, ten to one, with the end left out: x 30 with width 30
        // covers columns 3, 4 and 5. A cell is remembered as row * 8 + column.
        for (int y = int(r.y) / 10; y < int(r.y + r.height) / 10; ++y)
            for (int x = int(r.x) / 10; x < int(r.x + r.width) / 10; ++x) {
                // Looked up before it is inserted, so a cell covered by two rectangles is caught.
                EXPECT_FALSE(covered.contains(y * 8 + x));
                covered.insert(y * 8 + x);
            }
    }
    for (int i = 0; i < 8; ++i) {
        EXPECT_TRUE(covered.contains(i)) << "top frame";
        // Row 7 starts at 7 * 8 = 56.
        EXPECT_TRUE(covered.contains(56 + i)) << "bottom frame";
        EXPECT_TRUE(covered.contains(i * 8)) << "left frame";
    }
    EXPECT_LT(symbol.rects.size(), covered.size() / 2);

    auto b = BarCode(259, "7", 30);
    PathShape* path = b->GetPath();
    ASSERT_NE(path, nullptr);
    // Each rectangle adds its four sides to the outline, and no other lines are drawn.
    EXPECT_EQ(path->prims().size(), symbol.rects.size() * 4);
    EXPECT_TRUE(b->LastError.isEmpty());
    EXPECT_FLOAT_EQ(b->HalfHeight, 15.0f);
    const Rect2 bounds = b->GetBounds();
    // The outline is centred on the shape's origin, so a width of 30 reaches from -15 to 15.
    EXPECT_NEAR(bounds.x, -15, 1e-4);
    EXPECT_NEAR(bounds.y, -15, 1e-4);
    EXPECT_NEAR(bounds.width, 30, 1e-4);
    EXPECT_NEAR(bounds.height, 30, 1e-4);
}

TEST(BarCodeSymbols, MarkerContentErrors)
{
    struct Case
    {
        int type;
        QByteArray content;
        const char* error;
    };
    // Text that is no number, the empty text included, is told apart from a number outside the
    // dictionary. Identifiers count from 0: 1000 is refused for type 262, while 999 is drawn
    // further down.
    const Case cases[] = {
        { 259, "abc", "Invalid Number" },
        { 259, "", "Invalid Number" },
        { 262, "1000", "Invalid Tag ID" },
        { 262, "-1", "Invalid Tag ID" },
        { 256, "30", "Invalid Tag ID" },
        // The ArUco MIP family is newer than the OpenCV the program is built with.
        { 261, "3", "Marker type not available" },
    };
    for (const Case& c : cases) {
        auto b = BarCode(c.type, c.content, 20);
        ExpectErrorCross(*b);
        EXPECT_EQ(b->LastError, QString::fromLatin1(c.error)) << c.type << " " << c.content.constData();
    }
    auto last = BarCode(262, "999", 20);
    // Rectangles make the count a multiple of four, which the two lines of the cross could not be.
    EXPECT_EQ(last->GetPath()->prims().size() % 4, 0);
    EXPECT_GT(last->GetPath()->prims().size(), 2);
    EXPECT_TRUE(last->LastError.isEmpty());
}

TEST(BarCodeShape, QrCodeIsSquareAndKeepsItsWidth)
{
    auto b = BarCode(58, "https://example.com", 20);
    PathShape* path = b->GetPath();
    ASSERT_NE(path, nullptr);
    EXPECT_GT(path->prims().size(), 100);
    EXPECT_FLOAT_EQ(b->HalfHeight, 10.0f);
    const Rect2 r = b->GetBounds();
    EXPECT_NEAR(r.width, 20, 1e-4);
    EXPECT_NEAR(r.height, 20, 1e-4);
    EXPECT_TRUE(path->IsClosed());
    // Finder patterns (modules dark, light, dark x3, light, dark from the
    // corner inwards) sit at the top corners and bottom left, y pointing up.
    const float module = 20.0f / 25.0f; // version 2
    // The two signs choose the corner: 1, -1 starts at the left and at the top, as y points up.
    // The samples run inwards along the diagonal, which crosses the rings of a finder pattern.
    auto isFinder = [&](float sx, float sy) {
        const bool pattern[7] = { true, false, true, true, true, false, true };
        for (int i = 0; i < 7; ++i) {
            // Hits the middle of module i counted from the edge. A module is 20 / 25 = 0.8 wide,
            // so the first sample lies at -10 + 0.4 = -9.6.
            const float d = -10.0f + (float(i) + 0.5f) * module;
            if (path->ContainsPoint(Point2(sx * d, sy * d)) != pattern[i]) return false;
        }
        return true;
    };
    EXPECT_TRUE(isFinder(1, -1)); // top left
    EXPECT_TRUE(isFinder(-1, -1)); // top right
    EXPECT_TRUE(isFinder(1, 1)); // bottom left
    // A QR code has no finder pattern in its fourth corner, so this would expose a symbol that is
    // turned or flipped.
    EXPECT_FALSE(isFinder(-1, 1)); // bottom right

    // Another type keeps the width and takes its own height.
    b->BarCodeType = 20;
    b->SettingsChanged();
    // HalfHeight still holds the height of the QR code until the outline is built anew.
    b->GetPath();
    EXPECT_NEAR(b->GetBounds().width, 20, 1e-4);
    EXPECT_LT(b->HalfHeight, 9.0f);
}

TEST(BarCodeShape, LinearCodeTextAddsToTheHeight)
{
    auto withText = BarCode(20, "Hello", 50);
    withText->GetPath();
    auto bars = BarCode(20, "Hello", 50);
    // Text is shown by default, so only this one of the two otherwise equal shapes has to change
    // the setting.
    bars->ShowText = false;
    bars->SettingsChanged();
    bars->GetPath();
    EXPECT_NEAR(withText->GetBounds().width, 50, 1e-3);
    EXPECT_NEAR(bars->GetBounds().width, 50, 1e-3);
    // Both are 50 wide, so the bars are scaled alike and the additional height comes from the line
    // of text.
    EXPECT_GT(withText->HalfHeight, bars->HalfHeight + 1.0f);
    // The letters are part of the outline, which shows in the larger number of lines.
    EXPECT_GT(withText->GetPath()->prims().size(), bars->GetPath()->prims().size() + 10);
}

TEST(BarCodeShape, RejectedContentAndWarningsGiveTheErrorCross)
{
    auto ean = BarCode(13, "abc", 40);
    ExpectErrorCross(*ean);
    EXPECT_TRUE(ean->LastError.startsWith(QStringLiteral("Invalid character in data")))
        << ean->LastError.toStdString();
    // The cross is square, so the failed code is as high as it is wide, unlike a real linear code.
    EXPECT_NEAR(ean->GetBounds().height, 40, 1e-4);

    // zint corrects an out-of-range security level and only warns; the symbol
    // is not the one asked for, so it counts as a failure.
    auto pdf = BarCode(55, "x", 30);
    pdf->Option1 = 9;
    pdf->SettingsChanged();
    ExpectErrorCross(*pdf);
    EXPECT_EQ(pdf->LastError, QStringLiteral("Security value out of range"));

    // An unknown key is handed to zint, whose own message applies.
    auto unknown = BarCode(9999, "x", 30);
    ExpectErrorCross(*unknown);
    // The wording belongs to the library, so the test only asks for some message.
    EXPECT_FALSE(unknown->LastError.isEmpty());
}

TEST(BarCodeShape, SvgFontsFollowTheSymbology)
{
    BarCodeShape ean;
    ean.BarCodeType = 13;
    // The content is passed separately here; the shape supplies the type and the other settings,
    // and no outline is needed.
    const QByteArray eanSvg = MakeSymbolSVG(ean, "123456789012");
    EXPECT_TRUE(eanSvg.contains("font-family=\"monospace\"")) << eanSvg.constData();
    EXPECT_FALSE(eanSvg.contains("Arial"));
    BarCodeShape code128;
    code128.BarCodeType = 20;
    const QByteArray svg = MakeSymbolSVG(code128, "A&B");
    EXPECT_TRUE(svg.contains("font-family=\"Arial, sans-serif\""));
    // The ampersand has to be escaped in the text element, or the SVG would not be well-formed XML
    // and could not be parsed.
    EXPECT_TRUE(svg.contains(">A&amp;B</text>"));
    EXPECT_TRUE(svg.contains("text-anchor=\"middle\""));
    EXPECT_TRUE(PathData(svg).startsWith(QLatin1Char('M')));
    EXPECT_TRUE(svg.endsWith("</text>\n</g>\n</svg>\n"));
}

TEST(BarCodeShape, ControlCharacterNamesAreReplacedOutsideGs1)
{
    struct Case
    {
        QByteArray content;
        bool process;
        int inputMode;
        QByteArray expected;
    };
    // Only known names in capitals between angle brackets are replaced; unknown, overlong,
    // unclosed and lower-case ones stay as typed. In \"<<CR>\" the first bracket is kept and the
    // search goes on at the second. Input mode 2 leaves the content alone. The expected text with
    // the zero byte is given a length, as a plain literal would end at that byte.
    const Case cases[] = {
        { "A<CR>B", true, 0, QByteArray("A\rB") },
        { "A<CR>B", true, 2, "A<CR>B" },
        { "A<CR>B", false, 0, "A<CR>B" },
        { "<NUL>x", true, 0, QByteArray("\0x", 2) },
        { "<US><GS>", true, 0, "\x1f\x1d" },
        { "<XY>z", true, 0, "<XY>z" },
        { "<<CR>", true, 0, "<\r" },
        { "<TOOLONG>", true, 0, "<TOOLONG>" },
        { "ab<C", true, 0, "ab<C" },
        { "<cr>", true, 0, "<cr>" },
    };
    BarCodeShape b;
    // One name for each control code from 0 to 31, so US gives 0x1f.
    EXPECT_EQ(b.ControlCharacterNames.size(), 32);
    for (const Case& c : cases) {
        // The one shape serves all cases, so each sets all three fields and inherits nothing from
        // the case before. The evaluated text follows the fields directly, without
        // SettingsChanged.
        b.Content = c.content;
        b.ProcessControlChars = c.process;
        b.InputMode = c.inputMode;
        EXPECT_EQ(b.EvaluatedContent(), c.expected) << c.content.constData();
    }
    b.Content = "A<CR>B";
    b.ProcessControlChars = true;
    b.InputMode = 0;
    EXPECT_EQ(b.EvaluatedContent(), QByteArray::fromRawData("\x41\x0d\x42", 3));
}

TEST(BarCodeShape, VariableContentAndSerialIncrement)
{
    // The counter is shared by the whole program, so its value is put back at the end for the
    // tests that follow.
    const int saved = GlobalVariableText.current;
    GlobalVariableText.current = 5;
    auto b = BarCode(58, "0ddd", 20);
    b->VariableMode = BarCodeShape::SerialNumber;
    b->VariableOffset = 2;
    // Counter 5 plus offset 2 is 7, and the pattern 0ddd writes it with leading zeros in three
    // places.
    EXPECT_EQ(b->EvaluatedContent(), QByteArray("007"));
    b->VariableMode = BarCodeShape::FixedContent;
    // As fixed content the same pattern is ordinary text.
    EXPECT_EQ(b->EvaluatedContent(), QByteArray("0ddd"));
    b->VariableMode = BarCodeShape::SerialNumber;

    b->GetPath();
    ASSERT_FALSE(b->HasFlag(Shape::OutlineDirty));
    std::unique_ptr<Shape> copy(b->Clone(nullptr));
    auto* c = static_cast<BarCodeShape*>(copy.get());
    // Builds the copy's outline so that it is up to date; the dirty flag checked below then comes
    // from the increment.
    c->GetPath();
    // Raises the copy's own offset and not the shared counter: the copy goes from 7 to 9 while the
    // original stays at 7.
    IncrementVariableText(c, 2);
    EXPECT_EQ(c->EvaluatedContent(), QByteArray("009"));
    EXPECT_EQ(b->EvaluatedContent(), QByteArray("007"));
    EXPECT_TRUE(c->HasFlag(Shape::OutlineDirty));
    GlobalVariableText.current = saved;
}

TEST(BarCodeShape, CloneCopiesSettingsButNoOutlineOrLogo)
{
    auto b = BarCode(71, "data", 12);
    b->Option2 = 3;
    b->ShowText = false;
    b->ProcessControlChars = true;
    b->InputMode = 2;
    b->Logo = MakeSquare(0, 0, 1);
    b->GetPath();
    // Put in by hand so that the original has a message; the empty one in the copy then shows that
    // Clone leaves it out.
    b->LastError = QStringLiteral("old");
    std::unique_ptr<Shape> copy(b->Clone(nullptr));
    auto* c = static_cast<BarCodeShape*>(copy.get());
    // Looks at the member itself, because GetPath would build the outline that is expected to be
    // missing.
    EXPECT_EQ(c->Outline, nullptr);
    EXPECT_EQ(c->Logo, nullptr);
    EXPECT_TRUE(c->LastError.isEmpty());
    EXPECT_EQ(c->Content, b->Content);
    EXPECT_EQ(c->BarCodeType, 71);
    EXPECT_EQ(c->Option2, 3);
    EXPECT_FALSE(c->ShowText);
    EXPECT_TRUE(c->ProcessControlChars);
    EXPECT_EQ(c->InputMode, 2);
    EXPECT_FLOAT_EQ(c->HalfWidth, 6.0f);
    // The copy starts out dirty, so its first GetPath builds an outline from the copied settings.
    EXPECT_TRUE(c->HasFlag(Shape::OutlineDirty));
    ASSERT_NE(c->GetPath(), nullptr);
    // The same number of lines as in the original shows that the settings which shape the symbol
    // were carried over.
    EXPECT_EQ(c->GetPath()->prims().size(), b->GetPath()->prims().size());

    SnapList snaps;
    c->CollectSnapPoints(Point2(0, 0), 100, snaps, 0);
    // Nothing is offered for snapping, although the search point is the centre of the symbol.
    EXPECT_TRUE(snaps.isEmpty());
    EXPECT_FALSE(c->CanHaveTabs());
    EXPECT_EQ(c->GetPropertyCount(), 2);
}

TEST(BarCodeShape, OutlineFollowsTheWorldTransformAndMirrorFlags)
{
    Preferences prefs;
    theApp.preferences = &prefs;
    auto b = BarCode(259, "7", 20);
    b->SetTransform(Matrix2(Point2(100, 50)));
    PathShape* path = b->GetPath();
    // The outline takes over the shape's transform and its vertices stay local. The bounds are in
    // world coordinates: 100 - 10 = 90 and 50 - 10 = 40.
    EXPECT_EQ(path->Transform.dx, 100);
    const Rect2 r = b->GetBounds();
    EXPECT_NEAR(r.x, 90, 1e-4);
    EXPECT_NEAR(r.y, 40, 1e-4);
    // Kept by value, since the outline is built again below.
    const QList<Vert> plain = path->verts();

    prefs.mirrorX = true;
    // Setting the preference does not reach the shape; the new mirror state enters with the next
    // build, which this call brings about.
    b->SettingsChanged();
    const QList<Vert> mirrored = b->GetPath()->verts();
    ASSERT_EQ(mirrored.size(), plain.size());
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // The mirror changes only the sign of x and keeps the order of the vertices, so both lists
        // can be compared index by index.
        EXPECT_NEAR(mirrored[i].pos.x, -plain[i].pos.x, 1e-4);
        EXPECT_NEAR(mirrored[i].pos.y, plain[i].pos.y, 1e-4);
    }
    // prefs is a local of this test, so the global pointer is cleared before it goes out of scope.
    theApp.preferences = nullptr;

    // The world outline of a bar code is its bounding rectangle.
    std::unique_ptr<PathShape> frame(b->ToWorldOutline(0.05f));
    ASSERT_NE(frame, nullptr);
    // Four sides, however many rectangles the marker itself has.
    EXPECT_EQ(frame->prims().size(), 4);
    // Has the bounds worked out from the frame's vertices, so the numbers below test the geometry
    // and not a stored rectangle.
    frame->Flags |= Shape::BoundsDirty;
    const Rect2 f = frame->GetBounds();
    EXPECT_NEAR(f.x, 90, 1e-4);
    EXPECT_NEAR(f.width, 20, 1e-4);
    EXPECT_NEAR(f.height, 20, 1e-4);
}
