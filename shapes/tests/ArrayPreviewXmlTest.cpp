/*
 * Checks how the array settings are stored as attributes of an XML element and read back. WriteXml
 * adds its attributes to an element the caller has opened, and ReadXml changes only the settings
 * whose attributes are present. The tests go through both by way of two helpers, covering the
 * exact text, the round trip, odd value texts and a shift computed by the layout.
 */
#include "ShapeTestSupport.h"

#include "shapes/ArrayParams.h"
#include "shapes/ArrayPreview.h"
#include "shapes/ArrayShape.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <memory>

namespace {

QByteArray Written(const ArrayParams& p)
{
    QByteArray out;
    QXmlStreamWriter w(&out);
    // Attributes can be added only while a start tag is open, so the element has to be started
    // before WriteXml is called.
    w.writeStartElement("Shape");
    ArrayPreview::WriteXml(p, w);
    w.writeEndElement();
    return out;
}

ArrayParams Read(const QByteArray& element, const ArrayParams& start = ArrayParams())
{
    QXmlStreamReader r(element);
    // A new reader stands before the document; its attributes are those of the element only after
    // this step.
    r.readNextStartElement();
    // start provides what the element does not mention, which lets a test tell a value that was
    // read from one that was kept.
    ArrayParams p = start;
    ArrayPreview::ReadXml(p, r.attributes());
    return p;
}

} // namespace

TEST(ArrayPreviewXml, DefaultsWriteAllTwentyAttributesInOrder)
{
    // The whole text is compared, so a renamed, moved or differently formatted attribute fails the
    // test.
    EXPECT_EQ(Written(ArrayParams()),
        "<Shape numCols=\"1\" numRows=\"1\" colSpace=\"5\" rowSpace=\"5\" colShift=\"0\" rowShift=\"0\""
        " colSpaceFromCenter=\"0\" rowSpaceFromCenter=\"0\" colReverseDir=\"0\" rowReverseDir=\"0\""
        " colXMirror=\"0\" rowXMirror=\"0\" colYMirror=\"0\" rowYMirror=\"0\" incVariableText=\"1\""
        " incAmount=\"1\" colShiftByHalf=\"0\" rowShiftByHalf=\"0\" randomRotation=\"0\" randomSeed=\"0\"/>");
}

TEST(ArrayPreviewXml, RoundTripKeepsEveryValue)
{
    ArrayParams p;
    p.Columns = 7;
    // A negative count goes through storage unchanged; no limit is applied on writing or reading.
    p.Rows = -2;
    p.ColumnSpacing = 1234567.0f;
    p.RowSpacing = 2.5f;
    p.ColumnShift = 0.0001f;
    p.RowShift = 1.23456789f;
    // In each row and column pair just one flag is set, so attributes exchanged between the two
    // would be noticed.
    p.RowSpaceFromCenter = p.ColumnReverseDir = p.RowXMirror = p.ColumnYMirror = true;
    p.IncVariableText = false;
    p.IncAmount = -3;
    p.RowShiftByHalf = p.RandomRotation = true;
    p.RandomSeed = 99;
    const QByteArray xml = Written(p);
    // Six significant digits where they read back as the same float, nine
    // where they would not.
    EXPECT_TRUE(xml.contains("colSpace=\"1234567\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("rowSpace=\"2.5\""));
    EXPECT_TRUE(xml.contains("colShift=\"0.0001\""));
    EXPECT_TRUE(xml.contains("rowShift=\"1.23456788\"")) << xml.constData();
    const ArrayParams q = Read(xml);
    EXPECT_EQ(q.Columns, 7);
    EXPECT_EQ(q.Rows, -2);
    EXPECT_EQ(q.ColumnSpacing, 1234567.0f);
    EXPECT_EQ(q.RowSpacing, 2.5f);
    EXPECT_EQ(q.RowShift, 1.23456789f);
    EXPECT_TRUE(q.RowSpaceFromCenter && q.ColumnReverseDir && q.RowXMirror && q.ColumnYMirror);
    EXPECT_FALSE(q.ColumnSpaceFromCenter || q.RowReverseDir || q.ColumnXMirror || q.RowYMirror);
    EXPECT_FALSE(q.IncVariableText);
    EXPECT_EQ(q.IncAmount, -3);
    EXPECT_TRUE(q.RowShiftByHalf && q.RandomRotation);
    EXPECT_FALSE(q.ColumnShiftByHalf);
    EXPECT_EQ(q.RandomSeed, 99);
    // Writing again must give the same bytes, which also covers ColumnShift, not compared on its
    // own above.
    EXPECT_EQ(Written(q), xml);
}

TEST(ArrayPreviewXml, ValueTexts)
{
    struct Case
    {
        const char* attribute;
        bool on;
    };
    for (const Case& c : { Case { "1", true }, Case { "2", true }, Case { "-1", true }, Case { "0", false },
             Case { "true", false }, Case { "x", false } }) {
        ArrayParams start;
        // The record starts with the opposite value, so the expected one can only come from the
        // attribute. A non-zero integer switches the option on; text that is no integer, even
        // \"true\", reads as 0 and switches it off.
        start.RandomRotation = !c.on;
        EXPECT_EQ(
            Read(QByteArray("<Shape randomRotation=\"") + c.attribute + "\"/>", start).RandomRotation, c.on)
            << c.attribute;
    }
    const ArrayParams p = Read("<Shape numCols=\"3000000000\" numRows=\"-2147483648\" colSpace=\"abc\""
                               " rowSpace=\"nan\" randomSeed=\"12.5\"/>");
    // 3000000000 does not fit an int and becomes 0, whereas the smallest int on the next line is
    // still accepted.
    EXPECT_EQ(p.Columns, 0);
    EXPECT_EQ(p.Rows, -2147483647 - 1);
    EXPECT_EQ(p.ColumnSpacing, 0.0f);
    EXPECT_EQ(p.RowSpacing, 0.0f);
    EXPECT_EQ(p.RandomSeed, 0);
    // Absent attributes keep what the record held.
    EXPECT_TRUE(p.IncVariableText);
    EXPECT_EQ(p.IncAmount, 1);
}

TEST(ArrayPreviewXml, AShiftByHalfIsStoredAsTheShiftTheLayoutComputed)
{
    PathShape* square = MakeSquare(0, 0, 10);
    std::unique_ptr<Shape> own(square);
    ArrayShape array;
    array.AddSourceShape(square, true, false);
    array.Params.Columns = 3;
    array.Params.Rows = 2;
    array.Params.ColumnShift = 99.0f;
    array.Params.ColumnShiftByHalf = true;
    // The half shift is worked out during the layout. Without this rebuild the 99 would still be
    // in ColumnShift when it is written.
    array.Rebuild(true);
    const QByteArray xml = Written(array.Params);
    // Rows 10 high, 5 apart: a row step of 15.
    EXPECT_TRUE(xml.contains("colShift=\"7.5\"")) << xml.constData();
    // Takes the array's pointer out of the square, which outlives the array at the end of the
    // test.
    array.ReleaseSources();
}
