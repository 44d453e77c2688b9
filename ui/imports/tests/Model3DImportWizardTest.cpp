// The 3-D model import wizard with its model and depth-map pages:
// the import on the loading page, Insert, Cancel and what happens to the
// model in each case.
#include "ui/imports/Model3DImportWizard.h"
#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/mesh/STLTranslator.h"
#include "formats/mesh/ThreeMFTranslator.h"
#include "formats/registry/Translator.h"
#include "geometry/raster/DepthMapConvert.h"
#include "geometry/tests/DepthMeshes.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/model/ModelShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "ui/imports/Model3DImportWidget.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>
#include <stdexcept>

namespace {

// A model that tells when it is deleted.
class TrackedModel : public ModelShape
{
public:
    // The flag is borrowed, not owned, and is written when the model dies. A test therefore
    // declares it before the wizard and before any owner of the model, because C++ destroys locals
    // in reverse order.
    explicit TrackedModel(bool* deleted)
        : deleted(deleted)
    {
        // One triangle with corners at heights 0, 0 and 1 is enough to give the model some
        // geometry with an extent in all three directions.
        AddTriangle(Point3(0, 0, 0), Point3(10, 0, 0), Point3(0, 10, 1), Point3(0, 0, 1), 0);
    }
    // Sets the flag whoever deletes the model, so a test can check ownership from outside without
    // touching the model itself.
    ~TrackedModel() override { *deleted = true; }
    bool* deleted;
};

// Answers the import with what the test asks for, reporting progress first.
class FakeTranslator : public Translator
{
public:
    QString GetDescription() const override { return QStringLiteral("Fake"); }
    // Plays one import in a fixed order: progress reports, then messages, then a throw, and last
    // the result. A message can therefore come with a failure or a success, while a throw means
    // make is not called. The data itself is ignored, so tests pass a single dummy byte.
    Shape* Import(const char*, size_t) override
    {
        for (const auto& [done, total] : reports) {
            ReportProgress(done, total);
            // Reads the bar straight after the report, inside the same call. What lands in seen is
            // what the wizard had set by then, without a return to the event loop.
            seen << progressBar->value();
        }
        if (!warning.isEmpty()) ReportWarning(QStringLiteral("Fake Import"), warning);
        if (!critical.isEmpty()) ReportCritical(QStringLiteral("Fake Import"), critical);
        if (fail) throw std::runtime_error("broken file");
        if (exhausted) throw std::bad_alloc();
        // An unset make stands for a translator that finds nothing to import and returns null.
        return make ? make() : nullptr;
    }
    QList<std::pair<int, int>> reports;
    QList<int> seen;
    // Must be set before the import whenever reports is not empty, since the loop in Import reads
    // it without a null check.
    QProgressBar* progressBar = nullptr;
    // Gives back a raw pointer whose ownership goes to whoever called Import.
    std::function<Shape*()> make;
    QString warning;
    QString critical;
    bool fail = false;
    bool exhausted = false;
};

// Points the application's global preferences and the message box responder at members of the
// fixture, so the tests run without real settings and without a box that waits for a click. Tests
// queue an import, show the wizard, let the event loop reach the next page, and then press its
// buttons.
class ModelWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        theApp.preferences = &preferences;
        SetMessageBoxResponder(&boxes);
    }
    // Runs before the fixture's members are destroyed, so neither global is left pointing at a
    // dead object between tests.
    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.preferences = nullptr;
    }
    // Shows the wizard and waits until the import has run.
    void RunImport(Model3DImportWizard& wizard, Translator& translator)
    {
        // The data must be set before show(), because showing the wizard is what leads to the
        // delayed import.
        wizard.setImportData(&translator, "x", 1, 300, 200);
        wizard.show();
        // The import does not run inside show(): the loading page is still current here, and the
        // event loop has to turn before the translator is called.
        EXPECT_EQ(wizard.currentPage(), int(Model3DImportWizard::LoadingPage));
        // Two outcomes end the wait: another page after a success, or a hidden wizard after a
        // rejection. Waiting for the page alone would run into the 10 second limit on each failed
        // import. A failed ASSERT here leaves this helper but not the calling test.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return wizard.currentPage() != Model3DImportWizard::LoadingPage || !wizard.isVisible(); },
            10000));
    }
    // Reads a data file whole. If it can't be opened the test is marked failed but goes on with an
    // empty array.
    static QByteArray Fixture(const char* name)
    {
        QFile f(QStringLiteral(QM_TEST_DATA_DIR "/") + QLatin1String(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    }

    // GoogleTest builds a new fixture for each test, so a help card flag set by one test does not
    // reach the next. Within a test that loops over cases it does carry over.
    Preferences preferences;
    RecordingMessageBoxResponder boxes;
};

} // namespace

// Follows a successful import from start to finish: the delay on the loading page, the progress
// values, the state of the buttons on the model page, and the handover of the model after Insert.
TEST_F(ModelWizardTest, ImportsOnTheLoadingPageThenShowsTheModel)
{
    bool deleted = false;
    Model3DImportWizard wizard;
    FakeTranslator translator;
    // The bar is internal to the wizard, so it is looked up by its object name; renaming it in the
    // wizard breaks the lookup.
    translator.progressBar = wizard.findChild<QProgressBar*>(QStringLiteral("prgLoading"));
    // The pairs are done and total. { 5, 0 } has no total and leaves the bar at 0, { 1, 4 } gives
    // 25 and { 3, 3 } gives 100.
    translator.reports = { { 5, 0 }, { 1, 4 }, { 3, 3 } };
    translator.make = [&] { return new TrackedModel(&deleted); };
    wizard.setImportData(&translator, "x", 1, 300, 200);
    EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("lblLoading"))->text(), "Importing 3D model...");
    QElapsedTimer shown;
    // Started before show(), so the measured time covers the whole delay and can't come out
    // shorter because of a slow show.
    shown.start();
    wizard.show();
    EXPECT_EQ(wizard.currentPage(), int(Model3DImportWizard::LoadingPage));
    EXPECT_EQ(wizard.windowTitle(), "Import 3D Model");
    EXPECT_FALSE(wizard.insertButtonWidget()->isVisible());
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wizard.currentPage() == int(Model3DImportWizard::ModelPage); }, 10000));
    // A timer may fire a little early, never a lot; a busy machine only makes it later.
    EXPECT_GE(shown.elapsed(), 40) << "the import waits 50 ms";
    // A report without a total leaves the bar alone.
    EXPECT_EQ(translator.seen, (QList<int> { 0, 25, 100 }));
    EXPECT_FALSE(translator.progressCallback) << "the callback is removed after the import";
    EXPECT_EQ(wizard.windowTitle(), "Import 3D Model");
    EXPECT_TRUE(wizard.insertButtonWidget()->isVisible());
    EXPECT_EQ(wizard.insertButtonWidget()->text(), "Insert 3D Model");
    EXPECT_TRUE(wizard.depthMapButtonWidget()->isVisible());
    EXPECT_EQ(wizard.depthMapButtonWidget()->text(), "Depth Map Settings");
    EXPECT_TRUE(wizard.depthMapButtonWidget()->isEnabled());
    EXPECT_FALSE(wizard.backButtonWidget()->isVisible());
    EXPECT_TRUE(preferences.HelpCard3DImportShown);

    wizard.insertButtonWidget()->click();
    EXPECT_EQ(wizard.result(), int(QDialog::Accepted));
    EXPECT_TRUE(wizard.insertModelChosen());
    EXPECT_FALSE(wizard.insertDepthMapChosen());
    // From here the test owns the model. The unique_ptr is destroyed before the wizard, so if the
    // wizard still counted the model as its own it would be deleted twice.
    std::unique_ptr<Shape> result(wizard.takeModelResult());
    EXPECT_EQ(result.get(), wizard.model());
    // Asking again returns the same pointer and makes no second model, so the result of just one
    // call may be given to an owner.
    EXPECT_EQ(wizard.takeModelResult(), result.get());
    EXPECT_FALSE(deleted);
}

// A failed import rejects the wizard; one that threw (out of memory among
// others) says so over the wizard first, as the reading ends there and the
// program goes on.
TEST_F(ModelWizardTest, AFailedImportRejects)
{
    bool deleted = false;
    // Covers the ways an import can end without a model: a null result, an ordinary exception,
    // exhausted memory, and a shape of the wrong type. The last one returns a valid shape, yet
    // model() must stay null because a GroupShape can't be edited on the model page.
    const struct
    {
        const char* name;
        std::function<Shape*()> make;
        bool fail;
        bool exhausted;
        const char* message; // empty: the wizard says nothing itself
    } cases[] = {
        { "no result", nullptr, false, false, "" },
        { "exception", nullptr, true, false,
            "The model could not be read: broken file. Nothing was imported." },
        { "out of memory", nullptr, false, true,
            "There is not enough memory to hold this model; nothing was imported." },
        { "not a model", [] { return static_cast<Shape*>(new GroupShape); }, false, false, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The responder lives as long as the fixture. Without the clear, the box from the
        // "exception" case would still be there and the "out of memory" case would count two.
        boxes.requests.clear();
        Model3DImportWizard wizard;
        FakeTranslator translator;
        translator.progressBar = wizard.findChild<QProgressBar*>(QStringLiteral("prgLoading"));
        translator.make = c.make;
        translator.fail = c.fail;
        translator.exhausted = c.exhausted;
        RunImport(wizard, translator);
        EXPECT_FALSE(wizard.isVisible());
        EXPECT_EQ(wizard.result(), int(QDialog::Rejected));
        EXPECT_FALSE(wizard.model());
        EXPECT_FALSE(wizard.insertModelChosen());
        // Tests the first character: an empty string starts with the terminating zero, which means
        // no box is expected.
        if (*c.message) {
            ASSERT_EQ(boxes.requests.size(), 1);
            EXPECT_EQ(boxes.requests[0].icon, AlertIcon::Critical);
            EXPECT_EQ(boxes.requests[0].title, "Import 3D Model");
            EXPECT_EQ(boxes.requests[0].text, c.message);
            // The box has to belong to the wizard, so that it appears over it rather than over
            // some other window.
            EXPECT_EQ(boxes.requests[0].parent, &wizard);
        } else {
            EXPECT_TRUE(boxes.requests.isEmpty());
        }
    }
    EXPECT_FALSE(deleted);
}

// What the translator says while it reads waits for the reading to end and
// then shows over the wizard, before the model page or the rejection.
TEST_F(ModelWizardTest, TheTranslatorsMessagesShowOverTheWizard)
{
    // The refused run reports a critical message and returns null because make stays unset; the
    // other reports a warning and returns a model.
    for (const bool refused : { false, true }) {
        SCOPED_TRACE(refused ? "refused" : "imported");
        boxes.requests.clear();
        bool deleted = false;
        Model3DImportWizard wizard;
        FakeTranslator translator;
        translator.progressBar = wizard.findChild<QProgressBar*>(QStringLiteral("prgLoading"));
        translator.reports = { { 1, 2 } };
        if (refused) {
            translator.critical = QStringLiteral("nothing was imported");
        } else {
            translator.warning = QStringLiteral("2 triangles were left out");
            translator.make = [&] { return new TrackedModel(&deleted); };
        }
        RunImport(wizard, translator);
        // Exactly one box in both runs: after a refusal the wizard adds no message of its own to
        // the translator's. ASSERT is needed because the next line indexes the list.
        ASSERT_EQ(boxes.requests.size(), 1);
        const MessageRequest& box = boxes.requests[0];
        EXPECT_EQ(box.icon, refused ? AlertIcon::Critical : AlertIcon::Warning);
        EXPECT_EQ(box.title, "Fake Import");
        EXPECT_EQ(box.text, refused ? "nothing was imported" : "2 triangles were left out");
        EXPECT_EQ(box.parent, &wizard);
        // The wizard puts its own reporter in place for the reading and restores the earlier one
        // afterwards. This test had set none, so the restored value is null.
        EXPECT_EQ(translator.Reporter(), nullptr) << "the caller's reporter is back";
        // Compares two truth values, so one line checks both directions: the model page is reached
        // exactly when the import was not refused.
        EXPECT_EQ(wizard.currentPage() == int(Model3DImportWizard::ModelPage), !refused);
        EXPECT_EQ(wizard.isVisible(), !refused);
    }
}

// An imported model that nobody takes belongs to the wizard. Cancel deletes it at once, whereas
// closing with Escape leaves it to the wizard's destructor.
TEST_F(ModelWizardTest, CancelOrClosingUnusedDeletesTheImport)
{
    for (const bool cancel : { true, false }) {
        SCOPED_TRACE(cancel ? "Cancel" : "closed unused");
        // Declared outside the inner block so that it can still be read after the wizard is gone.
        bool deleted = false;
        {
            Model3DImportWizard wizard;
            FakeTranslator translator;
            translator.progressBar = wizard.findChild<QProgressBar*>(QStringLiteral("prgLoading"));
            translator.make = [&] { return new TrackedModel(&deleted); };
            RunImport(wizard, translator);
            ASSERT_TRUE(wizard.model());
            if (cancel) {
                wizard.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
                EXPECT_TRUE(deleted);
                EXPECT_EQ(wizard.result(), int(QDialog::Rejected));
            } else {
                QTest::keyClick(&wizard, Qt::Key_Escape);
                EXPECT_FALSE(deleted) << "kept until the wizard goes";
            }
            EXPECT_FALSE(wizard.insertModelChosen());
        }
        EXPECT_TRUE(deleted);
    }
}

// While editing, the model belongs to the caller. Cancel must undo the changes made to it in place
// and must not delete it, unlike Cancel after an import.
TEST_F(ModelWizardTest, CancelWhileEditingRestoresTheTransform)
{
    bool deleted = false;
    auto model = std::make_unique<TrackedModel>(&deleted);
    Matrix3 start;
    start.dx = 5;
    model->SetTransform3D(start);
    {
        Model3DImportWizard wizard;
        // With a model already at hand there is nothing to load, so the wizard opens straight on
        // the model page.
        wizard.setEditModel(model.get(), true);
        wizard.show();
        EXPECT_EQ(wizard.currentPage(), int(Model3DImportWizard::ModelPage));
        EXPECT_EQ(wizard.windowTitle(), "Edit 3D Model");
        EXPECT_EQ(wizard.insertButtonWidget()->text(), "Update 3D Model");
        Matrix3 moved;
        moved.dx = 40;
        // Moves the model behind the wizard's back, as a drag in the viewport would. The wizard
        // has noted dx = 5 by now, so Cancel must bring 40 back to 5.
        model->SetTransform3D(moved);
        wizard.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(wizard.result(), int(QDialog::Rejected));
    }
    // Checked after the block, so it covers the wizard's destructor as well as Cancel.
    EXPECT_FALSE(deleted);
    EXPECT_FLOAT_EQ(model->Transform3D.dx, 5.0f);
}

// Pressing Insert with nothing to insert counts as a rejection, so a caller that sees Accepted
// does not have to expect a null model from this path.
TEST_F(ModelWizardTest, InsertWithoutAModelClosesUnaccepted)
{
    Model3DImportWizard wizard;
    wizard.setEditModel(nullptr, false);
    wizard.show();
    wizard.insertButtonWidget()->click();
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_EQ(wizard.result(), int(QDialog::Rejected));
    EXPECT_FALSE(wizard.insertModelChosen());
    EXPECT_FALSE(wizard.takeModelResult());
}

TEST_F(ModelWizardTest, SeparateObjectsSplitAMultiMeshModel)
{
    // Lives outside the loop because the shapes keep a pointer to it. The index 4 makes it differ
    // from a plain new layer.
    Layer layer;
    layer.index = 4;
    // The wizard gets a raw pointer into this array and reads later from the event loop, so the
    // array has to outlive the wait in each round.
    const QByteArray bytes = Fixture("cube-multi.3mf");
    for (const int assemble : { 0, 1, 2 }) {
        SCOPED_TRACE(assemble);
        Model3DImportWizard wizard;
        ThreeMFTranslator translator;
        wizard.setImportData(&translator, bytes.constData(), bytes.size(), 300, 200);
        wizard.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return wizard.currentPage() == int(Model3DImportWizard::ModelPage); }, 10000));
        // Valid until the group is split. For choices 1 and 2 the wizard deletes this model, so
        // afterwards the pointer is used only for choice 0.
        ModelShape* imported = wizard.model();
        ASSERT_TRUE(imported && imported->IsModelGroup());
        // Set on the group before Insert, so that the checks below can show the layer being passed
        // on to the new group and its parts.
        imported->SetLayer(&layer);
        auto* combo = wizard.findChild<QComboBox*>(QStringLiteral("assembleCombo"));
        ASSERT_TRUE(combo);
        // The position in the list carries the meaning: 0 keeps one model, 1 separates the objects
        // and 2 groups them. Reordering the entries would change what Insert does.
        EXPECT_EQ(combo->itemText(assemble),
            QStringList({ "Group object", "Separate objects", "Grouped objects" })[assemble]);
        combo->setCurrentIndex(assemble);
        wizard.insertButtonWidget()->click();
        ASSERT_TRUE(wizard.insertModelChosen());
        // Both split choices come back as a GroupShape, so these two flags are how a caller tells
        // them apart.
        EXPECT_EQ(wizard.assembleSeparate(), assemble == 1);
        EXPECT_EQ(wizard.assembleGrouped(), assemble == 2);
        std::unique_ptr<Shape> result(wizard.takeModelResult());
        ASSERT_TRUE(result);
        // Without a split the very same model object is handed over, not a rebuilt one.
        if (assemble == 0) {
            EXPECT_EQ(result.get(), imported);
            continue;
        }
        ASSERT_EQ(result->GetType(), ShapeType::Group);
        EXPECT_FALSE(wizard.model()) << "the group model was deleted";
        auto* group = static_cast<GroupShape*>(result.get());
        EXPECT_EQ(group->GetLayer(), &layer);
        int parts = 0;
        // The children form a linked list whose nodes are the shapes themselves, hence the cast
        // from MinNode. The loop header counts them on the way.
        for (MinNode* n = group->Children.head; n; n = n->next, ++parts) {
            auto* part = static_cast<Shape*>(n);
            EXPECT_EQ(part->GetType(), ShapeType::Model);
            EXPECT_FALSE(static_cast<ModelShape*>(part)->IsModelGroup());
            EXPECT_EQ(part->GetLayer(), &layer);
        }
        EXPECT_EQ(parts, 3);
    }
}

// Checks that the model page can be drawn into a picture. The file is written only if
// QM_SCREENSHOT_DIR is set; the folder must exist, as QImage does not create it.
TEST_F(ModelWizardTest, Screenshot)
{
    const QByteArray bytes = Fixture("cube-multi.3mf");
    Model3DImportWizard wizard;
    ThreeMFTranslator translator;
    wizard.setImportData(&translator, bytes.constData(), bytes.size(), 300, 200);
    wizard.show();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return wizard.currentPage() == int(Model3DImportWizard::ModelPage); }, 10000));
    const QImage picture = wizard.grab().toImage();
    EXPECT_FALSE(picture.isNull());
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath("Model3DImportWizard.png")));
    }
}

TEST_F(ModelWizardTest, EditingReadsUpdateOnBothPagesAndBackReturns)
{
    // Installs the renderer in a process-wide service that the depth map page depends on. The test
    // clears it at the end so that later tests don't inherit it.
    InstallDepthMapRenderer();
    // Lives on the stack, which works because the wizard does not own a model it edits. It is
    // declared before the wizard and so outlives it.
    ModelShape model;
    AddBox(model, 0, 0, 0, 20, 10, 4);
    Model3DImportWizard wizard;
    wizard.setEditModel(&model, true);
    wizard.show();
    ASSERT_EQ(wizard.currentPage(), int(Model3DImportWizard::ModelPage));
    EXPECT_EQ(wizard.insertButtonWidget()->text(), "Update 3D Model");
    wizard.depthMapButtonWidget()->click();
    ASSERT_EQ(wizard.currentPage(), int(Model3DImportWizard::DepthMapPage))
        << "the render ran inside the click";
    EXPECT_EQ(wizard.windowTitle(), "Depth Map Settings");
    EXPECT_EQ(wizard.insertButtonWidget()->text(), "Update 3D Model");
    EXPECT_TRUE(wizard.backButtonWidget()->isVisible());
    EXPECT_FALSE(wizard.depthMapButtonWidget()->isVisible());
    wizard.backButtonWidget()->click();
    EXPECT_EQ(wizard.currentPage(), int(Model3DImportWizard::ModelPage));
    EXPECT_EQ(wizard.windowTitle(), "Edit 3D Model");
    ModelShapeServices::Get().renderDepthMap = nullptr;
}

TEST_F(ModelWizardTest, OpeningAtTheDepthMapCalculatesFirstAndInsertsTheBitmap)
{
    InstallDepthMapRenderer();
    ModelShape model;
    AddBox(model, 0, 0, 0, 20, 10, 4);
    Model3DImportWizard wizard;
    wizard.setEditModel(&model, true);
    // Must come before show(). The wizard then starts on the loading page and renders from the
    // event loop, whereas the depth map button renders inside the click.
    wizard.setDepthMapMode(true);
    wizard.show();
    EXPECT_EQ(wizard.currentPage(), int(Model3DImportWizard::LoadingPage));
    EXPECT_EQ(wizard.findChild<QLabel*>(QStringLiteral("lblLoading"))->text(), "Calculating depth map...");
    EXPECT_EQ(wizard.windowTitle(), "Depth Map Settings");
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return wizard.currentPage() == int(Model3DImportWizard::DepthMapPage); }, 10000));
    EXPECT_EQ(wizard.windowTitle(), "Depth Map Settings");
    // Opened at the depth map, Insert means the bitmap and not the model, so exactly one of the
    // two flags below is set.
    wizard.insertButtonWidget()->click();
    EXPECT_TRUE(wizard.insertDepthMapChosen());
    EXPECT_FALSE(wizard.insertModelChosen());
    std::unique_ptr<Shape> built(wizard.makeDepthMapShapes(nullptr, nullptr));
    ASSERT_TRUE(built);
    ASSERT_EQ(built->GetType(), ShapeType::Bitmap);
    // The model is 20 by 10 mm. A border pixel on both sides adds 0.2 mm in total, so one pixel is
    // 0.1 mm: 20 + 2 x 0.1 = 20.2 wide and 10.2 high.
    const Rect2 b = built->GetBounds();
    EXPECT_NEAR(b.width, 20.2f, 0.01f) << "the model's size and its one-pixel border";
    EXPECT_NEAR(b.height, 10.2f, 0.01f);
    ModelShapeServices::Get().renderDepthMap = nullptr;
}

TEST_F(ModelWizardTest, TheHelpCardOpensByItselfOnlyUntilItWasShown)
{
    for (bool alreadyShown : { false, true }) {
        // Set before the page is shown, since that is when the wizard decides whether to open the
        // card.
        preferences.HelpCard3DImportShown = alreadyShown;
        ModelShape model;
        AddBox(model, 0, 0, 0, 20, 10, 4);
        Model3DImportWizard wizard;
        wizard.setEditModel(&model, true);
        wizard.show();
        auto* help = wizard.findChild<QToolButton*>(QStringLiteral("tbHelp"));
        ASSERT_TRUE(help);
        if (alreadyShown) {
            // Checks that the card, due 50 ms after the page, does not open.
            QTest::qWait(150);
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return help->isChecked(); }, 10000));
        }
        EXPECT_EQ(help->isChecked(), !alreadyShown);
        // Holds in both rounds: opening the card sets the flag, and a flag that was already set is
        // left alone.
        EXPECT_TRUE(preferences.HelpCard3DImportShown);
    }
}

TEST_F(ModelWizardTest, AnImportedStlGoesInWithTheDepthMapChosenOnPageTwo)
{
    InstallDepthMapRenderer();
    // The same cube in both STL encodings has to give identical results, so the checks below make
    // no distinction.
    for (const char* name : { "cube-ascii.stl", "cube-binary.stl" }) {
        QFile file(
            QStringLiteral(QM_TEST_DATA_DIR "/../../../../formats/tests/data/mesh/") + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name;
        const QByteArray bytes = file.readAll();
        STLTranslator translator;
        Model3DImportWizard wizard;
        wizard.setImportData(&translator, bytes.constData(), bytes.size(), 300, 200);
        wizard.show();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return wizard.currentPage() == int(Model3DImportWizard::ModelPage); }, 10000))
            << name;
        wizard.depthMapButtonWidget()->click();
        ASSERT_EQ(wizard.currentPage(), int(Model3DImportWizard::DepthMapPage));
        // 8 bits at 5 px/mm, as the user would pick them.
        auto* bits = wizard.findChild<QComboBox*>(QStringLiteral("cmbBitDepth"));
        auto* resolution = wizard.findChild<QComboBox*>(QStringLiteral("cmbResolution"));
        bits->setCurrentIndex(0);
        resolution->setCurrentIndex(0);
        // Changing a setting renders again but must not leave the depth map page.
        ASSERT_EQ(wizard.currentPage(), int(Model3DImportWizard::DepthMapPage));
        wizard.insertButtonWidget()->click();
        // Reached from the model page, Insert on the depth map page still inserts the model, which
        // carries the chosen depth settings with it. Only a wizard opened in depth map mode
        // inserts a bitmap.
        ASSERT_TRUE(wizard.insertModelChosen());
        std::unique_ptr<Shape> result(wizard.takeModelResult());
        ASSERT_EQ(result->GetType(), ShapeType::Model);
        auto* model = static_cast<ModelShape*>(result.get());
        EXPECT_EQ(model->DepthSettings.bitDepth, 8);
        EXPECT_EQ(model->DepthSettings.dotsPerMillimetre, 5.0f);
        // A reference into the model, so result has to stay alive while the map is examined.
        const QImage& map = model->GetDepthMap();
        // 10 mm x 5 + 2 = 52 and 20 mm x 5 + 2 = 102, the 2 being one border pixel on each side.
        EXPECT_EQ(map.size(), QSize(52, 102)) << "10 x 20 mm at 5 px/mm and the border";
        EXPECT_EQ(map.format(), QImage::Format_Grayscale8);
        // The first render turned automatic depth on; the visible range of a
        // cube is its flat top alone, which maps to mid-grey.
        EXPECT_TRUE(model->DepthSettings.autoCutoff);
        // Half of 52 by 102, the middle of the cube's top.
        EXPECT_EQ(qGray(map.pixel(26, 51)), 128);
        EXPECT_EQ(qGray(map.pixel(0, 0)), 0) << "the border is background";
    }
    ModelShapeServices::Get().renderDepthMap = nullptr;
}
