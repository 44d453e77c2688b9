// The window's jobs that run the event loop for their progress (Delete
// Duplicates, Auto-Join, Dock, the toolpath build, a file import) hold plain
// pointers to the page's shapes. Keys typed ahead of such a job reach the
// window from inside it, through the window system's key path and its
// shortcut map: Ctrl+Z, Ctrl+Z and Ctrl+A undid the copies and then pushed a
// step that freed them under the job. None of them may act inside the job.

#include "ShapeCommandFixture.h"

#include "app/widgets/FileDialogs.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ToolKind.h"
#include "core/CutRegistry.h"
#include "editor/ToolMode.h"
#include "mainwindow/tests/OutlineProfile.h"
#include "undo/UndoAddNewShapes.h"

#include <QFile>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <functional>

namespace {

// Every file chooser answers with the one file.
class OneFile : public FileDialogResponder
{
public:
    QStringList answer(const FileDialogRequest&) override { return { path }; }
    QString path;
};

class InputDuringJobsTest;

struct JobRow
{
    const char* name;
    // Starts the job as the user does; it returns when the job is over.
    std::function<void(InputDuringJobsTest&)> start;
};

class InputDuringJobsTest : public ShapeCommandTest, public ::testing::WithParamInterface<JobRow>
{
public:
    void SetUp() override
    {
        ShapeCommandTest::SetUp();
        SetFileDialogResponder(&files);
    }
    void TearDown() override
    {
        SetFileDialogResponder(nullptr);
        ShapeCommandTest::TearDown();
    }

    // Twelve open paths of the page, selected with Ctrl+A, and a step that
    // adds copies of them, a few hundred; then Ctrl+A once more.
    void LayOutThePage()
    {
        for (int i = 0; i < 12; ++i) {
            const float x = 10.0f + 25.0f * float(i % 4), y = 10.0f + 25.0f * float(i / 4);
            originals << Add(Polyline({ { x, y }, { x + 15, y }, { x + 15, y + 12 } }));
        }
        ActivateView();
        PressKey(Qt::Key_A, Qt::ControlModifier);
        // Side by side, so that none lies inside another: the dock leaves
        // shapes inside others where they are.
        QList<Shape*> copies;
        for (int k = 1; k < 25; ++k)
            for (Shape* s : std::as_const(originals)) {
                Shape* copy = s->Clone(nullptr);
                copy->Translate(Point2(110.0f * float(k % 5), 80.0f * float(k / 5)));
                copy->UpdateBounds(0);
                copies << copy;
            }
        history().Push(new UndoAddNewShapes(copies, nullptr, false));
        PressKey(Qt::Key_A, Qt::ControlModifier);
        ASSERT_EQ(Selected().size(), 12 * 25);
    }

    // As a user's click on the window does before the keys.
    void ActivateView()
    {
        window->activateWindow();
        QApplication::setActiveWindow(window.get());
        view()->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
    }

    // A key from the keyboard: through the window, where the shortcut map
    // sees it first.
    void PressKey(int key, Qt::KeyboardModifiers modifiers)
    {
        QTest::keyClick(window->windowHandle(), Qt::Key(key), modifiers);
        if (modifiers & Qt::ControlModifier)
            QTest::keyRelease(window->windowHandle(), Qt::Key_Control, Qt::NoModifier);
        if (modifiers & Qt::AltModifier)
            QTest::keyRelease(window->windowHandle(), Qt::Key_Alt, Qt::NoModifier);
    }

    // The history and the page as the keys could change them.
    QString State() const
    {
        return QStringLiteral("%1 steps, %2 to redo, %3 shapes, %4 selected")
            .arg(history().undoList.count)
            .arg(history().redoList.count)
            .arg(project().CountPageShapes())
            .arg(Selected().size());
    }

    void Trigger(const char* name)
    {
        QAction* action = Action(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        action->trigger();
    }

    // A profile on the originals, so that the build has work to do.
    void AddProfile() { AddOutlineProfile(originals); }

    // An Illustrator file long enough for its reader to report progress.
    QString IllustratorFile()
    {
        const QString path = settings.filePath(QStringLiteral("long.ai"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%!PS-Adobe-3.0\n%%Creator: Adobe Illustrator(R) 8.0\n%AI5_ArtSize: 200 200\n"
                   "%%BoundingBox: 0 0 200 200\n%%EndComments\n%%EndProlog\n%%BeginSetup\n%%EndSetup\n");
        for (int i = 0; i < 5000; ++i)
            file.write(QByteArrayLiteral("%comment line ") + QByteArray::number(i) + '\n');
        file.write("%%PageTrailer\n%%Trailer\n%%EOF\n");
        return path;
    }

    QList<Shape*> originals;
    OneFile files;
};

} // namespace

TEST_P(InputDuringJobsTest, KeysTypedAheadDoNotActInsideTheJob)
{
    LayOutThePage();
    ActivateView();
    bool insideJob = false;
    bool keysRanInside = false;
    QString before, after;
    // Typed right after the job's own key: they wait in the queue and come
    // in with the job's first look at the events.
    QTimer::singleShot(0, window.get(), [&] {
        if (!insideJob) return;
        keysRanInside = true;
        before = State();
        PressKey(Qt::Key_Z, Qt::ControlModifier);
        PressKey(Qt::Key_Z, Qt::ControlModifier);
        PressKey(Qt::Key_A, Qt::ControlModifier);
        after = State();
    });
    insideJob = true;
    GetParam().start(*this);
    insideJob = false;
    ASSERT_TRUE(keysRanInside) << "the job ran no event loop";
    EXPECT_EQ(after, before) << "the keys acted inside the job";
    // Once the job is over the window takes its keys again.
    QCoreApplication::processEvents();
    ActivateView();
    const int steps = history().undoList.count;
    PressKey(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(history().undoList.count, steps - 1);
}

INSTANTIATE_TEST_SUITE_P(Jobs, InputDuringJobsTest,
    ::testing::Values(JobRow { "DeleteDuplicates",
                          [](InputDuringJobsTest& t) { t.Trigger("actionDelete_Duplicate_Shapes"); } },
        JobRow { "AutoJoin", [](InputDuringJobsTest& t) { t.Trigger("actionAuto_Join_selected_shapes"); } },
        JobRow { "Dock", [](InputDuringJobsTest& t) { t.Trigger("actionDock_Left"); } },
        JobRow { "ToolpathBuild",
            [](InputDuringJobsTest& t) {
                t.AddProfile();
                t.window->SetToolMode(ToolMode_ToolpathViewer);
                t.window->SetToolMode(ToolMode_Select);
            } },
        JobRow { "FileImport",
            [](InputDuringJobsTest& t) {
                t.files.path = t.IllustratorFile();
                t.Trigger("actionImport");
            } }),
    [](const ::testing::TestParamInfo<JobRow>& info) { return std::string(info.param.name); });
