#include "app/Preferences.h"
#include "core/AppContext.h"
#include "geometry/TextShapeGeometry.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "project/XmlPullReader.h"
#include "project/XmlValues.h"
#include "project/tests/ProjectTestSupport.h"
#include "project/tests/ShapeContentTestSupport.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/PolygonShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/parametric/StarShape.h"
#include "shapes/tests/ShapeTestSupport.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/TextShape.h"

#include <QElapsedTimer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <functional>
#include <memory>

namespace {

std::string MatrixText(const Matrix2& m)
{
    return QStringLiteral("%1 %2 %3 %4 %5 %6")
        .arg(m.m11)
        .arg(m.m12)
        .arg(m.m21)
        .arg(m.m22)
        .arg(m.dx)
        .arg(m.dy)
        .toStdString();
}

class ShapeContentTest : public RegistryFixture
{
protected:
    void SetUp() override
    {
        RegistryFixture::SetUp();
        ASSERT_FALSE(RegisteredSansFamily().isEmpty());
        prefs.DefaultFontName = RegisteredSansFamily();
        theApp.preferences = &prefs;
        ProjectLoadWarnings.clear();
    }
    void TearDown() override
    {
        theApp.preferences = nullptr;
        RegistryFixture::TearDown();
    }

    // Saves, loads into a second project and saves again: the two files
    // must be the same bytes.
    void ExpectStableFile(Project& first, Project& second, const char* what)
    {
        const QByteArray a = SaveProjectBytes(first);
        ASSERT_TRUE(LoadProjectBytes(second, a)) << what;
        const QByteArray b = SaveProjectBytes(second);
        EXPECT_TRUE(a == b) << what << "\n" << FirstDifference(a, b);
    }

    // Reads the shape elements of a document into the project the way the
    // project reader does, references and arrays resolved.
    QList<Shape*> ReadElements(Project& p, const QByteArray& xml, int version = 1)
    {
        p.formatVersion = version;
        XmlPullReader r(xml);
        r.readNextStartElement();
        QList<Shape*> out;
        while (r.readNextStartElement()) {
            if (Shape* s = p.ReadShape(r, nullptr)) {
                p.AddShape(s, false);
                out.append(s);
            }
        }
        p.ResolveReferences();
        p.ResolvePairLinks(p.CurrentPage()->shapes);
        p.ClearPairTables();
        p.ResolveArrays();
        return out;
    }
    Shape* ReadOne(Project& p, const QByteArray& element)
    {
        const QList<Shape*> read = ReadElements(p, "<Doc>" + element + "</Doc>");
        return read.size() == 1 ? read.first() : nullptr;
    }
    // Every shape of a project is on a layer (an array on none).
    void Add(Project& p, Shape* s)
    {
        if (!s->GetLayer() && s->GetType() != ShapeType::VirtualArray) s->SetLayer(&layers[0]);
        p.AddShape(s, true);
    }
    QByteArray WriteOne(Project& p, Shape* s, int version = 1)
    {
        QByteArray out;
        QXmlStreamWriter w(&out);
        p.BeginShapeWrite();
        p.WriteShape(s, w, "Shape", version, true);
        return out;
    }

    ScopedLayerTable layers;
    Preferences prefs;
};

TEST_F(ShapeContentTest, EveryKindSavesLoadsAndSavesTheSameBytes)
{
    const QString sans = RegisteredSansFamily();
    const std::function<void(Project&)> builds[] = {
        [&](Project& p) {
            auto* e = new EllipseShape;
            e->Rx = 5;
            e->Ry = 3.25f;
            e->SetLayer(&layers[1]);
            e->GetPath()->StartV = 2;
            e->GetPath()->Direction = 1;
            auto* r = new RectShape;
            r->Rx = 10;
            r->Ry = 4;
            r->CornerRadius = 1.5f;
            r->SetTransform(Matrix2(0, 1, -1, 0, 7, 8));
            auto* poly = new PolygonShape;
            poly->Rx = poly->Ry = 6;
            poly->Sides = 7;
            auto* star = new StarShape;
            star->Rx = 8;
            star->Ry = 9;
            star->Points = 6;
            star->Bulge = 0.2f;
            star->Ratio = 0.5f;
            auto* dual = new DualStarShape;
            dual->Rx = dual->Ry = 4;
            dual->Ratio2 = 0.8f;
            for (Shape* s : { static_cast<Shape*>(e), static_cast<Shape*>(r), static_cast<Shape*>(poly),
                     static_cast<Shape*>(star), static_cast<Shape*>(dual) })
                Add(p, s);
        },
        [&](Project& p) {
            TextShape* t = MakeText("Hello\nWorld", sans);
            t->Bold = true;
            t->LetterSpacing = 5;
            t->LineSpacing = 20;
            t->AlignH = 1;
            t->AlignV = 2;
            t->MaxWidth = 50;
            t->Squeeze = false;
            t->VariableType = 3;
            t->VariableOffset = 2;
            t->IgnoreEmptyVars = t->RightToLeft = t->ForceCase = t->OldWidth = true;
            t->Weld = false;
            t->SetLayer(&layers[2]);
            Add(p, t);
            TextShape* bent = MakeText("Arc", sans, 6);
            bent->BendSet = true;
            bent->BendChord = 12;
            bent->BendSagitta = 4;
            bent->BendDistort = true;
            bent->SetTransform(Matrix2(1, 0, 0, 1, 30, 5));
            Add(p, bent);
        },
        [&](Project& p) {
            // The font is not installed: the outline goes with the file.
            Add(p, MakeText("Missing", QStringLiteral("Quenmark No Such Font")));
        },
        [&](Project& p) {
            PathShape* path = MakeSquare(0, 0, 40);
            TextShape* t = MakeText("Around", sans);
            t->PathLink = path;
            t->SetFlag(Shape::UsesShape, true);
            path->UsedBy = t;
            path->SetFlag(Shape::IsUsedBy, true);
            Add(p, path);
            Add(p, t);
        },
        [&](Project& p) {
            auto* qr = new BarCodeShape;
            qr->Content = QByteArray("https://example.org/\xc3\xa9");
            qr->HalfWidth = 10;
            qr->Option1 = 3;
            qr->Logo = MakeSquare(-2, -2, 4);
            qr->Logo->SetLayer(&layers[4]);
            qr->SetLayer(&layers[4]);
            auto* code = new BarCodeShape;
            code->BarCodeType = 20;
            code->Content = "0042";
            code->HalfWidth = 20;
            code->ShowText = false;
            code->VariableMode = BarCodeShape::SerialNumber;
            code->VariableOffset = 7;
            code->ProcessControlChars = true;
            code->SetTransform(Matrix2(1, 0, 0, 1, 0, 40));
            Add(p, qr);
            Add(p, code);
        },
        [&](Project& p) {
            auto* b = new BrailleShape;
            b->Text = QStringLiteral("Room 12\nExit");
            b->DotDiameter = 1.2f;
            b->LinePitch = 11;
            Add(p, b);
        },
        [&](Project& p) {
            PathShape* a = MakeSquare(0, 0, 5);
            TextShape* t = MakeText("Tag", sans);
            Add(p, a);
            Add(p, t);
            auto* array = new ArrayShape;
            array->Params.Columns = 3;
            array->Params.Rows = 2;
            array->Params.ColumnSpacing = 2.5f;
            array->Params.RowShiftByHalf = true;
            array->Params.IncAmount = 2;
            array->Params.RandomSeed = 5;
            array->AddSourceShape(a, false, false);
            array->AddSourceShape(t, true, false);
            Add(p, array);
        },
    };
    const char* names[]
        = { "parametric", "text", "missing font", "text on a path", "bar codes", "Braille", "array" };
    int i = 0;
    for (const auto& build : builds) {
        Project first, second;
        // A loaded project names its base device after the file's device.
        first.baseSetup.device = QStringLiteral("Router");
        build(first);
        ExpectStableFile(first, second, names[i]);
        EXPECT_EQ(PageShapes(second).size(), PageShapes(first).size()) << names[i];
        ++i;
    }
}

TEST_F(ShapeContentTest, LoadedShapesHoldWhatWasSaved)
{
    const QString sans = RegisteredSansFamily();
    Project first, second;
    PathShape* path = MakeSquare(0, 0, 40);
    TextShape* onPath = MakeText("Around", sans);
    onPath->PathLink = path;
    onPath->SetFlag(Shape::UsesShape, true);
    path->UsedBy = onPath;
    path->SetFlag(Shape::IsUsedBy, true);
    first.AddShape(path, true);
    first.AddShape(onPath, true);
    first.AddShape(MakeText("Plain", sans), true);
    auto* star = new DualStarShape;
    star->Rx = 3;
    star->Points = 9;
    star->Ratio2 = 0.6f;
    first.AddShape(star, true);
    auto* qr = new BarCodeShape;
    qr->Content = "abc";
    qr->HalfWidth = 10;
    qr->Logo = MakeSquare(-2, -2, 4);
    first.AddShape(qr, true);
    auto* array = new ArrayShape;
    array->Params.Columns = 4;
    array->AddSourceShape(star, true, false);
    first.AddShape(array, true);

    ASSERT_TRUE(LoadProjectBytes(second, SaveProjectBytes(first)));
    const QList<Shape*> read = PageShapes(second);
    ASSERT_EQ(read.size(), 6);
    auto* text = static_cast<TextShape*>(read[1]);
    ASSERT_EQ(text->GetType(), ShapeType::Text);
    EXPECT_EQ(text->PathLink, read[0]);
    EXPECT_EQ(read[0]->UsedBy, text);
    auto* plain = static_cast<TextShape*>(read[2]);
    EXPECT_EQ(plain->font.name, sans);
    EXPECT_FALSE(plain->FontMissing);
    ASSERT_NE(plain->BackupPath, nullptr); // kept, though the font is here
    EXPECT_FALSE(plain->BackupPath->prims().isEmpty());
    auto* star2 = static_cast<DualStarShape*>(read[3]);
    EXPECT_EQ(star2->Points, 9);
    EXPECT_FLOAT_EQ(star2->Ratio2, 0.6f);
    auto* qr2 = static_cast<BarCodeShape*>(read[4]);
    ASSERT_NE(qr2->Logo, nullptr);
    EXPECT_EQ(qr2->Logo->verts(), qr->Logo->verts());
    EXPECT_EQ(qr2->Content, "abc");
    auto* array2 = static_cast<ArrayShape*>(read[5]);
    EXPECT_EQ(array2->GetLayer(), nullptr);
    EXPECT_EQ(array2->Params.Columns, 4);
    EXPECT_EQ(array2->Sources, QList<Shape*> { star2 });
    EXPECT_EQ(star2->OwnerArray, array2);
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
}

TEST_F(ShapeContentTest, TextRulesFollowTheVersionOfTheDocument)
{
    struct Case
    {
        const char* version;
        const char* attrs;
        bool oldWidth, oldCentering, bendDistort;
    };
    const Case cases[] = {
        { "1.4.99", "", true, true, false },
        { "1.5.00", "", false, true, false },
        { "", "", false, false, true },
        { "1.9.0", "OldCentering=\"0\"", false, true, false },
        { "2.0.00", "OldCentering=\"0\"", false, false, false },
        { "2.0.00", "OldCentering=\"1\" OldWidth=\"1\" BendDistort=\"1\"", true, true, true },
        { "1.2.99", "", true, true, true },
        { "1.3.00", "OldWidth=\"0\"", false, true, false },
        { "1.2", "", true, true, true }, // not three parts: older than any
        // Documents of this program's own versions use the current rules.
        { "1.0.00", "", false, false, false },
    };
    for (const Case& c : cases) {
        Project p;
        p.appVersion = QString::fromLatin1(c.version);
        Shape* s = ReadOne(p, QByteArray("<Shape Type=\"Text\" Str=\"a\" H=\"5\" ") + c.attrs + "/>");
        ASSERT_NE(s, nullptr) << c.version;
        auto* t = static_cast<TextShape*>(s);
        EXPECT_EQ(t->OldWidth, c.oldWidth) << c.version << " " << c.attrs;
        EXPECT_EQ(t->OldCentering, c.oldCentering) << c.version << " " << c.attrs;
        EXPECT_EQ(t->PixelSize, c.oldCentering ? 100.0f : 4096.0f) << c.version << " " << c.attrs;
        EXPECT_EQ(t->BendDistort, c.bendDistort) << c.version << " " << c.attrs;
        // Absent "Weld" reads as 0 although new texts weld.
        EXPECT_FALSE(t->Weld);
        EXPECT_TRUE(t->Squeeze);
    }
}

TEST_F(ShapeContentTest, ATextHeightNoTextCanHaveIsReplacedWithAWarning)
{
    InstallTextShapeGeometry();
    prefs.DefaultFontHeight = 12.5f;
    enum Warning
    {
        None,
        TooTall,
        NotPositive,
    };
    struct Case
    {
        const char* given;
        float height;
        Warning warning;
    };
    const Case cases[] = {
        { "25", 25, None },
        { "0.001", 0.001f, None },
        { "15000", TextShape::MaxHeight, None },
        { "15000.5", TextShape::MaxHeight, TooTall },
        { "15001", TextShape::MaxHeight, TooTall },
        { "100000000", TextShape::MaxHeight, TooTall },
        { "1e40", TextShape::MaxHeight, TooTall },
        // A height no text can have gets the one a new text gets.
        { "inf", 12.5f, NotPositive },
        { "-inf", 12.5f, NotPositive },
        { "nan", 12.5f, NotPositive },
        { "-5", 12.5f, NotPositive },
        { "-15000", 12.5f, NotPositive },
        { "-1e9", 12.5f, NotPositive },
        { "0", 12.5f, NotPositive },
        { "-0", 12.5f, NotPositive },
        { "", 12.5f, NotPositive },
        { "tall", 12.5f, NotPositive },
    };
    for (const Case& c : cases) {
        ProjectLoadWarnings.clear();
        Project p;
        // Bent and welded, as the text that took seconds to show.
        const QByteArray element = "<Shape Type=\"Text\" Font=\"" + RegisteredSansFamily().toUtf8()
            + "\" Str=\"Quenmark\" Weld=\"1\" Bend=\"1\" BendPX=\"20000\" BendPY=\"5000\" H=\"" + c.given
            + "\"/>";
        QElapsedTimer timer;
        timer.start();
        auto* t = static_cast<TextShape*>(ReadOne(p, element));
        ASSERT_NE(t, nullptr) << c.given;
        EXPECT_FLOAT_EQ(t->Height, c.height) << c.given;
        ASSERT_NE(t->GetPath(), nullptr);
        EXPECT_FALSE(t->GetPath()->prims().isEmpty()) << c.given;
        EXPECT_LT(timer.elapsed(), 5000) << c.given;
        const QString expected = c.warning == TooTall
            ? QStringLiteral(
                "Line 1 : the text height '%1' does not fit a work area; the text was made %2 mm high")
            : QStringLiteral(
                "Line 1 : the text height '%1' is not a positive number; the text was made %2 mm high");
        if (c.warning != None) {
            ASSERT_EQ(ProjectLoadWarnings.size(), 1) << c.given;
            EXPECT_EQ(ProjectLoadWarnings.first(), expected.arg(QLatin1String(c.given)).arg(c.height));
        } else {
            EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
        }
        // What was put right is what the next save writes.
        if (c.warning == NotPositive) {
            const QByteArray out = WriteOne(p, t);
            EXPECT_TRUE(out.contains(" H=\"12.5\"")) << c.given << out.constData();
        }
    }
    // A text that states no height takes the default one without a word.
    ProjectLoadWarnings.clear();
    Project p;
    auto* t = static_cast<TextShape*>(ReadOne(
        p, "<Shape Type=\"Text\" Font=\"" + RegisteredSansFamily().toUtf8() + "\" Str=\"Quenmark\"/>"));
    ASSERT_NE(t, nullptr);
    EXPECT_FLOAT_EQ(t->Height, 12.5f);
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty());
}

TEST_F(ShapeContentTest, TextAttributesAndTheFontDescription)
{
    const QString sans = RegisteredSansFamily();
    Project p;
    p.appVersion = QStringLiteral("2.1.00");
    const QByteArray element = "<Shape Type=\"Text\" Font=\"" + sans.toUtf8()
        + ",12,-1,5,700,0,0,0,0,0\" Str=\"Line&#10;two\" RTL=\"3\" H=\"7.5\" LS=\"x\" Ah=\"2\" Bold=\"1\""
          " Weld=\"1\" Eval=\"2\" VariableOffset=\"4\" Bend=\"1\" MaxWidth=\"40\" SqueezeText=\"0\""
          " IgnoreEmptyVars=\"1\" HasBackupPath=\"1\"/>";
    auto* t = static_cast<TextShape*>(ReadOne(p, element));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->font.name, sans);
    EXPECT_FALSE(t->FontMissing);
    EXPECT_EQ(t->Text, "Line\ntwo");
    EXPECT_EQ(t->LineCount, 2);
    EXPECT_TRUE(t->RightToLeft);
    EXPECT_FLOAT_EQ(t->Height, 7.5f);
    EXPECT_EQ(t->LetterSpacing, 0.0f);
    EXPECT_EQ(t->AlignH, 2);
    EXPECT_TRUE(t->Bold && t->Weld && t->IgnoreEmptyVars);
    EXPECT_FALSE(t->Italic || t->Squeeze);
    EXPECT_EQ(t->VariableType, 2);
    EXPECT_EQ(t->VariableOffset, 4);
    // "Bend" without its point reads the point as 0.
    EXPECT_TRUE(t->BendSet);
    EXPECT_EQ(t->BendChord, 0.0f);
    EXPECT_FLOAT_EQ(t->MaxWidth, 40);

    // A system font is written as its description, ten fields.
    const QString font = QString::fromUtf8(WriteOne(p, t)).section("Font=\"", 1).section('"', 0, 0);
    EXPECT_EQ(font.split(',').size(), 10) << font.toStdString();
    EXPECT_EQ(font.section(',', 0, 0), sans);
    EXPECT_TRUE(font.endsWith(",0"));
}

TEST_F(ShapeContentTest, ATextThatNamesNoFontTakesTheDefaultWithoutAWord)
{
    Project p;
    const QList<Shape*> read = ReadElements(p,
        "<Doc><Shape Type=\"Text\" Str=\"ab\" H=\"5\"/>"
        "<Shape Type=\"Text\" Font=\"\" Str=\"cd\" H=\"5\"/>"
        "<Shape Type=\"Text\" Font=\"\" FontFlags=\"2\" Str=\"ef\" H=\"5\"/></Doc>");
    ASSERT_EQ(read.size(), 3);
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty()) << ProjectLoadWarnings.join('\n').toStdString();
    for (Shape* s : read) {
        auto* t = static_cast<TextShape*>(s);
        EXPECT_FALSE(t->FontMissing);
        EXPECT_EQ(t->font.name, RegisteredSansFamily()); // the preferences' default font
    }
}

TEST_F(ShapeContentTest, AMissingFontWarnsOnceAndKeepsTheFileFontAndOutline)
{
    Project p;
    const QByteArray missing
        = "<Shape Type=\"Text\" Font=\"Gone Sans,10,-1,5,400,0,0,0,0,0\" Str=\"ab\" H=\"5\" "
          "HasBackupPath=\"1\">"
          "<BackupPath Type=\"Path\" OpIndex=\"9\" LayerIndex=\"0\"><VertList>V0 0V4 0V4 4</VertList>"
          "<PrimList>LineClosed</PrimList><XForm>1 0 0 1 0 0</XForm></BackupPath>"
          "<XForm>1 0 0 1 20 0</XForm></Shape>";
    const QByteArray noBackup
        = "<Shape Type=\"Text\" Font=\"Gone Sans\" Str=\"cd\" H=\"5\" HasBackupPath=\"0\"/>";
    const QByteArray shx
        = "<Shape Type=\"Text\" Font=\"romans\" FontFlags=\"2\" Str=\"ef\" H=\"5\" HasBackupPath=\"1\"/>";
    const QList<Shape*> read = ReadElements(p, "<Doc>" + missing + noBackup + shx + "</Doc>");
    ASSERT_EQ(read.size(), 3);
    EXPECT_EQ(ProjectLoadWarnings,
        (QStringList { "Could not find font 'Gone Sans' installed on this system.",
            "Could not find font 'romans' installed on this system." }));

    auto* t = static_cast<TextShape*>(read[0]);
    EXPECT_TRUE(t->FontMissing);
    EXPECT_EQ(t->font.name, RegisteredSansFamily()); // the preferences' default font
    ASSERT_NE(t->BackupPath, nullptr);
    // The backup path shows and cuts, and stays a target of operations.
    EXPECT_EQ(t->GetPath()->verts().size(), 3);
    EXPECT_EQ(p.shapeOfCutIndex.value(9), t->BackupPath);
    EXPECT_EQ(p.textPathsToMirror, QList<Shape*> { t->BackupPath });
    const QByteArray written = WriteOne(p, t);
    EXPECT_TRUE(written.contains("Font=\"Gone Sans,10,-1,5,400,0,0,0,0,0\"")) << written.constData();
    EXPECT_FALSE(written.contains("FontFlags"));

    auto* plain = static_cast<TextShape*>(read[1]);
    EXPECT_FALSE(plain->FontMissing);
    EXPECT_EQ(plain->font.name, RegisteredSansFamily());

    auto* stroke = static_cast<TextShape*>(read[2]);
    EXPECT_TRUE(stroke->FontMissing);
    EXPECT_EQ(stroke->BackupPath, nullptr);
    const QByteArray strokeXml = WriteOne(p, stroke);
    EXPECT_TRUE(strokeXml.contains("Font=\"romans\" FontFlags=\"2\"")) << strokeXml.constData();
}

TEST_F(ShapeContentTest, AnUnusedBackupPathIsNoTargetOfOperations)
{
    Project p;
    auto* t = static_cast<TextShape*>(ReadOne(p,
        "<Shape Type=\"Text\" Font=\"" + RegisteredSansFamily().toUtf8()
            + "\" Str=\"ab\" H=\"5\" HasBackupPath=\"1\">"
              "<BackupPath Type=\"Path\" OpIndex=\"9\" LayerIndex=\"0\"><VertList>V0 0V4 0</VertList>"
              "<PrimList>LineOpen</PrimList></BackupPath></Shape>"));
    ASSERT_NE(t, nullptr);
    EXPECT_FALSE(t->FontMissing);
    ASSERT_NE(t->BackupPath, nullptr);
    EXPECT_FALSE(p.shapeOfCutIndex.contains(9));
    EXPECT_TRUE(p.textPathsToMirror.isEmpty());

    // In a damaged file a backup or logo path that names itself a source or
    // a reference target stays its owner's alone.
    Project q;
    const QList<Shape*> read = ReadElements(q,
        "<Doc><Shape Type=\"VirtualArray\" VArrayID=\"0\" numCols=\"2\"/>"
        "<Shape Type=\"Path\" VArrayID=\"0\"><VertList>V0 0V4 "
        "0</VertList><PrimList>LineOpen</PrimList></Shape>"
        "<Shape Type=\"Text\" Font=\"x\" Str=\"ab\" H=\"5\" PathID=\"4\"><BackupPath Type=\"Path\" "
        "ShapeID=\"4\""
        " VArrayID=\"0\"><VertList>V0 0V4 0</VertList><PrimList>LineOpen</PrimList></BackupPath></Shape>"
        "<Shape Type=\"BarCode\" Content=\"a\"><LogoPath Type=\"Group\" VArrayID=\"0\"><Children><Shape "
        "Type=\"Path\""
        " ShapeID=\"4\"><VertList>V0 0V4 "
        "0</VertList><PrimList>LineOpen</PrimList></Shape></Children></LogoPath>"
        "</Shape></Doc>");
    ASSERT_EQ(read.size(), 4);
    auto* array = static_cast<ArrayShape*>(read[0]);
    EXPECT_EQ(array->Sources, QList<Shape*> { read[1] });
    auto* text = static_cast<TextShape*>(read[2]);
    EXPECT_EQ(text->PathLink, nullptr);
    EXPECT_TRUE(text->HasFlag(Shape::UsesShape));
    EXPECT_EQ(static_cast<BarCodeShape*>(read[3])->Logo, nullptr); // not a path
}

TEST_F(ShapeContentTest, BarCodesReadTheirOlderForms)
{
    struct Case
    {
        const char* element;
        int type, option1, mode, offset;
    };
    const Case cases[] = {
        { "<Shape Type=\"QrCode\" Content=\"a\" ErrorCorrection=\"2\"/>", 58, 3, 0, 0 },
        { "<Shape Type=\"QrCode\" Content=\"a\" ErrorCorrection=\"2\" Option_1=\"4\"/>", 58, 4, 0, 0 },
        { "<Shape Type=\"BarCode\" BarCodeType=\"20\" Content=\"a\" ErrorCorrection=\"2\"/>", 20, -1, 0, 0 },
        { "<Shape Type=\"BarCode\" Content=\"a\" Variable=\"1\" VariableOffset=\"5\"/>", 58, -1, 2, 5 },
        { "<Shape Type=\"BarCode\" Content=\"a\" VariableOffset=\"5\"/>", 58, -1, 0, 0 },
        { "<Shape Type=\"BarCode\" Content=\"a\" Variable=\"1\" VariableTextEval=\"3\" "
          "VariableOffset=\"5\"/>",
            58, -1, 3, 5 },
    };
    for (const Case& c : cases) {
        Project p;
        auto* b = static_cast<BarCodeShape*>(ReadOne(p, c.element));
        ASSERT_NE(b, nullptr) << c.element;
        EXPECT_EQ(b->GetType(), ShapeType::BarCode);
        EXPECT_EQ(b->BarCodeType, c.type) << c.element;
        EXPECT_EQ(b->Option1, c.option1) << c.element;
        EXPECT_EQ(b->VariableMode, c.mode) << c.element;
        EXPECT_EQ(b->VariableOffset, c.offset) << c.element;
        EXPECT_EQ(b->Content, "a");
    }

    // A QR code cannot show its text and uses only its first option; a
    // Code 128 shows text and uses none.
    Project p;
    auto* qr = new BarCodeShape;
    qr->Content = "x";
    auto* code = new BarCodeShape;
    code->BarCodeType = 20;
    code->Content = "x";
    std::unique_ptr<Shape> own[] = { std::unique_ptr<Shape>(qr), std::unique_ptr<Shape>(code) };
    const QByteArray qrXml = WriteOne(p, qr);
    EXPECT_FALSE(qrXml.contains("ShowText"));
    EXPECT_TRUE(qrXml.contains("Option_1=\"-1\""));
    EXPECT_FALSE(qrXml.contains("Option_2"));
    EXPECT_FALSE(qrXml.contains("VariableTextEval"));
    const QByteArray codeXml = WriteOne(p, code);
    EXPECT_TRUE(codeXml.contains("ShowText=\"1\"")) << codeXml.constData();
    EXPECT_FALSE(codeXml.contains("Option_"));
}

TEST_F(ShapeContentTest, LogoPathsAreReadOnlyInTheCompactFormat)
{
    const QByteArray element
        = "<Shape Type=\"BarCode\" Content=\"a\"><LogoPath Type=\"Path\">"
          "<VertList>V0 0V4 0V4 4</VertList><PrimList>LineClosed</PrimList>"
          "<V vx=\"0\" vy=\"0\"/><V vx=\"1\" vy=\"0\"/><P T=\"L\" p0=\"0\" p1=\"1\"/></LogoPath></Shape>";
    for (const int version : { 0, 1 }) {
        Project p;
        const QList<Shape*> read = ReadElements(p, "<Doc>" + element + "</Doc>", version);
        ASSERT_EQ(read.size(), 1);
        PathShape* logo = static_cast<BarCodeShape*>(read[0])->Logo;
        EXPECT_EQ(logo != nullptr, version == 1) << version;
    }
}

TEST_F(ShapeContentTest, BrailleDefaultsAndTableNames)
{
    Project p;
    auto* b = static_cast<BrailleShape*>(ReadOne(p, "<Shape Type=\"Braille\" Text=\"abc\"/>"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Text, "abc");
    EXPECT_EQ(b->Table, "en-ueb-g2.ctb");
    EXPECT_FLOAT_EQ(b->DotDiameter, 1.5f);
    EXPECT_FLOAT_EQ(b->DotPitch, 2.5f);
    EXPECT_FLOAT_EQ(b->CellPitch, 6.1f);
    EXPECT_FLOAT_EQ(b->LinePitch, 10.0f);
    EXPECT_TRUE(ProjectLoadWarnings.isEmpty());

    struct Case
    {
        const char* table;
        const char* kept;
    };
    // A table of the distribution, one that is not installed here, and
    // names that would reach outside the tables folder.
    for (const Case& c : { Case { "de-g2.ctb", "de-g2.ctb" }, Case { "xx-unknown.ctb", "xx-unknown.ctb" },
             Case { "../../etc/passwd", "en-ueb-g2.ctb" },
             Case { "/usr/share/liblouis/tables/de-g2.ctb", "en-ueb-g2.ctb" },
             Case { "de-g2.ctb,en-us-g1.ctb", "en-ueb-g2.ctb" } }) {
        ProjectLoadWarnings.clear();
        Project q;
        auto* t = static_cast<BrailleShape*>(
            ReadOne(q, QByteArray("<Shape Type=\"Braille\" Text=\"a\" Table=\"") + c.table + "\"/>"));
        ASSERT_NE(t, nullptr) << c.table;
        EXPECT_EQ(t->Table, c.kept) << c.table;
        EXPECT_EQ(ProjectLoadWarnings.size(), QByteArray(c.table) == "de-g2.ctb" ? 0 : 1) << c.table;
    }
}

TEST_F(ShapeContentTest, ParametricValuesAndCounts)
{
    Project p;
    const QList<Shape*> read = ReadElements(p,
        "<Doc><Shape Type=\"Polygon\" Rx=\"4\"/>"
        "<Shape Type=\"Rect\" W=\"10\" H=\"6\" StartV=\"3\" Direction=\"1\"/>"
        "<Shape Type=\"Star\" Rx=\"2\" Ry=\"2\" N=\"2000000000\"/>"
        "<Shape Type=\"DualStar\" Rx=\"2\" N=\"8\" Ra=\"0.3\"/>"
        "<Shape Type=\"Ellipse\"/>"
        "<Shape Type=\"DualStar\" Rx=\"2\" N=\"-2147483648\"/></Doc>");
    ASSERT_EQ(read.size(), 6);
    auto* poly = static_cast<PolygonShape*>(read[0]);
    EXPECT_EQ(poly->Sides, 0); // absent: 0, not the class's 6
    EXPECT_FLOAT_EQ(poly->Rx, 4);
    EXPECT_EQ(poly->Ry, 0.0f);
    EXPECT_TRUE(poly->GetPath()->prims().isEmpty());
    auto* rect = static_cast<RectShape*>(read[1]);
    EXPECT_FLOAT_EQ(rect->Rx, 5);
    EXPECT_FLOAT_EQ(rect->Ry, 3);
    EXPECT_EQ(rect->GetPath()->StartV, 3);
    EXPECT_EQ(rect->GetPath()->Direction, 1);
    // No drawing has two thousand million tips: the count keeps the default.
    auto* star = static_cast<StarShape*>(read[2]);
    EXPECT_EQ(star->Points, 5);
    ASSERT_EQ(ProjectLoadWarnings.size(), 2);
    EXPECT_TRUE(ProjectLoadWarnings[0].contains("'N' = '2000000000'"))
        << ProjectLoadWarnings[0].toStdString();
    EXPECT_EQ(static_cast<DualStarShape*>(read[5])->Points, 5);
    auto* dual = static_cast<DualStarShape*>(read[3]);
    EXPECT_EQ(dual->Points, 8);
    EXPECT_FLOAT_EQ(dual->Ratio, 0.3f);
    EXPECT_EQ(dual->Bulge, 0.0f);
    EXPECT_EQ(dual->Ratio2, 0.0f);
    EXPECT_EQ(dual->GetPath()->verts().size(), 32);
    EXPECT_EQ(read[4]->GetPath()->StartV, -1);
}

TEST_F(ShapeContentTest, VirtualArrayParametersAndMirrorSnapshot)
{
    const QByteArray params = " numCols=\"3\" numRows=\"2\" colSpace=\"9\"";
    const QByteArray source = "<Shape Type=\"Path\" VArrayID=\"0\"><VertList>V0 0V4 0V4 "
                              "4</VertList><PrimList>LineClosed</PrimList></Shape>";
    {
        Project p;
        const QList<Shape*> read = ReadElements(
            p, "<Doc><Shape Type=\"VirtualArray\" LayerIndex=\"3\"" + params + "/>" + source + "</Doc>");
        ASSERT_EQ(read.size(), 2);
        auto* array = static_cast<ArrayShape*>(read[0]);
        // Without its number the array keeps every default and gets no sources.
        EXPECT_EQ(array->Params.Columns, 1);
        EXPECT_EQ(array->Params.Rows, 1);
        EXPECT_FLOAT_EQ(array->Params.ColumnSpacing, 5);
        EXPECT_TRUE(array->Sources.isEmpty());
        EXPECT_EQ(array->GetLayer(), nullptr);
    }
    {
        prefs.mirrorX = true;
        Project p;
        const QList<Shape*> read = ReadElements(
            p, "<Doc><Shape Type=\"VirtualArray\" VArrayID=\"0\"" + params + "/>" + source + "</Doc>");
        auto* array = static_cast<ArrayShape*>(read[0]);
        EXPECT_EQ(array->Params.Columns, 3);
        EXPECT_EQ(array->Params.Rows, 2);
        EXPECT_FLOAT_EQ(array->Params.ColumnSpacing, 9);
        EXPECT_EQ(array->Sources, QList<Shape*> { read[1] });
        // No flags stated by the document: the preferences'.
        EXPECT_EQ(array->BuiltDirectionX, 1);
        EXPECT_EQ(array->BuiltDirectionY, 0);

        Project q;
        q.mirrorGiven = true;
        q.mirrorY = true;
        auto* stated = static_cast<ArrayShape*>(ReadOne(q, "<Shape Type=\"VirtualArray\" VArrayID=\"0\"/>"));
        EXPECT_EQ(stated->BuiltDirectionX, 0);
        EXPECT_EQ(stated->BuiltDirectionY, 1);
        prefs.mirrorX = false;
    }
    {
        // A grid no drawing has is refused before anything is built for it.
        Project p;
        auto* huge = static_cast<ArrayShape*>(
            ReadOne(p, "<Shape Type=\"VirtualArray\" VArrayID=\"0\" numCols=\"2147483647\" numRows=\"5\"/>"));
        ASSERT_NE(huge, nullptr);
        EXPECT_EQ(huge->Params.Columns, 1);
        EXPECT_EQ(huge->Params.Rows, 1);
        EXPECT_EQ(ProjectLoadWarnings.size(), 1);
    }
}

TEST_F(ShapeContentTest, ATextDrawnUnderOtherMirrorFlagsIsFlippedInItsOwnSpace)
{
    Project p;
    p.mirrorGiven = true;
    p.mirrorX = true; // the document's; the preferences' is off
    const QList<Shape*> read = ReadElements(p,
        "<Doc><Shape Type=\"Text\" Font=\"x\" Str=\"ab\" H=\"5\" Bend=\"1\" BendPX=\"12\" BendPY=\"3\">"
        "<XForm>1 0 0 1 10 20</XForm></Shape>"
        "<Shape Type=\"Text\" Font=\"x\" Str=\"cd\" H=\"5\" PathID=\"0\"><XForm>1 0 0 1 10 20</XForm></Shape>"
        "</Doc>");
    ASSERT_EQ(read.size(), 2);
    auto* t = static_cast<TextShape*>(read[0]);
    EXPECT_EQ(MatrixText(t->Transform), "-1 0 0 1 10 20");
    EXPECT_FLOAT_EQ(t->BendChord, -12);
    EXPECT_FLOAT_EQ(t->BendSagitta, 3);
    // A text that follows (or waits for) another shape is left alone.
    EXPECT_EQ(MatrixText(read[1]->Transform), "1 0 0 1 10 20");
}

TEST_F(ShapeContentTest, TextPathReferences)
{
    Project p;
    const QByteArray path = "<Shape Type=\"Path\" ShapeID=\"%1\"><VertList>V0 0V40 "
                            "0</VertList><PrimList>LineOpen</PrimList></Shape>";
    const QList<Shape*> read = ReadElements(p,
        "<Doc>" + QByteArray(path).replace("%1", "0")
            + "<Shape Type=\"Text\" Font=\"x\" Str=\"a\" H=\"5\" PathID=\"0\" ShapeID=\"1\"/>"
              "<Shape Type=\"Text\" Font=\"x\" Str=\"b\" H=\"5\" PathID=\"7\"/>"
              // Two texts of a damaged file that follow each other.
              "<Shape Type=\"Text\" Font=\"x\" Str=\"c\" H=\"5\" PathID=\"3\" ShapeID=\"2\"/>"
              "<Shape Type=\"Text\" Font=\"x\" Str=\"d\" H=\"5\" PathID=\"2\" ShapeID=\"3\"/></Doc>");
    ASSERT_EQ(read.size(), 5);
    auto* follows = static_cast<TextShape*>(read[1]);
    EXPECT_EQ(follows->PathLink, read[0]);
    EXPECT_EQ(read[0]->UsedBy, follows);
    EXPECT_TRUE(read[0]->HasFlag(Shape::IsUsedBy));
    auto* dangling = static_cast<TextShape*>(read[2]);
    EXPECT_TRUE(dangling->HasFlag(Shape::UsesShape));
    EXPECT_EQ(dangling->PathLink, nullptr);
    EXPECT_EQ(static_cast<TextShape*>(read[3])->PathLink, nullptr);
    EXPECT_EQ(static_cast<TextShape*>(read[4])->PathLink, nullptr);
    for (Shape* s : read)
        s->GetBounds(); // lays out without following in circles
}

TEST_F(ShapeContentTest, EmptyTextsAreNotWritten)
{
    Project p;
    std::unique_ptr<TextShape> empty(MakeText("", RegisteredSansFamily()));
    EXPECT_TRUE(WriteOne(p, empty.get()).isEmpty());
    auto* group = new GroupShape;
    group->AddChild(MakeText("", RegisteredSansFamily()), false);
    group->AddChild(MakeSquare(0, 0, 1), false);
    std::unique_ptr<Shape> own(group);
    const QByteArray xml = WriteOne(p, group);
    EXPECT_FALSE(xml.contains("Type=\"Text\"")) << xml.constData();
    EXPECT_TRUE(xml.contains("Type=\"Path\""));
}

TEST_F(ShapeContentTest, PocketShapeAtLooksOnTheCurrentPage)
{
    Project p;
    PathShape* low = MakeSquare(0, 0, 10);
    PathShape* high = MakeSquare(2, 2, 6);
    low->SetLayer(&layers[2]);
    high->SetLayer(&layers[5]);
    p.AddShape(high, false);
    p.AddShape(low, false);
    registry.AssignShape(low, new TestCut(1));
    registry.AssignShape(high, new TestCut(1));
    int floor = -1;
    EXPECT_EQ(p.PocketShapeAt(Point2(5, 5), floor, false), high);
    EXPECT_EQ(floor, 5);
    p.currentPage = p.AppendPage();
    floor = -1;
    EXPECT_EQ(p.PocketShapeAt(Point2(5, 5), floor, false), nullptr);
    p.currentPage = 7;
    EXPECT_EQ(p.PocketShapeAt(Point2(5, 5), floor, false), nullptr);
}

} // namespace
