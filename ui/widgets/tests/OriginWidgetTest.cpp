/*
 * Tests the selector of nine anchor buttons in both directions, walking one table that pairs each
 * button with its alignment values. A click must check the button, change the stored alignment and
 * emit originChanged, while setAlignment must do the first two without the signal. Further tests
 * cover the starting state, values outside the grid and the look without a title.
 */
#include "ui/widgets/OriginWidget.h"

#include "WidgetsTestSupport.h"

#include <QGroupBox>
#include <QRadioButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// One row of the table: h counts from 0 at the left to 2 at the right, v from 0 at the top to 2 at
// the bottom. Lower left, rb_BL, is therefore 0, 2.
struct Anchor
{
    const char* button;
    int h;
    int v;
};

const Anchor Anchors[] = {
    { "rb_UL", 0, 0 },
    { "rb_UM", 1, 0 },
    { "rb_UR", 2, 0 },
    { "rb_ML", 0, 1 },
    { "rb_MM", 1, 1 },
    { "rb_MR", 2, 1 },
    { "rb_BL", 0, 2 },
    { "rb_BM", 1, 2 },
    { "rb_BR", 2, 2 },
};

QRadioButton* Button(OriginWidget& w, const char* name)
{
    return w.findChild<QRadioButton*>(QString::fromLatin1(name));
}

// The list is captured by reference and must stay alive as long as w can emit.
void Record(OriginWidget& w, QList<std::pair<int, int>>& out)
{
    QObject::connect(&w, &OriginWidget::originChanged, &w, [&out](ALIGN_H h, ALIGN_V v) {
        out.append({ int(h), int(v) });
    });
}

// Null means that no button is checked, a state the out-of-range test expects.
QRadioButton* CheckedButton(OriginWidget& w)
{
    for (QRadioButton* b : w.findChildren<QRadioButton*>())
        if (b->isChecked()) return b;
    return nullptr;
}

} // namespace

TEST(OriginWidget, StartsAtLowerLeftWithTheFormsLook)
{
    OriginWidget w;
    // Starts from the opposite corner, so the checks cannot pass if alignment() leaves its
    // arguments untouched.
    ALIGN_H h = ALIGN_RIGHT;
    ALIGN_V v = ALIGN_TOP;
    w.alignment(h, v);
    EXPECT_EQ(h, ALIGN_LEFT);
    EXPECT_EQ(v, ALIGN_BOTTOM);
    ASSERT_TRUE(CheckedButton(w));
    EXPECT_EQ(CheckedButton(w)->objectName(), QStringLiteral("rb_BL"));
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Frame"));
    EXPECT_EQ(w.frameShape(), QFrame::StyledPanel);
    EXPECT_EQ(w.findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title(), QStringLiteral("Origin"));
    EXPECT_EQ(w.findChildren<QRadioButton*>().size(), 9);
}

TEST(OriginWidget, EveryClickReportsItsAnchorEvenWhenAlreadyChecked)
{
    OriginWidget w;
    w.show();
    QList<std::pair<int, int>> reported;
    Record(w, reported);
    for (const Anchor& a : Anchors) {
        SCOPED_TRACE(a.button);
        QRadioButton* b = Button(w, a.button);
        ASSERT_TRUE(b);
        reported.clear();
        QTest::mouseClick(b, Qt::LeftButton);
        QTest::mouseClick(b, Qt::LeftButton); // checked already: reported again
        EXPECT_TRUE(b->isChecked());
        // A signal tied to a change of the checked state would come once. For rb_UM both clicks
        // have to arrive, as 1, 0 and 1, 0.
        const QList<std::pair<int, int>> twice { { a.h, a.v }, { a.h, a.v } };
        EXPECT_EQ(reported, twice);
        ALIGN_H h;
        ALIGN_V v;
        w.alignment(h, v);
        EXPECT_EQ(int(h), a.h);
        EXPECT_EQ(int(v), a.v);
    }
}

TEST(OriginWidget, SettingTheAnchorChecksItsButtonSilently)
{
    OriginWidget w;
    QList<std::pair<int, int>> reported;
    Record(w, reported);
    for (const Anchor& a : Anchors) {
        SCOPED_TRACE(a.button);
        w.setAlignment(ALIGN_H(a.h), ALIGN_V(a.v));
        ASSERT_TRUE(CheckedButton(w));
        EXPECT_EQ(CheckedButton(w)->objectName(), QLatin1String(a.button));
    }
    // Out of range: kept as given, no button checked.
    w.setAlignment(ALIGN_H(3), ALIGN_VCENTER);
    EXPECT_EQ(CheckedButton(w), nullptr);
    ALIGN_H h;
    ALIGN_V v;
    w.alignment(h, v);
    EXPECT_EQ(int(h), 3);
    EXPECT_EQ(v, ALIGN_VCENTER);
    // The buttons stay exclusive afterwards.
    w.setAlignment(ALIGN_HCENTER, ALIGN_VCENTER);
    w.setAlignment(ALIGN_RIGHT, ALIGN_TOP);
    EXPECT_EQ(CheckedButton(w)->objectName(), QStringLiteral("rb_UR"));
    // Checking rb_UR must release rb_MM, which shows that exclusivity came back after the cleared
    // state.
    EXPECT_FALSE(Button(w, "rb_MM")->isChecked());
    // The list is not cleared in this test, so this covers each setAlignment call above, the
    // out-of-range one included.
    EXPECT_TRUE(reported.isEmpty());
}

TEST(OriginWidget, AToolbarSelectorKeepsNoTitleOrFrameAfterALanguageChange)
{
    OriginWidget plain;
    OriginWidget toolbar;
    toolbar.hideTitle();
    auto* group = toolbar.findChild<QGroupBox*>(QStringLiteral("grpOrigin"));
    EXPECT_TRUE(group->title().isEmpty());
    EXPECT_EQ(toolbar.frameShape(), QFrame::NoFrame);

    // Retranslating sets texts again and could bring the title back. The plain widget goes through
    // the same call to show that a normal selector keeps its title and frame.
    toolbar.retranslate();
    plain.retranslate();
    EXPECT_TRUE(group->title().isEmpty());
    EXPECT_EQ(toolbar.frameShape(), QFrame::NoFrame);
    EXPECT_EQ(plain.findChild<QGroupBox*>(QStringLiteral("grpOrigin"))->title(), QStringLiteral("Origin"));
    EXPECT_EQ(plain.frameShape(), QFrame::StyledPanel);
}
