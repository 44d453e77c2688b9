/*
 * Checks that CreateOperation turns type numbers 0 to 18 into operations with their default names
 * and returns null for -1, 19 and 20. The other two tests cover the choice of tool: they fill the
 * library first, then create an operation and compare its ToolDef with the library's tool or the
 * constructor's own.
 */
#include "OperationEditorTestSupport.h"

#include "cnc/OperationType.h"
#include "ui/operations/CreateOperation.h"

TEST_F(OperationEditorTest, CreatesEachTypeUnderItsDefaultName)
{
    // Indexed by type number, so the order matters: names[3] is what type 3 must be called,
    // "Drill".
    const char* const names[]
        = { "Profile", "Pocket", "Rest Pocket", "Drill", "Dogbone", "Chamfer Profile", "Inlay Female",
              "Inlay Male", "Flute", "Surfacing", "Face", "Bore", "3D Relief Finishing", "3D Relief Roughing",
              "Texturing", "V-Carving", "V-Carve Clearing", "V-Carved Inlay Plug", "V-Carved Inlay Pocket" };
    for (int type = 0; type <= 18; ++type) {
        SCOPED_TRACE(type);
        std::unique_ptr<CutSetting> op(CreateOperation(type));
        ASSERT_TRUE(op);
        EXPECT_EQ(op->GetType(), type);
        EXPECT_EQ(op->name, QLatin1String(names[type]));
    }
    for (int type : { -1, 19, 20 }) {
        SCOPED_TRACE(type);
        EXPECT_EQ(CreateOperation(type), nullptr);
    }
}

TEST_F(OperationEditorTest, ExcludedConstructorToolIsReplacedByALibraryCopy)
{
    // Library order: groups by name, so "A" comes first.
    const cncToolDef drill
        = addLibraryTool(QStringLiteral("A"), QStringLiteral("Drill 5"), ToolKind_Drill, 5.0f);
    const cncToolDef vbit = addLibraryTool(QStringLiteral("B"), QStringLiteral("V 60"), ToolKind_VBit, 12.0f);

    std::unique_ptr<CutSetting> chamfer(CreateOperation(OpType_Chamfer));
    EXPECT_EQ(chamfer->ToolDef.name, QStringLiteral("V 60"));
    EXPECT_FALSE(chamfer->ToolDef.guid.isEmpty());
    // The operation holds a copy under a guid of its own; the equal hash ties it to the library
    // tool it was taken from.
    EXPECT_NE(chamfer->ToolDef.guid, vbit.guid);
    EXPECT_EQ(chamfer->ToolDef.hash, vbit.hash);
    EXPECT_FALSE(chamfer->ToolDef.depthTable.empty());

    // An end mill suits a profile: the constructor's tool stays.
    std::unique_ptr<CutSetting> profile(CreateOperation(OpType_Profile));
    EXPECT_TRUE(profile->ToolDef.name.isEmpty());
    EXPECT_EQ(profile->ToolDef.type, ToolKind_EndMill);
    (void)drill;
}

TEST_F(OperationEditorTest, DrillWithoutAcceptableLibraryToolKeepsItsOwn)
{
    addLibraryTool(QStringLiteral("Engraving"), QStringLiteral("Scribe"), ToolKind_Scribe, 1.0f);
    // The temporary operation dies at the end of this statement, so its tool is copied out rather
    // than referenced.
    const cncToolDef own
        = std::unique_ptr<CutSetting>(CutSetting::CreateFromTypeKey(QStringLiteral("Drill")))->ToolDef;
    std::unique_ptr<CutSetting> drill(CreateOperation(OpType_Drill));
    EXPECT_EQ(drill->ToolDef.type, own.type);
    EXPECT_NE(drill->ToolDef.name, QStringLiteral("Scribe"));

    // A kind whose constructor's tool it cannot use, and nothing better in
    // the library: the constructor's tool stays rather than none.
    std::unique_ptr<CutSetting> chamfer(CreateOperation(OpType_Chamfer));
    EXPECT_EQ(chamfer->ToolDef.type, own.type);
    // The empty name rules out the Scribe, the one tool this test put in the library.
    EXPECT_TRUE(chamfer->ToolDef.name.isEmpty());
}
