/*
 * Gives operation-list tests a whole small application around one real OperationsView. SetUp swaps
 * the application's registry pointer, event receiver and current shape host for the fixture's own,
 * and TearDown puts the saved ones back or clears them. Application events reach the forwarder,
 * which logs them and passes them to the view; what the view asks of its window lands in the fake
 * host, which records it for the test to check. Helpers build operations and shapes, select rows,
 * and read back the names in the list, the registry and the undo history.
 */
#pragma once

#include "OperationEditorTestSupport.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "core/CutRegistry.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEvent_Arg.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/RectShape.h"
#include "ui/operations/OperationEditing.h"
#include "ui/operations/OperationsViewHost.h"
#include "ui/operations/widgets/OperationsView.h"
#include "ui_OperationsView.h"
#include "undo/UndoGroup.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

#include <QDialog>

// A forward declaration is enough, since the sink is only passed on by reference.
struct JobSink;

#include <functional>

// The main window as far as the operations list sees it.
class FakeOperationsHost : public OperationsViewHost
{
public:
    QList<Shape*> selectedShapes() const override { return selection; }
    // One flag answers for every mode, and it starts false, so a test has to switch jobs on before
    // the view sees them as available.
    bool jobRequestAvailable(int) const override { return jobs; }
    void requestJobRun(int mode) override
    {
        // Recorded before the callback runs, so onJob already finds its own mode at the end of
        // jobRuns.
        jobRuns.append(mode);
        if (onJob) onJob(mode);
    }
    bool toolModeAvailable(int) const override { return toolModes; }
    void switchToolMode(int mode, bool focus) override { modes.append({ mode, focus }); }
    bool tabWizardAvailable() const override { return tabs; }
    void openTabWizard() override { ++tabWizards; }
    // Without a runner the answer is false; testing sinkRunner first matters because calling an
    // empty std::function throws.
    bool runJobToSink(JobSink& sink) override { return sinkRunner && sinkRunner(sink); }
    void saveOperationToLibrary(CutSetting* operation, int library) override
    {
        librarySaves.append({ operation, library });
    }
    void showStatusMessage(const QString& text) override { statusMessages.append(text); }

    QList<Shape*> selection;
    bool jobs = false;
    bool toolModes = false;
    bool tabs = false;
    QList<int> jobRuns;
    std::function<void(int)> onJob;
    QList<QPair<int, bool>> modes;
    int tabWizards = 0;
    std::function<bool(JobSink&)> sinkRunner;
    // Holds plain pointers: compare them freely, but follow them only while the operation still
    // exists.
    QList<QPair<CutSetting*, int>> librarySaves;
    QStringList statusMessages;
};

// Stands in for the main window as the receiver of application events and
// hands the operation events to the list, as the window does.
class ListEventForwarder : public QObject
{
public:
    bool event(QEvent* e) override
    {
        const unsigned type = unsigned(e->type());
        // Both ends belong to the range: 1001 and 1100 go to the list, while 1000 and 1101 get
        // QObject's normal handling.
        if (type < 1001 || type > 1100) return QObject::event(e);
        // Logged before the view is looked at, so events sent while no view is attached are
        // counted too.
        events.append(type);
        // An event of another class carries no argument, and the view then gets null.
        const auto* withArg = dynamic_cast<const LaserEvent_Arg*>(e);
        if (view) view->handleLaserEvent(type, withArg ? withArg->arg : nullptr);
        return true;
    }
    OperationsView* view = nullptr;
    QList<unsigned> events;
};

// A project with a 12 mm stock, the application's registry and history, and
// the list panel following them through the events.
class OperationsViewTest : public OperationEditorTest
{
protected:
    void SetUp() override
    {
        OperationEditorTest::SetUp();
        openProject(12.0f);
        // Shape steps reach the project as the current one.
        savedShapeHost = UndoShapeHost::Current();
        // Comes after the previous shape host was read, so that TearDown can restore that one and
        // not this project.
        project->MakeCurrent();
        theApp.cutRegistry = &registry;
        savedReceiver = MainWindowReceiver;
        MainWindowReceiver = &forwarder;
        // Created once the registry and the receiver are in place, so the view starts out against
        // the fixture's objects and not the application's.
        view = std::make_unique<OperationsView>();
        forwarder.view = view.get();
        view->setHost(&host);
        // Replaces the modal run, which would otherwise block the test. The lambda looks at answer
        // at the time of the call, so a test may set or change it after SetUp.
        view->runDialog
            = [this](QDialog& dialog) { return answer ? answer(dialog) : int(QDialog::Rejected); };
        view->resize(420, 560);
    }

    void TearDown() override
    {
        // Detached first, so an event raised while the view is being destroyed is logged but not
        // passed to it.
        forwarder.view = nullptr;
        view.reset();
        MainWindowReceiver = savedReceiver;
        // A global flag; reset here so that a test which leaves it set does not affect the next
        // one.
        CutEditorOpen = false;
        // The history is emptied before the registry, while operations its steps may refer to are
        // still there.
        UndoManager::Instance().Clear();
        registry.Clear();
        theApp.cutRegistry = nullptr;
        UndoShapeHost::SetCurrent(savedShapeHost);
        OperationEditorTest::TearDown();
    }

    // An operation put straight into the registry, as a loaded project has it.
    template<class Kind> Kind* addOperation(const QString& name)
    {
        auto* op = new Kind;
        // Named before it is added, so the registry never holds it without its name.
        op->name = name;
        registry.AddCut(op);
        return op;
    }

    // A Rest Pocket joined behind pocket, the pocket its chain's primary.
    Cut_RestPocket* linkRestPocket(Cut_Pocket* pocket, const QString& name)
    {
        auto* rest = new Cut_RestPocket;
        rest->name = name;
        pocket->isLinkPrimary = true;
        pocket->LinkTo(rest);
        // Directly behind the pocket: a pocket at index 2 puts the rest pocket at 3. A pocket that
        // is not in the registry gives -1 + 1 = 0, the front of the list.
        registry.InsertCut(rest, int(registry.Cuts().indexOf(pocket)) + 1);
        return rest;
    }

    // Takes half sizes: halfWidth 10 and halfHeight 5 make a rectangle 20 wide and 10 high.
    RectShape* addRect(float cx, float cy, float halfWidth, float halfHeight)
    {
        auto* r = new RectShape;
        r->Rx = halfWidth;
        r->Ry = halfHeight;
        r->Transform = Matrix2(Point2(cx, cy));
        // The fields were written directly, so anything the shape derived from them earlier has to
        // be dropped before it is added.
        r->InvalidateAll();
        project->AddShape(r, false);
        return r;
    }

    // A group of count rectangles on the current page.
    GroupShape* addGroup(int count, QList<Shape*>& members)
    {
        auto* group = new GroupShape;
        for (int i = 0; i < count; ++i) {
            auto* r = new RectShape;
            r->Rx = 5;
            r->Ry = 5;
            // Positions run 0, 20, 40 and so on; with a half width of 5 that leaves gaps of 10, so
            // the members never touch.
            r->Transform = Matrix2(Point2(20.0f * i, 0));
            r->InvalidateAll();
            group->AddChild(r, false);
            // Appends without clearing, so a list used for two groups holds the members of both.
            members.append(r);
        }
        group->RefreshBounds();
        project->AddShape(group, false);
        return group;
    }

    // Goes straight to the view and bypasses the forwarder, so forwarder.events does not grow.
    void reload() { view->handleLaserEvent(1044, nullptr); }

    // The rows must exist, as topLevelItem returns null beyond the end. For {2, 0} both rows are
    // selected and row 2 becomes the current one; an empty list clears the selection and leaves
    // the current item alone.
    void selectRows(const QList<int>& rows)
    {
        QTreeWidget* tree = view->ui->tvOperations;
        tree->clearSelection();
        for (int row : rows)
            tree->topLevelItem(row)->setSelected(true);
        if (!rows.isEmpty())
            tree->setCurrentItem(tree->topLevelItem(rows.first()), 0, QItemSelectionModel::NoUpdate);
    }

    // Names in display order, for comparison with registryNames. The cast relies on each top-level
    // item being a CutSettingTreeItem.
    QStringList rowNames() const
    {
        QStringList names;
        QTreeWidget* tree = view->ui->tvOperations;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            names.append(static_cast<CutSettingTreeItem*>(tree->topLevelItem(i))->operation->name);
        return names;
    }

    QStringList registryNames() const
    {
        QStringList names;
        for (CutSetting* op : registry.Cuts())
            names.append(op->name);
        return names;
    }

    // A group counts as one step here, however many steps it holds.
    static int undoCount() { return UndoManager::Instance().undoList.count; }
    // The newest step, and the number of steps it holds when it is a group.
    static UndoNode* newestStep() { return static_cast<UndoNode*>(UndoManager::Instance().undoList.head); }
    // Gives the number of children for a group, 1 for a single step and 0 for an empty history.
    static int stepsInNewest()
    {
        auto* group = dynamic_cast<UndoGroup*>(newestStep());
        return group ? group->children.count : (newestStep() ? 1 : 0);
    }
    // Walks from the head and prepends, which reverses the list: children C, B, A come out as A,
    // B, C. A newest step that is not a group gives an empty list, although stepsInNewest counts
    // it as 1.
    static QStringList namesInNewest()
    {
        QStringList names;
        auto* group = dynamic_cast<UndoGroup*>(newestStep());
        if (!group) return names;
        for (MinNode* n = group->children.head; n; n = n->next)
            names.prepend(static_cast<UndoNode*>(n)->DisplayName());
        return names;
    }

    // The registry, host and forwarder are declared before the view, so they outlive it even when
    // the members are destroyed without TearDown.
    CutRegistry registry;
    FakeOperationsHost host;
    ListEventForwarder forwarder;
    std::unique_ptr<OperationsView> view;
    // Answers the list's modal dialogs; without it every dialog is cancelled.
    std::function<int(QDialog&)> answer;

private:
    QObject* savedReceiver = nullptr;
    UndoShapeHost* savedShapeHost = nullptr;
};
