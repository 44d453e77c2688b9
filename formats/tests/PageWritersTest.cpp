// Every writer of a page in the registry, walked over the same page: each file
// holds every shape the page shows, a virtual array's copies included, and a
// kind a format has no place for is named in a warning, never left out in
// silence.
#include "FormatsTestSupport.h"
#include "WriterTestSupport.h"

#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorDescriptor.h"
#include "formats/registry/TranslatorRegistry.h"
#include "shapes/ArrayShape.h"
#include "shapes/GroupShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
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

class PageWritersTest : public ::testing::Test
{
protected:
    // The file the writer of the description makes of the shapes, and what
    // it reported.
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
    // Left edges of the 20 x 20 outlines the file reads back with, from the
    // left edge of everything it holds.
    QList<float> SquaresRead(const PageWriter& writer, const QByteArray& file, int& outlines)
    {
        const ImportResult read = ImportAs(writer.extension, file);
        const QList<Shape*> leaves = read.Leaves();
        outlines = int(leaves.size());
        float left = 1e30f;
        for (Shape* s : leaves)
            left = std::min(left, ExactBounds(s).x);
        QList<float> squares;
        for (Shape* s : leaves) {
            const Rect2 b = ExactBounds(s);
            if (std::fabs(b.width - 20.0f) < 0.01f && std::fabs(b.height - 20.0f) < 0.01f)
                squares.append(std::round((b.x - left) * 100.0f) / 100.0f);
        }
        std::sort(squares.begin(), squares.end());
        return squares;
    }

    ScopedLayerTable layers;
    ScopedPreferences prefs;
    RecordingReporter reporter;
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
    const QList<Shape*> page { rectangle.get(), square.get(), array.get() };

    const QList<PageWriter> writers = PageWriters();
    ASSERT_GE(writers.size(), 4) << "Illustrator, the two DXF flavours and SVG";
    for (const PageWriter& writer : writers) {
        SCOPED_TRACE(writer.description.toStdString());
        const QByteArray file = Export(writer, page);
        int outlines = 0;
        EXPECT_EQ(SquaresRead(writer, file, outlines), (QList<float> { 10.0f, 32.5f, 55.0f }))
            << "the source and both copies";
        EXPECT_EQ(outlines, 4) << "the rectangle too, and nothing else";
        EXPECT_TRUE(reporter.messages.isEmpty());
    }
    square->OwnerArray = nullptr;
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
