#include "mainwindow/document/DocumentImport.h"

#include "mainwindow/document/DocumentExport.h"
#include "mainwindow/tests/DocumentImportFixture.h"
#include "mainwindow/tests/WindowTestShapes.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/builder/CutBuilder.h"
#include "core/AppContext.h"
#include "formats/pcb/GerberLayers.h"
#include "formats/pcb/PcbFileSet.h"
#include "formats/registry/Translator.h"
#include "formats/registry/TranslatorRegistry.h"
#include "mainwindow/ImportExportRules.h"
#include "mainwindow/document/ImportWindows.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/ImportBudget.h"
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
#include "shapes/tests/ShxTestFont.h"
#include "shapes/text/FontRegistry.h"
#include "shapes/text/TextShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/imports/GerberImportWizard.h"
#include "ui/imports/Model3DImportWizard.h"
#include "undo/UndoManager.h"

#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QMatrix4x4>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <new>

namespace {

const char* const TwoShapeSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

PathShape* Line(float x0, float y0, float x1, float y1)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x0, y0 });
    p->AddVert(Point2 { x1, y1 });
    p->AddPrim(Prim::Line, 0, 1);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// A grey picture whose every pixel differs, so that any flip shows.
QImage GreyPicture()
{
    QImage image(6, 4, QImage::Format_Grayscale8);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 30 + y * 7, x * 30 + y * 7, x * 30 + y * 7));
    return image;
}

bool SameGrey(const QImage& a, const QImage& b)
{
    const QImage ga = a.convertToFormat(QImage::Format_Grayscale8);
    const QImage gb = b.convertToFormat(QImage::Format_Grayscale8);
    if (ga.size() != gb.size()) return false;
    for (int y = 0; y < ga.height(); ++y)
        for (int x = 0; x < ga.width(); ++x)
            if (std::abs(qGray(ga.pixel(x, y)) - qGray(gb.pixel(x, y))) > 1) return false;
    return true;
}

class FailingExportTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("failing"); }
    bool Export(const QList<Shape*>&, QIODevice* device) override
    {
        device->write("partial");
        return false;
    }
};

Translator* FailingExporter()
{
    return new FailingExportTranslator;
}

// Board layers: a file holding "bad" fails, any other gives one square.
class FakeGerberTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("Gerber"); }
    Shape* Import(const char* data, size_t size) override
    {
        if (QByteArray(data, qsizetype(size)).startsWith("bad")) return nullptr;
        auto* group = new GroupShape;
        group->AddChild(Square(0, 4), false);
        group->AddChild(Square(10, 4), false);
        return group;
    }
};

// The session's import and export, with the 3-D model and PCB import
// windows installed as the window installs them.
class DocumentImportTest : public DocumentImportFixture
{
protected:
    void SetUp() override
    {
        DocumentImportFixture::SetUp();
        ImportWindows::Install(import(), nullptr);
    }

    // A project of pageCount pages with one square on each.
    QString WriteProject(const QString& name, int pageCount)
    {
        const QString path = files.filePath(name);
        Project source;
        ProjectOperationsBinding binding(source);
        source.AddShape(Square(0, 10), false);
        for (int i = 1; i < pageCount; ++i) {
            source.SetCurrentPage(source.AppendPage());
            source.AddShape(Square(20, 5), false);
        }
        source.SetCurrentPage(0);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(source.Save(&file, 1, QString()));
        return path;
    }

    QStringList MessageTitles() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.title;
        return out;
    }
};

} // namespace

// ---- Filters and file kinds.

TEST(ImportRulesTest, ImportOffersAllFiveFiltersWithEveryKindInTheFirst)
{
    const QStringList filters = BuildImportFilters();
    ASSERT_EQ(filters.size(), 5);
    const QStringList starts { "All supported (", "Image files (", "Vector files (", "3D object files (",
        "PCB files (" };
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(filters.at(i).startsWith(starts.at(i))) << filters.at(i).toStdString();
    for (const char* pattern :
        { "*.svg", "*.qnpj", "*.png", "*.webp", "*.stl", "*.gbr", "*.drl", "*.gbrjob" })
        EXPECT_TRUE(filters.first().contains(QLatin1String(pattern))) << pattern;
    EXPECT_FALSE(filters.at(2).contains(QLatin1String("*.stl")));
    EXPECT_FALSE(filters.at(2).contains(QLatin1String("*.gbr ")));
    EXPECT_TRUE(filters.at(4).contains(QLatin1String("*.gbrjob")));
}

TEST(ImportRulesTest, APcbBatchIsBoardFilesOnly)
{
    struct Case
    {
        QStringList paths;
        bool batch;
    };
    const Case cases[] = {
        { { "a.gbr", "b.drl" }, true },
        { { "board.gbrjob" }, true },
        { { "a.GTL", "notes.txt" }, true }, // an unknown file does not stop the board
        { { "a.gbr", "logo.svg" }, false },
        { { "a.gbr", "photo.png" }, false },
        { { "logo.svg" }, false },
        { {}, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsPcbBatch(c.paths), c.batch) << c.paths.join(u',').toStdString();
}

TEST(ImportRulesTest, ImageFailureNamesTheSizeOnlyAboveOneHundredMillionBytes)
{
    const QString corrupt = "Unable to open image 'photo.png', file is possibly corrupt";
    const QString large = "Unable to open image 'photo.png', file is possibly too large or corrupt";
    EXPECT_EQ(ImageOpenFailedText("photo", "png", 0), corrupt);
    EXPECT_EQ(ImageOpenFailedText("photo", "png", 100000000), corrupt);
    EXPECT_EQ(ImageOpenFailedText("photo", "png", 100000001), large);
}

TEST(ImportRulesTest, StockFitsTheArtWithItsMarginAndNeverVanishes)
{
    const StockFit fit = FitStockToArt(Rect2::FromCoords(10, 20, 40, 60), 2.0f);
    EXPECT_FLOAT_EQ(fit.width, 34.0f);
    EXPECT_FLOAT_EQ(fit.height, 44.0f);
    EXPECT_FLOAT_EQ(fit.offset.x, -8.0f);
    EXPECT_FLOAT_EQ(fit.offset.y, -18.0f);
    const StockFit line = FitStockToArt(Rect2::FromCoords(0, 0, 30, 0), 0.0f);
    EXPECT_FLOAT_EQ(line.width, 30.0f);
    EXPECT_FLOAT_EQ(line.height, 5.0f);
    const StockFit dot = FitStockToArt(Rect2::FromCoords(3, 3, 3, 3), 0.5f);
    EXPECT_FLOAT_EQ(dot.height, 1.0f); // only a margin of exactly 0 is raised
}

TEST(ExportRulesTest, PictureFiltersFollowOnlyASingleBitmap)
{
    const QStringList plain = BuildExportFilters(false);
    const QStringList bitmap = BuildExportFilters(true);
    EXPECT_TRUE(plain.contains(QStringLiteral("SVG Files (*.svg)")));
    EXPECT_FALSE(plain.contains(QStringLiteral("PNG file (*.png)")));
    ASSERT_EQ(bitmap.size(), plain.size() + 3);
    EXPECT_EQ(bitmap.mid(plain.size()),
        (QStringList { "PNG file (*.png)", "JPG file (*.jpg)", "BMP file (*.bmp)" }));
}

TEST(ExportRulesTest, AMissingExtensionComesFromTheFilter)
{
    struct Case
    {
        QString path, suffix, filter, wantPath, wantSuffix;
    };
    const Case cases[] = {
        { "/t/logo", "", "SVG Files (*.svg)", "/t/logo.svg", "svg" },
        { "/t/logo.", "", "SVG Files (*.svg)", "/t/logo.svg", "svg" },
        { "/t/logo", "", "AutoCAD Legacy DXF Files (*.dxf *.dxb)", "/t/logo.dxf", "dxf" },
        { "/t/logo.svg", "svg", "PNG file (*.png)", "/t/logo.svg", "svg" },
        { "/t/logo", "", "All files", "/t/logo", "" },
        { "/t/logo", "", "", "/t/logo", "" },
    };
    for (const Case& c : cases) {
        QString path = c.path;
        QString suffix = c.suffix;
        AppendExtensionFromFilter(path, suffix, c.filter);
        EXPECT_EQ(path, c.wantPath) << c.filter.toStdString();
        EXPECT_EQ(suffix, c.wantSuffix) << c.filter.toStdString();
    }
}

TEST(ExportRulesTest, PicturesAreFlippedAsTheBitmapIsShown)
{
    struct Case
    {
        const char* name;
        Matrix2 transform;
        bool mirrorX, mirrorY, leftRight, topBottom;
    };
    const Case cases[] = {
        { "unrotated", Matrix2(), false, false, false, true },
        { "rotated 180", Matrix2(-1, 0, 0, -1, 5, 5), false, false, true, false },
        { "mirrored in x", Matrix2(-1, 0, 0, 1, 0, 0), false, false, true, true },
        { "device mirrors x", Matrix2(), true, false, true, true },
        { "device mirrors y", Matrix2(), false, true, false, false },
        { "quarter turn", Matrix2(0, 1, -1, 0, 0, 0), false, false, false, true },
    };
    for (const Case& c : cases) {
        const PictureFlips flips = BitmapPictureFlips(c.transform, c.mirrorX, c.mirrorY);
        EXPECT_EQ(flips.leftRight, c.leftRight) << c.name;
        EXPECT_EQ(flips.topBottom, c.topBottom) << c.name;
    }
}

// ---- Import.

TEST_F(DocumentImportTest, FileImportAsksOnceWithTheFiltersAndImportsEachChosenFile)
{
    const QString svg = WriteFile("logo.svg", TwoShapeSvg);
    QImage picture = GreyPicture();
    const QString png = files.filePath("photo.png");
    ASSERT_TRUE(picture.save(png));
    chooser.replies << QStringList { svg, png };
    theApp.preferences->LastImportPath = files.path();
    import().Import();

    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.first().title, "Import a file");
    EXPECT_EQ(chooser.requests.first().mode, OpenFiles);
    EXPECT_EQ(chooser.requests.first().filters, BuildImportFilters());
    EXPECT_EQ(chooser.requests.first().filterIndex, 0);
    EXPECT_EQ(chooser.requests.first().folder, files.path());

    // Groups dissolve by default: two rectangles and the bitmap.
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 3);
    EXPECT_EQ(shapes.last()->GetType(), ShapeType::Bitmap);
    EXPECT_EQ(theApp.preferences->LastImportPath, QFileInfo(svg).absolutePath());
    EXPECT_TRUE(answers.requests.isEmpty()) << MessageTitles().join(u',').toStdString();
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import photo"));
}

TEST_F(DocumentImportTest, AnImportIsCentredOnThePositionUnlessShiftIsHeldAndUndoesAsOneStep)
{
    const QString svg = WriteFile("logo.svg", TwoShapeSvg);
    ASSERT_TRUE(import().ImportFile(svg, Point2(100, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 2);
    Rect2 all = shapes[0]->GetBounds();
    all.Unite(shapes[1]->GetBounds());
    EXPECT_NEAR(all.x + all.width / 2, 100.0f, 1e-3f);
    EXPECT_NEAR(all.y + all.height / 2, 50.0f, 1e-3f);
    EXPECT_NEAR(all.width, 20.0f, 1e-3f);
    EXPECT_EQ(host.selection.shapes.size(), 2);

    UndoManager::Instance().Undo();
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
    EXPECT_TRUE(host.selection.shapes.isEmpty());

    // Shift keeps what the file says: the drawing starts at x 0.
    host.shift = true;
    ASSERT_TRUE(import().ImportFile(svg, Point2(100, 50), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 2);
    all = shapes[0]->GetBounds();
    all.Unite(shapes[1]->GetBounds());
    EXPECT_NEAR(all.x, 0.0f, 1e-3f);
    EXPECT_NEAR(all.width, 20.0f, 1e-3f);
}

TEST_F(DocumentImportTest, GroupingPreferenceKeepsAGroupButNeverAGroupOfOne)
{
    theApp.preferences->GroupImportedShapes = true;
    const QString two = WriteFile("two.svg", TwoShapeSvg);
    const QString one
        = WriteFile("one.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm"
        viewBox="0 0 20 10"><rect x="0" y="0" width="8" height="10"/></svg>)");
    ASSERT_TRUE(import().ImportFile(two, Point2(0, 0), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    ASSERT_TRUE(import().ImportFile(one, Point2(50, 0), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 2);
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Group);
    EXPECT_NE(shapes[1]->GetType(), ShapeType::Group);
    EXPECT_NEAR(shapes[1]->GetBounds().x + shapes[1]->GetBounds().width / 2, 50.0f, 1e-3f);
}

TEST_F(DocumentImportTest, AnImageBecomesOneBitmapCentredOnThePosition)
{
    const QString png = files.filePath("photo.png");
    ASSERT_TRUE(GreyPicture().save(png));
    ASSERT_TRUE(import().ImportFile(png, Point2(40, 30), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1);
    ASSERT_EQ(shapes[0]->GetType(), ShapeType::Bitmap);
    const Rect2 b = shapes[0]->GetBounds();
    EXPECT_GT(b.width, 0.0f);
    EXPECT_NEAR(b.x + b.width / 2, 40.0f, 1e-3f);
    EXPECT_NEAR(b.y + b.height / 2, 30.0f, 1e-3f);
}

TEST_F(DocumentImportTest, AnUndecodableImageSaysWhetherItMayBeTooLarge)
{
    struct Case
    {
        qint64 size;
        const char* says;
    };
    const Case cases[]
        = { { 100000001, "possibly too large or corrupt" }, { 100000000, "possibly corrupt" } };
    for (const Case& c : cases) {
        answers.requests.clear();
        const QString path = files.filePath(QStringLiteral("huge%1.png").arg(c.size));
        {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_TRUE(file.resize(c.size)); // sparse: nothing but zeros
        }
        EXPECT_FALSE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
        QFile::remove(path);
        ASSERT_EQ(answers.requests.size(), 1);
        EXPECT_EQ(answers.requests[0].title, "Open failed");
        EXPECT_TRUE(answers.requests[0].text.endsWith(QLatin1String(c.says)))
            << answers.requests[0].text.toStdString();
        EXPECT_EQ(answers.requests[0].text.contains(QLatin1String("too large")), c.size > 100000000);
        EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
    }
}

TEST_F(DocumentImportTest, UnreadableFilesAreRefusedWithTheirReason)
{
    // Without the model import wizard a mesh is refused with a message.
    import().runModelImport = nullptr;
    struct Case
    {
        QString path;
        QString title;
        QString text;
    };
    const Case cases[] = {
        { WriteFile("notes.xyz", "hello"), "Open failed",
            "Quenmark doesn't recognize the extension xyz\nin filename: " },
        { files.filePath("missing.svg"), "Open failed", "There was an error opening " },
        { WriteFile("model.stl", "solid x\nendsolid x\n"), "Import",
            "3D model files cannot be imported yet." },
    };
    for (const Case& c : cases) {
        answers.requests.clear();
        EXPECT_FALSE(import().ImportFile(c.path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
        ASSERT_EQ(answers.requests.size(), 1) << c.path.toStdString();
        EXPECT_EQ(answers.requests[0].title, c.title);
        EXPECT_TRUE(answers.requests[0].text.startsWith(c.text)) << answers.requests[0].text.toStdString();
    }
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
    EXPECT_FALSE(UndoManager::Instance().CanUndo());
}

static Shape* ModelImportOutOfMemory(Translator&, const char*, size_t, int&)
{
    throw std::bad_alloc();
}

static Shape* ModelImportThatThrows(Translator&, const char*, size_t, int&)
{
    throw std::runtime_error("lost");
}

// A model window that throws on its way out (out of memory while taking
// the model apart, say) ends that import with a message, not the program.
TEST_F(DocumentImportTest, AModelImportThatThrowsEndsWithAMessage)
{
    struct Case
    {
        Shape* (*run)(Translator&, const char*, size_t, int&);
        const char* title;
    };
    const QString path = WriteFile("model.stl", "solid x\nendsolid x\n");
    for (const Case& c : { Case { ModelImportOutOfMemory, "Import failed" },
             Case { ModelImportThatThrows, "Import Crash" } }) {
        answers.requests.clear();
        import().runModelImport = c.run;
        EXPECT_FALSE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
        ASSERT_EQ(answers.requests.size(), 1) << c.title;
        EXPECT_EQ(answers.requests[0].title, c.title);
        EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
        EXPECT_FALSE(UndoManager::Instance().CanUndo());
    }
}

TEST_F(DocumentImportTest, AProjectIntoAnEmptyProjectAsksWhetherToOpenIt)
{
    const QString path = WriteProject("other.qnpj", 1);

    answers.reply = 2; // &Cancel
    EXPECT_TRUE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Import Quenmark Project?");
    EXPECT_EQ(answers.requests[0].buttons, (QStringList { "&Open", "&Import", "&Cancel" }));
    EXPECT_TRUE(answers.requests[0].text.startsWith(
        "You are about to import the vectors from another Quenmark project into your\nempty project."));
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());

    answers.reply = 1; // &Import: one page comes in as its shapes
    EXPECT_TRUE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_EQ(PageShapes(host.project.get()).size(), 1);
    EXPECT_EQ(host.project.get()->PageCount(), 1);

    // Into a page that holds something it imports without asking.
    answers.requests.clear();
    EXPECT_TRUE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_TRUE(answers.requests.isEmpty());
    EXPECT_EQ(PageShapes(host.project.get()).size(), 2);
}

TEST_F(DocumentImportTest, AProjectOfTwoPagesAddsItsPages)
{
    const QString path = WriteProject("pages.qnpj", 2);
    // Without history an empty current page gives way to the imported ones.
    EXPECT_FALSE(import().ImportProjectPages(WriteProject("single.qnpj", 1), false));
    EXPECT_TRUE(import().ImportProjectPages(path, false));
    ASSERT_EQ(host.project.get()->PageCount(), 2);
    EXPECT_FALSE(UndoManager::Instance().CanUndo());

    // Next to pages that hold something they are appended, as one step.
    EXPECT_TRUE(import().ImportFile(path, Point2(), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_TRUE(answers.requests.isEmpty());
    ASSERT_EQ(host.project.get()->PageCount(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(PageShapes(host.project.get(), i).size(), 1) << i;
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import Pages"));
    UndoManager::Instance().Undo();
    EXPECT_EQ(host.project.get()->PageCount(), 2);
}

// Pages whose texts cannot be laid out within what the document may hold
// (here no work at all) come in without them, and the user is told.
TEST_F(DocumentImportTest, PagesComeInWithoutTheTextsTheyCannotHoldAndSaySo)
{
    const QString path = files.filePath(QStringLiteral("texts.qnpj"));
    const KXFont font = StrokeFont(QStringLiteral("pagefont"), 100);
    ASSERT_TRUE(font.isShx());
    FontRegistry::Instance().addFont(font);
    {
        Project source;
        ProjectOperationsBinding binding(source);
        source.AddShape(Square(0, 10), false);
        source.SetCurrentPage(source.AppendPage());
        auto* text = new TextShape;
        text->font = font;
        text->Height = 5;
        text->SetText(QStringLiteral("X"));
        source.AddShape(text, false);
        source.SetCurrentPage(0);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(source.Save(&file, 1, QString()));
    }
    host.project.get()->AddShape(Square(40, 10), true);
    ImportBudget nothing;
    nothing.SetLimits(0, 0);
    const ImportBudget::Counting counting(nothing);
    EXPECT_TRUE(import().ImportProjectPages(path, false));
    FontRegistry::Instance().removeShxFonts();
    ASSERT_EQ(host.project.get()->PageCount(), 3);
    EXPECT_TRUE(PageShapes(host.project.get(), 2).isEmpty()) << "the text was kept";
    ASSERT_EQ(MessageTitles(), QStringList { QStringLiteral("Project file warnings:") });
    EXPECT_TRUE(answers.requests[0].text.startsWith(QStringLiteral("1 text(s) were left out")))
        << answers.requests[0].text.toStdString();
}

TEST_F(DocumentImportTest, ResizingTheStockMovesTheArtInsideItsMargin)
{
    host.project.get()->AddShape(Line(10, 20, 40, 20), true);
    import().ResizeStockToArt(0.0f);
    const CNCProjectSetup& setup = ProjectOperationsBinding::Current()->cncSetup;
    EXPECT_FLOAT_EQ(setup.StockWidth, 30.0f);
    EXPECT_FLOAT_EQ(setup.StockHeight, 5.0f);
    EXPECT_FLOAT_EQ(theApp.preferences->FitStockMargin, 0.0f);
    const Rect2 b = PageShapes(host.project.get()).first()->GetBounds();
    EXPECT_NEAR(b.x, 0.0f, 1e-4f);
    EXPECT_NEAR(b.y, 0.0f, 1e-4f);

    import().ResizeStockToArt(2.5f);
    EXPECT_FLOAT_EQ(ProjectOperationsBinding::Current()->cncSetup.StockWidth, 35.0f);
    EXPECT_FLOAT_EQ(ProjectOperationsBinding::Current()->cncSetup.StockHeight, 5.0f);
    EXPECT_NEAR(PageShapes(host.project.get()).first()->GetBounds().x, 2.5f, 1e-4f);
}

TEST_F(DocumentImportTest, AFailedFileOfABoardIsSkippedAndTheRestComesIn)
{
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("Gerber"), [] { return static_cast<Translator*>(new FakeGerberTranslator); });
    const QStringList paths { WriteFile("top.gtl", "ok"), WriteFile("broken.gbl", "bad"),
        WriteFile("edge.gko", "ok") };
    QStringList offered;
    import().runPcbImport = [&](const QStringList& given, QList<PcbImportFile>& out) { offered = given;
    for (int i = 0; i < given.size(); ++i) {
        PcbImportFile f;
        f.path = given[i];
        f.layerFunction = i == 2 ? 5 : 1;
        f.layerIndex = 3 + i;
        f.outlineCopy = i == 0;
        out << f;
    }
    return true;
};
theApp.workArea.stockSize = { 200.0f, 100.0f };
EXPECT_TRUE(import().ImportPcbFiles(paths, Point2()));
SetTranslatorFactory(QStringLiteral("Gerber"), previous);

EXPECT_EQ(offered, paths);
// Two squares from each good file, and the outline's two copied onto the first layer.
const QList<Shape*> shapes = PageShapes(host.project.get());
ASSERT_EQ(shapes.size(), 6);
EXPECT_EQ(shapes[0]->GetLayer(), theApp.GetCutSetting(3));
EXPECT_EQ(shapes[2]->GetLayer(), theApp.GetCutSetting(5));
EXPECT_EQ(shapes[4]->GetLayer(), theApp.GetCutSetting(3));
Rect2 all = shapes[0]->GetBounds();
for (Shape* s : shapes)
    all.Unite(s->GetBounds());
EXPECT_NEAR(all.x + all.width / 2, 100.0f, 1e-3f);
EXPECT_NEAR(all.y + all.height / 2, 50.0f, 1e-3f);
EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import PCB"));
// The failed file said nothing of its own beyond "nothing imported".
EXPECT_TRUE(answers.requests.isEmpty()) << MessageTitles().join(u',').toStdString();
UndoManager::Instance().Undo();
EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
}

namespace {

// A board file whose content starts with "bad" reports an error and gives
// nothing; whether the import's progress stands while a file is read.
class ReportingGerberTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("Gerber"); }
    Shape* Import(const char* data, size_t size) override
    {
        progressSeen << VisibleProgress();
        if (QByteArray(data, qsizetype(size)).startsWith("bad")) {
            ReportCritical(QStringLiteral("Gerber error"), QStringLiteral("Aperture 12 is not defined."));
            return nullptr;
        }
        auto* group = new GroupShape;
        group->AddChild(Square(0, 4), false);
        return group;
    }
    static bool VisibleProgress()
    {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(),
            [](const QWidget* w) { return qobject_cast<const QProgressDialog*>(w) && w->isVisible(); });
    }
    static inline QList<bool> progressSeen;
};

// Answers every box and notes those that opened under a visible progress.
class ProgressWatch : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        titles << request.title;
        if (ReportingGerberTranslator::VisibleProgress()) underProgress << request.title;
        return 0;
    }
    QStringList titles;
    QStringList underProgress;
};

} // namespace

TEST_F(DocumentImportTest, ABoardFileErrorIsShownWithTheProgressOutOfItsWay)
{
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("Gerber"), [] { return static_cast<Translator*>(new ReportingGerberTranslator); });
    ProgressWatch watch;
    SetMessageBoxResponder(&watch);
    ReportingGerberTranslator::progressSeen.clear();
    const QStringList paths { WriteFile("top.gtl", "ok"), WriteFile("broken.gbl", "bad"),
        WriteFile("edge.gbo", "ok") };
    import().runPcbImport = [](const QStringList& given, QList<PcbImportFile>& out) {
        for (int i = 0;
    i < given.size(); ++i)
    {
        PcbImportFile f;
        f.path = given[i];
        f.layerFunction = 1;
        f.layerIndex = 3 + i;
        out << f;
    }
    return true;
};
theApp.workArea.stockSize = { 200.0f, 100.0f };
EXPECT_TRUE(import().ImportPcbFiles(paths, Point2()));
SetTranslatorFactory(QStringLiteral("Gerber"), previous);
SetMessageBoxResponder(&answers);

EXPECT_EQ(watch.titles, QStringList { QStringLiteral("Gerber error") });
EXPECT_TRUE(watch.underProgress.isEmpty()) << watch.underProgress.join(u',').toStdString();
// The progress stood while the broken file was read, and stands again
// for the file after the error.
ASSERT_EQ(ReportingGerberTranslator::progressSeen.size(), 3);
EXPECT_TRUE(ReportingGerberTranslator::progressSeen[1]);
EXPECT_TRUE(ReportingGerberTranslator::progressSeen[2]);
EXPECT_EQ(PageShapes(host.project.get()).size(), 2);
EXPECT_FALSE(ReportingGerberTranslator::VisibleProgress());
}

TEST_F(DocumentImportTest, WithoutThePcbImportWindowABoardIsRefusedWithAMessage)
{
    import().runPcbImport = nullptr;
    const QString path = WriteFile("top.gtl", "ok");
    chooser.replies << QStringList { path };
    import().Import();
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].text, "PCB files cannot be imported yet.");
    EXPECT_TRUE(PageShapes(host.project.get()).isEmpty());
}

namespace {

// Runs an import window as a user who accepts it: the model wizard once its
// import has shown the model, the PCB window at once.
int AcceptImportWindow(QDialog& dialog)
{
    dialog.show();
    if (auto* wizard = qobject_cast<Model3DImportWizard*>(&dialog)) {
        (void)QTest::qWaitFor(
            [&] { return !dialog.isVisible() || wizard->currentPage() == Model3DImportWizard::ModelPage; },
            10000);
        if (dialog.isVisible()) wizard->insertButtonWidget()->click();
    } else if (auto* pcb = qobject_cast<GerberImportWizard*>(&dialog)) {
        pcb->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
    }
    return dialog.result();
}

// Restores the runner of the import windows when a test ends.
struct ImportWindowRunner
{
    explicit ImportWindowRunner(std::function<int(QDialog&)> run)
        : saved(ImportWindows::run)
    {
        ImportWindows::run = std::move(run);
    }
    ~ImportWindowRunner() { ImportWindows::run = saved; }
    std::function<int(QDialog&)> saved;
};

} // namespace

TEST_F(DocumentImportTest, FileImportOfAnStlInsertsOneModel)
{
    const ImportWindowRunner runner(AcceptImportWindow);
    const QString path = WriteFile("part.stl",
        "solid part\n"
        "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 20 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
        "facet normal 0 0 1\nouter loop\nvertex 0 0 5\nvertex 20 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
        "endsolid part\n");
    chooser.replies << QStringList { path };
    import().Import();
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1) << MessageTitles().join(u',').toStdString();
    EXPECT_EQ(shapes[0]->GetType(), ShapeType::Model);
    EXPECT_TRUE(UndoManager::Instance().CanUndo());

    // Cancelling the wizard imports nothing.
    const ImportWindowRunner cancel([](QDialog& dialog) {
        dialog.show();
        dialog.reject();
        return dialog.result();
    });
    chooser.replies << QStringList { path };
    import().Import();
    EXPECT_EQ(PageShapes(host.project.get()).size(), 1);
}

// Waits for the wizard's 3-D page, types the rotation into a field of the
// page and clicks the insert button ("Insert 3D Model" or "Update 3D Model").
static std::function<int(QDialog&)> TurnAndInsert(const char* field, double degrees)
{
    return [field, degrees](QDialog& dialog) {
        dialog.show();
        auto* wizard = qobject_cast<Model3DImportWizard*>(&dialog);
        (void)QTest::qWaitFor(
            [&] { return !dialog.isVisible() || wizard->currentPage() == Model3DImportWizard::ModelPage; },
            10000);
        if (!dialog.isVisible()) return dialog.result();
        auto* rotation = dialog.findChild<QDoubleSpinBox*>(QLatin1String(field));
        EXPECT_TRUE(rotation && rotation->isEnabled()) << field;
        if (rotation) rotation->setValue(degrees);
        wizard->insertButtonWidget()->click();
        return dialog.result();
    };
}

TEST_F(DocumentImportTest, AModelTurnedInTheWizardKeepsItsOrientation)
{
    const QString path = WriteFile("block.stl",
        "solid block\n"
        "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 20 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
        "facet normal 0 0 1\nouter loop\nvertex 0 0 5\nvertex 20 0 5\nvertex 0 10 5\nendloop\nendfacet\n"
        "endsolid block\n");
    {
        const ImportWindowRunner runner(TurnAndInsert("sbRotateX", 90));
        chooser.replies << QStringList { path };
        import().Import();
    }
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 1) << MessageTitles().join(u',').toStdString();
    ASSERT_EQ(shapes[0]->GetType(), ShapeType::Model);
    auto* model = static_cast<ModelShape*>(shapes[0]);
    const QMatrix4x4 turned = model->Transform3D.ToQMatrix4x4();
    const QMatrix4x4 expected = [] {
        QMatrix4x4 m;
        m.rotate(-90, 1, 0, 0);
        return m;
    }();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(turned(r, c), expected(r, c), 1e-4) << r << "," << c;
    // Turned about X, the 10 mm side now stands up: the footprint is 20 x 5.
    const Box3& placed = model->GetBounds3D();
    EXPECT_NEAR(placed.width, 20, 1e-3);
    EXPECT_NEAR(placed.height, 5, 1e-3);
    EXPECT_NEAR(placed.depth, 10, 1e-3);
}

TEST_F(DocumentImportTest, FileImportOfABoardGoesThroughThePcbWindow)
{
    const ImportWindowRunner runner(AcceptImportWindow);
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("Gerber"), [] { return static_cast<Translator*>(new FakeGerberTranslator); });
    const QStringList paths { WriteFile("top.gtl", "ok"), WriteFile("edge.gko", "ok") };
    chooser.replies << paths;
    import().Import();
    SetTranslatorFactory(QStringLiteral("Gerber"), previous);
    // Two squares from each file, and the outline's two copied onto the copper layer.
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 6) << MessageTitles().join(u',').toStdString();
    GerberFileEntry copper;
    copper.role = LayerCopper;
    copper.side = SideTop;
    EXPECT_EQ(shapes[0]->GetLayer(), theApp.GetCutSetting(PcbFileSet::defaultLayer(copper)));
    EXPECT_EQ(shapes[4]->GetLayer(), theApp.GetCutSetting(PcbFileSet::defaultLayer(copper)));
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Import PCB"));
}

TEST_F(DocumentImportTest, TheRoleThePcbWindowShowsDecidesHowAFileIsRead)
{
    // A job file calls the file the board outline; its name says nothing.
    const ImportWindowRunner runner(AcceptImportWindow);
    WriteFile("layer5.gbr", "%FSLAX46Y46*%%MOMM*%%ADD10C,0.2*%D10*X0Y0D02*X10000000Y0D01*M02*");
    const QString job = WriteFile(
        "board.gbrjob", R"({"FilesAttributes": [{"Path": "layer5.gbr", "FileFunction": "Profile,NP"}]})");
    chooser.replies << QStringList { job };
    import().Import();
    QList<Shape*> leaves;
    for (Shape* s : PageShapes(host.project.get())) {
        if (s->GetType() == ShapeType::Group)
            for (MinNode* n = static_cast<GroupShape*>(s)->Children.head; n; n = n->next)
                leaves << static_cast<Shape*>(n);
        else
            leaves << s;
    }
    ASSERT_EQ(leaves.size(), 1) << MessageTitles().join(u',').toStdString();
    PathShape* outline = leaves[0]->GetPath();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->prims().size(), 1) << "the centre line, not the ring around the track";
    const Rect2 box = leaves[0]->GetBounds();
    EXPECT_NEAR(box.width, 10.0f, 1e-3f);
    EXPECT_NEAR(box.height, 0.0f, 1e-3f);
}

// ---- Export.

TEST_F(DocumentImportTest, ABitmapIsWrittenAsItLooksInTheDesign)
{
    const QImage original = GreyPicture();
    const QString png = files.filePath("photo.png");
    ASSERT_TRUE(original.save(png));
    ASSERT_TRUE(import().ImportFile(png, Point2(40, 30), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    Shape* bitmap = PageShapes(host.project.get()).first();
    host.SetSelection({ bitmap });

    struct Case
    {
        const char* name;
        Matrix2 transform;
        QImage expected;
    };
    const Case cases[] = {
        { "unrotated", Matrix2(1, 0, 0, 1, 40, 30), original },
        { "rotated 180", Matrix2(-1, 0, 0, -1, 40, 30), original.mirrored(true, true) },
    };
    theApp.preferences->LastExportType = QStringLiteral("PNG file (*.png)");
    for (const Case& c : cases) {
        bitmap->SetTransform(c.transform);
        const QString out = files.filePath(QStringLiteral("out %1.png").arg(c.name));
        chooser.replies << QStringList { out };
        session.Exporter().Export();
        const FileDialogRequest& asked = chooser.requests.last();
        EXPECT_EQ(asked.title, "Export selected vectors to file");
        EXPECT_EQ(asked.mode, SaveFile);
        EXPECT_EQ(asked.filters.mid(asked.filters.size() - 3),
            (QStringList { "PNG file (*.png)", "JPG file (*.jpg)", "BMP file (*.bmp)" }));
        EXPECT_EQ(asked.filters.value(asked.filterIndex), "PNG file (*.png)");
        const QImage written(out);
        ASSERT_FALSE(written.isNull()) << c.name;
        EXPECT_TRUE(SameGrey(written, c.expected)) << c.name;
    }
    EXPECT_EQ(theApp.preferences->LastExportPath, files.path());
    EXPECT_TRUE(answers.requests.isEmpty());
}

TEST_F(DocumentImportTest, AFailingExportIsReportedAndAnUncreatableFileToo)
{
    host.project.get()->AddShape(Square(0, 10), true);
    const TranslatorFactory previous = SetTranslatorFactory(QStringLiteral("SVG"), FailingExporter);
    theApp.preferences->LastExportType = QStringLiteral("SVG Files (*.svg)");
    const QString out = files.filePath("logo.svg");
    const QString nowhere = files.filePath("no/such/folder/logo.svg");
    chooser.replies << QStringList { out } << QStringList { nowhere };
    session.Exporter().Export();
    session.Exporter().Export();
    SetTranslatorFactory(QStringLiteral("SVG"), previous);

    EXPECT_EQ(chooser.requests.first().title, "Export project vectors to file");
    ASSERT_EQ(answers.requests.size(), 2);
    EXPECT_EQ(answers.requests[0].title, "Save failed");
    EXPECT_EQ(
        answers.requests[0].text, QStringLiteral("Quenmark encountered an error when saving '%1'").arg(out));
    EXPECT_EQ(answers.requests[1].title, "Save failed");
    EXPECT_EQ(answers.requests[1].text, QStringLiteral("Quenmark was unable to create '%1'").arg(nowhere));
    EXPECT_FALSE(EvaluateVariableText);
}

TEST_F(DocumentImportTest, PreferencesExportEqualsTheSavedFile)
{
    theApp.preferences->FitStockMargin = 7.25f;
    const QString out = files.filePath("mine.qnprefs");
    QFile stale(out);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write("old");
    stale.close();
    chooser.replies << QStringList { out };
    session.Exporter().ExportPreferences();

    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests[0].title, "Export Prefences");
    EXPECT_EQ(chooser.requests[0].filters, QStringList { "Quenmark Preferences (*.qnprefs)" });
    QFile saved(QDir(theApp.settingsDir).filePath("prefs.ini"));
    QFile exported(out);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    const QByteArray bytes = exported.readAll();
    EXPECT_EQ(bytes, saved.readAll());
    EXPECT_TRUE(bytes.contains("7.25"));
}

TEST_F(DocumentImportTest, AModelsDepthMapBecomesABitmapWithItsTransform)
{
    ModelShape model;
    EXPECT_EQ(DocumentExport::MakeDepthMapBitmap(nullptr, nullptr, nullptr, false), nullptr);
    EXPECT_EQ(DocumentExport::MakeDepthMapBitmap(&model, nullptr, nullptr, false), nullptr) << "no depth map";
    QImage depth(8, 8, QImage::Format_Grayscale8);
    depth.fill(128);
    model.SetDepthMap(depth, 4.0f);
    model.SetTransform(Matrix2(Point2(30, 10)));
    std::unique_ptr<BitmapShape> bitmap(
        DocumentExport::MakeDepthMapBitmap(&model, theApp.GetCutSetting(4), nullptr, false));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetLayer(), theApp.GetCutSetting(4));
    EXPECT_FLOAT_EQ(bitmap->Transform.dx, 30.0f);
    EXPECT_FLOAT_EQ(bitmap->Transform.dy, 10.0f);
    EXPECT_FALSE(bitmap->SourceImage.isNull());
}

TEST_F(DocumentImportTest, BoardLayersKeepTheirCoordinatesAndWarnOnceOutsideTheWorkspace)
{
    const TranslatorFactory previous = SetTranslatorFactory(
        QStringLiteral("Gerber"), [] { return static_cast<Translator*>(new FakeGerberTranslator); });
    theApp.workArea.viewSize = { 8.0f, 8.0f };
    theApp.workArea.viewOrigin = QPointF();
    const QString path = WriteFile("top.gtl", "ok");
    EXPECT_TRUE(import().ImportFile(path, Point2(100, 100), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    EXPECT_TRUE(import().ImportFile(path, Point2(100, 100), true, false, ALIGN_HCENTER, ALIGN_VCENTER));
    SetTranslatorFactory(QStringLiteral("Gerber"), previous);
    theApp.workArea.viewSize = {};

    // The squares stay where the file put them, not at the import position.
    const QList<Shape*> shapes = PageShapes(host.project.get());
    ASSERT_EQ(shapes.size(), 4);
    EXPECT_NEAR(shapes[0]->GetBounds().x, 0.0f, 1e-4f);
    ASSERT_EQ(answers.requests.size(), 1);
    EXPECT_EQ(answers.requests[0].title, "Imported outside the workspace");
    EXPECT_TRUE(
        answers.requests[0].text.startsWith("top.gtl was placed at the coordinates stored in the file"));
}
