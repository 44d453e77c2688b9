// The tab wizard: its controls, the settings per device, and what Apply
// and Cancel leave on the shapes and in the history.
#include "ui/assistants/TabWizardDialog.h"

#include "editor/tests/ToolTestSupport.h"

#include "app/UserDeviceDef.h"
#include "cnc/Cut_Profile.h"
#include "core/CutRegistry.h"
#include "undo/UndoGroup.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Each test gets its own registry, device and dialog, hooked into the global theApp. The device is
// only set as theApp.currentDevice by the tests that need stored settings; the others run without
// one.
class TabWizard : public ToolFixture
{
protected:
    void SetUp() override
    {
        ToolFixture::SetUp();
        theApp.cutRegistry = &registry;
        // theApp outlives the fixture and one test switches it to inches, so unit type 0 is set
        // before each test and again after it.
        theApp.controlUnits.SetType(0);
    }
    void TearDown() override
    {
        // The order matters. The dialog goes while the device and registry are still set, the
        // history is emptied before the cuts its steps may refer to are cleared, and the global
        // pointer is dropped before the registry member dies.
        wizard.reset();
        theApp.currentDevice = nullptr;
        theApp.controlUnits.SetType(0);
        UndoManager::Instance().Clear();
        registry.Clear();
        theApp.cutRegistry = nullptr;
        ToolFixture::TearDown();
    }

    // On a second call within a test the new dialog is constructed before the assignment destroys
    // the old one, so for a moment both exist. An empty list skips SetShapes() and opens a wizard
    // without shapes.
    void Open(const QList<Shape*>& shapes = {})
    {
        wizard = std::make_unique<TabWizardDialog>();
        if (!shapes.isEmpty()) wizard->SetShapes(shapes);
        wizard->show();
    }
    // findChild() returns null when the name or the type does not match, and callers use the
    // result directly. The names passed in therefore have to stay equal to the object names in the
    // form.
    template<class T> T* Child(const char* name) { return wizard->findChild<T*>(QString::fromLatin1(name)); }
    QPushButton* Button(QDialogButtonBox::StandardButton which)
    {
        return Child<QDialogButtonBox>("buttonBox")->button(which);
    }
    // Counts top-level entries only: a group with two child steps counts as one.
    int UndoCount() const { return UndoManager::Instance().undoList.count; }

    CutRegistry registry;
    UserDeviceDef device;
    std::unique_ptr<TabWizardDialog> wizard;
};

} // namespace

// No device is set here, so these are the values the wizard shows without any stored settings.
TEST_F(TabWizard, FirstStart)
{
    Open();
    EXPECT_EQ(wizard->objectName(), QStringLiteral("TabWizardDialog"));
    EXPECT_EQ(wizard->windowTitle(), QStringLiteral("Tab Wizard"));
    EXPECT_EQ(Button(QDialogButtonBox::Ok)->text(), QStringLiteral("Apply Tabs"));
    EXPECT_TRUE(Child<QRadioButton>("rbTabUseSpacing")->isChecked());
    EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("sbTabSpacing")->value(), 50.0);
    EXPECT_EQ(Child<QDoubleSpinBox>("sbTabSpacing")->decimals(), 2);
    EXPECT_EQ(Child<QSpinBox>("sbTabCount")->value(), 1);
    EXPECT_EQ(Child<QSpinBox>("sbTabCountMax")->value(), 1);
    EXPECT_EQ(wizard->tabCount, 1);
    EXPECT_EQ(Child<QLabel>("lblMinTabs")->text(), QStringLiteral("Min Tabs"));
}

// The maximum depends on two conditions, spacing mode and the ticked limit box. Count mode
// disables both controls, and the label of the count box changes with the mode.
TEST_F(TabWizard, WhichControlsEachModeEnables)
{
    Open();
    auto* spacing = Child<QDoubleSpinBox>("sbTabSpacing");
    auto* limit = Child<QCheckBox>("cbTabsLimitMax");
    auto* maximum = Child<QSpinBox>("sbTabCountMax");
    EXPECT_TRUE(spacing->isEnabled());
    EXPECT_TRUE(limit->isEnabled());
    EXPECT_FALSE(maximum->isEnabled()) << "the maximum needs Limit Max Tabs as well";
    limit->click();
    EXPECT_TRUE(wizard->limitMax);
    EXPECT_TRUE(maximum->isEnabled());

    Child<QRadioButton>("rbTabUseCount")->click();
    EXPECT_FALSE(wizard->useSpacing);
    EXPECT_FALSE(spacing->isEnabled());
    EXPECT_FALSE(limit->isEnabled());
    EXPECT_FALSE(maximum->isEnabled());
    EXPECT_EQ(Child<QLabel>("lblMinTabs")->text(), QStringLiteral("Tab Count"));

    // The limit box kept its tick while it was disabled, so the maximum is usable again without
    // another click.
    Child<QRadioButton>("rbTabUseSpacing")->click();
    EXPECT_TRUE(maximum->isEnabled());
    EXPECT_EQ(Child<QLabel>("lblMinTabs")->text(), QStringLiteral("Min Tabs"));
}

// The spacing is held and stored in millimetres whatever unit is shown. Stored values outside 10
// to 2000 mm are pulled to the nearer end: 5 shows as 10, 5000 as 2000, and 75.5 stays.
TEST_F(TabWizard, StoredSpacingsAreClampedAndInchesStoredAsMillimetres)
{
    theApp.currentDevice = &device;
    struct Row
    {
        double stored;
        double shown;
    } rows[] = { { 5.0, 10.0 }, { 5000.0, 2000.0 }, { 75.5, 75.5 } };
    for (const Row& r : rows) {
        // insert() replaces the value under an existing key, so each pass opens the wizard on its
        // own row.
        device.Settings.insert(QStringLiteral("Tabs_Spacing"), r.stored);
        Open();
        EXPECT_DOUBLE_EQ(Child<QDoubleSpinBox>("sbTabSpacing")->value(), r.shown) << r.stored;
    }

    theApp.controlUnits.SetType(2); // inches
    Open();
    auto* spacing = Child<QDoubleSpinBox>("sbTabSpacing");
    EXPECT_EQ(spacing->decimals(), 4);
    spacing->setValue(2.0);
    // 2 inches times 25.4 gives 50.8 mm, in the member right after the edit and in the device
    // settings after OK.
    EXPECT_NEAR(wizard->tabSpacing, 50.8f, 1e-3f);
    Button(QDialogButtonBox::Ok)->click();
    EXPECT_NEAR(device.Settings.value(QStringLiteral("Tabs_Spacing")).toDouble(), 50.8, 1e-3);
    Open();
    EXPECT_NEAR(Child<QDoubleSpinBox>("sbTabSpacing")->value(), 2.0, 1e-4)
        << "reopening shows the same inches";
}

// A setting of the wrong JSON type counts as not set, so the text value leaves the box unticked.
// OK then writes the box back as a real boolean, which replaces the text.
TEST_F(TabWizard, SettingsGoBackToTheDevice)
{
    theApp.currentDevice = &device;
    device.Settings.insert(QStringLiteral("Tabs_Count"), 3);
    device.Settings.insert(QStringLiteral("Tabs_UseSpacing"), false);
    device.Settings.insert(QStringLiteral("Tabs_SkipInner"), QStringLiteral("yes")); // wrong type: ignored
    Open();
    EXPECT_TRUE(Child<QRadioButton>("rbTabUseCount")->isChecked());
    EXPECT_EQ(Child<QSpinBox>("sbTabCount")->value(), 3);
    EXPECT_FALSE(Child<QCheckBox>("cbSkipInner")->isChecked());
    Child<QCheckBox>("cbSkipInner")->click();
    Button(QDialogButtonBox::Ok)->click();
    // QJsonValue compares the type as well as the content, so this fails if the old string or a
    // number is stored in place of the boolean.
    EXPECT_EQ(device.Settings.value(QStringLiteral("Tabs_SkipInner")), QJsonValue(true));
    EXPECT_EQ(device.Settings.value(QStringLiteral("Tabs_Count")), QJsonValue(3));
    EXPECT_EQ(device.Settings.value(QStringLiteral("Tabs_UseSpacing")), QJsonValue(false));
}

// Follows one Apply from the preview to the undo. The tabs have to be off at the start, or the
// later checks that Apply turns them on and Undo() turns them off would prove nothing.
TEST_F(TabWizard, ApplyIsOneGroupWithAStepPerShapeAndTurnsTabsOn)
{
    RectShape* a = AddRect(50, 50, 40, 20);
    RectShape* b = AddRect(150, 50, 40, 20);
    auto* profile = new Cut_Profile;
    registry.AddCut(profile);
    registry.AssignShape(a, profile);
    registry.AssignShape(b, profile);
    ASSERT_FALSE(profile->TabsEnabled());
    const QList<Point2> handPlaced = { Point2(1, 2) };
    a->ManualTabs = handPlaced;

    Open({ a, b });
    Child<QRadioButton>("rbTabUseCount")->click();
    Child<QSpinBox>("sbTabCount")->setValue(4);
    EXPECT_EQ(a->GetTabs(false).size(), 4) << "the preview";
    Button(QDialogButtonBox::Ok)->click();

    ASSERT_EQ(UndoCount(), 1);
    EXPECT_EQ(UndoManager::Instance().UndoText(), QStringLiteral("Tab Wizard"));
    // With a count of 1 the head is the only entry. The list holds plain MinNode links, so the
    // node is first cast to UndoNode, and the dynamic cast then tells whether it really is a
    // group.
    auto* group = dynamic_cast<UndoGroup*>(static_cast<UndoNode*>(UndoManager::Instance().undoList.head));
    ASSERT_NE(group, nullptr);
    // One child per shape. Turning the profile's tabs on adds no child of its own, yet the single
    // Undo() below takes it back too.
    EXPECT_EQ(group->children.count, 2);
    for (MinNode* n = group->children.head; n; n = n->next)
        EXPECT_EQ(static_cast<UndoNode*>(n)->DisplayName(), QStringLiteral("Tab Wizard generated tabs"));
    for (Shape* s : { static_cast<Shape*>(a), static_cast<Shape*>(b) }) {
        EXPECT_FALSE(s->HasFlag(Shape::ManualTabMode)) << "back in automatic placement";
        EXPECT_EQ(s->AutoTabs.size(), 4);
    }
    // The preview works in ManualTabs, as the Cancel test shows, so Apply has to restore the
    // hand-placed list there and leave its own result in AutoTabs.
    EXPECT_EQ(a->ManualTabs, handPlaced) << "hand-placed tabs survive the wizard";
    EXPECT_TRUE(profile->TabsEnabled());
    UndoManager::Instance().Undo();
    EXPECT_FALSE(profile->TabsEnabled());
}

// One shape starts in manual mode and the other does not, so giving both the same mode on Cancel
// would fail one of the flag checks.
TEST_F(TabWizard, CancelLeavesNoStepAndGivesTheTabsBack)
{
    RectShape* a = AddRect(50, 50, 40, 20);
    RectShape* b = AddRect(150, 50, 40, 20);
    const QList<Point2> handPlaced = { Point2(3, 4), Point2(5, 6) };
    a->ManualTabs = handPlaced;
    a->SetTabMode(true, false);
    // Both ways out run on the same shapes. The second pass starts from whatever the first one
    // left, so it also relies on a complete restore. QDialog handles the Escape key through
    // reject().
    for (bool escape : { false, true }) {
        SCOPED_TRACE(escape);
        Open({ a, b });
        EXPECT_EQ(wizard->Shapes().size(), 2);
        EXPECT_NE(a->ManualTabs, handPlaced) << "the preview uses the manual list";
        if (escape)
            wizard->reject();
        else
            Button(QDialogButtonBox::Cancel)->click();
        EXPECT_EQ(UndoCount(), 0);
        EXPECT_EQ(a->ManualTabs, handPlaced);
        EXPECT_TRUE(a->HasFlag(Shape::ManualTabMode)) << "the earlier placement mode";
        EXPECT_FALSE(b->HasFlag(Shape::ManualTabMode));
    }
}

// The selection names the group and also its member a. Expanding the group yields a and b, and the
// separate a is then not added a second time.
TEST_F(TabWizard, GroupsGiveTheirMembers)
{
    // Built directly rather than with AddRect(), so that only the group is handed to Add() and the
    // rectangles come in as its children.
    const auto rect = [](float x) {
        auto* r = new RectShape;
        r->Rx = 20;
        r->Ry = 10;
        r->Transform = Matrix2(Point2(x, 50));
        return r;
    };
    RectShape* a = rect(50);
    RectShape* b = rect(150);
    auto* group = new GroupShape;
    group->AddChild(a, true);
    group->AddChild(b, true);
    Add(group);
    Open({ group, a });
    EXPECT_EQ(wizard->Shapes(), (QList<Shape*> { a, b })) << "each shape once";
    wizard->reject();
}

// Writes a picture only when the environment variable names a folder. GTEST_SKIP() leaves the test
// at once, so other runs report it as skipped.
TEST_F(TabWizard, Screenshot)
{
    const QString dir = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "QM_SCREENSHOT_DIR not set";
    Open();
    // Lets the pending layout and paint events run before the picture is taken.
    QCoreApplication::processEvents();
    EXPECT_TRUE(wizard->grab().save(QDir(dir).filePath(QStringLiteral("tab_wizard.png"))));
}
