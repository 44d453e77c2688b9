// Every writer of a page in the registry, walked over the same page: each file
// holds every shape the page shows, a virtual array's copies included, each
// entity read back on its own, by our reader and by a real one where there is
// one, whole, in its place and on its layer; and a kind a format has no place
// for is named in a warning, never left out in silence.
#include "FormatsTestSupport.h"
#include "WriterTestSupport.h"

#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorDescriptor.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/parametric/EllipseShape.h"
#include "shapes/parametric/RectShape.h"
#include "shapes/text/TextShape.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

struct PageWriter
{
    QString description;
    QString extension;
};

// The registry's writers, in its order.
QList<PageWriter> PageWriters()
{
    QList<PageWriter> out;
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next) {
        const auto& d = *static_cast<const TranslatorDescriptor*>(n);
        if (d.IsAvailable() && d.canExport) out.append({ d.description, d.extensions.value(0) });
    }
    return out;
}

// What read a written file back: its entities in world millimetres and how
// it names a layer of the page.
struct PageReader
{
    std::string name;
    std::function<QString(const QByteArray& file, QList<ReadEntity>& entities)> read;
    std::function<QString(int layer)> layerName;
    // The tolerance of its drawing: a flattening within the output
    // tolerance, or the pixels of a rendering.
    double tolerance = 0.06;
    // Our importers move a drawing to a place of their own; the real
    // readers keep the file's coordinates.
    bool movesTheDrawing = false;
};

// A shape of a page as the window shows it, a shape of the page or a copy
// of a virtual array, with the layer its entities are to carry.
struct PageShape
{
    std::string name;
    Shape* shape = nullptr;
    int layer = 0;
    bool single = true;
};

class PageWritersTest : public ::testing::Test
{
protected:
    // The file the writer makes of the shapes; what it reported stays in
    // the reporter.
    QByteArray Export(const PageWriter& writer, const QList<Shape*>& shapes)
    {
        // The DXF writer takes its flavour from the type last chosen.
        prefs->LastExportType = writer.description;
        std::unique_ptr<Translator> translator(CreateTranslator(writer.extension, 0));
        reporter.messages.clear();
        if (!translator) return {};
        translator->setReporter(&reporter);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(translator->Export(shapes, &buffer)) << writer.description.toStdString();
        return buffer.data();
    }

    // Our importer of the writer's format, then the real reader where one
    // is installed: ezdxf for DXF, librsvg for SVG (both Debian packages of
    // the build's list, so a missing one fails rather than passes).
    QList<PageReader> ReadersOf(const PageWriter& writer)
    {
        QList<PageReader> readers;
        readers.append({ "our reader",
            [this, writer](const QByteArray& file, QList<ReadEntity>& entities) {
                const ImportResult result = ImportAs(writer.extension, file);
                for (Shape* leaf : result.Leaves())
                    entities.append(
                        { QString::number(layers.IndexOf(leaf->GetLayer())), WorldOutline(leaf) });
                return result.shape ? QString() : QStringLiteral("read nothing");
            },
            [](int layer) { return QString::number(layer); }, 0.06, true });
        if (writer.extension == u"dxf")
            readers.append({ "ezdxf",
                [](const QByteArray& file, QList<ReadEntity>& entities) {
                    int errors = -1;
                    QString failed = ReadDxfWithEzdxf(file, entities, errors);
                    if (failed.isEmpty() && errors != 0)
                        failed = QStringLiteral("%1 errors in the audit").arg(errors);
                    return failed;
                },
                [](int layer) { return QStringLiteral("Layer_%1").arg(layer); } });
        if (writer.extension == u"svg")
            readers.append({ "rsvg-convert",
                [](const QByteArray& file, QList<ReadEntity>& entities) {
                    // 10 pixels a millimetre; the page's y axis points up.
                    const QString failed = RenderSvgElements(file, 10.0, entities);
                    for (ReadEntity& e : entities)
                        for (OutlineRun& run : e.outline)
                            for (DPoint2& p : run)
                                p.y = -p.y;
                    return failed;
                },
                [this](int layer) { return layers[layer]->colour.name(); }, 0.2 });
        return readers;
    }

    // Through every writer of the registry: the file is written without a
    // warning and every reader reads each shape back as the page shows it.
    void ExpectEveryWriterWritesThePage(const QList<Shape*>& shapes, const QList<PageShape>& page)
    {
        const QList<PageWriter> writers = PageWriters();
        ASSERT_GE(writers.size(), 4) << "Illustrator, the two DXF flavours and SVG";
        for (const PageWriter& writer : writers) {
            SCOPED_TRACE(writer.description.toStdString());
            const QByteArray file = Export(writer, shapes);
            EXPECT_TRUE(reporter.messages.isEmpty());
            for (const PageReader& reader : ReadersOf(writer)) {
                SCOPED_TRACE(reader.name);
                QList<ReadEntity> entities;
                const QString failed = reader.read(file, entities);
                ASSERT_TRUE(failed.isEmpty()) << failed.toStdString();
                QList<DrawnShape> drawn;
                for (const PageShape& s : page)
                    drawn.append({ s.name, s.shape, reader.layerName(s.layer), s.single });
                ExpectReadAsDrawn(drawn, entities, reader.tolerance, reader.movesTheDrawing);
            }
        }
    }

    // The copies of a virtual array as the window draws them: each source
    // by its own transform, then by the cell's; the first cell is the
    // sources' own.
    QList<PageShape> CopiesOf(ArrayShape& array, const std::string& name, int layer)
    {
        array.Rebuild(true);
        QList<PageShape> out;
        int cell = 0;
        for (const QList<Matrix2>& row : array.GetTransformRows())
            for (const Matrix2& place : row) {
                if (cell++ == 0) continue;
                for (Shape* source : std::as_const(array.Sources)) {
                    Shape* copy = source->Clone(nullptr);
                    copy->OwnerArray = nullptr;
                    copy->SetTransform(Matrix2::Multiply(source->GetWorldTransform(), place));
                    copies.emplace_back(copy);
                    out.append({ name + " copy " + std::to_string(cell - 1), copy, layer });
                }
            }
        return out;
    }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    RecordingReporter reporter;
    std::vector<std::unique_ptr<Shape>> copies;
};

} // namespace

TEST_F(PageWritersTest, AVirtualArraysCopiesReachEveryWriterOnTheirSourcesLayer)
{
    // The page of a user's first grid array: a 20 x 10 rectangle and a
    // 20 x 20 square made a virtual array of three columns 2.5 apart, as the
    // grid array dialog makes it: the array itself gets no layer.
    std::unique_ptr<PathShape> rectangle(MakeWriterPolyline({ { 0, 0 }, { 20, 0 }, { 20, 10 }, { 0, 10 } }));
    rectangle->SetLayer(layers[2]);
    std::unique_ptr<PathShape> square(MakeWriterSquare(10, 20, 20));
    square->SetLayer(layers[4]);
    auto array = std::make_unique<ArrayShape>();
    array->AddSourceShape(square.get(), true, false);
    array->Params.Columns = 3;
    array->Params.ColumnSpacing = 2.5f;
    array->Rebuild(true);
    ASSERT_EQ(array->GetLayer(), nullptr);

    QList<PageShape> page { { "rectangle", rectangle.get(), 2 }, { "square", square.get(), 4 } };
    page.append(CopiesOf(*array, "square", 4));
    ASSERT_EQ(page.size(), 4);
    ExpectEveryWriterWritesThePage({ rectangle.get(), square.get(), array.get() }, page);
    square->OwnerArray = nullptr;
}

// A page of every kind of outline a writer treats on its own: ellipses
// plain, turned and mirrored, a virtual array of an ellipse with mirrored
// and turned copies, a circle, turned and mirrored rectangles with round
// corners and a text.
TEST_F(PageWritersTest, EveryEllipseOfAPageIsWholeInEveryWriter)
{
    const int font = QFontDatabase::addApplicationFont(
        QStringLiteral("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf"));
    const QStringList families = QFontDatabase::applicationFontFamilies(font);
    ASSERT_FALSE(families.isEmpty());

    const auto ellipseAt = [](float rx, float ry, const Matrix2& place) {
        auto e = std::make_unique<EllipseShape>();
        e->Rx = rx;
        e->Ry = ry;
        e->SetTransform(place);
        return e;
    };
    const auto roundedAt = [](float corner, const Matrix2& place) {
        auto r = std::make_unique<RectShape>();
        r->Rx = 8;
        r->Ry = 5;
        r->CornerRadius = corner;
        r->SetTransform(place);
        return r;
    };
    auto ellipse = ellipseAt(10, 7.5f, ScaleRotateMove(1, 1, 0, 15, 10));
    // A circle stretched and turned, as the handles leave it.
    auto turned = ellipseAt(5, 5, ScaleRotateMove(2, 1.5f, 30, 45, 10));
    auto mirrored = ellipseAt(10, 6, ScaleRotateMove(-1, 1, 20, 75, 10));
    auto circle = ellipseAt(6, 6, ScaleRotateMove(1, 1, 0, 100, 10));
    auto rectangle = roundedAt(2, ScaleRotateMove(1, 1, 15, 125, 10));
    // Its corners' arcs run the other way round.
    auto flipped = roundedAt(3, ScaleRotateMove(-1, 1, 25, 125, 40));
    auto text = std::make_unique<TextShape>();
    text->font.name = families.first();
    text->font.font = QFont(families.first());
    text->Height = 10;
    text->SetText(QStringLiteral("Qm"));
    text->SetTransform(Matrix2(Point2(150, 5)));
    // The grid array of the window's dialog: 2 x 2, odd columns mirrored,
    // every copy turned at random.
    auto source = ellipseAt(10, 7.5f, ScaleRotateMove(1, 1, 0, 15, 45));
    auto array = std::make_unique<ArrayShape>();
    array->AddSourceShape(source.get(), true, false);
    array->Params.Columns = 2;
    array->Params.Rows = 2;
    array->Params.ColumnSpacing = 5;
    array->Params.RowSpacing = 10;
    array->Params.ColumnXMirror = true;
    array->Params.RandomRotation = true;
    array->Params.RandomSeed = 7;

    const struct
    {
        Shape* shape;
        int layer;
        const char* name;
    } shapes[] = {
        { ellipse.get(), 1, "ellipse" },
        { turned.get(), 2, "turned ellipse" },
        { mirrored.get(), 3, "mirrored ellipse" },
        { circle.get(), 6, "circle" },
        { rectangle.get(), 7, "rectangle" },
        { flipped.get(), 8, "mirrored rectangle" },
        { text.get(), 4, "text" },
        { source.get(), 5, "array's ellipse" },
    };
    QList<Shape*> written;
    QList<PageShape> page;
    for (const auto& s : shapes) {
        s.shape->SetLayer(layers[s.layer]);
        written.append(s.shape);
        page.append({ s.name, s.shape, s.layer, s.shape != text.get() });
    }
    written.append(array.get());
    page.append(CopiesOf(*array, "array's ellipse", 5));
    ASSERT_EQ(page.size(), 11);
    ExpectEveryWriterWritesThePage(written, page);
    source->OwnerArray = nullptr;
}

TEST_F(PageWritersTest, AKindAWriterCannotHoldIsNamed)
{
    auto picture = std::make_unique<BitmapShape>();
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::black);
    ASSERT_TRUE(picture->SetImage(image, false, true));
    picture->SetLayer(layers[1]);
    auto model = std::make_unique<ModelShape>();
    model->SetLayer(layers[1]);
    std::unique_ptr<PathShape> square(MakeWriterSquare(0, 0, 10));
    square->SetLayer(layers[1]);
    auto group = std::make_unique<GroupShape>();
    group->AddChild(picture.release(), false);
    group->AddChild(model.release(), false);

    // What each format has no place for; every writer of the registry must
    // be listed, so that a new one is looked at too.
    const QHash<QString, QString> leftOut {
        { u"Illustrator"_qs, u"1 picture(s) were left out: Illustrator files hold no pictures."_qs },
        { u"AutoCAD Legacy DXF"_qs,
            u"1 picture(s) were left out: DXF files hold no pictures.\n"
            "1 3-D model(s) were left out: DXF files hold no 3-D models."_qs },
        { u"AutoCAD Modern DXF"_qs,
            u"1 picture(s) were left out: DXF files hold no pictures.\n"
            "1 3-D model(s) were left out: DXF files hold no 3-D models."_qs },
        { u"SVG"_qs, u"1 3-D model(s) were left out: SVG files hold no 3-D models."_qs },
    };
    for (const PageWriter& writer : PageWriters()) {
        SCOPED_TRACE(writer.description.toStdString());
        ASSERT_TRUE(leftOut.contains(writer.description)) << "a writer this test does not know";
        Export(writer, { square.get(), group.get() });
        ASSERT_EQ(reporter.messages.size(), 1);
        EXPECT_TRUE(reporter.messages.first().warning);
        EXPECT_EQ(reporter.messages.first().text, leftOut.value(writer.description));
        // What a format holds raises nothing.
        Export(writer, { square.get() });
        EXPECT_TRUE(reporter.messages.isEmpty());
    }
}
