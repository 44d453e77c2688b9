// The window's File menu commands of import and export, which the document
// session runs, and the window's model commands over the import wizard; the
// import and export themselves are DocumentImportTest's.
#include "mainwindow/MainWindow.h"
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
#include "shapes/PathShape.h"
#include "shapes/bitmap/BitmapShape.h"
#include "shapes/model/ModelShape.h"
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

namespace {

// Answers every file chooser with the next prepared list and keeps the requests.
class ScriptedChooser : public FileDialogResponder
{
public:
    // Records the request even when no reply is left; an empty list then means that no file was
    // chosen.
    QStringList answer(const FileDialogRequest& request) override
    {
        requests << request;
        return replies.isEmpty() ? QStringList() : replies.takeFirst();
    }
    QList<FileDialogRequest> requests;
    // Used up from the front, one list for each request, so replies must be queued in the order
    // the commands will ask.
    QList<QStringList> replies;
};

// The viewBox of 20 by 10 units on a 20 by 10 mm page makes one unit one millimetre. The two
// rectangles are 8 mm wide with a 4 mm gap, so they do not touch and count as two shapes.
const char* const TwoShapeSvg
    = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="10mm" viewBox="0 0 20 10">
<rect x="0" y="0" width="8" height="10"/><rect x="12" y="0" width="8" height="10"/></svg>)";

// Restores the runner of the import windows when a test ends.
struct ImportWindowRunner
{
    // The old runner is copied in the initializer list, before the body replaces it.
    explicit ImportWindowRunner(std::function<int(QDialog&)> run)
        : saved(ImportWindows::run)
    {
        ImportWindows::run = std::move(run);
    }
    // ImportWindows::run is shared state, so a runner left behind would drive the import windows
    // of later code with this test's steps.
    ~ImportWindowRunner() { ImportWindows::run = saved; }
    std::function<int(QDialog&)> saved;
};

class MainWindowImportExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        ASSERT_TRUE(files.isValid());
        // Set before the window is built, so that it works on the temporary directory and not on
        // the user's settings.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        SetFileDialogResponder(&chooser);
        window = std::make_unique<MainWindow>();
        // The flag is read at each call and not copied, so a change to it takes effect in the
        // existing window. The state of the real keyboard plays no part.
        window->shiftHeld = [this] { return shift; };
        // Import needs the design view on screen, as in the running program.
        window->show();
    }
    void TearDown() override
    {
        window.reset();
        // The undo manager is a singleton that outlives the window; steps left in it would carry
        // over into the next test.
        UndoManager::Instance().Clear();
        SetFileDialogResponder(nullptr);
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    // Returns the full path. The QFile closes when the function returns, which flushes the bytes
    // before a command opens the file.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = files.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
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

    // Serves as failure text: when an import brings in nothing, the titles of the boxes shown say
    // why.
    QStringList MessageTitles() const
    {
        QStringList out;
        for (const MessageRequest& r : answers.requests)
            out << r.title;
        return out;
    }

    QTemporaryDir settings;
    QTemporaryDir files;
    RecordingMessageBoxResponder answers;
    ScriptedChooser chooser;
    bool shift = false;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(MainWindowImportExportTest, TheFileMenuCommandsReachTheSession)
{
    QAction* importAction = window->findChild<QAction*>("actionImport");
    ASSERT_TRUE(importAction->isEnabled());
    EXPECT_EQ(QKeySequence(importAction->shortcut()), QKeySequence("Ctrl+I"));
    const QString svg = Write("logo.svg", TwoShapeSvg);
    // The reply must be queued before the trigger, because the chooser is asked while trigger() is
    // still running.
    chooser.replies << QStringList { svg };
    importAction->trigger();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.last().title, "Import a file");
    // The two rectangles arrive as two separate shapes on the page.
    EXPECT_EQ(PageShapes(window->project()).size(), 2);

    const QString out = files.filePath("copy.svg");
    // Sets the remembered export type to SVG, in keeping with the name copy.svg.
    theApp.preferences->LastExportType = QStringLiteral("SVG Files (*.svg)");
    chooser.replies << QStringList { out };
    QAction* exportAction = window->findChild<QAction*>("actionExport");
    // trigger() does nothing on a disabled action, so the action is enabled by hand here.
    exportAction->setEnabled(true);
    exportAction->trigger();
    // The imported shapes are selected: the selection is what goes out.
    EXPECT_EQ(chooser.requests.last().title, "Export selected vectors to file");
    // A missing file has size 0 too, so this checks both that the file exists and that something
    // was written.
    EXPECT_TRUE(QFileInfo(out).size() > 0);

    const QString prefs = files.filePath("mine.qnprefs");
    chooser.replies << QStringList { prefs };
    window->findChild<QAction*>("actionExport_Prefs")->trigger();
    EXPECT_EQ(chooser.requests.last().title, "Export Prefences");
    EXPECT_TRUE(QFileInfo::exists(prefs));
    // None of the three commands may have raised a message box.
    EXPECT_TRUE(answers.requests.isEmpty()) << MessageTitles().join(u',').toStdString();
}

// Waits for the wizard's 3-D page, types the rotation into a field of the
// page and clicks the insert button ("Insert 3D Model" or "Update 3D Model").
static std::function<int(QDialog&)> TurnAndInsert(const char* field, double degrees)
{
    // The field name is captured as a bare pointer, so callers must pass a string that outlives
    // the runner, such as a literal.
    return [field, degrees](QDialog& dialog) {
        // The dialog is shown without running its own event loop. The loop below lets events
        // through in steps of 10 ms, so the wizard can go on loading, and gives up after 300
        // steps, about 3 seconds.
        dialog.show();
        auto* wizard = qobject_cast<Model3DImportWizard*>(&dialog);
        for (int i = 0;
             i < 300 && dialog.isVisible() && wizard->currentPage() != Model3DImportWizard::ModelPage; ++i)
            QTest::qWait(10);
        // The wizard may close by itself before the page is reached; its own result is then passed
        // on and nothing is typed.
        if (!dialog.isVisible()) return dialog.result();
        auto* rotation = dialog.findChild<QDoubleSpinBox*>(QLatin1String(field));
        EXPECT_TRUE(rotation && rotation->isEnabled()) << field;
        // EXPECT does not stop the function, so the pointer is tested again before it is used.
        if (rotation) rotation->setValue(degrees);
        wizard->insertButtonWidget()->click();
        return dialog.result();
    };
}

TEST_F(MainWindowImportExportTest, AModelTurnedInTheWizardKeepsItsOrientation)
{
    // Two triangles at heights 0 and 5, each with sides of 20 along X and 10 along Y: lying flat,
    // the model measures 20 x 10 x 5.
    const QString path = Write("block.stl",
        "solid block\n"
        "facet normal 0 0 -1\nouter loop\nvertex 0 0 0\nvertex 20 0 0\nvertex 0 10 0\nendloop\nendfacet\n"
        "facet normal 0 0 1\nouter loop\nvertex 0 0 5\nvertex 20 0 5\nvertex 0 10 5\nendloop\nendfacet\n"
        "endsolid block\n");
    {
        // Lives only in this block, so the former runner is back before the result is looked at.
        const ImportWindowRunner runner(TurnAndInsert("sbRotateX", 90));
        chooser.replies << QStringList { path };
        window->findChild<QAction*>("actionImport")->trigger();
    }
    const QList<Shape*> shapes = PageShapes(window->project());
    ASSERT_EQ(shapes.size(), 1) << MessageTitles().join(u',').toStdString();
    ASSERT_EQ(shapes[0]->GetType(), ShapeType::Model);
    auto* model = static_cast<ModelShape*>(shapes[0]);
    const QMatrix4x4 turned = model->Transform3D.ToQMatrix4x4();
    // The field's 90 degrees correspond to a matrix turn of -90 about X. That takes a point (x, y,
    // z) to (x, z, -y), so a corner at y = 10 ends at z = -10, and a height of 5 becomes y = 5.
    const QMatrix4x4 expected = [] {
        QMatrix4x4 m;
        m.rotate(-90, 1, 0, 0);
        return m;
    }();
    // Only the 3 x 3 rotation part is compared. The last column holds the position, which depends
    // on where the import places the model.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(turned(r, c), expected(r, c), 1e-4) << r << "," << c;
    // Turned about X, the 10 mm side now stands up: the footprint is 20 x 5.
    const Box3& placed = model->GetBounds3D();
    EXPECT_NEAR(placed.width, 20, 1e-3);
    EXPECT_NEAR(placed.height, 5, 1e-3);
    EXPECT_NEAR(placed.depth, 10, 1e-3);

    // Edit 3D Model opens the same page on a copy, its X field reading 90;
    // turning it back is one undo step.
    window->SetSelection({ model });
    {
        // The field holds the whole angle and not a step to add: typing 0 lays the model flat
        // again at 20 x 10 x 5.
        const ImportWindowRunner runner(TurnAndInsert("sbRotateX", 0));
        window->on_actionEdit_Model_3D_triggered();
    }
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Edit 3D Model"));
    EXPECT_NEAR(model->GetBounds3D().height, 10, 1e-3) << "flat again";
    EXPECT_NEAR(model->GetBounds3D().depth, 5, 1e-3);
    // A single Undo must bring back the turned state, with height 5 again instead of 10. The
    // pointer taken before the edit is still read here, so edit and undo must both work on the
    // shape in the project and not swap it for another.
    UndoManager::Instance().Undo();
    EXPECT_NEAR(model->GetBounds3D().height, 5, 1e-3);
}

TEST_F(MainWindowImportExportTest, ModelsReachTheToolpathBuilderAsDepthMapBitmaps)
{
    // The builder reaches the conversion through this function pointer, which is there while a
    // window exists.
    ASSERT_NE(CutBuilder::makeDepthMapBitmap, nullptr);
    ModelShape model;
    // Without a shape there is nothing to convert, and the answer is null.
    EXPECT_EQ(MainWindow::MakeDepthMapBitmap(nullptr, nullptr, nullptr, false), nullptr);
    QImage depth(8, 8, QImage::Format_Grayscale8);
    depth.fill(128);
    model.SetDepthMap(depth, 4.0f);
    // A plain shift by 30 and 10, which must turn up unchanged as dx and dy of the bitmap.
    model.SetTransform(Matrix2(Point2(30, 10)));
    // The caller owns the returned bitmap, hence the unique_ptr.
    std::unique_ptr<BitmapShape> bitmap(CutBuilder::makeDepthMapBitmap(&model, theApp.GetCutSetting(4)));
    ASSERT_NE(bitmap, nullptr);
    EXPECT_EQ(bitmap->GetLayer(), theApp.GetCutSetting(4));
    EXPECT_FLOAT_EQ(bitmap->Transform.dx, 30.0f);
    EXPECT_FLOAT_EQ(bitmap->Transform.dy, 10.0f);
    EXPECT_FALSE(bitmap->SourceImage.isNull());
    window.reset();
    // The window takes its function back when it is destroyed, so code that calls the pointer must
    // expect null when no window exists.
    EXPECT_EQ(CutBuilder::makeDepthMapBitmap, nullptr);
}
