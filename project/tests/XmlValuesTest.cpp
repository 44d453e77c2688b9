/*
 * Checks the functions that read and write XML values such as numbers, flags, strings, colours,
 * transforms and vertex lists. Most reader tests go through RunOnChild, which hands a live
 * QXmlStreamReader to the function under test, and then look at the result, the reader's position
 * or the text left in ProjectLoadWarnings. Writer tests collect their output through Written, and
 * the last test joins both directions by reading back what was written. ProjectLoadWarnings is
 * shared state, so the fixture empties it around each test and the table-driven reader tests empty
 * it again before each row.
 */
#include "project/XmlValues.h"

#include "project/XmlView.h"

#include <QBuffer>
#include <QColor>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

// Runs a reader on the single child of <root>, with the reader on its start
// tag, and reports whether the reader ended on the start tag (attribute form)
// or the end tag (element-text form).
struct ReadOutcome
{
    bool result = false;
    bool onStartTag = false;
    bool onEndTag = false;
};

ReadOutcome RunOnChild(const QString& child, const std::function<bool(QXmlStreamReader&)>& read)
{
    QXmlStreamReader reader(QStringLiteral("<root>\n") + child + QStringLiteral("\n</root>"));
    reader.readNextStartElement(); // root
    reader.readNextStartElement(); // child
    ReadOutcome out;
    out.result = read(reader);
    out.onStartTag = reader.isStartElement();
    out.onEndTag = reader.isEndElement();
    return out;
}

class XmlValuesTest : public ::testing::Test
{
protected:
    void SetUp() override { ProjectLoadWarnings.clear(); }
    void TearDown() override { ProjectLoadWarnings.clear(); }
};

// Picks the reader that a row of numericCases goes through; the switch in
// NumericReadersGiveValuesAndWarnings needs a case for each value.
enum class Kind
{
    Int,
    Bool,
    Float,
    StrictInt,
    Quiet
};

struct NumericCase
{
    const char* label;
    Kind kind;
    const char* xml;
    bool result;
    double expected; // the output after the read (starts at 7)
    const char* warning; // empty: no warning
};

// The rows also fix how the readers differ. 4294967296 is 2 to the power 32 and must fail, not
// wrap round to 0. Value in second place is not found: the read fails without a warning and the
// output stays 7. The Int reader accepts a number given as element text but still warns, the
// strict one refuses it with a warning, and the quiet one refuses it without.
const NumericCase numericCases[] = {
    { "int attribute", Kind::Int, "<N Value=\"-42\"/>", true, -42, "" },
    { "int fraction fails", Kind::Int, "<N Value=\"1.5\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'N' = '1.5' to Int" },
    { "int beyond 32 bits fails", Kind::Int, "<N Value=\"4294967296\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'N' = '4294967296' to Int" },
    { "int min", Kind::Int, "<N Value=\"-2147483648\"/>", true, -2147483648.0, "" },
    { "value not first attribute", Kind::Int, "<N a=\"1\" Value=\"3\"/>", false, 7, "" },
    { "int element text", Kind::Int, "<Feeder_RepeatCount>3</Feeder_RepeatCount>", true, 3,
        "Line 2 : Unsupported XML tag format for 'Feeder_RepeatCount'" },
    { "int element text not numeric", Kind::Int, "<N>abc</N>", false, 7,
        "Line 2 : Unsupported XML format and value for 'N' = 'abc'" },
    { "bool 2 is true", Kind::Bool, "<B Value=\"2\"/>", true, 1, "" },
    { "bool 0", Kind::Bool, "<B Value=\"0\"/>", true, 0, "" },
    { "bool True fails", Kind::Bool, "<B Value=\"True\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'B' = 'True' to Bool" },
    { "float attribute", Kind::Float, "<F Value=\"22.5\"/>", true, 22.5, "" },
    { "float exponent", Kind::Float, "<F Value=\"1e-05\"/>", true, double(1e-05f), "" },
    { "float overflow fails", Kind::Float, "<F Value=\"1e40\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'F' = '1e40' to Float" },
    { "float comma fails", Kind::Float, "<F Value=\"1,5\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'F' = '1,5' to Float" },
    { "strict int", Kind::StrictInt, "<S Value=\"12\"/>", true, 12, "" },
    { "strict int bad", Kind::StrictInt, "<S Value=\"x\"/>", false, 7,
        "Line 2 : Could not convert XML Attrib 'S' = 'x'" },
    { "strict int element text refused", Kind::StrictInt, "<S>5</S>", false, 7,
        "Line 2 : Unsupported XML tag format for 'S'" },
    { "quiet int", Kind::Quiet, "<Q Value=\"9\"/>", true, 9, "" },
    { "quiet int bad is silent", Kind::Quiet, "<Q Value=\"x\"/>", false, 7, "" },
    { "quiet int element text is silent", Kind::Quiet, "<Q>5</Q>", false, 7, "" },
};

TEST_F(XmlValuesTest, NumericReadersGiveValuesAndWarnings)
{
    for (const NumericCase& c : numericCases) {
        SCOPED_TRACE(c.label);
        ProjectLoadWarnings.clear();
        // A double holds every int, float and bool exactly, so one variable serves all the kinds.
        // A float is widened with its own rounding, hence double(1e-05f) in the table and not
        // 1e-05.
        double got = 0;
        const ReadOutcome o = RunOnChild(QString::fromUtf8(c.xml), [&](QXmlStreamReader& r) {
            switch (c.kind) {
            case Kind::Int: {
                // Starting at 7 shows whether a failed read left its output alone: the rows that
                // fail expect 7, so a reader that wrote 0 on failure would be caught.
                int v = 7;
                const bool ok = ReadXmlValueInt(r, v);
                got = v;
                return ok;
            }
            case Kind::Bool: {
                // 7 stands for "unchanged" through a separate flag.
                bool v = false;
                const bool ok = ReadXmlValueBool(r, v);
                // A bool cannot hold 7, so a failed read is recorded as 7 from ok alone, and what
                // v holds after a failure is not checked.
                got = ok ? double(v) : 7;
                return ok;
            }
            case Kind::Float: {
                float v = 7;
                const bool ok = ReadXmlValueFloat(r, v);
                got = v;
                return ok;
            }
            case Kind::StrictInt: {
                int v = 7;
                const bool ok = ReadXmlValueStrictInt(r, v);
                got = v;
                return ok;
            }
            case Kind::Quiet: {
                int v = 7;
                const bool ok = ReadXmlValueIntQuiet(r, v);
                got = v;
                return ok;
            }
            }
            return false;
        });
        EXPECT_EQ(o.result, c.result);
        EXPECT_DOUBLE_EQ(got, c.expected);
        if (*c.warning) {
            // Has to be an ASSERT, since first() must not be called on an empty list.
            ASSERT_EQ(ProjectLoadWarnings.size(), 1);
            EXPECT_EQ(ProjectLoadWarnings.first(), QString::fromUtf8(c.warning));
        } else {
            EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join(u'|').toStdString();
        }
    }
}

// The attribute form leaves the reader on the start tag, while reading element text moves it to
// the end tag. The strict reader refuses element text without consuming it, so it stays on the
// start tag there as well.
TEST_F(XmlValuesTest, ReaderPositionDependsOnForm)
{
    int v = 0;
    ReadOutcome o = RunOnChild(
        QStringLiteral("<N Value=\"1\"/>"), [&](QXmlStreamReader& r) { return ReadXmlValueInt(r, v); });
    EXPECT_TRUE(o.onStartTag);
    o = RunOnChild(QStringLiteral("<N>1</N>"), [&](QXmlStreamReader& r) { return ReadXmlValueInt(r, v); });
    EXPECT_TRUE(o.onEndTag);
    o = RunOnChild(
        QStringLiteral("<N>1</N>"), [&](QXmlStreamReader& r) { return ReadXmlValueStrictInt(r, v); });
    EXPECT_TRUE(o.onStartTag);
}

TEST_F(XmlValuesTest, ElementTextFormConsumesOnlyItsElement)
{
    // The sibling after a value given as text must still be read.
    QXmlStreamReader reader(QStringLiteral("<g><a>4</a><b Value=\"5\"/></g>"));
    reader.readNextStartElement();
    int a = 0, b = 0;
    ASSERT_TRUE(reader.readNextStartElement());
    ReadXmlValueInt(reader, a);
    // readNextStartElement returns false when it meets an end tag first, so this holds only if
    // reading a stopped exactly on </a>. Stopping earlier would meet </a>, and running on to <b>
    // would meet </b>.
    ASSERT_TRUE(reader.readNextStartElement());
    EXPECT_EQ(reader.name(), u"b");
    ReadXmlValueInt(reader, b);
    EXPECT_EQ(a, 4);
    EXPECT_EQ(b, 5);
}

TEST_F(XmlValuesTest, StringReader)
{
    // The string reader reports success in all these rows. When Value is not the first attribute
    // the output keeps "start", so the result alone does not tell whether a value was found. An
    // empty Value does count as one and replaces "start" with an empty string.
    struct Case
    {
        const char* xml;
        const char* expected;
        int warnings;
    } cases[] = {
        { "<T Value=\"hello &amp; bye\"/>", "hello & bye", 0 },
        { "<T Value=\"\"/>", "", 0 },
        { "<T x=\"1\" Value=\"no\"/>", "start", 0 },
        { "<T>text</T>", "text", 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ProjectLoadWarnings.clear();
        QString s = QStringLiteral("start");
        const ReadOutcome o = RunOnChild(
            QString::fromUtf8(c.xml), [&](QXmlStreamReader& r) { return ReadXmlValueString(r, s); });
        EXPECT_TRUE(o.result);
        EXPECT_EQ(s, QString::fromUtf8(c.expected));
        EXPECT_EQ(ProjectLoadWarnings.size(), c.warnings);
    }
}

TEST_F(XmlValuesTest, WarningArgumentsAreNotSubstitutedTwice)
{
    int v = 0;
    // If the message were built with chained arg calls, the markers inside the value could be
    // filled by later arguments. The value must come out in the warning just as it stood in the
    // document.
    RunOnChild(
        QStringLiteral("<N Value=\"%1%2\"/>"), [&](QXmlStreamReader& r) { return ReadXmlValueInt(r, v); });
    ASSERT_EQ(ProjectLoadWarnings.size(), 1);
    EXPECT_EQ(ProjectLoadWarnings.first(),
        QStringLiteral("Line 2 : Could not convert XML Attrib 'N' = '%1%2' to Int"));
}

TEST_F(XmlValuesTest, ColorReader)
{
    // A component that is not given counts as 255, so g="0" alone makes (255, 0, 255), and an
    // attribute with another name, such as q, is passed over. One bad component fails the whole
    // read and leaves the colour as it was, even though g and b could be read.
    struct Case
    {
        const char* xml;
        bool result;
        QColor expected;
    } cases[] = {
        { "<C r=\"10\" g=\"20\" b=\"30\"/>", true, QColor(10, 20, 30) },
        { "<C g=\"0\"/>", true, QColor(255, 0, 255) },
        { "<C/>", true, QColor(255, 255, 255) },
        { "<C r=\"x\" g=\"1\" b=\"2\"/>", false, QColor(1, 2, 3) },
        { "<C q=\"5\" b=\"7\"/>", true, QColor(255, 255, 7) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        ProjectLoadWarnings.clear();
        // Differs from the default of 255 in each component, so an untouched colour cannot be
        // mistaken for one filled with defaults.
        QColor color(1, 2, 3);
        const ReadOutcome o = RunOnChild(
            QString::fromUtf8(c.xml), [&](QXmlStreamReader& r) { return ReadXmlColor(r, color); });
        EXPECT_EQ(o.result, c.result);
        EXPECT_EQ(color, c.expected);
        EXPECT_EQ(color.alpha(), 255);
        EXPECT_EQ(ProjectLoadWarnings.size(), c.result ? 0 : 1);
        if (!c.result) {
            EXPECT_EQ(ProjectLoadWarnings.first(),
                QStringLiteral("Line 2 : Could not convert XML tag 'C' to rgb color"));
        }
    }
    // Components are not clamped: out of range gives an invalid colour.
    QColor color;
    RunOnChild(QStringLiteral("<C r=\"300\"/>"), [&](QXmlStreamReader& r) { return ReadXmlColor(r, color); });
    EXPECT_FALSE(color.isValid());
}

TEST(XmlValueFormat, GeneralFloatFormat)
{
    // The digits are significant digits and a lower bound on precision, not a fixed width. The
    // float nearest to 0.00001 shows as 1e-05 with six digits and as 9.9999997e-06 with eight.
    // 1234567 with six would become 1.23457e+06, another float, so seven are expected. The largest
    // float gets seventeen, as eight would round it up to 3.4028235e+38, just above the float
    // range.
    struct Case
    {
        float value;
        int digits;
        const char* text;
    } cases[] = {
        { 0.1f, 8, "0.1" },
        { 100.0f, 8, "100" },
        { 0.00001f, 6, "1e-05" },
        { 0.00001f, 8, "9.9999997e-06" },
        // Where the digits asked for would read back as another float, as
        // many as the float needs.
        { 1234567.0f, 6, "1234567" },
        { 1900.0f / 60.0f, 6, "31.666666" },
        { 10.0000105f, 8, "10.0000105" },
        { 7.038531e-26f, 6, "7.03853069e-26" },
        { std::numeric_limits<float>::max(), 8, "3.4028234663852886e+38" },
        { 123456789.0f, 8, "1.2345679e+08" },
        { 22.5f, 6, "22.5" },
        { -1.25f, 6, "-1.25" },
        { 0.0f, 6, "0" },
        { -0.0f, 8, "-0" },
        { std::numeric_limits<float>::infinity(), 8, "inf" },
        { -std::numeric_limits<float>::infinity(), 6, "-inf" },
        { std::numeric_limits<float>::quiet_NaN(), 8, "nan" },
        { 1.0e-30f, 8, "1e-30" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatXmlFloat(c.value, c.digits), QString::fromUtf8(c.text)) << c.text;
}

// No document start is written, so the result holds the element without an XML declaration, and
// since the writer does not format by default it has no added line breaks or indentation.
QString Written(const std::function<void(QXmlStreamWriter&)>& write)
{
    QString out;
    QXmlStreamWriter w(&out);
    write(w);
    return out;
}

TEST(XmlValueFormat, Writers)
{
    EXPECT_EQ(Written([](QXmlStreamWriter& w) { WriteXmlValue(w, QStringLiteral("Feeder_Enable"), true); }),
        QStringLiteral("<Feeder_Enable Value=\"1\"/>"));
    EXPECT_EQ(Written([](QXmlStreamWriter& w) { WriteXmlValue(w, QStringLiteral("N"), -3); }),
        QStringLiteral("<N Value=\"-3\"/>"));
    EXPECT_EQ(Written([](QXmlStreamWriter& w) { WriteXmlValue(w, QStringLiteral("F"), 0.1f, 6); }),
        QStringLiteral("<F Value=\"0.1\"/>"));
    // The alpha of 4 is not written, which fits ColorReader, where each colour read back is
    // opaque.
    EXPECT_EQ(
        Written([](QXmlStreamWriter& w) { WriteXmlColor(w, QStringLiteral("Col"), QColor(1, 2, 3, 4)); }),
        QStringLiteral("<Col r=\"1\" g=\"2\" b=\"3\"/>"));
    // Twelve floats, written in array order with one space between them. The last comes out as
    // 1e-05, the six-digit form, where eight digits would give 9.9999997e-06.
    const std::array<float, 12> xf { 1, 0, 0, 0, 1, 0, 0, 0, 1, 0.5f, -2, 1e-05f };
    EXPECT_EQ(Written([&](QXmlStreamWriter& w) { WriteXmlTransform3d(w, QStringLiteral("XForm3d"), xf); }),
        QStringLiteral("<XForm3d>1 0 0 0 1 0 0 0 1 0.5 -2 1e-05</XForm3d>"));
    // The count passed below is of vertices, not floats: 2 takes all six numbers. Each vertex
    // opens with V and nothing separates it from the one before, hence "0V1.5".
    const float verts[] = { 0, 0, 0, 1.5f, 2, 0 };
    EXPECT_EQ(Written([&](QXmlStreamWriter& w) { WriteXmlVert3List(w, 2, verts); }),
        QStringLiteral("<Vert3List>V0 0 0V1.5 2 0</Vert3List>"));
}

// Every value the arithmetic makes, NaN of either sign bit (0/0 gives one
// with the sign bit set) and the infinities included, reads back as it was
// written, through Qt's reader and the project's own.
TEST_F(XmlValuesTest, WrittenValuesReadBack)
{
    // Being volatile, it keeps the compiler from working out zero / zero beforehand, so that NaN
    // comes from a division at run time.
    volatile float zero = 0.0f;
    const float values[] = { 0.1f, 3.0f, -1e-05f, 1234567.0f, 1900.0f / 60.0f, 10.0000105f, 7.038531e-26f,
        std::numeric_limits<float>::max(), std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min(), zero / zero,
        std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f),
        std::copysign(std::numeric_limits<float>::quiet_NaN(), 1.0f) };
    // Two NaNs count as the same whatever their sign, as NaN never equals itself. For other values
    // the sign bit is compared too, because -0.0f == 0.0f would hide a lost minus.
    const auto same = [](float a, float b) {
        return (std::isnan(a) && std::isnan(b)) || (a == b && std::signbit(a) == std::signbit(b));
    };
    for (float v : values) {
        // Six digits, as the operations' values are written.
        const QString xml
            = Written([&](QXmlStreamWriter& w) { WriteXmlValue(w, QStringLiteral("F"), v, 6); });
        float back = 0;
        const ReadOutcome o
            = RunOnChild(xml, [&](QXmlStreamReader& r) { return ReadXmlValueFloat(r, back); });
        EXPECT_TRUE(o.result) << xml.toStdString();
        EXPECT_TRUE(same(back, v)) << xml.toStdString();
        // Kept in a named variable so that the bytes behind constData() live on through the
        // conversion and the failure messages below.
        const QByteArray text = FormatXmlFloat(v, 6).toLatin1();
        bool ok = false;
        const float fast = XmlView(text.constData(), text.size()).toFloat(&ok);
        EXPECT_TRUE(ok) << text.constData();
        EXPECT_TRUE(same(fast, v)) << text.constData();
    }
    // Checked once after the loop, since nothing empties the list between values and a warning
    // from an earlier one would still be there.
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty());
}

} // namespace
