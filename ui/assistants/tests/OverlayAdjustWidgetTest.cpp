/*
 * Edits the four spin boxes of the panel by object name and checks, through a spy on its change
 * signal, that a report carries all four values, that too large a value is clamped, and that
 * setting an equal value reports nothing.
 */
#include "ui/assistants/OverlayAdjustWidget.h"

#include "AssistantTestSupport.h"

#include <QDoubleSpinBox>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Unpacks report i; i must be below spy.size(), so the tests assert the size before they call
// this.
OverlayAdjust At(const QSignalSpy& spy, qsizetype i)
{
    return spy.at(i).first().value<OverlayAdjust>();
}

QList<double> Values(const OverlayAdjust& a)
{
    return { a.widthPercent, a.heightPercent, a.xShift, a.yShift };
}

} // namespace

TEST(OverlayAdjustWidget, EveryChangeReportsAllFourValues)
{
    OverlayAdjustWidget panel;
    EXPECT_EQ(panel.objectName(), QStringLiteral("OverlayAdjustWidget"));
    QSignalSpy changed(&panel, &OverlayAdjustWidget::adjustChanged);
    const struct
    {
        const char* name;
        double value;
    } boxes[] = { { "sbWidth", 1.5 }, { "sbHeight", -2.25 }, { "sbXShift", 12.5 }, { "sbYShift", -999.9 } };
    for (const auto& b : boxes)
        panel.findChild<QDoubleSpinBox*>(QLatin1String(b.name))->setValue(b.value);
    ASSERT_EQ(changed.size(), 4);
    EXPECT_EQ(Values(At(changed, 3)), (QList<double> { 1.5, -2.25, 12.5, -999.9 }));
    // Recorded after the width alone was set, so the other three still read 0.
    EXPECT_EQ(Values(At(changed, 0)), (QList<double> { 1.5, 0, 0, 0 }));
    SavePicture(&panel, "OverlayAdjustWidget.png");

    // One box: the other three as they are; out-of-range values are held.
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("sbHeight"))->setValue(250);
    ASSERT_EQ(changed.size(), 5);
    // 250 is cut to 100, and the report carries the clamped value.
    EXPECT_EQ(Values(At(changed, 4)), (QList<double> { 1.5, 100, 12.5, -999.9 }));
    // The same value again is no change.
    panel.findChild<QDoubleSpinBox*>(QStringLiteral("sbXShift"))->setValue(12.5);
    EXPECT_EQ(changed.size(), 5);
}
