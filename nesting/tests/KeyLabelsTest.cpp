#include "NestingTestRings.h"
#include "NestingTestShapes.h"

#include "nesting/FullNestSession.h"
#include "nesting/KeyLabels.h"
#include "shapes/text/FontRegistry.h"

#include <gtest/gtest.h>

using FullNest::Contours;
using testrings::Rect;
using testrings::Reversed;

namespace {

constexpr std::int64_t Mm = 10000;

class KeyLabels : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(testshapes::SansFamily().isEmpty());
        if (!FontRegistry::Instance().hasFont(QStringLiteral("Arial"))) {
            KXFont f;
            f.name = QStringLiteral("Arial");
            f.font = QFont(testshapes::SansFamily());
            FontRegistry::Instance().addFont(f);
        }
    }
    void AddPart(Contours contours)
    {
        FullNest::NestPart p;
        p.id = static_cast<int>(session.parts.size());
        p.contours = std::move(contours);
        session.parts.push_back(std::move(p));
    }
    static Point2 Centre(TextShape& t)
    {
        const Rect2 b = t.GetBounds();
        return { b.x + b.width / 2, b.y + b.height / 2 };
    }

    testshapes::PreferencesScope scope;
    FullNestSession session;
};

} // namespace

TEST_F(KeyLabels, TheLargestBoxOfTheLabelsProportionsCentredInTheStrip)
{
    FullNest::Point64 centre;
    double height = 0;
    ASSERT_TRUE(
        FullNest::FindLabelSpot({ { Rect(0, 0, 100 * Mm, 50 * Mm), {} } }, 0.6, 1000, centre, height));
    EXPECT_LT(height, 50.0 * Mm);
    EXPECT_GT(height, 49.9 * Mm);
    EXPECT_NEAR(double(centre.y), 25.0 * Mm, 0.01 * Mm) << "centred vertically";
    EXPECT_TRUE(centre.x < 20 * Mm || centre.x > 80 * Mm) << "at one end of the strip";
    EXPECT_FALSE(FullNest::FindLabelSpot({ { Rect(0, 0, 100 * Mm, 50 * Mm), {} } }, 0, 1000, centre, height));
    EXPECT_FALSE(FullNest::FindLabelSpot({}, 1, 1000, centre, height));
}

TEST_F(KeyLabels, LabelsFitTheirPartsCappedByTheMaximumHeight)
{
    AddPart({ { Rect(0, 0, 100 * Mm, 50 * Mm), {} } }); // key 1
    // A washer: the label must sit in the material, not in the hole.
    AddPart({ { Rect(200 * Mm, 0, 300 * Mm, 100 * Mm),
        { Reversed(Rect(220 * Mm, 20 * Mm, 280 * Mm, 80 * Mm)) } } });
    AddPart({ { Rect(0, 0, 100 * Mm, 0), {} } }); // no area: no key
    session.keyMaxHeight = 1000;
    std::vector<std::unique_ptr<TextShape>> labels = FullNest::MakeKeyLabels(session);
    ASSERT_EQ(labels.size(), 3u);
    ASSERT_TRUE(labels[0] && labels[1]);
    EXPECT_FALSE(labels[2]);
    EXPECT_EQ(labels[0]->Text, QStringLiteral("1"));
    EXPECT_EQ(labels[1]->Text, QStringLiteral("2"));
    EXPECT_EQ(labels[0]->AlignH, 1);
    EXPECT_FALSE(labels[0]->Weld);
    const Rect2 b = labels[0]->GetBounds();
    EXPECT_GT(b.height, 0.8f * 49.9f);
    EXPECT_LE(b.height, 0.8f * 50.0f + 0.01f) << "80 % of the box";
    EXPECT_NEAR(Centre(*labels[0]).y, 25.0f, 0.05f);
    // The band beside the hole is 20 mm wide; the label is narrower than high.
    const Rect2 wb = labels[1]->GetBounds();
    EXPECT_TRUE(wb.Right() <= 220 || wb.x >= 280 || wb.Bottom() <= 20 || wb.y >= 80)
        << "in the washer's material";
    EXPECT_LE(wb.width, 0.8f * 20.0f + 0.01f);
    EXPECT_GT(wb.height, wb.width);

    session.keyMaxHeight = 5;
    labels = FullNest::MakeKeyLabels(session);
    ASSERT_TRUE(labels[0]);
    EXPECT_FLOAT_EQ(labels[0]->Height, 5.0f);
}
