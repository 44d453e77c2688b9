// Imports whose files hold more than a design can: coordinates past a
// float's range, images too large to hold, and imports that run out of
// memory.
#include "mainwindow/document/DocumentImport.h"

#include "mainwindow/tests/DocumentImportFixture.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "testsupport/PngHeader.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <new>

namespace {

// A line with finite coordinates beside a circle whose radius no float holds.
const char* const CirclePastTheRangeSvg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="200mm"
height="200mm" viewBox="0 0 200 200"><line x1="0" y1="0" x2="100" y2="0" stroke="black"/>
<circle cx="0" cy="0" r="1e39" stroke="black" fill="none"/></svg>)";

bool FiniteBox(const Rect2& r)
{
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

class ThrowingTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("throwing"); }
    Shape* Import(const char*, size_t) override { throw std::bad_alloc(); }
};

class DocumentImportBoundsTest : public DocumentImportFixture
{
protected:
    QString Said() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.title + QStringLiteral(": ") + r.text;
        return out.join(u'\n');
    }
};

} // namespace

// The circle goes with one warning that names it; the line is placed on the
// drop point as if the circle had never been in the file, whether imported
// or opened as a project.
TEST_F(DocumentImportBoundsTest, ACoordinatePastAFloatsRangeLeavesTheOtherShapesFiniteWhereTheyBelong)
{
    const QString svg = WriteFile("circle.svg", CirclePastTheRangeSvg);
    ASSERT_TRUE(import().ImportFile(svg, Point2(100, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Path);
    const Rect2 b = shapes[0]->GetBounds();
    ASSERT_TRUE(FiniteBox(b)) << b.x << " " << b.y << " " << b.width << " " << b.height;
    EXPECT_NEAR(b.width, 100.0f, 1e-3f);
    EXPECT_NEAR(b.x + b.width / 2, 100.0f, 1e-3f);
    EXPECT_NEAR(b.y + b.height / 2, 50.0f, 1e-3f);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Coordinates out of range");
    EXPECT_TRUE(answers.requests[0].text.startsWith(QLatin1String("Left out 1 ellipse(s)")))
        << Said().toStdString();

    answers.requests.clear();
    // As the window does on close: the history goes with the project.
    UndoManager::Instance().Clear();
    host.project->modified = false;
    ASSERT_TRUE(session.LoadProject(svg, false, false));
    const QList<Shape*> opened = PageShapes(host.project.get());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_TRUE(FiniteBox(opened[0]->GetBounds()));
    EXPECT_NEAR(opened[0]->GetBounds().width, 100.0f, 1e-3f);
}

// Refused from its header with the budget named; nothing comes in, no empty
// bitmap, whether imported or held by a project that is opened.
TEST_F(DocumentImportBoundsTest, AnImageTooLargeToHoldIsRefusedWithItsSizeAndTheBudget)
{
    const QString png = WriteFile("scan.png", PngHeaderOnly(50000, 50000));
    EXPECT_FALSE(import().ImportFile(png, Point2(10, 10), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Open failed");
    EXPECT_TRUE(answers.requests[0].text.startsWith(QLatin1String("Unable to open image 'scan.png'.\n")))
        << Said().toStdString();
    EXPECT_TRUE(answers.requests[0].text.contains(QLatin1String("50000 x 50000 pixels")));
    EXPECT_TRUE(answers.requests[0].text.contains(QLatin1String("the 2048 MB an image may take")));

    // A project holding the image as a bitmap, beside a square.
    answers.requests.clear();
    const QByteArray project = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuenmarkProject "
                               "AppVersion=\"1.0.0\" FormatVersion=\"1\"><Shape Type=\"Bitmap\" W=\"50\" "
                               "H=\"50\" Data=\""
        + PngHeaderOnly(50000, 50000).toBase64()
        + "\"/><Shape Type=\"Path\"><VertList>V0 0V10 0V10 10V0 10</VertList>"
          "<PrimList>LineClosed</PrimList></Shape></QuenmarkProject>";
    const QString path = WriteFile("holds-the-scan.qnpj", project);
    ASSERT_TRUE(session.LoadProject(path, false, false));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1) << "the square, and no empty bitmap";
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Path);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Project file warnings:");
    EXPECT_TRUE(
        answers.requests[0].text.contains(QLatin1String("A bitmap was left out: The image is 50000 x 50000")))
        << Said().toStdString();
}

// The import ends with a message and the project as it was; the program goes on.
TEST_F(DocumentImportBoundsTest, RunningOutOfMemoryEndsTheImportWithAMessage)
{
    host.project->AddShape(Square(0, 10), true);
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("SVG"), [] { return static_cast<Translator*>(new ThrowingTranslator); });
    const QString svg = WriteFile("big.svg", CirclePastTheRangeSvg);
    const bool imported = import().ImportFile(svg, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER);
    SetTranslatorFactory(QStringLiteral("SVG"), previous);
    EXPECT_FALSE(imported);
    EXPECT_EQ(PageShapes(host.project.get()).size(), 1);
    ASSERT_EQ(answers.requests.size(), 1) << Said().toStdString();
    EXPECT_EQ(answers.requests[0].title, "Import failed");
    EXPECT_EQ(answers.requests[0].text,
        "There was not enough memory to import big.svg.\nNothing was imported; the project is as it was.");
}
