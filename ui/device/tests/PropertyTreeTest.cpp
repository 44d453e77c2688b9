// The small property tree of the controller settings editor: values kept
// within their attributes, the change signal, and the editors.
#include "ui/device/widgets/PropertyTree.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

// Checks that a PropertyTree's stored value, display text, editor widget and valueChanged signal
// stay in step when values and attributes are set from code or through the widgets. Each test
// builds its own tree, so no state passes between them. A spy counts from the moment it is
// attached, so its place among the calls decides which changes are counted.
TEST(PropertyTree, ValuesStayWithinTheirAttributesAndReportEveryChange)
{
    PropertyTree tree;
    QSignalSpy spy(&tree, &PropertyTree::valueChanged);
    auto* group = tree.addProperty(PropertyTree::Group, "General");
    auto* count = tree.addProperty(PropertyTree::Int, "Count", group);
    EXPECT_EQ(count->parent(), group);

    tree.setValue(count, 50);
    EXPECT_EQ(spy.size(), 1);
    tree.setValue(count, 50); // the same value reports nothing
    EXPECT_EQ(spy.size(), 1);
    // A range that excludes the value clamps it and says so.
    tree.setAttribute(count, "minimum", 0);
    // The stored 50 passed the minimum of 0 without a signal. The maximum of 10 pulls it down to
    // 10, which is the second emission.
    tree.setAttribute(count, "maximum", 10);
    EXPECT_EQ(tree.value(count).toInt(), 10);
    ASSERT_EQ(spy.size(), 2);
    EXPECT_EQ(spy.last().at(1).toInt(), 10);
    tree.setValue(count, -5);
    EXPECT_EQ(tree.value(count).toInt(), 0);
    EXPECT_EQ(qobject_cast<QSpinBox*>(tree.editor(count))->value(), 0);

    auto* rate = tree.addProperty(PropertyTree::Double, "Rate");
    tree.setValue(rate, 12.3456);
    tree.setAttribute(rate, "decimals", 3);
    tree.setAttribute(rate, "maximum", 100.0);
    EXPECT_DOUBLE_EQ(tree.value(rate).toDouble(), 12.3456);
    // Rounding to three decimals affects the text only; the stored number keeps its full
    // precision.
    EXPECT_EQ(tree.valueText(rate), "12.346");
    EXPECT_EQ(qobject_cast<QDoubleSpinBox*>(tree.editor(rate))->decimals(), 3);
    EXPECT_EQ(tree.value(rate).typeId(), QMetaType::Double);

    // Groups hold no value.
    spy.clear();
    tree.setValue(group, 5);
    EXPECT_TRUE(spy.isEmpty());
    EXPECT_FALSE(tree.value(group).isValid());
}

TEST(PropertyTree, EnumsTakeAnIndexAmongTheirNames)
{
    PropertyTree tree;
    auto* mode = tree.addProperty(PropertyTree::Enum, "Mode");
    // With no names there is no valid index, so the value is -1 until the first list of names
    // moves it to 0.
    EXPECT_EQ(tree.value(mode).toInt(), -1);
    tree.setAttribute(mode, "enumNames", QStringList { "Off", "On", "Auto" });
    EXPECT_EQ(tree.value(mode).toInt(), 0);
    tree.setValue(mode, 2);
    EXPECT_EQ(tree.valueText(mode), "Auto");
    tree.setValue(mode, 7); // no such name: unchanged
    EXPECT_EQ(tree.value(mode).toInt(), 2);
    // Index 2 no longer exists among two names, so the value falls back to 0.
    tree.setAttribute(mode, "enumNames", QStringList { "Off", "On" });
    EXPECT_EQ(tree.value(mode).toInt(), 0);

    QSignalSpy spy(&tree, &PropertyTree::valueChanged);
    auto* combo = qobject_cast<QComboBox*>(tree.editor(mode));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    combo->setCurrentIndex(1);
    ASSERT_EQ(spy.size(), 1);
    EXPECT_EQ(spy[0].at(1).typeId(), QMetaType::Int);
    EXPECT_EQ(tree.value(mode).toInt(), 1);
}

TEST(PropertyTree, BoolsToggleFromTheirValueCellAndTextIsReadOnly)
{
    PropertyTree tree;
    tree.resize(400, 300);
    auto* flag = tree.addProperty(PropertyTree::Bool, "Flag");
    auto* units = tree.addProperty(PropertyTree::Text, "Units");
    tree.setAttribute(units, "readOnly", true);
    tree.setValue(units, QStringLiteral("mm"));
    QSignalSpy spy(&tree, &PropertyTree::valueChanged);

    // Emitting the signal stands in for a mouse click; column 1 is the value cell.
    emit tree.itemClicked(flag, 1);
    EXPECT_TRUE(tree.value(flag).toBool());
    EXPECT_EQ(tree.valueText(flag), "True");
    emit tree.itemClicked(flag, 0); // the name cell does not toggle
    EXPECT_TRUE(tree.value(flag).toBool());
    tree.setCurrentItem(flag);
    QTest::keyClick(&tree, Qt::Key_Space);
    EXPECT_FALSE(tree.value(flag).toBool());
    // The two changes are the click on column 1 and the space key; the click on column 0 adds
    // none.
    EXPECT_EQ(spy.size(), 2);

    auto* edit = qobject_cast<QLineEdit*>(tree.editor(units));
    ASSERT_NE(edit, nullptr);
    // The attribute locks the editor, not setValue(), which still stored "mm" after it was set.
    EXPECT_TRUE(edit->isReadOnly());
    EXPECT_EQ(edit->text(), "mm");

    tree.clearProperties();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}
