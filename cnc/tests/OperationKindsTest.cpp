/*
 * Checks the operation classes on their own, without generating a toolpath. A table with one row
 * for each creatable kind drives the first test, which creates the kind from its key and reads its
 * values by property name through the schema. The later tests cover the ways in which values
 * change afterwards: reset, clone and copy, stock thickness, and feeds taken from the tool. Others
 * cover text conversion and the chain of linked operations, where a change to one member also
 * affects its neighbours.
 */
#include "cnc/CutSetting.h"
#include "cnc/Cut_Bore.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_DogBoneSlot.h"
#include "cnc/Cut_Drill.h"
#include "cnc/Cut_Face.h"
#include "cnc/Cut_FemalePocket.h"
#include "cnc/Cut_MaleInlay.h"
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_RestPocket.h"
#include "cnc/Cut_Texturing.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/DataPropertyMap.h"
#include "cnc/OP_INFO.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

namespace {

using Op = std::unique_ptr<CutSetting>;

// Takes ownership of the object that the factory returns. A key the factory does not know gives an
// empty pointer, so callers test the result before they use it.
Op Create(const char* key)
{
    return Op(CutSetting::CreateFromTypeKey(QString::fromUtf8(key)));
}

QVariant Value(const CutSetting& op, const char* name)
{
    const DataProperty* p = op.GetSchema().Find(QString::fromLatin1(name));
    return p ? p->GetValue(&op) : QVariant();
}

// One double stands for flags, enumerations, integers and floats alike; flags are written as 0 or
// 1.
struct NewValue
{
    const char* name;
    double value;
};

// What a new operation of one kind must look like. The property count is the size of the whole
// schema, so a property added to a kind or taken from it has to be matched in its row.
struct KindCase
{
    const char* key;
    int type;
    int propertyCount;
    std::vector<NewValue> values; // read through the schema
    bool variableDepth;
    bool drilling;
};

// The table is built on the first call and then shared by reference. Its rows follow the type
// numbers 0 to 18 without a gap.
const std::vector<KindCase>& KindCases()
{
    static const std::vector<KindCase> cases = {
        { "Profile", 0, 30,
            { { "whichSide", -1 }, { "stockToLeave", 0 }, { "trochoidDiameter", 1 },
                { "trochoidStepSize", 0.5 }, { "halfCircle", 1 }, { "cutEntryType", 1 }, { "feedRate", 100 },
                { "spindleSpeed", 5000 } },
            false, false },
        { "Pocket", 1, 32,
            { { "stepOver", 0.5 }, { "initialFeedScale", 50 }, { "pocketMethod", 0 }, { "outlinePass", 2 } },
            false, false },
        { "RestPocket", 2, 34, { { "clearDiameter", 3 }, { "useClearedPocket", 1 }, { "outlinePass", 2 } },
            false, false },
        { "Drill", 3, 28,
            { { "retractRate", 600 }, { "retractDistance", 5 }, { "holeDiameter", 3 }, { "useBitTip", 1 },
                { "drillEntryType", 0 }, { "dwellTime", 0 } },
            false, true },
        { "DogBoneSlot", 4, 23, { { "stepOver", 0.5 }, { "style", 0 } }, false, false },
        { "Chamfer", 5, 25,
            { { "whichSide", 2 }, { "tipOffset", 1 }, { "chamferWidth", 1 }, { "startFromEdge", 0 } }, false,
            false },
        { "FemalePocket", 6, 33, { { "allowance", 0.25 } }, false, false },
        { "MaleInlay", 7, 23, { { "allowance", 0.25 } }, false, false },
        { "Flute", 8, 29,
            { { "entryShape", 1 }, { "entryLengthType", 0 }, { "entryPercent", 25 }, { "entryLength", 25.4 },
                { "exitShape", 1 }, { "exitPercent", 25 }, { "exitLength", 25.4 } },
            true, false },
        { "Surfacing", 9, 32, { { "pocketMethod", 0 } }, false, false },
        { "Face", 10, 33, { { "faceClearancePcnt", 1 }, { "pocketMethod", 1 }, { "outlinePass", 0 } }, false,
            false },
        { "Bore", 11, 22, { { "cutEntryType", 2 }, { "stockToLeave", 0 } }, false, false },
        { "Relief", 12, 32, { { "pocketMethod", 1 } }, false, false },
        { "Roughing", 13, 32, { { "pocketMethod", 1 } }, false, false },
        { "Texturing", 14, 34,
            { { "stepOver", 2 }, { "depthShape", 1 }, { "entryExitPercent", 45 }, { "maxDepth", 2 },
                { "minDepth", 0.2 }, { "maxLength", 20 }, { "minLength", 8 }, { "discardBelow", 1 },
                { "finalDepth", 2 } },
            true, false },
        { "V-Carving", 15, 26,
            { { "stepOver", 0.5 }, { "finishStepOver", 0.25 }, { "maxDepth", 10 }, { "cutEntryType", 0 } },
            true, false },
        { "VCarveClear", 16, 32, { { "pocketMethod", 0 } }, false, false },
        { "VCarveInlayPlug", 17, 29,
            { { "surfaceGap", 0.5 }, { "inlayDepth", 6 }, { "glueGap", 0.5 }, { "cutEntryType", 0 } }, true,
            false },
        { "VCarveInlayPocket", 18, 27, { { "inlayDepth", 6 }, { "stepOver", 0.5 }, { "cutEntryType", 0 } },
            true, false },
    };
    return cases;
}

TEST(OperationKinds, EveryKeyCreatesItsKindWithNewValues)
{
    for (const KindCase& c : KindCases()) {
        SCOPED_TRACE(c.key);
        Op op = Create(c.key);
        // A key that fails ends the whole test here, so the kinds after it are not checked in that
        // run.
        ASSERT_TRUE(op);
        EXPECT_EQ(op->GetType(), c.type);
        EXPECT_EQ(op->TypeKey(), QString::fromUtf8(c.key));
        EXPECT_EQ(op->GetSchema().Size(), c.propertyCount);
        for (const NewValue& v : c.values) {
            const QVariant value = Value(*op, v.name);
            // The name is checked here once; the second pass after the reset relies on it.
            ASSERT_TRUE(value.isValid()) << v.name;
            // The tolerance is needed for decimal values: 25.4 held as a float is about 4e-7 away
            // from the double in the table.
            EXPECT_NEAR(value.toDouble(), v.value, 1e-6) << v.name;
        }
        // What every new operation has in common.
        EXPECT_TRUE(op->doOutput);
        EXPECT_EQ(op->paintColor, QColor(255, 255, 255, 255));
        EXPECT_FALSE(op->vacuum);
        EXPECT_FALSE(op->coolant);
        EXPECT_TRUE(op->name.isEmpty());
        EXPECT_EQ(op->frontLink, nullptr);
        EXPECT_EQ(op->backLink, nullptr);
        EXPECT_FALSE(op->IsImage());
        EXPECT_EQ(op->IsDrilling(), c.drilling);
        // These four answer for the exact type number, not for the class family. A rest pocket can
        // be handled as a Cut_Pocket, yet IsPocket is false for it.
        EXPECT_EQ(op->IsProfile(), c.type == 0);
        EXPECT_EQ(op->IsPocket(), c.type == 1);
        EXPECT_EQ(op->IsRestPocket(), c.type == 2);
        EXPECT_EQ(op->IsDrill(), c.type == 3);
        // Every kind in the table has to be a Cut_Cnc, as the depth and feed checks below go
        // through that class.
        auto* cnc = dynamic_cast<Cut_Cnc*>(op.get());
        ASSERT_TRUE(cnc);
        EXPECT_EQ(cnc->HasVariableDepth(), c.variableDepth);
        EXPECT_EQ(op->CuttingSpeed(), cnc->feedRate);
        EXPECT_EQ(Value(*op, "doOutput").toBool(), true);

        // A reset gives the same values (the exceptions are tested apart).
        cnc->feedRate = 1;
        // The feed rate was just changed to 1, so getting 100 back shows that the reset really
        // wrote the value.
        op->ResetToDefaults();
        EXPECT_EQ(cnc->feedRate, 100.0f);
        for (const NewValue& v : c.values) {
            // A new texturing operation has a final depth of 2, but a reset leaves 0.
            // ResetExceptions checks that value.
            if (c.type == OpType_Texturing && QLatin1StringView(v.name) == QLatin1StringView("finalDepth"))
                continue;
            EXPECT_NEAR(Value(*op, v.name).toDouble(), v.value, 1e-6) << "after reset: " << v.name;
        }
        // A clone is the same kind with the same values.
        Op clone(op->Clone());
        EXPECT_EQ(clone->GetType(), c.type);
        // Copying succeeds between two objects of one kind; CloneAndCopy has the pairs that are
        // refused.
        EXPECT_TRUE(clone->CopyValuesFrom(*op));
    }
}

TEST(OperationKinds, KeysAreExact)
{
    // Case, hyphen and blanks all count: "profile", "VCarving" and "Profile " are each near a
    // valid key and still give nothing.
    const char* const rejected[]
        = { "VCarving", "vcarveclear", "Image", "", " Profile", "Profile ", "profile", "Cnc" };
    for (const char* key : rejected)
        EXPECT_FALSE(Create(key)) << key;
    EXPECT_EQ(Create("V-Carving")->GetType(), OpType_VCarve);
    // Type 19 has a key text although Create refuses that key, so a key from TypeKeyOf cannot be
    // taken to be creatable. Numbers outside the range give an empty text.
    EXPECT_EQ(CutSetting::TypeKeyOf(19), QStringLiteral("Image"));
    EXPECT_TRUE(CutSetting::TypeKeyOf(20).isEmpty());
    EXPECT_TRUE(CutSetting::TypeKeyOf(-1).isEmpty());
    // The two base classes have no key, since they stand for no kind that can be created.
    EXPECT_TRUE(CutSetting().TypeKey().isEmpty());
    EXPECT_TRUE(Cut_Cnc().TypeKey().isEmpty());
}

TEST(OperationKinds, DisplayNamesAndEnumerationNames)
{
    // The display name is separate from the key: type 4 is created with "DogBoneSlot" but shown as
    // "Dogbone Slot". For type 15 the two are the same.
    EXPECT_EQ(CutSetting::TypeDisplayName(4), QStringLiteral("Dogbone Slot"));
    EXPECT_EQ(CutSetting::TypeDisplayName(5), QStringLiteral("Chamfer Profile"));
    EXPECT_EQ(CutSetting::TypeDisplayName(15), QStringLiteral("V-Carving"));
    EXPECT_EQ(CutSetting::TypeDisplayName(19), QStringLiteral("Image"));
    EXPECT_TRUE(CutSetting::TypeDisplayName(20).isEmpty());
    EXPECT_TRUE(CutSetting::TypeDisplayName(-1).isEmpty());
    EXPECT_EQ(Cut_Drill::EntryTypeName(3), QStringLiteral("Countersink"));
    // The first number past the end gives an empty text instead of a wrong name; the methods below
    // end after 1 in the same way.
    EXPECT_TRUE(Cut_Drill::EntryTypeName(4).isEmpty());
    EXPECT_EQ(Cut_Pocket::MethodName(1), QStringLiteral("Raster"));
    EXPECT_TRUE(Cut_Pocket::MethodName(2).isEmpty());
    EXPECT_EQ(Cut_Profile::SideName(2), QStringLiteral("Outside"));
    EXPECT_TRUE(Cut_Profile::SideName(-1).isEmpty());
}

TEST(OperationKinds, ResetExceptions)
{
    Cut_Drill drill;
    drill.dwellTime = 2.5f;
    drill.holeDiameter = 9;
    drill.ResetToDefaults();
    // The dwell time outlives the reset, although a new drill starts with 0. The hole diameter
    // next to it does go back, from 9 to 3.
    EXPECT_EQ(drill.dwellTime, 2.5f);
    EXPECT_EQ(drill.holeDiameter, 3.0f);

    Cut_Texturing tex;
    // The value before the reset is checked too, because here a new object and a reset one differ:
    // 2 against 0.
    EXPECT_EQ(tex.finalDepth, 2.0f);
    tex.ResetToDefaults();
    EXPECT_EQ(tex.finalDepth, 0.0f);

    Cut_Bore bore;
    bore.whichSide = 2;
    bore.cutEntryType = 0;
    bore.tabs.enabled = true;
    bore.ResetToDefaults();
    // A bore goes back to side 1 and entry type 2. The offset table further down shows what that
    // side means: the tool centre runs inside the outline.
    EXPECT_EQ(bore.whichSide, 1);
    EXPECT_EQ(bore.cutEntryType, 2);
    EXPECT_FALSE(bore.tabs.enabled);

    // Reset keeps name, tool and pending shape IDs, and drops results.
    Cut_Pocket pocket;
    pocket.name = QStringLiteral("keep");
    pocket.ToolDef.diameter = 8;
    pocket.pendingShapeIds = { 1 };
    pocket.messages.warnings << QStringLiteral("w");
    pocket.messages.errors << QStringLiteral("e");
    pocket.buildIndex = 4;
    pocket.doOutput = false;
    pocket.ResetToDefaults();
    EXPECT_EQ(pocket.name, QStringLiteral("keep"));
    EXPECT_EQ(pocket.ToolDef.diameter, 8.0f);
    EXPECT_EQ(pocket.pendingShapeIds, QList<int> { 1 });
    EXPECT_TRUE(pocket.messages.warnings.isEmpty());
    EXPECT_TRUE(pocket.messages.errors.isEmpty());
    // Build index and output flag go back to those of a new operation, while the tool set by the
    // user stays.
    EXPECT_EQ(pocket.buildIndex, 0);
    EXPECT_TRUE(pocket.doOutput);
}

TEST(OperationKinds, CloneAndCopy)
{
    Cut_Texturing tex;
    tex.startDepth = 1;
    tex.maxDepth = 3;
    tex.finalDepth = 17;
    tex.name = QStringLiteral("T");
    tex.messages.warnings << QStringLiteral("old");
    tex.pendingShapeIds = { 5 };
    std::unique_ptr<CutSetting> clone(tex.Clone());
    auto* t = dynamic_cast<Cut_Texturing*>(clone.get());
    ASSERT_TRUE(t);
    // The clone works its final depth out again as start depth plus maximum depth, 1 + 3 = 4, and
    // does not take over the 17 that was set by hand.
    EXPECT_EQ(t->finalDepth, 4.0f);
    EXPECT_EQ(t->name, QStringLiteral("T"));
    // Messages and pending shape IDs belong to the source and do not go along with a clone. The
    // name does.
    EXPECT_TRUE(t->messages.warnings.isEmpty());
    EXPECT_TRUE(t->pendingShapeIds.isEmpty());
    EXPECT_EQ(tex.finalDepth, 17.0f) << "the source is not changed";

    Cut_Pocket pocket;
    pocket.stepOver = 2;
    Cut_RestPocket rest;
    // A rest pocket refuses values from a pocket even though the classes are related, and a
    // refusal leaves the target as it was: the stepover stays 0.5 and does not become 2.
    EXPECT_FALSE(rest.CopyValuesFrom(pocket));
    EXPECT_EQ(rest.stepOver, 0.5f);

    Cut_Bore a, b;
    a.stockToLeave = 0.7f;
    a.ToolDef.diameter = 5;
    // The diameter was written directly, so the hash is brought up to date by hand before it is
    // compared with the copy's.
    a.ToolDef.UpdateHash();
    EXPECT_TRUE(b.CopyValuesFrom(a));
    EXPECT_EQ(b.stockToLeave, 0.7f);
    EXPECT_EQ(b.ToolDef.hash, a.ToolDef.hash);
    Cut_Profile profile;
    EXPECT_FALSE(b.CopyValuesFrom(profile)) << "a bore takes only a bore";
    EXPECT_FALSE(profile.CopyValuesFrom(a));

    CutSetting plain;
    plain.doOutput = false;
    plain.name = QStringLiteral("not copied");
    std::unique_ptr<CutSetting> plainClone(plain.Clone());
    // The plain base class clones its output flag but not its name, and its CopyValuesFrom says no
    // even for itself. Kinds with values of their own have to supply the copying.
    EXPECT_FALSE(plainClone->doOutput);
    EXPECT_TRUE(plainClone->name.isEmpty());
    EXPECT_FALSE(plain.CopyValuesFrom(plain));
    EXPECT_EQ(plain.CuttingSpeed(), 10.0f);
}

TEST(OperationKinds, CncCopyTakesEveryValueAndSharesTheResult)
{
    // This test is about the copy constructor, which keeps more than Clone does: messages, pending
    // shape IDs and the build result come along.
    Cut_Cnc source;
    source.name = QStringLiteral("Outline");
    source.label = QStringLiteral("Profile 1");
    source.messages.warnings << QStringLiteral("shallow");
    source.pendingShapeIds = { 3, 9 };
    source.ToolDef.diameter = 6.35f;
    source.buildIndex = 4;
    source.doOutput = false;
    source.paintColor = QColor(10, 20, 30);
    source.vacuum = true;
    source.coolant = true;
    source.regenerateTabs = true;
    // The ten floats get 1.5, 2.5 and so on up to 10.5. As no two are equal, a field that is
    // copied into its neighbour is noticed, not only one that is forgotten.
    float v = 0.5f;
    for (float* f : { &source.startDepth, &source.finalDepth, &source.passDepth, &source.rampAngle,
             &source.startDepth_pcnt, &source.finalDepth_pcnt, &source.feedRate, &source.plungeRate,
             &source.rampRate, &source.spindleSpeed })
        *f = (v += 1.0f);
    source.cutDirection = 1;
    source.cutEntryType = 3;
    source.depthOrder = 2;
    source.doAutoUseLayer = true;
    source.autoUseLayer = 7;
    source.result = std::make_shared<OP_INFO>();
    // A copy is in no chain and used by no shape, whatever its source is.
    Cut_Cnc neighbour;
    source.LinkAfter(&neighbour);
    source.useCount = 2;
    // The count has to be 1 to begin with, or the 2 and the 1 expected below would prove nothing
    // about the copy.
    ASSERT_EQ(source.result.use_count(), 1);

    {
        // The copy lives in a block of its own, so its destructor has run before the last checks.
        const Cut_Cnc copy(source);
        // The result is shared and not duplicated, so a change made through one operation is seen
        // through the other.
        EXPECT_EQ(source.result.use_count(), 2);
        EXPECT_EQ(copy.result, source.result);
        EXPECT_EQ(copy.name, source.name);
        EXPECT_EQ(copy.label, source.label);
        EXPECT_EQ(copy.messages.warnings, source.messages.warnings);
        EXPECT_EQ(copy.pendingShapeIds, source.pendingShapeIds);
        EXPECT_EQ(copy.ToolDef.diameter, 6.35f);
        EXPECT_EQ(copy.buildIndex, 4);
        EXPECT_FALSE(copy.doOutput);
        EXPECT_EQ(copy.paintColor, QColor(10, 20, 30));
        EXPECT_TRUE(copy.vacuum);
        EXPECT_TRUE(copy.coolant);
        EXPECT_TRUE(copy.regenerateTabs);
        const float* from[] = { &source.startDepth, &source.finalDepth, &source.passDepth, &source.rampAngle,
            &source.startDepth_pcnt, &source.finalDepth_pcnt, &source.feedRate, &source.plungeRate,
            &source.rampRate, &source.spindleSpeed };
        const float* to[] = { &copy.startDepth, &copy.finalDepth, &copy.passDepth, &copy.rampAngle,
            &copy.startDepth_pcnt, &copy.finalDepth_pcnt, &copy.feedRate, &copy.plungeRate, &copy.rampRate,
            &copy.spindleSpeed };
        for (size_t i = 0; i < std::size(from); ++i)
            EXPECT_EQ(*to[i], *from[i]) << i;
        EXPECT_EQ(copy.cutDirection, 1);
        EXPECT_EQ(copy.cutEntryType, 3);
        EXPECT_EQ(copy.depthOrder, 2);
        EXPECT_TRUE(copy.doAutoUseLayer);
        EXPECT_EQ(copy.autoUseLayer, 7);
        // Links must not be copied: destroying a chain member rewrites its neighbours' links, so a
        // copy that held them would cut its source out of the chain.
        EXPECT_EQ(copy.frontLink, nullptr);
        EXPECT_EQ(copy.backLink, nullptr);
        EXPECT_EQ(copy.useCount, 0);
    }
    // The copy let go of its reference and left the chain alone.
    EXPECT_EQ(source.result.use_count(), 1);
    EXPECT_EQ(source.backLink, &neighbour);
    EXPECT_EQ(neighbour.frontLink, &source);
}

// A percentage of -1 means that the depth is not tied to the stock and stays as given. The last
// field tells whether the warnings of the last build are dropped, which goes with a real change of
// depth.
struct StockCase
{
    const char* label;
    float startPcnt;
    float finalPcnt;
    float startDepth;
    float finalDepth;
    float thickness;
    float expectStart;
    float expectFinal;
    bool clears;
};

TEST(OperationKinds, ApplyStockThickness)
{
    // 50 percent of 12 is 6, and in "both" 25 and 100 percent of 8 give 2 and 8. A depth of 6.0005
    // is near enough to 6 to be left alone. 100.0005 percent is still accepted, giving 10.00005,
    // while 100.01 and -0.5 are out of range and leave the 3 standing.
    const StockCase cases[] = {
        { "final 50 %", -1, 50, 0, 0, 12, 0, 6, true },
        { "already there", -1, 50, 0, 6, 12, 0, 6, false },
        { "within tolerance", -1, 50, 0, 6.0005f, 12, 0, 6.0005f, false },
        { "both", 25, 100, 0, 0, 8, 2, 8, true },
        { "just above 100", -1, 100.0005f, 0, 0, 10, 0, 10.000050f, true },
        { "above the range", -1, 100.01f, 0, 3, 10, 0, 3, false },
        { "negative", -1, -0.5f, 0, 3, 10, 0, 3, false },
    };
    for (const StockCase& c : cases) {
        SCOPED_TRACE(c.label);
        Cut_Pocket op;
        op.startDepth_pcnt = c.startPcnt;
        op.finalDepth_pcnt = c.finalPcnt;
        op.startDepth = c.startDepth;
        op.finalDepth = c.finalDepth;
        op.messages.warnings << QStringLiteral("from the last build");
        op.ApplyStockThickness(c.thickness);
        EXPECT_FLOAT_EQ(op.startDepth, c.expectStart);
        // The tolerance of 1e-5 is fine enough to tell an untouched 6.0005 from a 6 that was
        // written again.
        EXPECT_NEAR(op.finalDepth, c.expectFinal, 1e-5);
        EXPECT_EQ(op.messages.warnings.isEmpty(), c.clears);
    }
    // Applying the same thickness again changes nothing and clears nothing.
    Cut_Pocket op;
    op.finalDepth_pcnt = 50;
    op.ApplyStockThickness(12);
    op.messages.warnings << QStringLiteral("new build");
    // The first call has set the depth to 6, so this one finds nothing to change, and the warning
    // added in between has to survive.
    op.ApplyStockThickness(12);
    EXPECT_EQ(op.finalDepth, 6.0f);
    EXPECT_EQ(op.messages.warnings.size(), 1);
}

TEST(OperationKinds, ToolCenterOffset)
{
    // Positive offsets lie outside the outline and negative ones inside. With a tool radius of 3
    // and 0.5 to leave, outside is 3 + 0.5 = 3.5. The inlays use the allowance instead, 3 - 0.25 =
    // 2.75, and a face adds its 1 percent, 3 * 1.01 = 3.03. The dogbone value is -3 * (1 - cos
    // 45°).
    struct Case
    {
        const char* key;
        std::function<void(CutSetting&)> setup;
        float expected;
    } cases[] = {
        { "Profile", [](CutSetting& o) { static_cast<Cut_Profile&>(o).whichSide = 2; }, 3.5f },
        { "Profile", [](CutSetting& o) { static_cast<Cut_Profile&>(o).whichSide = 1; }, -3.5f },
        { "Profile", [](CutSetting& o) { static_cast<Cut_Profile&>(o).whichSide = 0; }, 0 },
        { "Profile", [](CutSetting&) {}, 0 },
        { "Bore", [](CutSetting&) {}, -3.5f },
        { "Chamfer",
            [](CutSetting& o) {
                auto& c = static_cast<Cut_Chamfer&>(o);
                // A chamfer takes no account of the tool radius: width plus tip offset, 2 + 0.5 =
                // 2.5. The next row uses the defaults of 1 and 1 on the inside, which gives -2.
                c.chamferWidth = 2;
                c.tipOffset = 0.5f;
            },
            2.5f },
        { "Chamfer", [](CutSetting& o) { static_cast<Cut_Chamfer&>(o).whichSide = 1; }, -2.0f },
        { "DogBoneSlot", [](CutSetting& o) { static_cast<Cut_DogBoneSlot&>(o).style = 2; }, -0.87867966f },
        { "DogBoneSlot", [](CutSetting& o) { static_cast<Cut_DogBoneSlot&>(o).style = 1; }, 0 },
        { "Drill", [](CutSetting&) {}, 0 },
        { "MaleInlay", [](CutSetting&) {}, 2.75f },
        { "FemalePocket", [](CutSetting&) {}, -2.75f },
        { "Pocket", [](CutSetting&) {}, -3.5f },
        { "Face", [](CutSetting&) {}, 3.03f },
        { "Texturing", [](CutSetting&) {}, -3.5f },
        { "V-Carving", [](CutSetting&) {}, 0 },
        { "Flute", [](CutSetting&) {}, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        Op op = Create(c.key);
        op->ToolDef.diameter = 6;
        // Set by property name, so that one line serves all the kinds. The setup runs after it and
        // can still change what a case needs.
        op->SetValue(QStringLiteral("stockToLeave"), 0.5);
        c.setup(*op);
        EXPECT_NEAR(op->ToolCenterOffset(), c.expected, 1e-5);
    }
}

TEST(OperationKinds, ApplyToolFeeds)
{
    Cut_Pocket pocket;
    pocket.ToolDef.feedRate = 11;
    pocket.ToolDef.plungeRate = 3;
    pocket.ToolDef.rampRate = 4;
    pocket.ToolDef.rampAngle = 5;
    pocket.ToolDef.spindleSpeed = 12000;
    // A zero is a value like any other here: it replaces the stepover and is not read as "not
    // set".
    pocket.ToolDef.stepOver = 0;
    pocket.passDepth = 1.5f;
    pocket.messages.warnings << QStringLiteral("w");
    pocket.ApplyToolFeeds();
    EXPECT_EQ(pocket.feedRate, 11.0f);
    EXPECT_EQ(pocket.plungeRate, 3.0f);
    EXPECT_EQ(pocket.rampRate, 4.0f);
    EXPECT_EQ(pocket.rampAngle, 5.0f);
    EXPECT_EQ(pocket.spindleSpeed, 12000.0f);
    EXPECT_EQ(pocket.stepOver, 0.0f);
    // The pass depth is not taken from the tool. The old warnings go, as the feeds they were
    // raised for may have changed.
    EXPECT_EQ(pocket.passDepth, 1.5f);
    EXPECT_TRUE(pocket.messages.warnings.isEmpty());

    Cut_Drill drill;
    drill.ToolDef.stepOver = 2;
    drill.ApplyToolFeeds(); // no step over to change
    // This 10 comes from the tool definition, whose feed rate was not touched, while a reset
    // operation has 100.
    EXPECT_EQ(drill.feedRate, 10.0f);
}

TEST(OperationKinds, Tabs)
{
    Cut_Profile profile;
    Cut_MaleInlay inlay;
    Cut_Bore bore;
    EXPECT_TRUE(profile.SupportsTabs());
    EXPECT_TRUE(inlay.SupportsTabs());
    EXPECT_FALSE(bore.SupportsTabs());
    profile.SetTabsEnabled(true);
    inlay.SetTabsEnabled(true);
    // A bore has the tabs member but no support for tabs, so the call must leave the flag alone.
    // Both the getter and the field are checked, since the getter alone could hide a flag that had
    // been set.
    bore.SetTabsEnabled(true);
    EXPECT_TRUE(profile.TabsEnabled());
    EXPECT_TRUE(inlay.TabsEnabled());
    EXPECT_FALSE(bore.TabsEnabled());
    EXPECT_FALSE(bore.tabs.enabled);
    profile.MarkTabsForRegeneration();
    EXPECT_TRUE(profile.regenerateTabs);
}

TEST(OperationKinds, ShapeIdTexts)
{
    // Negative IDs are dropped and the rest sorted by number, so 12 comes after 4. Duplicates are
    // kept, as the next line shows.
    EXPECT_EQ(CutSetting::ShapesTextFromIds({ 12, -1, 4 }), QStringLiteral("4 12"));
    EXPECT_EQ(CutSetting::ShapesTextFromIds({ 13, 4, 12, 4 }), QStringLiteral("4 4 12 13"));
    EXPECT_TRUE(CutSetting::ShapesTextFromIds({ -3 }).isEmpty());
    EXPECT_TRUE(CutSetting::ShapesTextFromIds({}).isEmpty());
    Cut_Profile op;
    op.pendingShapeIds = { 99 };
    // The IDs read replace the old 99 and keep the order of the text. The x is skipped, and so is
    // 4294967296, which is 2 to the power of 32 and does not fit an int. The -2 is kept here,
    // although ShapesTextFromIds would leave it out.
    op.ParseShapesText(QStringLiteral("3  x 7 4294967296 -2"));
    EXPECT_EQ(op.pendingShapeIds, (QList<int> { 3, 7, -2 }));
    op.ParseShapesText(QString());
    EXPECT_TRUE(op.pendingShapeIds.isEmpty());
}

TEST(OperationKinds, DeletingAMemberLeavesTheChainConsistent)
{
    auto a = std::make_unique<Cut_Pocket>();
    auto b = std::make_unique<Cut_RestPocket>();
    auto c = std::make_unique<Cut_RestPocket>();
    // A link is stored at both ends: whatever one member has as its backLink has that member as
    // its frontLink. Setting the fields directly means keeping both halves in step by hand.
    a->backLink = b.get();
    b->frontLink = a.get();
    b->backLink = c.get();
    c->frontLink = b.get();
    a->isLinkPrimary = true;
    // The destructor joins the two neighbours, so a and c now point at each other and not at freed
    // memory.
    b.reset();
    EXPECT_EQ(a->backLink, c.get());
    EXPECT_EQ(c->frontLink, a.get());
    // The flag stays as long as another member is left in the chain.
    EXPECT_TRUE(a->isLinkPrimary);
    c.reset();
    EXPECT_EQ(a->backLink, nullptr);
    EXPECT_FALSE(a->isLinkPrimary) << "a primary left alone loses its flag";
}

TEST(OperationKinds, ClearLinkedResultsReachesTheWholeChain)
{
    Cut_Pocket a, b, c;
    a.backLink = &b;
    b.frontLink = &a;
    b.backLink = &c;
    c.frontLink = &b;
    for (Cut_Pocket* op : { &a, &b, &c }) {
        op->messages.errors << QStringLiteral("e");
        op->messages.troubleshoot = true;
    }
    b.finalDepth_pcnt = 50;
    // The call is made on the middle member, so the clearing has to run along both links to reach
    // a and c. It is set off by the depth change: 50 percent of 10 makes b's final depth 5.
    b.ApplyStockThickness(10);
    for (Cut_Pocket* op : { &a, &b, &c }) {
        EXPECT_TRUE(op->messages.errors.isEmpty());
        EXPECT_FALSE(op->messages.troubleshoot);
    }
    // The chain is taken apart while all three locals still exist, so none of them is linked when
    // it is destroyed.
    b.Unlink();
    a.Unlink();
}

} // namespace
