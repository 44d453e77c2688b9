/*
 * Checks what the operations view shows: the rows and their cells, the button states, the depth
 * fields with their units, and the icons. Tests change operations, the host's state or the
 * application's globals directly, then tell the view through reload(), an event number or an
 * update call, because a plain assignment does not reach it. Edits typed into the depth fields are
 * followed back into the operation and onto the undo stack. Tests that change globals such as
 * theApp.protocol, theApp.controlUnits or CutCheckBox::outputToggled put them back before they
 * end, since later tests share them.
 */
#include "OperationsViewTestSupport.h"

#include "CoreGui/laser/Protocol.h"
#include "app/widgets/CutCheckBox.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_FemalePocket.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_VCarve.h"
#include "controls/QNumEntry.h"

#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>

namespace {

// A controller whose vacuum and coolant commands a test chooses.
class SwitchProtocol : public Protocol
{
public:
    void SetConnection(Connection*) override { }
    bool Init() override { return true; }
    QString GetName() override { return QStringLiteral("Switches"); }
    QString GetOutputFileTypeName() override { return QString(); }
    QStringList GetOutputFileExtensions() override { return {}; }
    int SendJob(const QByteArray&, int, int) override { return 0; }
    // The overrides from SetConnection to here are inert and exist only so that the class can be
    // instantiated. The tests need nothing but the four commands below.
    bool GenerateCuts(const CutBuilder&, const JobSettings&, QByteArray&, bool) override { return false; }
    QByteArray VacuumOnCommand() override { return vacuumOn; }
    QByteArray VacuumOffCommand() override { return vacuumOff; }
    QByteArray CoolantOnCommand() override { return coolantOn; }
    QByteArray CoolantOffCommand() override { return coolantOff; }
    // Each is empty until a test sets it, and an empty command means that the device cannot do
    // that switch.
    QByteArray vacuumOn, vacuumOff, coolantOn, coolantOff;
};

// The check box sits inside a container widget in the output column, so it has to be searched for
// below the cell's widget. Returns null when the cell has no widget or the widget holds no such
// box.
CutCheckBox* outputBox(OperationsView& view, int row)
{
    QTreeWidget* tree = view.ui->tvOperations;
    QWidget* container = tree->itemWidget(tree->topLevelItem(row), CutCheckBox::OutputColumn);
    return container ? container->findChild<CutCheckBox*>() : nullptr;
}

} // namespace

TEST_F(OperationsViewTest, ALoadedProjectListsItsOperationsInOrderWithTheirCells)
{
    auto* pocket = addOperation<Cut_Pocket>("Clear");
    pocket->ToolDef.name = QStringLiteral("Quarter");
    pocket->vacuum = true;
    auto* profile = addOperation<Cut_Profile>("Edge");
    profile->doOutput = false;
    profile->coolant = true;
    // Fills the list through the event for a loaded project instead of the fixture's reload(), so
    // the event handling is covered too.
    view->handleLaserEvent(1009, nullptr);

    QTreeWidget* tree = view->ui->tvOperations;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(rowNames(), (QStringList { "Clear", "Edge" }));
    const QStringList headers = { "Operation", "Mode", "Tool", "Output", "Vacuum", "Coolant" };
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(tree->headerItem()->text(c), headers[c]);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    EXPECT_EQ(first->text(1), CutSetting::TypeDisplayName(1));
    EXPECT_EQ(first->text(2), pocket->ToolDef.DisplayName());
    EXPECT_EQ(first->toolTip(2), pocket->ToolDef.DisplayName());
    EXPECT_EQ(first->text(4), "On");
    EXPECT_EQ(first->text(5), "Off");
    EXPECT_EQ(tree->topLevelItem(1)->text(4), "Off");
    EXPECT_EQ(tree->topLevelItem(1)->text(5), "On");
    // The row keeps its operation's address as a 64-bit integer in the user data of column 0. This
    // ties a row to its operation even where row number and registry index differ.
    EXPECT_EQ(first->data(0, Qt::UserRole).toLongLong(), qint64(reinterpret_cast<quintptr>(pocket)));
    // A fatal check, because the lines after it call methods on the box.
    ASSERT_TRUE(outputBox(*view, 0));
    EXPECT_TRUE(outputBox(*view, 0)->isChecked());
    EXPECT_FALSE(outputBox(*view, 1)->isChecked());
    EXPECT_EQ(outputBox(*view, 1)->operation(), profile);
}

// Separates two ways in which a box changes: the view bringing it up to date, which must stay
// silent, and a toggle, which must be reported.
TEST_F(OperationsViewTest, ShowingTheOutputFlagPushesNothingWhileAUserToggleReachesTheWindow)
{
    auto* pocket = addOperation<Cut_Pocket>("Clear");
    reload();
    QList<QPair<CutSetting*, bool>> toggles;
    // The callback is a static member and this lambda refers to a local list, so it must not
    // outlive the test.
    CutCheckBox::outputToggled = [&](CutSetting* op, bool on) { toggles.append({ op, on }); };
    pocket->doOutput = false;
    // The view sets the box from the changed flag here. If that reported a toggle, showing a value
    // would count as an edit by the user.
    view->OperationChanged(pocket);
    EXPECT_FALSE(outputBox(*view, 0)->isChecked());
    EXPECT_TRUE(toggles.isEmpty());
    EXPECT_EQ(undoCount(), 0);
    // Stands for the user's click. setChecked does report when called from outside, so the silence
    // above comes from the view's own refresh.
    outputBox(*view, 0)->setChecked(true);
    // Cleared before the fatal check below, which would leave the function early on failure and
    // keep a callback to a dead list.
    CutCheckBox::outputToggled = nullptr;
    ASSERT_EQ(toggles.size(), 1);
    EXPECT_EQ(toggles[0].first, pocket);
    EXPECT_TRUE(toggles[0].second);
}

TEST_F(OperationsViewTest, TheDeviceCommandsDecideWhichSwitchColumnsShow)
{
    SwitchProtocol protocol;
    // Kept so that the application does not end up pointing at the local protocol object after the
    // test.
    Protocol* saved = theApp.protocol;
    // A column shows only when both its on and its off command exist. With "M10" and no off
    // command the vacuum column is hidden, and a lone off command does not bring it back either.
    struct Case
    {
        QByteArray vacuumOn, vacuumOff, coolantOn, coolantOff;
        bool vacuumHidden, coolantHidden;
    } cases[] = {
        { "M10", "M11", "M8", "M9", false, false },
        { "M10", "", "M8", "M9", true, false },
        { "", "M11", "M8", "", true, true },
        { "M10", "M11", "", "", false, true },
    };
    for (const Case& c : cases) {
        protocol.vacuumOn = c.vacuumOn;
        protocol.vacuumOff = c.vacuumOff;
        protocol.coolantOn = c.coolantOn;
        protocol.coolantOff = c.coolantOff;
        theApp.protocol = &protocol;
        view->UpdateColumns();
        EXPECT_EQ(view->ui->tvOperations->isColumnHidden(4), c.vacuumHidden)
            << c.vacuumOn.data() << "/" << c.vacuumOff.data();
        EXPECT_EQ(view->ui->tvOperations->isColumnHidden(5), c.coolantHidden);
    }
    // With no device at all there is nothing to rule a switch out, so both columns are shown.
    theApp.protocol = nullptr;
    view->UpdateColumns();
    EXPECT_FALSE(view->ui->tvOperations->isColumnHidden(4));
    EXPECT_FALSE(view->ui->tvOperations->isColumnHidden(5));
    theApp.protocol = saved;
}

TEST_F(OperationsViewTest, ErrorsOutrankWarningsInTheRowIcon)
{
    auto* both = addOperation<Cut_Pocket>("Both");
    // The warning is added before the errors, yet the tooltip below holds the two errors alone,
    // one on each line. Rank decides, not the order of arrival.
    AddOperationWarning(both->messages, "too shallow");
    AddOperationError(both->messages, "no tool");
    AddOperationError(both->messages, "no shapes");
    auto* warned = addOperation<Cut_Pocket>("Warned");
    AddOperationWarning(warned->messages, "slow");
    addOperation<Cut_Profile>("Clean");
    reload();
    QTreeWidget* tree = view->ui->tvOperations;
    EXPECT_EQ(tree->topLevelItem(0)->toolTip(0), "no tool\nno shapes");
    EXPECT_EQ(tree->topLevelItem(1)->toolTip(0), "slow");
    EXPECT_EQ(tree->topLevelItem(2)->toolTip(0), "");
    EXPECT_FALSE(view->IconForType(0).isNull());
    // Numbers outside the known kinds, above or below, give a null icon instead of an index out of
    // range.
    EXPECT_TRUE(view->IconForType(19).isNull());
    EXPECT_TRUE(view->IconForType(-1).isNull());
}

// Two routes lead to a row. A reload skips the inlay kinds, while the event for a new operation
// adds a row for whatever registered operation it names.
TEST_F(OperationsViewTest, InlayKindsAreLeftOutOfAReloadButAddedWhenAnnounced)
{
    addOperation<Cut_Pocket>("A");
    auto* female = addOperation<Cut_FemalePocket>("Female");
    addOperation<Cut_Profile>("B");
    auto* male = addOperation<Cut_MaleInlay>("Male");
    reload();
    EXPECT_EQ(rowNames(), (QStringList { "A", "B" }));
    // The new row goes between A and B, which is its place in registry order, and it becomes the
    // selected one.
    view->handleLaserEvent(1045, female);
    EXPECT_EQ(rowNames(), (QStringList { "A", "Female", "B" }));
    EXPECT_EQ(view->FirstSelectedOperation(), female);
    view->handleLaserEvent(1046, male); // no row: nothing happens
    view->handleLaserEvent(1017, male);
    EXPECT_EQ(rowNames(), (QStringList { "A", "Female", "B" }));
    // This operation was never put in the registry, so it has no position to be listed at. Like
    // null it is ignored, and the count stays at the three rows from before.
    Cut_Pocket stray;
    view->AddItem(&stray, true);
    view->AddItem(nullptr, true);
    EXPECT_EQ(view->ui->tvOperations->topLevelItemCount(), 3);
}

TEST_F(OperationsViewTest, MovesUnderAHiddenInlayMoveTheOperationOfTheRow)
{
    // Registry: Female (no row), A, B, C. Moving B up must swap it with A.
    addOperation<Cut_FemalePocket>("Female");
    addOperation<Cut_Pocket>("A");
    addOperation<Cut_Pocket>("B");
    addOperation<Cut_Pocket>("C");
    reload();
    ASSERT_EQ(rowNames(), (QStringList { "A", "B", "C" }));
    selectRows({ 1 });
    // B is row 1 but registry index 2. Taking the row number for the index would move A instead,
    // so the view has to go through the row's operation.
    view->on_pbDecOrder_clicked();
    EXPECT_EQ(registryNames(), (QStringList { "Female", "B", "A", "C" }));
    EXPECT_EQ(rowNames(), (QStringList { "B", "A", "C" }));
    EXPECT_EQ(view->FirstSelectedOperation()->name, "B");
    // Two clicks carry B past A and then past C. The moved row stays selected, so the second click
    // acts on B again.
    view->on_pbIncOrder_clicked();
    view->on_pbIncOrder_clicked();
    EXPECT_EQ(registryNames(), (QStringList { "Female", "A", "C", "B" }));
    // Only the second move is taken back, leaving B between A and C: each click is an undo step of
    // its own.
    UndoManager::Instance().Undo();
    EXPECT_EQ(registryNames(), (QStringList { "Female", "A", "B", "C" }));
}

TEST_F(OperationsViewTest, ButtonsFollowTheSelectedRowsAndShapes)
{
    RectShape* a = addRect(0, 0, 10, 10);
    RectShape* b = addRect(50, 0, 10, 10);
    auto* profile = addOperation<Cut_Profile>("Edge");
    auto* pocket = addOperation<Cut_Pocket>("Clear");
    registry.AssignShapes({ a }, profile);
    registry.AssignShapes({ a }, pocket);
    // The host has to offer tabs, or the third digit would be 0 in each case below.
    host.tabs = true;
    reload();
    // Turns the nine buttons into one string of digits, so that a failed comparison shows at a
    // glance which button differs. The order here has to match the order of the expected strings.
    const auto states = [this] {
        const Ui::OperationsView& f = *view->ui;
        QString s;
        for (QPushButton* b : { f.pbSelectShapes, f.pbAssignShapes, f.pbAddTabs, f.pbAddShapes,
                 f.pbRemoveShapes, f.pbDelete, f.pbDecOrder, f.pbIncOrder, f.pbDuplicate })
            s += b->isEnabled() ? '1' : '0';
        return s;
    };
    // Two rows leave only Delete on. With one row and no shapes, Select and Assign stay on while
    // Tabs, Add and Remove go off. Row 0 has no Up and row 1, the last, has no Down.
    struct Case
    {
        QList<int> rows;
        QList<Shape*> selection;
        const char* expected; // Select Assign Tabs Add Remove Delete Up Down Duplicate
    } cases[] = {
        { { 0, 1 }, { a }, "000001000" },
        { { 0 }, {}, "110001011" },
        { { 0 }, { a }, "111111011" },
        { { 0 }, { a, b }, "110111011" }, // b is not the profile's: no tabs
        { { 1 }, { a }, "110111101" }, // a pocket takes no tabs
        { {}, { a }, "000000000" },
    };
    for (const Case& c : cases) {
        host.selection = c.selection;
        selectRows(c.rows);
        // host.selection is a plain variable, so the view learns of a new shape selection only
        // from this event.
        view->handleLaserEvent(1013, nullptr);
        EXPECT_EQ(states(), c.expected) << c.rows.size() << " rows, " << c.selection.size() << " shapes";
    }
    // Two rows: the depth fields are off and show nothing.
    selectRows({ 0, 1 });
    EXPECT_FALSE(view->ui->sbStartDepth->isEnabled());
    EXPECT_FALSE(view->ui->sbFinalDepth->isEnabled());
    EXPECT_EQ(view->ui->sbStartDepth->currentValue(), 0.0f);
    EXPECT_TRUE(view->ui->lblToolInfo->text().isEmpty());
}

// The host's abilities start switched off. A command has to respect that both in its button and in
// its slot, since a slot can be called without the button.
TEST_F(OperationsViewTest, HostCommandsStayOffUntilTheWindowOffersThem)
{
    RectShape* a = addRect(0, 0, 10, 10);
    auto* profile = addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ a }, profile);
    host.selection = { a };
    reload();
    selectRows({ 0 });
    EXPECT_FALSE(view->ui->pbPreview->isEnabled());
    EXPECT_FALSE(view->ui->pbAddTabs->isEnabled());
    EXPECT_FALSE(view->ui->pbViewPaths->isEnabled());
    EXPECT_FALSE(view->ui->pbTroubleshoot->isEnabled());
    // The slots run directly despite the disabled buttons, and the host must still receive
    // nothing.
    view->on_pbPreview_clicked();
    view->on_pbAddTabs_clicked();
    EXPECT_TRUE(host.jobRuns.isEmpty());
    EXPECT_EQ(host.tabWizards, 0);

    host.jobs = host.tabs = host.toolModes = true;
    // The flags were changed behind the view's back, so it needs an event to work out the buttons
    // again.
    view->handleLaserEvent(1013, nullptr);
    EXPECT_TRUE(view->ui->pbPreview->isEnabled());
    EXPECT_TRUE(view->ui->pbAddTabs->isEnabled());
    view->on_pbPreview_clicked();
    view->on_pbAddTabs_clicked();
    view->on_pbViewPaths_clicked(true);
    view->on_pbViewPaths_clicked(false);
    view->on_pbTroubleshoot_clicked(true);
    EXPECT_EQ(host.jobRuns, QList<int> { 4 });
    EXPECT_EQ(host.tabWizards, 1);
    // Checking a tool button asks for its mode with true: 37 for the paths and 28 for
    // troubleshooting. Releasing the paths button asks for mode 1 with false.
    EXPECT_EQ(host.modes, (QList<QPair<int, bool>> { { 37, true }, { 1, false }, { 28, true } }));
}

TEST_F(OperationsViewTest, ALinkedRestPocketShowsItsPocketsDepthsDisabled)
{
    addOperation<Cut_Profile>("Edge");
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->startDepth = 1.0f;
    pocket->finalDepth = 6.0f;
    Cut_RestPocket* rest = linkRestPocket(pocket, "Rest");
    // The Rest's own 0 and 2 differ from the Pocket's 1 and 6, so the values read below can only
    // have come from the Pocket.
    rest->startDepth = 0.0f;
    rest->finalDepth = 2.0f;
    reload();
    ASSERT_EQ(rowNames(), (QStringList { "Edge", "Pocket", "Rest" }));
    selectRows({ 2 });
    const Ui::OperationsView& f = *view->ui;
    // The label counts from 1: the Pocket is at row 1 and is shown as #2.
    EXPECT_EQ(f.lblStartLink->text(), "From #2 : Pocket");
    EXPECT_EQ(f.lblFinalLink->text(), "From #2 : Pocket");
    EXPECT_FALSE(f.sbStartDepth->isEnabled());
    EXPECT_FALSE(f.sbFinalDepth->isEnabled());
    EXPECT_FLOAT_EQ(f.sbStartDepth->value(UnitMillimetres, false), 1.0f);
    EXPECT_FLOAT_EQ(f.sbFinalDepth->value(UnitMillimetres, false), 6.0f);
    // The Pocket is marked as linked; the marks stay when nothing is selected.
    EXPECT_EQ(view->ui->tvOperations->topLevelItem(1)->text(0), "Pocket (Link)");
    // Clearing the selection leaves the mark in place. It goes only when another operation is
    // selected, as the step to Edge shows.
    selectRows({});
    EXPECT_EQ(view->ui->tvOperations->topLevelItem(1)->text(0), "Pocket (Link)");
    selectRows({ 0 });
    EXPECT_EQ(view->ui->tvOperations->topLevelItem(1)->text(0), "Pocket");
    EXPECT_TRUE(f.lblStartLink->text().isEmpty());
    EXPECT_TRUE(f.sbStartDepth->isEnabled());
}

// A depth is stored twice, in millimetres and as a percentage, and the percentage wins while it is
// in range. The start depth begins in range at 25 and the final depth begins outside at 101.
TEST_F(OperationsViewTest, DepthFieldsShowPercentagesAndTypedMillimetresReplaceThem)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->startDepth = 3.0f;
    pocket->startDepth_pcnt = 25.0f;
    pocket->finalDepth = 6.0f;
    pocket->finalDepth_pcnt = 101.0f; // out of range: the millimetres count
    reload();
    selectRows({ 0 });
    QNumEntry* start = view->ui->sbStartDepth;
    QNumEntry* final = view->ui->sbFinalDepth;
    EXPECT_TRUE(start->lineEdit()->text().contains('%')) << start->lineEdit()->text().toStdString();
    EXPECT_FLOAT_EQ(start->value(UnitPercent, false), 25.0f);
    EXPECT_FALSE(final->lineEdit()->text().contains('%'));
    EXPECT_FLOAT_EQ(final->value(UnitMillimetres, false), 6.0f);

    // The typed 3 equals the stored millimetres, yet it is a real change: the percentage goes from
    // 25 to -1, which switches it off, so a step is pushed.
    typeInto(start, "3");
    view->on_sbStartDepth_editingFinished();
    EXPECT_FLOAT_EQ(pocket->startDepth, 3.0f);
    EXPECT_FLOAT_EQ(pocket->startDepth_pcnt, -1.0f);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(newestStep()->DisplayName(), "Change start depth");
    // Another edit of the same depth merges; an unchanged one pushes nothing.
    typeInto(start, "4");
    view->on_sbStartDepth_editingFinished();
    // The second call finds the value already stored. Merging alone would explain the count of 1
    // only for the first call.
    view->on_sbStartDepth_editingFinished();
    EXPECT_FLOAT_EQ(pocket->startDepth, 4.0f);
    EXPECT_EQ(undoCount(), 1);
    typeInto(final, "50%");
    view->on_sbFinalDepth_editingFinished();
    // A typed percentage goes into its own field and leaves the 6 mm untouched.
    EXPECT_FLOAT_EQ(pocket->finalDepth_pcnt, 50.0f);
    EXPECT_FLOAT_EQ(pocket->finalDepth, 6.0f);
    EXPECT_EQ(undoCount(), 2);
    // The first undo takes back the final depth. The second covers both merged start edits at once
    // and so returns to 3 mm and 25%, not to the 3 mm typed in between.
    UndoManager::Instance().Undo();
    UndoManager::Instance().Undo();
    EXPECT_FLOAT_EQ(pocket->startDepth, 3.0f);
    EXPECT_FLOAT_EQ(pocket->startDepth_pcnt, 25.0f);
}

// The upper limit has a small tolerance: 100.0005 still counts as a percentage, whereas 101 in the
// test above does not.
TEST_F(OperationsViewTest, APercentageJustAboveOneHundredStillShowsAsAPercentage)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->finalDepth_pcnt = 100.0005f;
    reload();
    selectRows({ 0 });
    EXPECT_TRUE(view->ui->sbFinalDepth->lineEdit()->text().contains('%'));
}

TEST_F(OperationsViewTest, FinalDepthOfCarvingsChamfersAndSpotDrills)
{
    auto* vcarve = addOperation<Cut_VCarve>("Carve");
    // With useMaxDepth on, the final depth field shows and edits maxDepth. The differing
    // finalDepth of 7 reveals which of the two was read or written.
    vcarve->maxDepth = 2.5f;
    vcarve->finalDepth = 7.0f;
    vcarve->useMaxDepth = true;
    auto* spot = addOperation<Cut_Drill>("Spot");
    // An operation with this entry type has both depth fields disabled. The percentage of -1 below
    // makes its final depth count in millimetres.
    spot->drillEntryType = 2;
    spot->finalDepth = 1.25f;
    spot->finalDepth_pcnt = -1.0f;
    reload();
    selectRows({ 0 });
    QNumEntry* final = view->ui->sbFinalDepth;
    EXPECT_TRUE(final->isEnabled());
    EXPECT_FLOAT_EQ(final->value(UnitMillimetres, false), 2.5f);
    typeInto(final, "3");
    view->on_sbFinalDepth_editingFinished();
    EXPECT_FLOAT_EQ(vcarve->maxDepth, 3.0f);
    EXPECT_FLOAT_EQ(vcarve->finalDepth, 7.0f);
    UndoManager::Instance().Undo();
    EXPECT_FLOAT_EQ(vcarve->maxDepth, 2.5f);

    // A field that cannot be edited shows the operation's own depth.
    selectRows({ 1 });
    EXPECT_FALSE(final->isEnabled());
    EXPECT_FALSE(view->ui->sbStartDepth->isEnabled());
    EXPECT_FLOAT_EQ(final->value(UnitMillimetres, false), 1.25f);
}

TEST_F(OperationsViewTest, ButtonIconSizeAppliesOnceForEachNewSize)
{
    // A size set by hand serves as a marker: it survives only if the call below leaves the buttons
    // alone.
    view->ui->pbDelete->setIconSize(QSize(24, 24));
    view->SetButtonIconSize(QSize(4, 4)); // the starting size: nothing happens
    EXPECT_EQ(view->ui->pbDelete->iconSize(), QSize(24, 24));
    view->SetButtonIconSize(QSize(16, 16));
    EXPECT_EQ(view->ui->pbDelete->iconSize(), QSize(16, 16));
    EXPECT_EQ(view->ui->pbPreview->minimumHeight(), 24);
    EXPECT_EQ(view->ui->pbNewOperation->iconSize(), view->ui->pbNewOperation->iconSize());
    // The same marker again. 16 is already the current size, so the call returns without touching
    // the 30 that was set here.
    view->ui->pbDelete->setIconSize(QSize(30, 30));
    view->SetButtonIconSize(QSize(16, 16));
    EXPECT_EQ(view->ui->pbDelete->iconSize(), QSize(30, 30));
}

TEST_F(OperationsViewTest, SelectedOperationFollowsTheFocusWhenAsked)
{
    addOperation<Cut_Pocket>("Pocket");
    reload();
    selectRows({ 0 });
    CutSetting* op = view->FirstSelectedOperation();
    EXPECT_EQ(view->SelectedOperation(false), op);
    // With true, a selected row is not enough. This test neither gives the list the focus nor
    // opens an editor, so the answer is null.
    EXPECT_EQ(view->SelectedOperation(true), nullptr);
}

// Makes a picture for a person to look at and compares nothing. It runs only when the environment
// names a folder.
TEST_F(OperationsViewTest, Screenshot)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->ToolDef.name = QStringLiteral("1/4\" End Mill");
    linkRestPocket(pocket, "Rest Pocket");
    auto* profile = addOperation<Cut_Profile>("Cut Out");
    AddOperationWarning(profile->messages, "Some shapes are open");
    addOperation<Cut_Drill>("Holes")->doOutput = false;
    reload();
    // The linked Rest is selected so that the picture includes the link labels and the mark on its
    // Pocket.
    selectRows({ 1 });
    view->show();
    // Lets the pending layout and paint events run, so that the grab shows the finished widget.
    QCoreApplication::processEvents();
    // save returns false when the file cannot be written, for instance because the folder does not
    // exist, and that fails the test.
    ASSERT_TRUE(view->grab().save(QDir(dir).filePath("operations-view.png")));
}

TEST_F(OperationsViewTest, DepthFieldsFollowTheControlUnits)
{
    const int saved = theApp.controlUnits.type;
    // Types 0 and 1 use millimetre fields, 2 and 3 inch fields. Types of the same mode may still
    // differ in abbreviation, so the suffix is checked for each.
    for (int type = 0; type < 4; ++type) {
        theApp.controlUnits.SetType(type);
        SCOPED_TRACE(testing::Message()
            << "units type " << type << " (" << theApp.controlUnits.abbreviation.toStdString() << ")");
        // The fields take up a new unit only through this call, so it must come after SetType.
        view->UpdateDepthUnits();
        for (QNumEntry* field : { view->ui->sbStartDepth, view->ui->sbFinalDepth }) {
            EXPECT_EQ(field->unitMode(), type > 1 ? UnitInches : UnitMillimetres);
            EXPECT_EQ(field->suffix(), " " + theApp.controlUnits.abbreviation);
        }
    }
    // The units belong to the whole application. The loop uses only non-fatal checks, so a failed
    // one still reaches this line.
    theApp.controlUnits.SetType(saved);
}
