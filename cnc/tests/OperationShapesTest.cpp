/*
 * Checks how operations and shapes are tied together: which shapes an operation accepts, how
 * assigned shapes are written as ids, and how CutSettingServices reads or changes an operation
 * from outside. The filter tests need no registry, while the RegistryTest cases publish one
 * through theApp and let it own the operations.
 */
#include "cnc/Cut_Pocket.h"
#include "cnc/Cut_Profile.h"
#include "cnc/Cut_Relief.h"
#include "cnc/Cut_VCarve.h"
#include "cnc/Cut_VCarveInlayPlug.h"
#include "core/AppContext.h"
#include "core/CutRegistry.h"
#include "core/CutSettingServices.h"
#include "shapes/PathShape.h"

#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for an image shape: only its kind matters here.
class FakeBitmap : public PathShape
{
public:
    ShapeType GetType() const override { return ShapeType::Bitmap; }
};

// A bitmap is dropped only if the list also holds a real shape of another kind. A null entry does
// not count as one, and is itself never dropped: null and a bitmap stay as they are, but adding a
// path removes the bitmap and keeps the null.
TEST(OperationShapes, FilterDropsBitmapsOnlyFromMixedLists)
{
    PathShape path;
    FakeBitmap bitmapA, bitmapB;
    struct Case
    {
        const char* label;
        QList<Shape*> in;
        QList<Shape*> vcarveOut;
    } cases[] = {
        { "mixed", { &bitmapA, &path }, { &path } },
        { "bitmaps only", { &bitmapA, &bitmapB }, { &bitmapA, &bitmapB } },
        { "null is neither", { nullptr, &bitmapA }, { nullptr, &bitmapA } },
        { "null kept among others", { &bitmapA, nullptr, &path, &bitmapB }, { nullptr, &path } },
        { "empty", {}, {} },
    };
    const std::unique_ptr<CutSetting> dropping[] = { std::make_unique<Cut_VCarve>(),
        std::make_unique<Cut_Relief>(), std::make_unique<Cut_VCarveInlayPlug>() };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& op : dropping) {
            QList<Shape*> shapes = c.in;
            // QList shares its storage on copy, so the filter must detach before it removes
            // anything; writing to the shared data would also change this second list.
            const QList<Shape*> shared = shapes; // storage shared with another list
            op->FilterShapes(shapes);
            EXPECT_EQ(shapes, c.vcarveOut);
            EXPECT_EQ(shared, c.in) << "the other list is not touched";
        }
        QList<Shape*> kept = c.in;
        // A pocket does not filter: each case comes back unchanged, bitmaps included.
        Cut_Pocket().FilterShapes(kept);
        EXPECT_EQ(kept, c.in);
    }
}

class RegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { theApp.cutRegistry = registry.get(); }
    // The registry goes while the shapes a, b and c still exist, so it never outlives shapes that
    // are assigned to it.
    void TearDown() override
    {
        theApp.cutRegistry = nullptr;
        registry.reset();
    }
    PathShape a, b, c;
    std::unique_ptr<CutRegistry> registry = std::make_unique<CutRegistry>();
};

TEST_F(RegistryTest, ShapesTextListsSavedIdsInOrder)
{
    // The registry owns op once it is added, so the test must not delete it.
    auto* op = new Cut_Profile;
    registry->AddCut(op);
    EXPECT_TRUE(op->ShapesText().isEmpty());
    // The ids 12, -1 and 4 give "4 12": they are sorted by number rather than by assignment order,
    // and the negative id is left out.
    a.OpIndex = 12;
    b.OpIndex = -1;
    c.OpIndex = 4;
    registry->AssignShapes({ &a, &b, &c }, op);
    EXPECT_EQ(op->ShapesText(), QStringLiteral("4 12"));
    // The flag decides whether the shape ids are written; the type is there without it.
    EXPECT_FALSE(op->ToJson(false).contains("shapes"));
    EXPECT_EQ(op->ToJson(true).value("shapes").toString(), QStringLiteral("4 12"));
    EXPECT_EQ(op->ToJson(false).value("type").toString(), QStringLiteral("Profile"));
}

TEST_F(RegistryTest, RegistryReachesTheOperationThroughItsServices)
{
    auto* op = new Cut_Pocket;
    registry->AddCut(op);
    op->doAutoUseLayer = true;
    op->autoUseLayer = 3;
    op->messages.errors << QStringLiteral("e");
    EXPECT_EQ(CutSettingServices::Type(op), OpType_Pocket);
    EXPECT_EQ(CutSettingServices::AutoUseLayer(op), 3);
    EXPECT_TRUE(CutSettingServices::DoOutput(op));
    // Reporting changed shapes also has to mark the tabs for regeneration.
    CutSettingServices::SetShapesModified(op, 1);
    EXPECT_TRUE(op->regenerateTabs);
    CutSettingServices::ClearResults(op);
    EXPECT_TRUE(op->messages.errors.isEmpty());
    registry->InvalidateToolpaths();
    // The registry deletes its operations; ASan checks that this goes through delete.
}

} // namespace

// Variable text in the shape model shows an operation's name and cutting speed.
TEST(CutSettingServicesTest, TextFieldsReadTheOperationsNameAndSpeed)
{
    // The operation lives on the stack and is in no registry, so these lookups work from the
    // pointer alone.
    Cut_Profile op;
    op.name = QStringLiteral("Outline");
    op.feedRate = 1500.0f;
    EXPECT_EQ(CutSettingServices::Name(&op), QStringLiteral("Outline"));
    EXPECT_FLOAT_EQ(CutSettingServices::CutSpeed(&op), 1500.0f);
}
