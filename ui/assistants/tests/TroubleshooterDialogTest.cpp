// The troubleshooter dialog over a real troubleshooter tool.
#include "ui/assistants/TroubleshooterDialog.h"

#include "editor/tests/ToolTestSupport.h"

#include "cnc/Cut_Pocket.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "editor/previewtools/TroubleShooterTool.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTest>

namespace {

// Records each rectangle the tool wants to see, so tests can count the focus changes and check
// their size.
class ZoomView : public OffscreenToolView
{
public:
    using OffscreenToolView::OffscreenToolView;
    void ZoomToRect(const Point2& a, const Point2& b) override { zooms.append(Rect2::FromPoints(a, b)); }
    QList<Rect2> zooms;
};

// Takes the place of the main window as the target of the program's messages for as long as it
// lives.
class Receiver : public QObject
{
public:
    Receiver() { MainWindowReceiver = this; }
    ~Receiver() override { MainWindowReceiver = nullptr; }
    bool event(QEvent* e) override
    {
        // Qt reserves the types below 1000 for itself, and those keep their normal handling.
        // Custom events are noted by type and end here.
        if (e->type() < QEvent::Type(1000)) return QObject::event(e);
        types.append(int(e->type()));
        return true;
    }
    QList<int> types;
};

// Provides two pocket operations with open lines, a tool on a recording view and the dialog linked
// to it. Open() is left to each test, so a test can change the registry or the remembered state
// first.
class TroubleshooterDialogTest : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        theApp.cutRegistry = &registry;
        // The dialog keeps its zoom position and last operation beyond its own lifetime. Without
        // the reset a test would start where the previous one stopped, with an operation from a
        // registry that has been cleared.
        TroubleshooterDialog::ResetRemembered();
        // Two open lines: four open ends.
        first = AddPocket({ AddPolyline({ { 0, 0 }, { 30, 0 } }), AddPolyline({ { 0, 10 }, { 30, 10 } }) });
        first->name = QStringLiteral("Lines");
        second = AddPocket({ AddPolyline({ { 50, 50 }, { 60, 60 } }) });
        second->name = QStringLiteral("Diagonal");
    }
    void TearDown() override
    {
        // The dialog and the tool both refer to operations, so they go before the history and the
        // registry are cleared.
        dialog.reset();
        tool.reset();
        UndoManager::Instance().Clear();
        registry.Clear();
        theApp.cutRegistry = nullptr;
        ToolFixture::TearDown();
    }

    // The operation is added to the registry before shapes are assigned to it, and the order of
    // calls gives the order in the dialog's list.
    Cut_Pocket* AddPocket(const QList<Shape*>& shapes)
    {
        auto* op = new Cut_Pocket;
        registry.AddCut(op);
        for (Shape* s : shapes)
            registry.AssignShape(s, op);
        return op;
    }
    // The tool and the dialog have to be linked before show(), because the first show hands the
    // current operation to the tool.
    void Open()
    {
        tool = std::make_unique<TroubleShooterTool>(&zoomView);
        dialog = std::make_unique<TroubleshooterDialog>();
        tool->SetDialog(dialog.get());
        dialog->show();
    }
    template<class T> T* Child(const char* name) { return dialog->findChild<T*>(QString::fromLatin1(name)); }
    QListWidget* List() { return Child<QListWidget>("lwOperations"); }

    CutRegistry registry;
    ZoomView zoomView { &window };
    Receiver receiver;
    Cut_Pocket* first = nullptr;
    Cut_Pocket* second = nullptr;
    std::unique_ptr<TroubleShooterTool> tool;
    std::unique_ptr<TroubleshooterDialog> dialog;
};

} // namespace

TEST_F(TroubleshooterDialogTest, TheFormAndTheOperations)
{
    Open();
    EXPECT_EQ(dialog->objectName(), QStringLiteral("TroubleshooterDialog"));
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Troubleshooting"));
    EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
    EXPECT_EQ(Child<QStackedWidget>("swStack")->currentIndex(), 0);
    ASSERT_EQ(List()->count(), 2);
    // Labels count from one, so row 0 reads "1:", followed by the operation's name and its type
    // key.
    EXPECT_EQ(List()->item(0)->text(), QStringLiteral("1: Lines  (%1)").arg(first->TypeKey()));
    EXPECT_EQ(List()->item(1)->text(), QStringLiteral("2: Diagonal  (%1)").arg(second->TypeKey()));
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(dialog->CurrentOperation(), first);
    EXPECT_EQ(tool->CurrentOperation(), first) << "the first show hands the operation to the tool";
    EXPECT_EQ(Child<QLabel>("lblSelfIntersections")->text(), QStringLiteral("0 Self Intersections"));
    EXPECT_EQ(Child<QLabel>("lblOpenShapes")->text(), QStringLiteral("2 Open Shapes"))
        << "four ends, two shapes";
    EXPECT_FALSE(Child<QLabel>("lblOpenShapesBlip")->pixmap().isNull());
}

// A closed triangle has neither open ends nor crossings, so its operation is not a problem and the
// dialog switches to the second page. The fixture's own operations are out of the registry after
// Clear(), so first and second are not used here.
TEST_F(TroubleshooterDialogTest, NoProblemsShowsTheCleanPage)
{
    registry.Clear();
    AddPocket({ AddPolyline({ { 0, 0 }, { 20, 0 }, { 20, 20 } }, true) });
    Open();
    EXPECT_EQ(Child<QStackedWidget>("swStack")->currentIndex(), 1);
    EXPECT_EQ(Child<QLabel>("label_2")->text(),
        QStringLiteral("No issues were detected with any shapes assigned to operations."));
    EXPECT_EQ(dialog->CurrentOperation(), nullptr);
}

// A higher position means a smaller extent and thus a closer view, from 30 at position 1 down to
// 0.1 at position 9.
TEST_F(TroubleshooterDialogTest, ZoomSliderSetsTheExtent)
{
    struct Row
    {
        int position;
        float extent;
    } rows[] = { { 1, 30 }, { 2, 20 }, { 3, 10 }, { 4, 5 }, { 5, 2 }, { 6, 1 }, { 7, 0.5f }, { 8, 0.25f },
        { 9, 0.1f } };
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(TroubleshooterDialog::ExtentForZoom(r.position), r.extent) << r.position;

    Open();
    auto* slider = Child<QSlider>("hsZoomLevel");
    EXPECT_EQ(slider->value(), 4) << "the remembered position at program start";
    EXPECT_FLOAT_EQ(dialog->FocusExtent(), 5.0f);
    // Brings a problem into focus first, so that the slider has something to focus again. The move
    // must then add exactly one zoom, 0.5 wide.
    tool->NextProblem();
    const qsizetype zooms = zoomView.zooms.size();
    slider->setValue(7);
    EXPECT_FLOAT_EQ(dialog->FocusExtent(), 0.5f);
    ASSERT_EQ(zoomView.zooms.size(), zooms + 1) << "re-focused";
    EXPECT_NEAR(zoomView.zooms.last().width, 0.5f, 1e-5f);

    // The next dialog opens at the remembered position.
    dialog.reset();
    dialog = std::make_unique<TroubleshooterDialog>();
    EXPECT_EQ(dialog->findChild<QSlider*>("hsZoomLevel")->value(), 7);
    EXPECT_FLOAT_EQ(dialog->FocusExtent(), 0.5f);
}

// Left and Right step through the problems although the list has the focus. An index of -1 means
// that no problem has been visited yet.
TEST_F(TroubleshooterDialogTest, ArrowKeysStepWithoutMovingTheList)
{
    Open();
    List()->setFocus();
    EXPECT_EQ(tool->CurrentIndex(), -1);
    QTest::keyClick(List(), Qt::Key_Right);
    EXPECT_EQ(tool->CurrentIndex(), 0);
    QTest::keyClick(List(), Qt::Key_Right);
    EXPECT_EQ(tool->CurrentIndex(), 1);
    QTest::keyClick(List(), Qt::Key_Left);
    EXPECT_EQ(tool->CurrentIndex(), 0);
    EXPECT_EQ(List()->currentRow(), 0) << "the list's selection stays";
    QTest::keyClick(List(), Qt::Key_Down);
    EXPECT_EQ(List()->currentRow(), 1) << "other keys still move the list";
    EXPECT_EQ(tool->CurrentOperation(), second);

    // The diagonal line has two open ends, indexes 0 and 1. Next goes from -1 to 0, and Previous
    // from 0 wraps round to the last one, 1.
    Child<QPushButton>("pbNextIssue")->click();
    EXPECT_EQ(tool->CurrentIndex(), 0);
    Child<QPushButton>("pbPrevIssue")->click();
    EXPECT_EQ(tool->CurrentIndex(), 1);
}

TEST_F(TroubleshooterDialogTest, ComingBackToTheLastOperationGoesToItsFirstProblem)
{
    Open();
    EXPECT_EQ(tool->CurrentIndex(), -1);
    List()->setCurrentRow(1);
    EXPECT_EQ(tool->CurrentOperation(), second);
    EXPECT_EQ(tool->CurrentIndex(), -1);
    tool->NextProblem();
    // A click on the selected row starts its problems over.
    emit List()->itemClicked(List()->item(1));
    EXPECT_EQ(tool->CurrentIndex(), -1);

    List()->setCurrentRow(0);
    EXPECT_EQ(tool->CurrentIndex(), -1);
    ASSERT_EQ(TroubleshooterDialog::RememberedOperation(), first);

    // Reopened on the operation looked at last, the view goes straight to
    // its first problem.
    dialog.reset();
    tool.reset();
    tool = std::make_unique<TroubleShooterTool>(&zoomView);
    dialog = std::make_unique<TroubleshooterDialog>();
    tool->SetDialog(dialog.get());
    dialog->show();
    EXPECT_EQ(List()->currentRow(), 0);
    EXPECT_EQ(tool->CurrentOperation(), first);
    // The very first opening left the index at -1. Here the remembered operation matches the
    // selected one, so the first problem is focused at once.
    EXPECT_EQ(tool->CurrentIndex(), 0);
}

// The operations are given directly, since no tool supplies them. Keys, buttons and slider have to
// cope with the null tool: only the extent changes, to 20 for position 2, and the selection stays.
TEST_F(TroubleshooterDialogTest, WithoutAToolOnlyTheDialogChanges)
{
    dialog = std::make_unique<TroubleshooterDialog>();
    dialog->SetOperations({ first, second });
    dialog->show();
    QTest::keyClick(dialog->findChild<QListWidget*>("lwOperations"), Qt::Key_Right);
    dialog->findChild<QPushButton*>("pbNextIssue")->click();
    dialog->findChild<QSlider*>("hsZoomLevel")->setValue(2);
    EXPECT_FLOAT_EQ(dialog->FocusExtent(), 20.0f);
    EXPECT_EQ(dialog->CurrentOperation(), first);
}

TEST_F(TroubleshooterDialogTest, ThePositionIsStoredAndOnlyRestoredOntoAScreen)
{
    Open();
    dialog->move(120, 80);
    // Drops the messages from opening and moving, so the check below sees only what accept()
    // causes.
    receiver.types.clear();
    dialog->accept();
    QCoreApplication::processEvents();
    // Compared with the dialog's actual position rather than (120, 80), because the window system
    // may place the window elsewhere.
    EXPECT_EQ(prefs.TroubleshootingXPos, dialog->pos().x());
    EXPECT_EQ(prefs.TroubleshootingYPos, dialog->pos().y());
    EXPECT_TRUE(receiver.types.contains(LE_SELECT_TOOL)) << "finishing sends the view back to selection";

    prefs.TroubleshootingXPos = 200000;
    prefs.TroubleshootingYPos = 200000;
    dialog = std::make_unique<TroubleshooterDialog>();
    dialog->show();
    EXPECT_LT(dialog->pos().x(), 100000) << "a position on no screen is ignored";
}

// Either side may be destroyed first, and the survivor's pointer to the other must then be null.
TEST_F(TroubleshooterDialogTest, TheToolOutlivingTheDialog)
{
    Open();
    dialog.reset();
    EXPECT_EQ(tool->Dialog(), nullptr);
    tool->SetCurrentOperation(first); // no dialog to tell the counts
    // Two lines with two ends each give four, found even though there is no dialog to show them.
    EXPECT_EQ(tool->CurrentRecord().openEnds.size(), 4);
    dialog = std::make_unique<TroubleshooterDialog>();
    tool->SetDialog(dialog.get());
    tool.reset();
    EXPECT_EQ(dialog->Tool(), nullptr);
}

// Produces a picture only on request through the environment variable; save() returns false if the
// file cannot be written.
TEST_F(TroubleshooterDialogTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    Open();
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->grab().save(QDir(dir).filePath(QStringLiteral("troubleshooter_dialog.png"))));
}
