/*
 * Runs design commands without a main window. The fixture points theApp at its own preferences,
 * registry and temporary settings folder, makes a fresh project current, and builds the commands
 * over a fake host and a registry of named actions. A command calls the host, which answers from
 * public fields a test can set beforehand and records requests in lists, counters and flags the
 * test reads afterwards. Selection and undo history are shared between the commands, the host and
 * the test, so both are emptied before the project whose shapes they may refer to is freed.
 */
#pragma once

// The design commands over a fake window: a current project with the 32
// layers and a history, the window's selection, the preferences and the
// form's actions by name; no main window is built. The builders of the
// shapes the command tests lay out are those of the window tests.

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/Rect2.h"
#include "core/ShapeSelection.h"
#include "mainwindow/ActionRegistry.h"
#include "mainwindow/LayerTable.h"
#include "mainwindow/design/DesignCommands.h"
#include "mainwindow/document/DocumentExport.h"
#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/GroupShape.h"
#include "shapes/Layer.h"
#include "shapes/PathShape.h"
#include "testsupport/RecordingMessageBoxResponder.h"
#include "undo/UndoManager.h"
#include "undo/UndoNode.h"
#include "undo/UndoShapeHost.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMimeData>
#include <QPair>
#include <QPointer>
#include <QRect>
#include <QTemporaryDir>
#include <QUrl>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <new>

// The window as the design commands see it; it records what they asked.
class FakeDesignHost : public DesignCommandsHost, public UndoSelectionHost
{
public:
    // There is one current selection host for the undo steps, and the destructor sets it back to
    // null, so only one fake should be alive at a time.
    FakeDesignHost() { UndoSelectionHost::SetCurrent(this); }
    ~FakeDesignHost() override
    {
        // A tool still open gets its closing callback with result 0 here, while the host's members
        // still exist for it to use.
        CloseModelessTool(0);
        selection.shapes.clear(); // the project owns the shapes
        UndoSelectionHost::SetCurrent(nullptr);
    }

    // UndoSelectionHost: the history's steps select through it.
    ShapeSelection& Selection() override { return selection; }
    void SetSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    // Undo steps append to the same list as the commands, so a mode set by an undo also becomes
    // the one designToolMode() reports.
    void SetToolMode(int mode) override { toolModes << mode; }

    ShapeSelection& designSelection() override { return selection; }
    Project* designProject() const override { return project; }
    // Dereferenced without a check, so the pointer must be set before a command asks; SetUp does
    // this before it builds the commands.
    Preferences& designPreferences() const override { return *preferences; }
    void setDesignSelection(const QList<Shape*>& shapes) override { selection.Set(shapes); }
    // The selection's own update really runs; only the window's part is replaced, by a counter.
    void refreshSelectionUi() override
    {
        selection.UpdateInfo();
        ++refreshes;
    }
    Point2 designOriginOffset() const override { return project ? project->GetOriginOffset() : Point2(); }
    void designAnchor(ALIGN_H& h, ALIGN_V& v) const override
    {
        h = anchorH;
        v = anchorV;
    }
    void setDesignToolMode(int mode) override { toolModes << mode; }
    bool toolAllowsSelectionActions() const override { return toolAllows; }
    void syncToolbarOptions() override { ++toolbarSyncs; }
    QWidget* designDialogParent() override { return &parent; }
    void postDesignMessage(int code, const QString& text) override { messages << qMakePair(code, text); }
    void showDesignStatus(const QString& text) override { status = text; }
    void openDocumentation(const QString& topic) override { topics << topic; }
    bool designTickSuspended() const override { return tickSuspended; }
    void setDesignTickSuspended(bool suspended) override { tickSuspended = suspended; }
    void stopDesignAutoSave() override { autoSaveRunning = false; }
    void startDesignAutoSave() override { autoSaveRunning = true; }

    // The scale is 1 and y is not flipped. With the view's corner at (100, 50), the global point
    // (130, 70) gives (30, 20). QRect leaves out the far edge, so in the default view x = 799 is
    // inside and x = 800 is not.
    Point2 designScenePoint(const QPoint& globalPoint, bool& inView) const override
    {
        inView = viewRect.contains(globalPoint);
        return inView ? Point2(float(globalPoint.x() - viewRect.x()), float(globalPoint.y() - viewRect.y()))
                      : Point2();
    }
    Point2 designViewCentre() const override { return viewCentre; }
    bool textToolActive() const override { return textTool; }
    // The text is recorded even when textToolTakes makes the tool turn it down, so a test can
    // check the offer and the refusal separately.
    bool pasteTextToTool(const QString& text) override
    {
        toolTexts << text;
        return textToolTakes;
    }
    // The mime data is ignored: whether a drag carries a graphic depends only on artGraphic being
    // filled.
    bool draggedArtGraphic(const QMimeData*, QByteArray& graphic) const override
    {
        graphic = artGraphic;
        return !artGraphic.isEmpty();
    }
    // The URLs of successive drops run together in one flat list, and the drop position is not
    // kept.
    void openDroppedUrls(const QMimeData* data, const Point2&) override { droppedUrls << data->urls(); }
    // Never yields a shape: the caller gets null, or std::bad_alloc when textShapeThrows is set.
    TextShape* createTextShape() override
    {
        if (textShapeThrows) throw std::bad_alloc();
        return nullptr;
    }
    void updateSelectionActions() override { ++actionUpdates; }
    Layer* selectedPanelLayer() const override { return panelLayer; }
    void cancelDesignTool() override { ++toolCancels; }
    CutSetting* selectedOperation() const override { return nullptr; }
    RefitShapesPanel* createRefitShapesPanel() override { return nullptr; }
    // Shares its list with setDesignToolMode(), but only this call changes viewFocused, which
    // holds the value from the latest switch.
    void switchDesignToolMode(int mode, bool focusView) override
    {
        toolModes << mode;
        viewFocused = focusView;
    }
    // Nothing is written to the sink; only the success or failure of the run is imitated.
    bool runDesignJobToSink(JobSink&) override { return sinkDelivers; }
    void saveToOperationsLibrary(CutSetting* operation, int library) override
    {
        savedToLibrary << qMakePair(operation, library);
    }
    void showDesignStatusMessage(const QString& text) override { statusMessages << text; }
    CutSetting* firstListedOperation() const override { return listedOperation; }
    BitmapShape* depthMapBitmap(ModelShape* model, Layer* layer, CutSetting* operation) const override
    {
        // The window's own maker: a static function, no window is built.
        return DocumentExport::MakeDepthMapBitmap(model, layer, operation, true);
    }

    // The design view and the window's one modeless tool, as the shape
    // dialogs see them: the current tool mode is the last one switched to.
    int designToolMode() const override { return toolModes.isEmpty() ? 1 : toolModes.last(); }
    void setDesignViewDialogOpen(bool open) override { viewDialogOpen = open; }
    void setDesignViewTabWizardOpen(bool open) override { viewTabWizardOpen = open; }
    UITool* designViewTool() const override { return viewTool; }
    const BitmapShape* designBackgroundCapture() const override { return backgroundCapture; }
    void openDesignModelessTool(
        QWidget* dialog, bool besideJobPanel, std::function<void(int result)> closed) override
    {
        // The earlier tool must be closed before the new one is stored. Its callback then gets
        // result 0 and still belongs to the old dialog; closing later would shut the new one
        // instead.
        closeDesignModelessTool();
        modelessTool = dialog;
        modelessBesideJobPanel = besideJobPanel;
        modelessClosed = std::move(closed);
    }
    void closeDesignModelessTool() override { CloseModelessTool(0); }
    void openPrintCutWizard(QDialog* wizard) override { openDesignModelessTool(wizard, true, nullptr); }
    void updateDesignModeIndicators() override { ++modeIndicatorUpdates; }
    LaserStatus* designJobStatus() const override { return nullptr; }
    // The open modeless tool closes with the result, as its dialog would.
    void CloseModelessTool(int result)
    {
        // Closing with nothing open does nothing. The pointer also turns null when the dialog was
        // deleted elsewhere, and then the callback is not run.
        if (!modelessTool) return;
        // Dialog and callback are moved to locals and the fields cleared before the callback runs.
        // A callback that closes again therefore returns at once, and one that opens another tool
        // keeps that new tool. The local QPointer turns null if the callback deletes the dialog,
        // so it is not deleted twice.
        QPointer<QWidget> tool = modelessTool;
        modelessTool = nullptr;
        std::function<void(int)> closed = std::move(modelessClosed);
        modelessClosed = nullptr;
        if (closed) closed(result);
        // As the window does: the dialog goes once its close is handled.
        if (tool) tool->deleteLater();
    }
    // The view follows the window's mode until it is given one of its own, which then wins. With
    // toolModes ending in 3 this returns 3; after setDesignViewToolMode(5) it returns 5, while
    // designToolMode() still returns 3.
    int designViewToolMode() const override
    {
        return viewOwnModes.isEmpty() ? designToolMode() : viewOwnModes.last();
    }
    void setDesignViewToolMode(int mode) override { viewOwnModes << mode; }
    bool designAspectLocked() const override { return aspectLocked; }
    // Takes view coordinates, so viewRect plays no part, unlike in designScenePoint(): (10, 20)
    // stays (10, 20).
    Point2 designViewScenePoint(const QPoint& viewPoint) const override
    {
        return Point2(float(viewPoint.x()), float(viewPoint.y()));
    }
    // The menu is not executed, so a test never blocks on it; the hook gets the filled menu and
    // can inspect it or trigger its actions.
    void runDesignContextMenu(QMenu& menu, const QPoint& globalPoint) override
    {
        if (contextMenu) contextMenu(menu, globalPoint);
    }
    void frameDesignView(const Rect2& area) override { framedAreas << area; }
    void showDesignRefusal(const QString& text) override { refusals << text; }
    QString askDesignImageFile() override { return imageFile; }

    ShapeSelection selection { 0 };
    Project* project = nullptr;
    Preferences* preferences = nullptr;
    // A widget held by value, so a QApplication must exist before the host is constructed.
    QWidget parent;
    ALIGN_H anchorH = ALIGN_HCENTER;
    ALIGN_V anchorV = ALIGN_VCENTER;
    bool toolAllows = true;
    bool tickSuspended = false;
    bool autoSaveRunning = false;
    int refreshes = 0;
    int toolbarSyncs = 0;
    int modeIndicatorUpdates = 0;
    QList<Rect2> framedAreas;
    QList<int> toolModes;
    QList<QPair<int, QString>> messages;
    QString status;
    QStringList topics;
    // The view: a scene point is the global point's offset from the corner.
    QRect viewRect { 0, 0, 800, 600 };
    Point2 viewCentre { 100, 50 };
    bool textTool = false;
    bool textToolTakes = false;
    // A text shape made for a paste runs out of memory.
    bool textShapeThrows = false;
    QStringList toolTexts;
    QByteArray artGraphic;
    QList<QUrl> droppedUrls;
    int actionUpdates = 0;
    Layer* panelLayer = nullptr;
    int toolCancels = 0;
    QStringList editors;
    CutSetting* listedOperation = nullptr;
    bool viewFocused = false;
    bool sinkDelivers = false;
    QList<QPair<CutSetting*, int>> savedToLibrary;
    QStringList statusMessages;
    bool viewDialogOpen = false;
    bool viewTabWizardOpen = false;
    UITool* viewTool = nullptr;
    BitmapShape* backgroundCapture = nullptr;
    QPointer<QWidget> modelessTool;
    bool modelessBesideJobPanel = false;
    std::function<void(int)> modelessClosed;
    bool aspectLocked = false;
    QList<int> viewOwnModes;
    // What runs while the context menu is open; unset, it closes at once.
    std::function<void(QMenu&, const QPoint&)> contextMenu;
    QStringList refusals;
    QString imageFile;
};

// A closed path of lines through the corners, on layer 2.
inline PathShape* Polygon(std::initializer_list<Point2> corners)
{
    // Nothing owns the new shape until it is added to a project.
    auto* p = new PathShape;
    for (const Point2& c : corners)
        p->AddVert(c);
    const int n = int(corners.size());
    // The modulo joins the last corner to the first: four corners give 0-1, 1-2, 2-3 and 3-0. With
    // no corners the loop is not entered, so there is no division by zero.
    for (int i = 0; i < n; ++i)
        p->AddPrim(Prim::Line, i, (i + 1) % n);
    // Looked up at the time of the call, so the layer list must be filled by then.
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// The point is a corner, not the centre: Box(10, 20, 30, 40) runs through (10, 20), (40, 20), (40,
// 60) and (10, 60).
inline PathShape* Box(float x, float y, float w, float h)
{
    return Polygon({ { x, y }, { x + w, y }, { x + w, y + h }, { x, y + h } });
}

// An open polyline.
inline PathShape* Polyline(std::initializer_list<Point2> points)
{
    auto* p = new PathShape;
    for (const Point2& c : points)
        p->AddVert(c);
    // Stops one short of the end, so three points give 0-1 and 1-2. A single point leaves a vertex
    // without a line.
    for (int i = 0; i + 1 < int(points.size()); ++i)
        p->AddPrim(Prim::Line, i, i + 1);
    p->SetLayer(theApp.layers.value(2));
    return p;
}

// theApp outlives each test, so SetUp keeps the pointers it replaces and TearDown puts them back.
// The members, the host among them, are constructed before SetUp runs.
class DesignCommandsFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        ASSERT_TRUE(settings.isValid());
        // Files written under this path land in a temporary folder that is removed with the
        // fixture.
        theApp.settingsDir = settings.path();
        SetMessageBoxResponder(&answers);
        keptPreferences = theApp.preferences;
        theApp.preferences = &preferences;
        keptRegistry = theApp.cutRegistry;
        theApp.cutRegistry = &registry;
        keptUndo = theApp.undoManager;
        // This is the one shared instance, not a manager per test, so steps would carry over to
        // the next test if the history were not cleared.
        theApp.undoManager = &UndoManager::Instance();
        host.preferences = &preferences;
        // Comes after the swaps above, so that the project is built and made current with the
        // fixture's preferences and registry in place.
        NewProject();
        // The form's actions the commands show in their pop-ups.
        for (const char* name : menuActions) {
            auto* action = new QAction(&form);
            action->setObjectName(QLatin1String(name));
        }
        // Comes after the loop because the actions must already be children of the form and carry
        // their names.
        actions.RegisterAll(&form);
        commands = std::make_unique<DesignCommands>(host, actions);
    }
    void TearDown() override
    {
        // The commands go first, while the host, the actions and the project they work on still
        // exist.
        commands.reset();
        history().Clear();
        host.selection.shapes.clear();
        host.project = nullptr;
        // The project is destroyed before theApp gets its old pointers back, so it ends with the
        // same preferences and registry it was made with.
        project_.reset();
        theApp.undoManager = keptUndo;
        theApp.cutRegistry = keptRegistry;
        theApp.preferences = keptPreferences;
        // The responder is a member of the fixture, so a pointer to it must not stay registered
        // after the test.
        SetMessageBoxResponder(nullptr);
        theApp.settingsDir.clear();
    }

    // A new empty project, current, in place of the last.
    void NewProject()
    {
        history().Clear();
        host.selection.shapes.clear();
        // The new project is constructed before the old one is freed. Shape pointers a test kept
        // from the old project are invalid from here on, and host.project is stale until it is set
        // below.
        project_ = std::make_unique<Project>();
        project_->MakeCurrent();
        host.project = project_.get();
    }

    Project& project() const { return *project_; }
    Preferences& prefs() { return preferences; }
    static UndoManager& history() { return UndoManager::Instance(); }

    // Hands the shape over to the project, so the test must not delete it. The pointer comes back
    // in its own type, which lets a shape be built, added and kept in one expression.
    template<typename T> T* Add(T* shape)
    {
        project().AddShape(shape, true);
        return shape;
    }
    QList<Shape*> PageShapes() const
    {
        QList<Shape*> list;
        // Walks the page's linked list from its head, so the result is in list order and covers
        // the current page only.
        for (MinNode* n = project().CurrentPage()->shapes.head; n; n = n->next)
            list << static_cast<Shape*>(n);
        return list;
    }
    // A copy, so a list taken before a command still shows the old selection afterwards.
    QList<Shape*> Selected() const { return host.selection.shapes; }
    void Select(const QList<Shape*>& shapes) { host.selection.Set(shapes); }
    int Steps() const { return history().undoList.count; }
    // The newest step sits at the head of the undo list; with no steps the name is a null string.
    QString NewestStep() const
    {
        return history().undoList.head ? static_cast<UndoNode*>(history().undoList.head)->DisplayName()
                                       : QString();
    }
    QStringList AskedTitles() const
    {
        QStringList titles;
        for (const MessageRequest& r : answers.requests)
            titles << r.title;
        return titles;
    }

    // SetUp makes one action for each name. The strings must match exactly what the commands look
    // up, so an action newly shown in a pop-up needs its name here too.
    static constexpr const char* menuActions[] = {
        "actionAlign_Left",
        "actionAlign_Vertical_Centers",
        "actionAlign_Right",
        "actionAlign_Top",
        "actionAlign_Horizontal_Centers",
        "actionAlign_Bottom",
        "actionDistribute_Horizontal_Spaced",
        "actionDistribute_Horizontal_Centered",
        "actionDistribute_Vertical_Spaced",
        "actionDistribute_Vertical_Centered",
        "actionMove_to_Page_Center",
        "actionMove_to_Upper_Left",
        "actionMove_to_Upper_Right",
        "actionMove_to_Lower_Left",
        "actionMove_to_Lower_Right",
        "actionMove_to_Laser_Position",
        "actionMove_to_Left",
        "actionMove_to_Right",
        "actionMove_to_Top",
        "actionMove_to_Bottom",
        "actionMove_Laser_to_Selection_Center",
        "actionMove_Laser_to_Upper_Left_of_Selection",
        "actionMove_Laser_to_Upper_Right_of_Selection",
        "actionMove_Laser_to_Lower_Left_of_Selection",
        "actionMove_Laser_to_Lower_Right_of_Selection",
        "actionMove_Laser_to_Top_of_Selection",
        "actionMove_Laser_to_Bottom_of_Selection",
        "actionMove_Laser_to_Left_of_Selection",
        "actionMove_Laser_to_Right_of_Selection",
    };

    // Members are destroyed in reverse order, so the declaration order matters: the commands go
    // before the actions and host they were given, and the registry goes before the form that owns
    // the actions.
    QTemporaryDir settings;
    RecordingMessageBoxResponder answers;
    Preferences preferences;
    CutRegistry registry;
    LayerTable layers;
    FakeDesignHost host;
    QObject form;
    ActionRegistry actions;
    std::unique_ptr<DesignCommands> commands;

private:
    std::unique_ptr<Project> project_;
    Preferences* keptPreferences = nullptr;
    CutRegistry* keptRegistry = nullptr;
    UndoManager* keptUndo = nullptr;
};
