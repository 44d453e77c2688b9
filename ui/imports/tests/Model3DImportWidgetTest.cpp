// The 3-D import page: rotation fields, size entry and viewport in step,
// the preset menu, the mesh section, units, styles and the help card.
#include "ui/imports/Model3DImportWidget.h"
#include "app/Core_Theme.h"
#include "app/InputGlyphRenderer.h"
#include "app/UiStyle.h"
#include "core/ViewOrientations.h"
#include "shapes/model/ModelShape.h"
#include "ui/imports/Model3DViewport.h"
#include "ui/imports/MultiAxisSizeWidget.h"
#include "ui/imports/tests/ModelFixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMenu>
#include <QQuickWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fixture with a visible page that holds a box of 40 x 20 x 10 mm. Rotation and scale live in the
// viewport, while the spin boxes and size entry are views of them; the tests change one side and
// read the other. Input is sent as real wheel events and clicks, which is why the page is shown
// before the model is set.
class ImportPageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        page.resize(800, 500);
        page.show();
        model.reset(MakeBoxModel(40, 20, 10));
        page.setModel(model.get());
    }
    QDoubleSpinBox* spin(const char* name) { return page.findChild<QDoubleSpinBox*>(QLatin1String(name)); }
    QToolButton* button(const char* name) { return page.findChild<QToolButton*>(QLatin1String(name)); }
    Model3DViewport* viewport() { return page.viewport(); }
    // Clicks tbRotate and lets pick act on the menu while it is open.
    void withPresetMenu(const std::function<void(QMenu*)>& pick)
    {
        // Set up before the click, because the click returns only after the menu has closed. That
        // also keeps the references held by the timer's function valid while it runs.
        QTimer::singleShot(50, [&] {
            auto* menu = button("tbRotate")->findChild<QMenu*>();
            if (!menu || !menu->isVisible()) {
                ADD_FAILURE() << "no preset menu";
                return;
            }
            pick(menu);
        });
        button("tbRotate")->click();
    }
    // As the user does: a click on the entry.
    static void choose(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text) {
                // The click goes to the middle of the entry's rectangle, so the menu handles it as
                // it would a user's and closes itself.
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(a).center());
                return;
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
        // Without this the open menu would keep the click in withPresetMenu from returning, and
        // the test would hang instead of failing.
        menu->close();
    }

    Model3DImportWidget page;
    std::unique_ptr<ModelShape> model;
};

} // namespace

TEST_F(ImportPageTest, RotationFieldsAndViewportFollowEachOther)
{
    spin("sbRotateX")->setValue(90);
    // The field and the rotation about X have opposite signs: +90 in the field is -90 degrees
    // about the axis.
    EXPECT_TRUE(qFuzzyCompare(viewport()->modelRotation(), QQuaternion::fromAxisAndAngle(1, 0, 0, -90)));
    // Reads the angle back out of the quaternion. The sign has to be turned again, and the
    // tolerance covers the rounding of the round trip.
    page.updateFromViewport();
    EXPECT_NEAR(spin("sbRotateX")->value(), 90, 1e-3);

    spin("sbRotateX")->setValue(30);
    spin("sbRotateY")->setValue(45);
    // One wheel notch is 120 units. With Ctrl held it scales the model, and the two angles must
    // survive that.
    QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 120), Qt::NoButton,
        Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport()->quickWidget(), &e);
    EXPECT_NEAR(spin("sbRotateX")->value(), 30, 1e-3);
    EXPECT_NEAR(spin("sbRotateY")->value(), 45, 1e-3);
    // 1 / 0.7225 is about 1.384, so the sizes become about 55.36 and 13.84 mm.
    const float notch = 1.0f / (0.85f * 0.85f);
    MultiAxisSizeWidget* sizes = page.sizeWidget();
    EXPECT_NEAR(sizes->size(0), 40 * notch, 0.01) << "the size entry follows the wheel";
    EXPECT_NEAR(sizes->size(2), 10 * notch, 0.01);

    // Typing a size scales the model in the viewport (linked axes).
    sizes->spinBoxes()[0]->setValue(80);
    EXPECT_NEAR(viewport()->modelScale().x(), 2, 1e-3);
    EXPECT_NEAR(viewport()->modelScale().z(), 2, 1e-3) << "linked axes move by the same points";

    button("tbRotateReset")->click();
    EXPECT_EQ(viewport()->modelRotation(), QQuaternion());
    EXPECT_DOUBLE_EQ(spin("sbRotateY")->value(), 0);
    button("tbReset")->click();
    EXPECT_EQ(viewport()->modelScale(), QVector3D(1, 1, 1));
    EXPECT_NEAR(sizes->size(0), 40, 1e-3);
}

TEST_F(ImportPageTest, PresetMenuAppliesTheChosenEntry)
{
    withPresetMenu([](QMenu* menu) {
        // Section titles are actions of the menu too, hence 29.
        EXPECT_EQ(menu->actions().size(), 26 + 3) << "26 presets under three section titles";
        ImportPageTest::choose(menu, QStringLiteral("Top / Front / Right"));
    });
    // Both sides are brought to unit length before they are compared, as only the direction of the
    // turn matters.
    EXPECT_TRUE(qFuzzyCompare(viewport()->modelRotation(), ViewOrientations[19].normalized()));
    const QQuaternion at19 = viewport()->modelRotation();

    withPresetMenu([](QMenu* menu) { menu->close(); });
    EXPECT_EQ(viewport()->modelRotation(), at19) << "a closed menu does nothing";

    // Turns and zooms the view away from its fitted state first. Otherwise the preset below could
    // leave the zoom as it was and the test would prove nothing.
    viewport()->setModelRotation(QQuaternion::fromAxisAndAngle(0, 0, 1, 20));
    QWheelEvent e(QPointF(100, 100), QPointF(100, 100), QPoint(), QPoint(0, 360), Qt::NoButton,
        Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport()->quickWidget(), &e);
    const float zoomed = viewport()->zoom();
    withPresetMenu([](QMenu* menu) { ImportPageTest::choose(menu, QStringLiteral("Top View")); });
    EXPECT_EQ(viewport()->modelRotation(), QQuaternion());
    EXPECT_NE(viewport()->zoom(), zoomed) << "refitted";
}

TEST_F(ImportPageTest, MeshSectionForGroupsOfSeveralMeshes)
{
    EXPECT_TRUE(page.meshSection()->isHidden()) << "one mesh";
    std::unique_ptr<GroupModelShape> group(MakeBoxGroup(3));
    page.setAssembleRowVisible(true);
    page.setModel(group.get());
    ASSERT_FALSE(page.meshSection()->isHidden());
    QComboBox* combo = page.meshCombo();
    // One entry for the whole group and one for each of the three meshes.
    ASSERT_EQ(combo->count(), 4);
    EXPECT_EQ(combo->itemText(0), "All meshes");
    EXPECT_EQ(combo->itemText(3), "Mesh 3");
    EXPECT_EQ(page.assembleIndex(), 0);

    // The first entry means all meshes, so the mesh index is the entry minus one: entry 2 selects
    // mesh 1, and entry 0 gives -1.
    combo->setCurrentIndex(2);
    EXPECT_EQ(group->CurrentMesh, 1);
    EXPECT_NEAR(viewport()->modelSize().x(), 10, 1e-3) << "only the second mesh shows";
    EXPECT_FALSE(page.closeGapsCheck()->isEnabled());
    combo->setCurrentIndex(0);
    EXPECT_EQ(group->CurrentMesh, -1);
    EXPECT_GT(viewport()->modelSize().x(), 20);

    std::unique_ptr<GroupModelShape> single(MakeBoxGroup(1));
    page.setModel(single.get());
    EXPECT_TRUE(page.meshSection()->isHidden());
    // -1 says that there is no choice to report, as opposed to 0 for the first one; a group of one
    // mesh hides the section although the row was switched on above.
    EXPECT_EQ(page.assembleIndex(), -1);
    // Both groups are locals and are destroyed before the page, so the page is given the fixture's
    // model before they go.
    page.setModel(model.get());
}

TEST_F(ImportPageTest, WorkspaceUnitsAndStyles)
{
    const int texture = viewport()->workspaceTextureSize();
    // A width of 0.5 rejects the call as a whole: the valid height of 200 is not taken by itself,
    // and the old size and texture stay.
    page.setWorkspaceSize(0.5f, 200);
    EXPECT_EQ(viewport()->workspaceTextureSize(), texture);
    EXPECT_EQ(viewport()->workspaceSize(), QSizeF(300, 200));
    page.setWorkspaceSize(600, 400);
    EXPECT_EQ(viewport()->workspaceTextureSize(), 6144);
    EXPECT_EQ(viewport()->workspaceSize(), QSizeF(600, 400));

    MultiAxisSizeWidget* sizes = page.sizeWidget();
    EXPECT_EQ(sizes->spinBoxes()[0]->suffix(), " mm");
    EXPECT_EQ(sizes->spinBoxes()[0]->decimals(), 2);
    page.setMetric(false);
    for (QDoubleSpinBox* s : sizes->spinBoxes()) {
        EXPECT_EQ(s->suffix(), " in");
        EXPECT_EQ(s->decimals(), 3);
        EXPECT_NEAR(s->singleStep(), 0.1, 1e-6);
    }
    std::unique_ptr<ModelShape> inches(MakeBoxModel(25.4f, 50.8f, 12.7f));
    page.setModel(inches.get());
    // 50.8 mm / 25.4 = 2 inches along Y.
    EXPECT_NEAR(sizes->size(1), 2.0, 1e-4);
    // `inches` ends with this test body, while the page lives on in the fixture.
    page.setModel(model.get());

    EXPECT_EQ(button("tbRotateReset")->iconSize(), QSize(18, 18));
    EXPECT_EQ(button("tbRotateReset")->styleSheet(), "QToolButton { padding: 4px; }");
    EXPECT_EQ(button("tbFitView")->styleSheet(), "QToolButton { padding: 5px; }");
    EXPECT_EQ(button("tbFitView")->iconSize(), QSize(24, 24));
}

TEST(ImportPage, ControlsWaitForAModelAndTheHelpCardForItsHelpers)
{
    Model3DImportWidget page;
    page.show();
    for (const char* name : { "tbRotate", "tbFitView", "tbFitWorkspace", "tbReset", "tbRotateReset" })
        EXPECT_FALSE(page.findChild<QWidget*>(QLatin1String(name))->isEnabled()) << name;
    auto* help = page.findChild<QToolButton*>(QStringLiteral("tbHelp"));
    // Help needs no model, unlike the five buttons above.
    EXPECT_TRUE(help->isEnabled());

    page.showHelpCard();
    EXPECT_EQ(page.helpCard(), nullptr) << "no style, theme and glyph renderer yet";
    // The button is ticked even though no card could be built.
    EXPECT_TRUE(help->isChecked());

    Core_Theme theme;
    UiStyle style;
    style.setTheme(&theme);
    // The glyph renderer takes both the style and the theme, so it comes last.
    InputGlyphRenderer glyphs(&style, &theme);
    page.setUiStyle(&style);
    page.setTheme(&theme);
    page.showHelpCard();
    // Style and theme alone are not enough; the card is built only when all three helpers are set.
    EXPECT_EQ(page.helpCard(), nullptr) << "still no glyph renderer";
    page.setGlyphRenderer(&glyphs);
    page.showHelpCard();
    ASSERT_NE(page.helpCard(), nullptr);
    EXPECT_TRUE(page.helpCard()->isVisible());
    // Mouse input passes through the card, so the viewport beneath can still be used while it is
    // open.
    EXPECT_TRUE(page.helpCard()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QWidget* frame = page.findChild<QWidget*>(QStringLiteral("fraViewport"));
    EXPECT_LE((page.helpCard()->geometry().center() - frame->geometry().center()).manhattanLength(), 2)
        << "centred over the viewport";
    EXPECT_GE(page.helpCard()->width(), page.viewport()->width());
    EXPECT_EQ(page.helpCard()->findChildren<QLabel*>().size(), 14) << "seven rows of text and picture";
    // The style sheet is a template, and its placeholder must have been filled in by the time the
    // card is shown.
    EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("helpCardInner"))
                     ->styleSheet()
                     .contains(QLatin1String("%1")));
    // The button was left ticked by showHelpCard, so one click unticks it and hides the card.
    help->click();
    EXPECT_FALSE(help->isChecked());
    EXPECT_FALSE(page.helpCard()->isVisible());
}
