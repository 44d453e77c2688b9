#include "cnc/RampProfile.h"
#include "ui/operations/widgets/FluteShapeCombo.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QComboBox>
#include <QImage>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Where the pictures put the surface, the full depth and the ramp's run, in
// pixels of the 64 x 64 picture (twice its 32-unit grid).
constexpr double Top = 12.0;
constexpr double Depth = 52.0;
constexpr double Left = 6.0;
constexpr double Right = 58.0;

bool isCut(QRgb pixel)
{
    return qAlpha(pixel) > 200 && qRed(pixel) < 40 && qGreen(pixel) > 180 && qBlue(pixel) > 200;
}

} // namespace

struct FluteCase
{
    const char* picture;
    int shape;
};

class FlutePicture : public ::testing::TestWithParam<FluteCase>
{
};

// Each picture draws the depth the cut builder follows for its shape, on the
// entry and, mirrored, on the exit: a wrong or swapped picture shows a cut the
// machine will not make.
TEST_P(FlutePicture, DrawsTheBuildersRampShape)
{
    InitOperationsWidgetsResources();
    RampSettings ramp;
    ramp.shape = GetParam().shape;
    for (const bool entry : { true, false }) {
        const QString name
            = QStringLiteral(":/res/icons/flute/%1%2.png")
                  .arg(QLatin1String(entry ? "Entry" : "Exit"), QLatin1String(GetParam().picture));
        SCOPED_TRACE(name.toStdString());
        const QImage image = QImage(name).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(64, 64));
        for (int x = int(Left) + 4; x <= int(Right) - 4; x += 4) {
            double sum = 0;
            int count = 0;
            for (int y = 0; y < image.height(); ++y)
                if (isCut(image.pixel(x, y))) {
                    sum += y + 0.5;
                    ++count;
                }
            ASSERT_GT(count, 0) << "no cut at column " << x;
            const double along = (x + 0.5 - Left) / (Right - Left);
            const float u = float(entry ? along : 1.0 - along);
            const double expected = Top + (Depth - Top) * RampShapeValue(ramp, u);
            // The stroke's middle, within the width a steep stroke spreads over a column.
            EXPECT_NEAR(sum / count, expected, 3.5) << "column " << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryShape, FlutePicture,
    ::testing::Values(FluteCase { "Ramp", RampShape_Linear }, FluteCase { "Fall", RampShape_Fall },
        FluteCase { "Arc", RampShape_Arc }, FluteCase { "Ogee", RampShape_Ogee },
        FluteCase { "Smooth", RampShape_Smooth }));

TEST(FluteShapeCombo, EveryShapeHasItsPicture)
{
    for (const bool entry : { true, false }) {
        QComboBox combo;
        FillFluteShapeCombo(&combo, entry);
        ASSERT_EQ(combo.count(), 5);
        for (int i = 0; i < combo.count(); ++i)
            EXPECT_FALSE(combo.itemIcon(i).isNull()) << i;
        // Fall and Arc are mirror images of each other's steepness; their pictures must differ.
        EXPECT_NE(combo.itemIcon(1).pixmap(32).toImage(), combo.itemIcon(2).pixmap(32).toImage());
    }
}
