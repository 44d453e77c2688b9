// Choosing the operation's tool through a scripted stand-in for the tool
// library dialog, and the dialog's OK button that depends on it.
#include "OperationEditorTestSupport.h"

#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/OperationType.h"
#include "controls/SmartDoubleSpinBox.h"
#include "ui/operations/widgets/OperationHeader.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

namespace {

// Answers the tool choice with a prepared result and keeps the request.
struct ScriptedPicker
{
    // Read when the picker is called, not when it is made, so a test may fill it in before or
    // after handing the picker to the page.
    ToolPickResult reply;
    QList<ToolPickRequest> requests;

    // The returned function holds this object's address, not a copy, so the object must stay in
    // place for as long as the page may call it. Requests are stored as copies and can be
    // inspected after the click.
    ToolPicker picker()
    {
        return [this](QWidget*, const ToolPickRequest& request) {
            requests << request;
            return reply;
        };
    }
};

} // namespace

// A missing name does not block OK by itself: the kind must also be one the operation excludes.
// The next test gives the same default tool to a profile, where it is accepted.
TEST_F(OperationEditorTest, NamelessToolOfAnExcludedKindBlocksOk)
{
    Cut_Chamfer chamfer;
    chamfer.ToolDef = cncToolDef(); // a nameless end mill, which a chamfer cannot use
    auto dialog = openDialog(&chamfer);
    CNCOperationWidget* page = dialog->page;
    EXPECT_FALSE(page->hasTool);
    EXPECT_EQ(page->lblToolName->text(), QStringLiteral("<no tool selected>"));
    EXPECT_TRUE(page->lblToolDiameter->text().isEmpty());
    EXPECT_FALSE(okButton(*dialog)->isEnabled());

    // Any chosen tool counts, even one the library does not hold.
    ScriptedPicker script;
    script.reply.accepted = true;
    // With this flag the tool comes from the reply itself, so category and guid stay unset and no
    // library entry is needed.
    script.reply.outsideLibrary = true;
    script.reply.tool.name = QStringLiteral("Sixty degrees");
    script.reply.tool.type = ToolKind_VBit;
    page->toolPicker = script.picker();
    QSignalSpy chosen(page, &CNCOperationWidget::toolSelected);
    page->pbSelectTool->click();
    // Stops the test if the picker was not called exactly once, because first() must not be used
    // on an empty list.
    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_EQ(script.requests.first().excludedKinds, quint32(ExcludedToolKindsForOperation(OpType_Chamfer)));
    EXPECT_EQ(chosen.count(), 1);
    EXPECT_TRUE(okButton(*dialog)->isEnabled());
    EXPECT_EQ(page->lblToolName->text(), QStringLiteral("Sixty degrees"));
}

TEST_F(OperationEditorTest, NamelessToolOfAnAcceptedKindKeepsOk)
{
    Cut_Profile profile;
    profile.ToolDef = cncToolDef();
    auto dialog = openDialog(&profile);
    EXPECT_TRUE(dialog->page->hasTool);
    EXPECT_TRUE(okButton(*dialog)->isEnabled());
}

TEST_F(OperationEditorTest, LibraryToolBecomesTheOperationsOwnCopy)
{
    cncToolDef libraryTool
        = addLibraryTool(QStringLiteral("Flat"), QStringLiteral("Eighth"), ToolKind_EndMill, 3.175f);
    // libraryTool is a local copy, so the feed and pass depth set on it reach the library through
    // the assignment that follows. Without that write the page would load the entry as it was
    // first added.
    libraryTool.feedRate = 25.0f;
    libraryTool.passDepth = 1.5f;
    cncToolLibrary::App().groups[QStringLiteral("Flat")].tools[libraryTool.guid] = libraryTool;

    Cut_Pocket pocket;
    pocket.ToolDef.name = QStringLiteral("Old");
    // This flag decides how the current tool is described to the picker: set, the request carries
    // the tool itself (byTool); cleared, as in the next test, it names the tool by guid.
    pocket.ToolDef.projectTool = true;
    auto dialog = openDialog(&pocket);
    CNCOperationWidget* page = dialog->page;
    ScriptedPicker script;
    script.reply.accepted = true;
    script.reply.category = QStringLiteral("Flat");
    script.reply.guid = libraryTool.guid;
    page->toolPicker = script.picker();
    page->pbSelectTool->click();

    // An operation's tool is handed over whole for preselection.
    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_TRUE(script.requests.first().byTool);
    EXPECT_EQ(script.requests.first().tool.name, QStringLiteral("Old"));

    EXPECT_EQ(page->tool.name, QStringLiteral("Eighth"));
    EXPECT_FALSE(page->tool.guid.isEmpty());
    // The copy gets a guid of its own, so the operation's tool and the library entry can be told
    // apart afterwards.
    EXPECT_NE(page->tool.guid, libraryTool.guid);
    EXPECT_TRUE(page->tool.projectTool);
    // The tool's rates and depths become the operation's.
    EXPECT_DOUBLE_EQ(page->sbFeedRate->value(), 25.0);
    EXPECT_FLOAT_EQ(page->nePassDepth->value(UnitMillimetres, false), 1.5f);

    // A fresh pocket holds none of the chosen values, so whatever is found in it came through the
    // form. The equal guid shows that storing passes on the page's tool and does not create a new
    // identity for it again.
    Cut_Pocket stored;
    dialog->storeToOperation(&stored);
    EXPECT_EQ(stored.ToolDef.guid, page->tool.guid);
    EXPECT_FLOAT_EQ(stored.ToolDef.diameter, 3.175f);
}

TEST_F(OperationEditorTest, LibraryToolIsPreselectedByGuid)
{
    Cut_Pocket pocket;
    pocket.ToolDef.name = QStringLiteral("Library copy");
    pocket.ToolDef.projectTool = false;
    auto dialog = openDialog(&pocket);
    // The reply keeps its defaults, which the page takes as a refusal: the request is still
    // recorded, but the tool stays the same.
    ScriptedPicker script; // cancelled
    dialog->page->toolPicker = script.picker();
    dialog->page->pbSelectTool->click();
    ASSERT_EQ(script.requests.size(), 1);
    EXPECT_FALSE(script.requests.first().byTool);
    EXPECT_EQ(script.requests.first().guid, dialog->page->tool.guid);
    EXPECT_EQ(dialog->page->tool.name, QStringLiteral("Library copy"));
}

// The picker says yes, but neither the category nor the guid exists in the library. The page has
// to find the tool before it changes anything, or the name and the feed rate would no longer
// belong together; no signal is sent either.
TEST_F(OperationEditorTest, FailedLookupAfterThePickerChangesNothing)
{
    Cut_Pocket pocket;
    pocket.ToolDef.name = QStringLiteral("Kept");
    pocket.feedRate = 42.0f;
    auto dialog = openDialog(&pocket);
    CNCOperationWidget* page = dialog->page;
    ScriptedPicker script;
    script.reply.accepted = true;
    script.reply.category = QStringLiteral("Gone");
    script.reply.guid = QStringLiteral("{not-in-the-library}");
    page->toolPicker = script.picker();
    QSignalSpy chosen(page, &CNCOperationWidget::toolSelected);
    page->pbSelectTool->click();
    EXPECT_EQ(chosen.count(), 0);
    EXPECT_EQ(page->tool.name, QStringLiteral("Kept"));
    EXPECT_DOUBLE_EQ(page->sbFeedRate->value(), 42.0);
}

// Edits and the chosen tool live in the page until storeToOperation copies them out, and reject
// must not do that. The feed of 100 and the empty tool name checked at the end are the pocket's
// defaults, since the test does not set them.
TEST_F(OperationEditorTest, CancelAfterEditsLeavesTheOperationUntouched)
{
    Cut_Pocket pocket;
    pocket.name = QStringLiteral("Pocket");
    pocket.finalDepth = 3.0f;
    auto dialog = openDialog(&pocket);
    CNCOperationWidget* page = dialog->page;
    page->header->nameEdit->setText(QStringLiteral("Renamed"));
    typeInto(page->neFinalDepth, QStringLiteral("9"));
    page->sbFeedRate->setValue(77.0);
    ScriptedPicker script;
    script.reply.accepted = true;
    script.reply.outsideLibrary = true;
    script.reply.tool.name = QStringLiteral("Other");
    page->toolPicker = script.picker();
    page->pbSelectTool->click();
    dialog->reject();

    EXPECT_EQ(pocket.name, QStringLiteral("Pocket"));
    EXPECT_FLOAT_EQ(pocket.finalDepth, 3.0f);
    EXPECT_FLOAT_EQ(pocket.feedRate, 100.0f);
    EXPECT_TRUE(pocket.ToolDef.name.isEmpty());
}
