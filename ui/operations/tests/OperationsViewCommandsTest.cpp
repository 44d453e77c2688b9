/*
 * Runs the operations view's commands as a user would and checks what they leave in the registry,
 * in the rows and on the undo stack. A test builds operations straight in the registry, calls
 * reload() so that they get rows, selects rows and sets host.selection for the shapes, then calls
 * the slot behind a button, menu entry or drag. Dialogs are answered by the fixture's answer
 * callback, and an unset callback cancels them. Undo is checked by the number of groups and by the
 * steps inside the newest one, since one command should be one undo. Several tests also call the
 * OperationEditing helpers directly to pin down the lists those commands work with.
 */
#include "OperationsViewTestSupport.h"

#include "cnc/Cut_Relief.h"
#include "cnc/Cut_Roughing.h"
#include "project/ProjectPage.h"
#include "ui/operations/OperationEditing.h"
#include "ui/operations/widgets/CNCOperationDialog.h"

#include <QAction>
#include <QMenu>
#include <QXmlStreamWriter>

namespace {

// A section of a QMenu is a separator action that carries the title as its text. An untitled
// separator would add an empty string here and so fail the comparison with the expected titles.
QStringList sectionTitles(QMenu& menu)
{
    QStringList titles;
    for (QAction* action : menu.actions())
        if (action->isSeparator()) titles.append(action->text());
    return titles;
}

} // namespace

TEST_F(OperationsViewTest, TheNewOperationMenuHasFiveSectionsAndLinkedKindsFollowTheSelection)
{
    // One operation of each kind that matters here: a Pocket that already has its Rest, that Rest
    // itself, and a Relief with nothing linked to it yet.
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    Cut_RestPocket* rest = linkRestPocket(pocket, "Rest");
    auto* relief = addOperation<Cut_Relief>("Relief");
    reload();
    std::unique_ptr<QMenu> menu(view->BuildNewOperationMenu());
    EXPECT_EQ(sectionTitles(*menu), (QStringList { "Main", "Holes", "Specialty", "3D", "Surfacing" }));
    // The section titles are actions too, so they count: 5 titles plus 8 + 2 + 3 + 3 + 2 = 18
    // entries make 23.
    EXPECT_EQ(menu->actions().size(), 5 + 8 + 2 + 3 + 3 + 2);

    // The menu is built once, before any row is selected. The checks below read the view's own
    // actions, whose enabled state has to follow each later selection without a new menu.
    const Ui::OperationsView& f = *view->ui;
    struct Case
    {
        CutSetting* selected;
        bool rest, roughing, clearing;
    } cases[] = { { pocket, true, false, false }, { rest, false, false, false },
        { relief, false, true, false }, { nullptr, false, false, false } };
    for (const Case& c : cases) {
        // Each operation here has a row, so the registry index is also the row number. A null
        // entry stands for no selection and clears the rows.
        selectRows(c.selected ? QList<int> { int(registry.Cuts().indexOf(c.selected)) } : QList<int>());
        EXPECT_EQ(f.actionRest_Pocket->isEnabled(), c.rest)
            << (c.selected ? c.selected->name.toStdString() : "none");
        EXPECT_EQ(f.actionRoughing->isEnabled(), c.roughing);
        EXPECT_EQ(f.actionVCarveClear->isEnabled(), c.clearing);
    }
}

TEST_F(OperationsViewTest, ANewOperationTakesTheSelectionInOneStepAndCancelLeavesNothing)
{
    RectShape* a = addRect(0, 0, 10, 10);
    host.selection = { a };
    view->NewOperation(0); // cancelled by the fixture
    // A cancelled dialog must leave neither an empty undo group nor a half-made operation behind.
    EXPECT_EQ(undoCount(), 0);
    EXPECT_TRUE(registry.Cuts().isEmpty());

    // Plays the user who presses OK. The cast checks that the dialog that opened is the operation
    // editor, and the returned number becomes the dialog's result.
    answer = [](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<CNCOperationDialog*>(&dialog));
        return int(QDialog::Accepted);
    };
    view->NewOperation(0);
    ASSERT_EQ(registry.Cuts().size(), 1);
    EXPECT_EQ(undoCount(), 1);
    // The shapes selected in the host become the new operation's shapes within the same undo step,
    // so the count above stays at 1.
    EXPECT_EQ(registry.ShapesOf(registry.Cuts()[0]), QList<Shape*> { a });
    EXPECT_EQ(rowNames().size(), 1);
    EXPECT_EQ(view->FirstSelectedOperation(), registry.Cuts()[0]);
    // The callback still accepts every dialog, so the unchanged count means that these two calls
    // created nothing, not that an editor was cancelled. Kind 42 is unknown to the view, and kind
    // 2 needs a matching primary in the selected row.
    view->NewOperation(42);
    view->NewOperation(2); // linked kind with a Profile selected: no rule
    EXPECT_EQ(undoCount(), 1);
    // One undo has to take back the operation, its shapes and its row together.
    UndoManager::Instance().Undo();
    EXPECT_TRUE(registry.Cuts().isEmpty());
    EXPECT_EQ(view->ui->tvOperations->topLevelItemCount(), 0);
}

// Checks placement, shapes, depths and link of a linked operation made from a selected Pocket.
// Edge stands behind the Pocket so that an insert at index 1 can be told from an append at the
// end.
TEST_F(OperationsViewTest, ARestPocketGoesRightAfterItsPocketWithThePocketsShapes)
{
    RectShape* a = addRect(0, 0, 10, 10);
    RectShape* b = addRect(40, 0, 10, 10);
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->startDepth = 1.0f;
    pocket->finalDepth = 6.0f;
    addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ a }, pocket);
    reload();
    selectRows({ 0 });
    // The host selection is deliberately a different shape from the Pocket's. The new operation
    // must end up with a, the Pocket's shape, and ignore b.
    host.selection = { b };
    answer = [](QDialog&) { return int(QDialog::Accepted); };
    view->NewOperation(2);
    ASSERT_EQ(registry.Cuts().size(), 3);
    // The order is now Pocket, the new operation, Edge, so index 1 is the new one.
    CutSetting* rest = registry.Cuts()[1];
    EXPECT_EQ(rest->GetType(), 2);
    // It keeps the depths its editor showed, the Pocket's, and the project
    // file holds them.
    EXPECT_FLOAT_EQ(static_cast<Cut_RestPocket*>(rest)->startDepth, 1.0f);
    EXPECT_FLOAT_EQ(static_cast<Cut_RestPocket*>(rest)->finalDepth, 6.0f);
    QString xml;
    {
        // WriteXml puts its output into an element that is already open, so the test supplies one
        // around the call.
        QXmlStreamWriter writer(&xml);
        writer.writeStartElement(QStringLiteral("Operation"));
        rest->WriteXml(writer);
        writer.writeEndElement();
    }
    // Whole depths are written without decimals: 6.0f becomes 6. The search is for the exact text,
    // so a change in number format fails here as well.
    EXPECT_TRUE(xml.contains(QStringLiteral("<finalDepth Value=\"6\"/>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<startDepth Value=\"1\"/>"))) << xml.toStdString();
    EXPECT_EQ(registry.Cuts()[2]->name, "Edge");
    EXPECT_EQ(registry.ShapesOf(rest), QList<Shape*> { a });
    EXPECT_EQ(rest->LinkPrimary(), pocket);
    EXPECT_TRUE(pocket->isLinkPrimary);
    EXPECT_EQ(undoCount(), 1);
    // Undo must restore the link state on the Pocket along with the registry. A flag or backLink
    // left behind would make the Pocket act as the head of a chain with no members.
    UndoManager::Instance().Undo();
    EXPECT_EQ(registry.Cuts().size(), 2);
    EXPECT_FALSE(pocket->isLinkPrimary);
    EXPECT_EQ(pocket->backLink, nullptr);
}

// A Relief takes a single operation of kind 13. The first request succeeds, and after it both the
// menu action and a direct call must refuse another.
TEST_F(OperationsViewTest, ARuleForOneMemberIsUsedUpByTheMemberThere)
{
    auto* relief = addOperation<Cut_Relief>("Relief");
    reload();
    selectRows({ 0 });
    int editors = 0;
    answer = [&editors](QDialog&) {
        ++editors;
        return int(QDialog::Accepted);
    };
    view->NewOperation(13);
    ASSERT_EQ(registry.Cuts().size(), 2);
    // Either side of the Relief is accepted for the new operation, which is why the Relief's row
    // is looked up again below instead of being taken as 0.
    EXPECT_EQ(registry.Cuts()[0]->GetType() == 13 || registry.Cuts()[1]->GetType() == 13, true);
    selectRows({ int(registry.Cuts().indexOf(relief)) });
    EXPECT_FALSE(view->ui->actionRoughing->isEnabled());
    // Calls the command directly, past the disabled action. The editor count staying at 1 shows
    // that the request is turned down before a dialog opens.
    view->NewOperation(13);
    EXPECT_EQ(registry.Cuts().size(), 2);
    EXPECT_EQ(editors, 1);
}

// Edits the second member of a chain by double click. The editor's effect on global state is
// sampled from inside the dialog, as it is gone once the slot returns.
TEST_F(OperationsViewTest, EditingAChainMemberIsOneGroupWithTheEditorFlagSetMeanwhile)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->ToolDef.diameter = 6.0f;
    Cut_RestPocket* rest = linkRestPocket(pocket, "Rest");
    rest->ToolDef.diameter = 3.0f;
    reload();
    bool flagDuring = false;
    answer = [&](QDialog& dialog) {
        // CutEditorOpen is set only while the dialog runs, so it has to be read here. The second
        // half checks that the edited operation still counts as the selected one during that time.
        flagDuring = CutEditorOpen && view->SelectedOperation(true) == rest;
        // The name field is found by its object name. Renaming the widget would make findChild
        // return null and crash this line.
        dialog.findChild<QLineEdit*>(QStringLiteral("leName"))->setText(QStringLiteral("Finer"));
        return int(QDialog::Accepted);
    };
    selectRows({ 1 });
    view->on_tvOperations_itemDoubleClicked(view->ui->tvOperations->topLevelItem(1), 0);
    EXPECT_TRUE(flagDuring);
    EXPECT_FALSE(CutEditorOpen);
    EXPECT_EQ(rest->name, "Finer");
    EXPECT_EQ(undoCount(), 1);
    // The chain kept its order, so the group holds the replace step alone.
    EXPECT_EQ(stepsInNewest(), 1);
    EXPECT_EQ(newestStep()->DisplayName(), "Change cut settings");
    UndoManager::Instance().Undo();
    EXPECT_EQ(rest->name, "Rest");

    // A cancelled editor changes nothing.
    answer = nullptr;
    view->on_tvOperations_itemDoubleClicked(view->ui->tvOperations->topLevelItem(0), 0);
    // Zero because the undo above already took back the only group, and the cancelled editor added
    // no new one.
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(OperationsViewTest, DuplicatesAreNamedOnceAndGoAfterTheCurrentRow)
{
    RectShape* a = addRect(0, 0, 10, 10);
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ a }, pocket);
    reload();
    selectRows({ 0 });
    view->on_pbDuplicate_clicked();
    EXPECT_EQ(registryNames(), (QStringList { "Pocket", "Pocket (Copy)", "Edge" }));
    EXPECT_EQ(registry.ShapesOf(registry.Cuts()[1]), QList<Shape*> { a });
    // The copy becomes the selected row, so the second click below duplicates the copy and not the
    // first Pocket. That is how the suffix rule gets exercised through the button.
    EXPECT_EQ(view->FirstSelectedOperation(), registry.Cuts()[1]);
    view->on_pbDuplicate_clicked();
    // A name that already ends in the suffix is kept as it is, so two operations may share one
    // name.
    EXPECT_EQ(registryNames(), (QStringList { "Pocket", "Pocket (Copy)", "Pocket (Copy)", "Edge" }));
    EXPECT_EQ(rowNames(), registryNames());

    // The suffix is matched with its case: "Pocket (copy)" does not count as a copy and gets a
    // second suffix. An empty name still gets the separating space, which gives " (Copy)".
    const struct
    {
        const char* name;
        const char* expected;
    } names[] = { { "Pocket", "Pocket (Copy)" }, { "Pocket (Copy)", "Pocket (Copy)" },
        { "Pocket (copy)", "Pocket (copy) (Copy)" }, { "", " (Copy)" } };
    for (const auto& n : names)
        EXPECT_EQ(OperationEditing::DuplicateName(n.name, "(Copy)"), n.expected) << n.name;
}

// Deletes a Pocket with two linked members while one of those members is selected too, so the same
// operation reaches the command by two routes.
TEST_F(OperationsViewTest, DeletingAPrimaryDeletesItsChainInOneGroup)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    Cut_RestPocket* first = linkRestPocket(pocket, "Rest 1");
    // The second member is linked and registered by hand so that it goes to index 1, directly
    // behind the Pocket.
    auto* second = new Cut_RestPocket;
    second->name = QStringLiteral("Rest 2");
    pocket->LinkTo(second);
    registry.InsertCut(second, 1);
    addOperation<Cut_Profile>("Edge");
    reload();
    // The rows are looked up because the insert at index 1 may have shifted the first member.
    selectRows({ int(registry.Cuts().indexOf(first)), int(registry.Cuts().indexOf(pocket)) });
    view->on_pbDelete_clicked();
    EXPECT_EQ(registryNames(), QStringList { "Edge" });
    EXPECT_EQ(rowNames(), QStringList { "Edge" });
    EXPECT_EQ(undoCount(), 1);
    // Three steps for the three chain members. The member that was selected along with its primary
    // is deleted once, not twice.
    EXPECT_EQ(stepsInNewest(), 3);
    UndoManager::Instance().Undo();
    EXPECT_EQ(registry.Cuts().size(), 4);
    // The same pocket pointer is read after the undo, so the delete step has to keep the removed
    // objects alive and put them back with both links in place.
    EXPECT_EQ(pocket->LinkedOperations().size(), 2);

    // A member that is not the primary goes alone.
    EXPECT_EQ(OperationEditing::DeleteList({ first }), QList<CutSetting*> { first });
    // The whole chain is returned even though only one member was named beside the primary, and
    // the primary comes last although it was first in the input.
    const QList<CutSetting*> chain = OperationEditing::DeleteList({ pocket, first });
    EXPECT_EQ(chain.size(), 3);
    EXPECT_EQ(chain.last(), pocket);
}

TEST_F(OperationsViewTest, AChainsOrderHoldsAgainstButtonsAndDrags)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    linkRestPocket(pocket, "Rest");
    addOperation<Cut_Profile>("Edge");
    reload();
    ASSERT_EQ(rowNames(), (QStringList { "Pocket", "Rest", "Edge" }));
    selectRows({ 1 });
    // Moving Rest up would place it before its Pocket, so the button does nothing and no empty
    // undo group appears.
    view->on_pbDecOrder_clicked();
    EXPECT_EQ(undoCount(), 0);
    // From row 1, row 0 would pass the Pocket, row 1 is no move and row -1 does not exist. Row 2
    // only passes Edge, which is outside the chain.
    EXPECT_FALSE(view->allowMove(1, 0));
    EXPECT_FALSE(view->allowMove(1, 1));
    EXPECT_FALSE(view->allowMove(1, -1));
    EXPECT_TRUE(view->allowMove(1, 2));
    selectRows({ 0 });
    // The same rule seen from the other end: the Pocket may not move down past Rest.
    view->on_pbIncOrder_clicked();
    EXPECT_EQ(undoCount(), 0);
    // Edge may pass both; dragged from row 2 to row 0, then dropped.
    selectRows({ 2 });
    EXPECT_TRUE(view->allowMove(2, 0));
    QTreeWidget* tree = view->ui->tvOperations;
    // Moves the row by hand first, as a real drop would, because itemMoved is a report that comes
    // after the tree has changed. The slot's task is to bring the registry into line with the
    // rows.
    tree->insertTopLevelItem(0, tree->takeTopLevelItem(2));
    view->on_tvOperations_itemMoved(2, 0);
    EXPECT_EQ(registryNames(), (QStringList { "Edge", "Pocket", "Rest" }));
    EXPECT_EQ(rowNames(), registryNames());
}

TEST_F(OperationsViewTest, DragsAreRefusedAtTheFirstChainMemberThatMustStayBefore)
{
    // Rows: A, Pocket, B, C, Rest; dragging Rest up stops at Pocket.
    addOperation<Cut_Profile>("A");
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    addOperation<Cut_Profile>("B");
    addOperation<Cut_Profile>("C");
    // Linked by hand and added last, so that the unrelated B and C stand between the two chain
    // members.
    auto* rest = new Cut_RestPocket;
    rest->name = QStringLiteral("Rest");
    pocket->isLinkPrimary = true;
    pocket->LinkTo(rest);
    registry.AddCut(rest);
    reload();
    selectRows({ 4 });
    // Moving Rest from row 4 to 3 passes C, and to 2 passes B as well. Row 1 would pass the
    // Pocket, and row 0 is refused for the same reason although its present occupant, A, is
    // unrelated.
    struct Case
    {
        int to;
        bool allowed;
    } cases[] = { { 3, true }, { 2, true }, { 1, false }, { 0, false } };
    for (const Case& c : cases)
        EXPECT_EQ(view->allowMove(4, c.to), c.allowed) << c.to;
    selectRows({ 1 });
    // Downwards, the Pocket may pass B and C to reach row 3, but row 4 would take it past Rest.
    EXPECT_TRUE(view->allowMove(1, 3));
    EXPECT_FALSE(view->allowMove(1, 4));
}

// An operation can hold shapes from several pages. Assigning replaces just those on the current
// page, so the test needs one shape on each of two pages.
TEST_F(OperationsViewTest, AssignKeepsOtherPagesShapesAndTakesGroupsWhole)
{
    RectShape* onFirst = addRect(0, 0, 5, 5);
    auto* profile = addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ onFirst }, profile);
    // Pages are counted from 0, so index 1 is the new page. Shapes made from here on belong to it,
    // while onFirst stays on page 0.
    project->AddPage();
    project->SetCurrentPage(1);
    RectShape* old = addRect(10, 0, 5, 5);
    registry.AssignShape(old, profile);
    QList<Shape*> members;
    GroupShape* group = addGroup(3, members);
    reload();
    selectRows({ 0 });
    host.selection = { group };
    view->on_pbAssignShapes_clicked();
    const QList<Shape*> assigned = registry.ShapesOf(profile);
    EXPECT_TRUE(assigned.contains(onFirst));
    EXPECT_FALSE(assigned.contains(old));
    // The operation ends up with the group's three members, although the host handed over the
    // group itself.
    for (Shape* m : members)
        EXPECT_TRUE(assigned.contains(m));
    EXPECT_EQ(undoCount(), 1);

    // The list handed to the step holds the group as it was selected.
    QSet<Shape*> page;
    project->CollectCurrentPageShapes(page);
    // onFirst is kept because it is not in page, old is dropped because it is, and the selection
    // is appended. The group is not yet split into its members at this point.
    EXPECT_EQ(OperationEditing::AssignedShapes({ onFirst, old }, page, { group }),
        (QList<Shape*> { onFirst, group }));
}

TEST_F(OperationsViewTest, AddTakesTheLeavesOnceAndRemoveAlwaysPushesAGroup)
{
    QList<Shape*> members;
    GroupShape* group = addGroup(3, members);
    RectShape* loose = addRect(100, 0, 5, 5);
    auto* profile = addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ members[1] }, profile);
    reload();
    selectRows({ 0 });
    // The present list comes first. The group then offers members 0, 1 and 2, of which 1 is
    // already there, and the separately selected member 0 is a repeat, which leaves 1, 0, 2.
    EXPECT_EQ(OperationEditing::AddedShapes({ members[1] }, { group, members[0] }),
        (QList<Shape*> { members[1], members[0], members[2] }));
    host.selection = { group };
    view->on_pbAddShapes_clicked();
    EXPECT_EQ(registry.ShapesOf(profile).size(), 3);
    // This shape does not belong to the operation, so removing it changes nothing in the list. The
    // undo count still goes from 1 to 2.
    host.selection = { loose };
    view->on_pbRemoveShapes_clicked();
    EXPECT_EQ(undoCount(), 2);
    EXPECT_EQ(registry.ShapesOf(profile).size(), 3);
    // Each selected shape removes one occurrence, the first: loose, member 0, loose becomes member
    // 0, loose.
    EXPECT_EQ(OperationEditing::RemovedShapes({ loose, members[0], loose }, { loose }),
        (QList<Shape*> { members[0], loose }));
}

// Pocket and Rest start with equal lists. The command is given only the Rest row, yet the Pocket
// has to change with it so that the lists stay equal.
TEST_F(OperationsViewTest, AChainThatSharesShapesChangesBothListsInOneGroup)
{
    RectShape* a = addRect(0, 0, 5, 5);
    RectShape* b = addRect(20, 0, 5, 5);
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    Cut_RestPocket* rest = linkRestPocket(pocket, "Rest");
    registry.AssignShapes({ a }, pocket);
    registry.AssignShapes({ a }, rest);
    reload();
    selectRows({ 1 });
    host.selection = { b };
    view->on_pbAddShapes_clicked();
    EXPECT_EQ(registry.ShapesOf(pocket).size(), 2);
    EXPECT_EQ(registry.ShapesOf(rest).size(), 2);
    EXPECT_EQ(undoCount(), 1);
    // One step for each operation's list, held in one group so that a single undo cannot leave the
    // two lists different.
    EXPECT_EQ(stepsInNewest(), 2);
    host.selection = { a };
    view->on_pbRemoveShapes_clicked();
    EXPECT_EQ(registry.ShapesOf(pocket), QList<Shape*> { b });
    EXPECT_EQ(registry.ShapesOf(rest), QList<Shape*> { b });
}

TEST_F(OperationsViewTest, SelectTakesWholeGroupsAndUngroupsPartlyUsedOnes)
{
    QList<Shape*> members;
    GroupShape* group = addGroup(3, members);
    RectShape* loose = addRect(100, 0, 5, 5);
    QSet<Shape*> page;
    project->CollectCurrentPageShapes(page);

    // All three members are present, so the group stands in for them, and the ungrouped shape is
    // passed on as it is.
    const OperationEditing::ShapeSelectionPlan all
        = OperationEditing::PlanShapeSelection({ members[0], members[1], members[2], loose }, page);
    EXPECT_EQ(all.tops, (QList<Shape*> { group, loose }));
    EXPECT_TRUE(all.leftOver.isEmpty());
    // Two of three members are not enough to select the group, because that would also select
    // member 1. They are reported as left over instead.
    const OperationEditing::ShapeSelectionPlan part
        = OperationEditing::PlanShapeSelection({ members[0], members[2] }, page);
    EXPECT_TRUE(part.tops.isEmpty());
    EXPECT_EQ(part.leftOver, (QList<Shape*> { members[0], members[2] }));

    auto* profile = addOperation<Cut_Profile>("Edge");
    registry.AssignShapes({ members[0], members[2] }, profile);
    reload();
    selectRows({ 0 });
    view->on_pbSelectShapes_clicked();
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(newestStep()->DisplayName(), "Select shapes in operation");
    // Members 0 and 2 must leave the group before they can be selected alone. That change and the
    // selection itself are the two steps.
    EXPECT_EQ(stepsInNewest(), 2);
    EXPECT_EQ(members[0]->Parent, nullptr);
    EXPECT_EQ(members[1]->Parent, group);

    UndoManager::Instance().Undo();
    // Completes the operation's set with the one missing member, so the restored group can now be
    // selected whole.
    registry.AssignShape(members[1], profile);
    view->on_pbSelectShapes_clicked();
    EXPECT_EQ(stepsInNewest(), 1); // the selection alone, no ungroup
    EXPECT_EQ(members[0]->Parent, group);
}

TEST_F(OperationsViewTest, SavingChosenOperationsSwitchesOutputOnlyForTheJob)
{
    auto* a = addOperation<Cut_Pocket>("A");
    auto* b = addOperation<Cut_Pocket>("B");
    // One operation starts with output off and is the one chosen, so the job has to switch flags
    // in both directions.
    b->doOutput = false;
    auto* c = addOperation<Cut_Pocket>("C");
    host.jobs = true;
    QList<bool> during;
    // Samples the flags while the job runs. After the call they are back at their old values, so a
    // check made later would not see the switch.
    host.onJob = [&](int) { during = { a->doOutput, b->doOutput, c->doOutput }; };
    view->SaveGCodeForOperations({ b });
    EXPECT_EQ(host.jobRuns, QList<int> { 3 });
    EXPECT_EQ(during, (QList<bool> { false, true, false }));
    // The old values return one by one, including b's false. The undo count below stays at 0
    // because the switch belongs to the job and is no edit.
    EXPECT_TRUE(a->doOutput);
    EXPECT_FALSE(b->doOutput);
    EXPECT_TRUE(c->doOutput);
    EXPECT_EQ(undoCount(), 0);
}

// The chain is ordered from the widest tool to the narrowest. An edit of a diameter can therefore
// force a reorder, which must share the undo group of the edit.
TEST_F(OperationsViewTest, AnEditThatReordersTheChainIsUndoneWithItInOneStep)
{
    auto* pocket = addOperation<Cut_Pocket>("Pocket");
    pocket->ToolDef.diameter = 6.0f;
    Cut_RestPocket* wide = linkRestPocket(pocket, "Wide");
    wide->ToolDef.diameter = 4.0f;
    auto* narrow = new Cut_RestPocket;
    narrow->name = QStringLiteral("Narrow");
    narrow->ToolDef.diameter = 2.0f;
    pocket->LinkTo(narrow);
    registry.AddCut(narrow);
    addOperation<Cut_Profile>("Edge");
    reload();
    ASSERT_EQ(registryNames(), (QStringList { "Pocket", "Wide", "Narrow", "Edge" }));

    // The narrow tool becomes the wider one: the chain sorts it first.
    CutSetting* edited = narrow->Clone();
    edited->ToolDef.diameter = 5.0f;
    // Called without going through the view. The rows must follow all the same, which is why there
    // is no reload() before they are compared.
    CutSetting::ReplaceWithUndo(narrow, edited);
    EXPECT_EQ(registryNames(), (QStringList { "Pocket", "Narrow", "Wide", "Edge" }));
    EXPECT_EQ(rowNames(), registryNames());
    // With 5 mm now ahead of 4 mm, the narrow operation comes first behind the Pocket. It is still
    // the same object, so pointers to it outlast the replacement.
    EXPECT_EQ(pocket->backLink, narrow);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(namesInNewest(), (QStringList { "Change cut settings", "Reorder linked operations" }));

    UndoManager::Instance().Undo();
    EXPECT_EQ(registryNames(), (QStringList { "Pocket", "Wide", "Narrow", "Edge" }));
    // Undo has to rebuild the backLink sequence from Pocket to Wide to Narrow, not just the
    // registry order.
    EXPECT_EQ(pocket->backLink, wide);
    EXPECT_EQ(wide->backLink, narrow);
    EXPECT_FLOAT_EQ(narrow->ToolDef.diameter, 2.0f);
}
