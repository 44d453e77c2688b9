/*
 * Sets up a 200 by 100 page for the arrange and dock tests to lay shapes on, and lets them read
 * back where shapes ended and what the history recorded. SetUp makes a fresh project current,
 * publishes the registry to the app and fills the context that the commands take. Shapes start as
 * bare heap objects and pass to the project when added, while the selection merely points at them.
 * The undo code reaches that same selection through the registered host. TearDown therefore
 * empties history and selection before it destroys the project.
 */
#pragma once

// A current project with a history, the main window's selection host, a
// recording protocol behind the machine-control object, and small builders
// of the shapes the arrange tests lay out.

#include "MachineTestSupport.h"

#include "core/CutRegistry.h"
#include "core/ShapeSelection.h"
#include "mainwindow/commands/ArrangeCommands.h"
#include "project/PageSetup.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/UndoShapeHost.h"

// Primitive i joins corner i to corner (i + 1) % 4, so the fourth line runs from 3 back to 0 and
// closes the outline. The caller owns the result.
inline PathShape* Box(float x, float y, float w, float h)
{
    auto* p = new PathShape;
    p->AddVert(Point2 { x, y });
    p->AddVert(Point2 { x + w, y });
    p->AddVert(Point2 { x + w, y + h });
    p->AddVert(Point2 { x, y + h });
    for (int i = 0; i < 4; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % 4);
    return p;
}

// Compares to within 0.001, since positions are float sums, and checks the size too, so a move
// that also scaled the shape fails.
inline ::testing::AssertionResult BoundsAre(Shape* s, float x, float y, float w, float h)
{
    const Rect2 b = s->GetBounds();
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(b.x, x) && near(b.y, y) && near(b.width, w) && near(b.height, h))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << "bounds (" << b.x << ", " << b.y << ", " << b.width << ", " << b.height << "), expected (" << x
        << ", " << y << ", " << w << ", " << h << ")";
}

// The window's part of the history: its selection.
class SelectionHost : public UndoSelectionHost
{
public:
    // Stays the current host for its whole lifetime. Use one at a time, as the destructor leaves
    // null, not an earlier host.
    SelectionHost() { UndoSelectionHost::SetCurrent(this); }
    ~SelectionHost() override
    {
        selection.shapes.clear(); // the project owns the shapes
        UndoSelectionHost::SetCurrent(nullptr);
    }
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    ShapeSelection selection { 0 };
};

class ArrangeFixture : public MachineFixture
{
protected:
    void SetUp() override
    {
        MachineFixture::SetUp();
        theApp.cutRegistry = &registry;
        project = std::make_unique<Project>();
        project->MakeCurrent();
        PageSetup setup = project->GetBaseSetup();
        setup.width = 200;
        setup.height = 100;
        project->SetBaseSetup(setup);
        theApp.workArea.stockSize = { 200, 100 };
        theApp.workArea.deviceOrigin = QPointF(0, 0);
        // Clears whatever the setup recorded, so that a test can count its own steps from 0.
        history().Clear();
        context.page = Rect2::FromCoords(0, 0, 200, 100);
        context.machine = &control;
    }
    void TearDown() override
    {
        history().Clear();
        host.selection.shapes.clear();
        project.reset();
        // The registry is a member of this fixture, so the global pointer must not outlive it.
        theApp.cutRegistry = nullptr;
        MachineFixture::TearDown();
    }

    template<typename T> T* Add(T* shape)
    {
        project->AddShape(shape, true);
        return shape;
    }
    PathShape* AddBox(float x, float y, float w, float h, bool locked = false)
    {
        PathShape* p = Add(Box(x, y, w, h));
        p->SetFlag(Shape::Locked, locked);
        return p;
    }
    ShapeSelection& sel() { return host.selection; }
    void Select(const QList<Shape*>& shapes) { host.selection.Set(shapes); }
    static UndoManager& history() { return UndoManager::Instance(); }
    int Steps() const { return history().undoList.count; }
    QString NewestStep() const
    {
        return history().undoList.head ? static_cast<UndoNode*>(history().undoList.head)->DisplayName()
                                       : QString();
    }
    // The offset in the context is a copy, so it has to be fetched again after the setup is
    // stored, or commands would go on with the old origin.
    void SetOrigin(int origin)
    {
        PageSetup setup = project->GetBaseSetup();
        setup.origin = origin;
        project->SetBaseSetup(setup);
        context.originOffset = project->GetOriginOffset();
    }

    CutRegistry registry;
    SelectionHost host;
    std::unique_ptr<Project> project;
    ArrangeContext context;
};
