// The tool library dialog, offscreen with stand-ins for the file chooser,
// the message boxes and the main window. Run with QM_SCREENSHOT_DIR set
// (under a real X server) to save a picture of the dialog.
#include "WidgetsTestSupport.h"

#include "app/Core_Theme.h"
#include "app/NormalizePath.h"
#include "app/UiStyle.h"
#include "cnc/Cut_Chamfer.h"
#include "cnc/Cut_Profile.h"
#include "cnc/cncToolLibrary.h"
#include "controls/QNumEntry.h"
#include "core/CutRegistry.h"
#include "ui/widgets/ToolTreeItem.h"
#include "ui/widgets/ToolTreeWidget.h"
#include "ui/widgets/cncToolLibraryWidget.h"

#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

// Builds a library tool whose diameter is in millimetres, also when metric is false: the quarter
// inch tool is passed as 6.35.
cncToolDef makeTool(const QString& name, float diameter, int kind = ToolKind_EndMill, bool metric = true)
{
    cncToolDef t;
    t.name = name;
    t.diameter = diameter;
    t.type = kind;
    t.metricTool = metric;
    t.projectTool = false;
    if (kind == ToolKind_VBit) {
        t.includedAngle = 60;
        // The cone height of a 60 degree V-bit 6.35 mm wide: 3.175 / tan(30°) = 5.499.
        t.length = 5.499f;
    }
    // Taken once the fields above are set. Tests use this hash to find the tool's row in the tree.
    t.UpdateHash();
    return t;
}

// Opens URLs instead of the desktop.
class UrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    // QDesktopServices calls this slot by its name, so the class needs Q_OBJECT and the moc
    // include at the end of the file.
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

// Sets up two library files on disk, Wood and Metal, with only Wood loaded into the application's
// shared library. Tests compare three places: the dialog, that shared library, and the files read
// back through a separate library object. A test that needs project tools adds an operation to the
// registry before it opens the dialog.
class ToolLibraryDialogTest : public WidgetsSandbox
{
protected:
    void SetUp() override
    {
        WidgetsSandbox::SetUp();
        theApp.cutRegistry = &registry;
        savedUnits = theApp.controlUnits;
        theApp.controlUnits.SetType(1); // mm/min
        // The library belongs to the application and outlives a test, so tools, project tools and
        // expanded categories are emptied before the files are built.
        lib().Clear();
        lib().ResetProjectTools();
        lib().expandedCategories.clear();

        cncToolLibrary wood;
        wood.path = file("Wood.tools");
        wood.AddGroup("Flat");
        wood.AddGroup("Vee");
        small = makeTool("3mm", 3);
        large = makeTool("12mm", 12);
        inch = makeTool("quarter", 6.35f, ToolKind_EndMill, false);
        vbit = makeTool("vee", 6.35f, ToolKind_VBit);
        // The 12 mm tool goes in before the 3 mm one, so the order of adding differs from the
        // order the tree must show.
        wood.AddTool("Flat", large);
        wood.AddTool("Flat", small);
        wood.AddTool("Flat", inch);
        wood.AddTool("Vee", vbit);
        ASSERT_TRUE(wood.Save());
        cncToolLibrary metal;
        metal.path = file("Metal.tools");
        metal.AddGroup("Steel");
        cncToolDef drill = makeTool("drill", 5, ToolKind_Drill);
        metal.AddTool("Steel", drill);
        ASSERT_TRUE(metal.Save());
        // Both files are put on the recent list, which fills the dialog's library choice. Loading
        // Wood below makes it the current one.
        AddRecentPath(prefs.ToolLibraries, wood.path);
        AddRecentPath(prefs.ToolLibraries, metal.path);
        ASSERT_TRUE(lib().Load(wood.path));
    }
    // The dialog is destroyed before the library and the registry it works on are emptied. The
    // registry is a member of this fixture, so the application's pointer to it is cleared as well.
    void TearDown() override
    {
        dialog.reset();
        theApp.controlUnits = savedUnits;
        theApp.cutRegistry = nullptr;
        registry.Clear();
        lib().Clear();
        lib().ResetProjectTools();
        WidgetsSandbox::TearDown();
    }
    static cncToolLibrary& lib() { return *theApp.toolLibrary; }

    // Leaves the dialog hidden, so a test can still set the excluded kinds or the selected tool
    // before the first show, which reads the library file. When a dialog is open already, the new
    // one is constructed before the old one is destroyed; reset it first where that matters.
    cncToolLibraryWidget& open(bool manage)
    {
        dialog = std::make_unique<cncToolLibraryWidget>();
        dialog->manageMode = manage;
        return *dialog;
    }
    // Waits until the window is exposed, as the tests use row positions and pictures that need a
    // window on screen.
    void show()
    {
        dialog->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(dialog.get()));
    }
    template<typename T> T* child(const char* name) const
    {
        T* w = dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_TRUE(w) << name;
        return w;
    }
    ToolTreeWidget* tree() const { return child<ToolTreeWidget>("tvTools"); }
    QPushButton* ok() const { return child<QDialogButtonBox>("btnBox")->button(QDialogButtonBox::Ok); }
    // Goes through the hash to the row and makes it current, which also fills the form. The tool
    // must have a row in the tree.
    void select(const cncToolDef& tool)
    {
        ToolTreeItem* item = dialog->toolItem(tool.hash);
        ASSERT_TRUE(item) << tool.name.toStdString();
        tree()->setCurrentItem(item);
    }
    QStringList childTexts(QTreeWidgetItem* category) const
    {
        QStringList texts;
        for (int i = 0; i < category->childCount(); ++i)
            texts << category->child(i)->text(0);
        return texts;
    }
    QStringList topTexts() const
    {
        QStringList texts;
        for (int i = 0; i < tree()->topLevelItemCount(); ++i)
            texts << tree()->topLevelItem(i)->text(0);
        return texts;
    }
    // Starts editing the current tool, sets a field and leaves it.
    void enter(const char* field, float millimetres)
    {
        auto* entry = child<QNumEntry>(field);
        entry->setValue(millimetres, UnitMillimetres);
        // Setting a value does not count as finishing an edit. This signal runs the dimension
        // rules, such as the least flute length of a ball mill.
        emit entry->editingFinished();
    }
    // Converts to millimetres whatever unit the field shows, so the expected numbers hold for
    // imperial tools too.
    float shown(const char* field) const { return child<QNumEntry>(field)->value(UnitMillimetres, false); }
    // A mark counts as shown when any pixel is not fully transparent. An absent picture has no
    // rows to scan and so counts as unmarked, just like an empty one.
    static bool marked(const QLabel* validity)
    {
        const QImage image = validity->pixmap().toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0) return true;
        return false;
    }

    CutRegistry registry;
    UnitInfo savedUnits;
    // Copies of the tools in Wood, kept for their guid, which finds them in the library, and their
    // hash, which finds them in the tree.
    cncToolDef small, large, inch, vbit;
    std::unique_ptr<cncToolLibraryWidget> dialog;
};

TEST_F(ToolLibraryDialogTest, FormTitlesAndFirstSize)
{
    open(true);
    auto* units = child<QComboBox>("cbToolUnits");
    ASSERT_EQ(units->count(), 2);
    EXPECT_EQ(units->itemText(0), "Imperial");
    EXPECT_EQ(units->itemText(1), "Metric");
    auto* kinds = child<QComboBox>("cbToolType");
    ASSERT_EQ(kinds->count(), 8);
    EXPECT_EQ(kinds->itemText(0), "End Mill");
    EXPECT_EQ(kinds->itemText(7), "Scribe");
    auto* diameter = child<QNumEntry>("sbToolDiameter");
    EXPECT_EQ(diameter->metricMax, 100.0f);
    EXPECT_EQ(diameter->metricDecimals, 3);
    EXPECT_EQ(diameter->inchMax, 4.0f);
    EXPECT_EQ(diameter->inchDecimals, 5);
    EXPECT_TRUE(child<QPushButton>("pbApplyChanges")->isHidden());

    show();
    EXPECT_EQ(dialog->windowTitle(), "Manage Tool Library");
    const QRect area = dialog->screen()->availableGeometry();
    // The default width of 1200 needs a screen with room for it. The skip ends the test here, so
    // the stored size is not checked on a small screen.
    if (area.width() < 1300 || area.height() < 800)
        GTEST_SKIP() << "the screen is too small for the first size";
    EXPECT_EQ(dialog->width(), 1200);
    EXPECT_EQ(dialog->columnWidths(), (QList<int> { 500, 350, 250 }));
    // Accepting stores the window and column sizes in the preferences.
    dialog->accept();
    EXPECT_EQ(prefs.ToolLibSizeX, 1200.0f);
    EXPECT_EQ(prefs.ToolLibListWidth, 500);

    // A remembered size is used the next time.
    prefs.ToolLibSizeX = 1300;
    open(false);
    show();
    EXPECT_EQ(dialog->windowTitle(), "Select Tool from Library");
    EXPECT_EQ(dialog->width(), 1300);
}

TEST_F(ToolLibraryDialogTest, TreeOrderAndProjectCategory)
{
    open(true);
    show();
    EXPECT_EQ(topTexts(), QStringList({ "Flat", "Vee" })) << "no project category without operations";
    ToolTreeItem* flat = dialog->categoryItem("Flat");
    ASSERT_TRUE(flat);
    // The quarter inch tool is 6.35 mm and would fall between 3 and 12 by size alone. It comes
    // last because metric tools are listed ahead of imperial ones.
    const QStringList texts = childTexts(flat);
    ASSERT_EQ(texts.size(), 3);
    EXPECT_TRUE(texts.at(0).endsWith(": 3mm"));
    EXPECT_TRUE(texts.at(1).endsWith(": 12mm")) << "3 before 12";
    EXPECT_TRUE(texts.at(2).endsWith(": quarter")) << "metric before imperial";
    EXPECT_TRUE(flat->isExpanded());

    // Collapsed, and rebuilt: every build expands all categories.
    flat->setExpanded(false);
    EXPECT_FALSE(lib().expandedCategories.contains("Flat"));
    // The first dialog is destroyed before an operation is added, so the next one builds its tree
    // with the project tool present.
    dialog.reset();
    auto* profile = new Cut_Profile;
    profile->ToolDef = makeTool("in use", 4);
    // Marks the operation's tool as a project tool, which gives the tree its extra category at the
    // top.
    profile->ToolDef.projectTool = true;
    registry.AddCut(profile);
    open(true);
    show();
    EXPECT_EQ(topTexts(), QStringList({ "** Project Tools **", "Flat", "Vee" }));
    EXPECT_TRUE(dialog->categoryItem("Flat")->isExpanded());
    ASSERT_TRUE(dialog->projectCategoryItem());
    EXPECT_EQ(dialog->projectCategoryItem()->childCount(), 1);
}

TEST_F(ToolLibraryDialogTest, SelectModeWithExcludedKinds)
{
    cncToolLibraryWidget& d = open(false);
    // One bit per tool kind, where a set bit excludes the kind. All bits are set except the one
    // for V-bits, so only V-bits can be accepted. It is set before the dialog is shown.
    d.excludedToolKinds = 0xFFFFFFFFu & ~(1u << ToolKind_VBit);
    show();
    select(small);
    EXPECT_TRUE(d.toolItem(small.hash)->isDisabled());
    EXPECT_FALSE(ok()->isEnabled()) << "an excluded kind cannot be accepted";
    // Emitted by hand in place of a real double click. On an excluded kind the dialog must stay
    // open; on the V-bit below the same signal accepts it.
    emit tree()->itemDoubleClicked(d.toolItem(small.hash), 0);
    EXPECT_TRUE(d.isVisible()) << "double clicks on an excluded kind are ignored";
    select(vbit);
    EXPECT_TRUE(ok()->isEnabled());
    emit tree()->itemDoubleClicked(d.toolItem(vbit.hash), 0);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(d.selectedToolGuid, vbit.guid);
    EXPECT_EQ(d.selectedCategory, "Vee");
    EXPECT_FALSE(d.selectedIsProjectTool);

    // The caller's current tool is where the tree starts.
    open(false);
    // Must be set before the first show, when the dialog picks its starting row.
    dialog->selectedToolGuid = small.guid;
    show();
    EXPECT_EQ(tree()->currentItem(), dialog->toolItem(small.hash));
}

TEST_F(ToolLibraryDialogTest, CategoryCommands)
{
    open(true);
    show();
    tree()->setCurrentItem(dialog->categoryItem("Vee"));
    child<QToolButton>("pbToolCopy")->click();
    // The category is made current again, so that the second copy is also taken from Vee and not
    // from the first copy. Its name is taken by then, so the result gets a number: "Vee (copy 0)".
    tree()->setCurrentItem(dialog->categoryItem("Vee"));
    child<QToolButton>("pbToolCopy")->click();
    EXPECT_TRUE(lib().groups.contains("Vee (copy)"));
    EXPECT_TRUE(lib().groups.contains("Vee (copy 0)"));
    EXPECT_NE(lib().groups["Vee (copy)"].tools.firstKey(), vbit.guid) << "copies get their own guids";

    // Deleting a category with tools asks first.
    tree()->setCurrentItem(dialog->categoryItem("Vee (copy)"));
    // The reply is the index of the button in the message box: 1 refuses the deletion, and 0
    // further down confirms it.
    messages.reply = 1; // No
    child<QToolButton>("pbToolDelete")->click();
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.at(0).title, "Delete Category");
    EXPECT_TRUE(lib().groups.contains("Vee (copy)"));
    messages.reply = 0;
    child<QToolButton>("pbToolDelete")->click();
    EXPECT_FALSE(lib().groups.contains("Vee (copy)"));
    // A single tool goes without a question.
    messages.asked.clear();
    select(small);
    child<QToolButton>("pbToolDelete")->click();
    EXPECT_TRUE(messages.asked.isEmpty());
    EXPECT_FALSE(lib().groups["Flat"].tools.contains(small.guid));

    // A taken name warns once and the old name comes back.
    ToolTreeItem* copy = dialog->categoryItem("Vee (copy 0)");
    ASSERT_TRUE(copy);
    // Changing the text of a row takes the same path as renaming it in place.
    copy->setText(0, "Flat");
    ASSERT_EQ(messages.asked.size(), 1);
    EXPECT_EQ(messages.asked.at(0).title, "Cannot Rename Category");
    EXPECT_EQ(messages.asked.at(0).text, "Category names must be unique.");
    EXPECT_EQ(copy->text(0), "Vee (copy 0)");
    EXPECT_TRUE(lib().groups.contains("Vee (copy 0)"));
    copy->setText(0, "Chamfer");
    EXPECT_TRUE(lib().groups.contains("Chamfer"));
    // The row keeps the category name as its id, which must follow the rename so that later
    // commands find the right group.
    EXPECT_EQ(copy->id, "Chamfer");

    // A new category is named in place; names that differ only in case stay apart.
    child<QToolButton>("pbCategoryAdd")->click();
    QTreeWidgetItem* pending = dialog->pendingCategoryItem();
    ASSERT_TRUE(pending);
    pending->setText(0, "flat");
    // The new category is entered into the library and the tree once pending events have run.
    QCoreApplication::processEvents();
    EXPECT_TRUE(lib().groups.contains("flat"));
    ASSERT_TRUE(dialog->categoryItem("flat"));
    EXPECT_NE(dialog->categoryItem("flat"), dialog->categoryItem("Flat"));
    // Still the one warning from the rename above: "flat" beside "Flat" raised none.
    EXPECT_EQ(messages.asked.size(), 1);
}

TEST_F(ToolLibraryDialogTest, ToolCommandsAndDragging)
{
    auto* chamfer = new Cut_Chamfer;
    chamfer->ToolDef = makeTool("project vee", 8, ToolKind_VBit);
    chamfer->ToolDef.projectTool = true;
    // A fixed guid, so that the copy made at the end can be shown to have another one.
    chamfer->ToolDef.guid = QStringLiteral("{00000000-0000-0000-0000-0000000000aa}");
    registry.AddCut(chamfer);
    open(true);
    show();

    // Adding a tool and cancelling leaves the library as it was.
    select(small);
    child<QToolButton>("pbToolAdd")->click();
    EXPECT_TRUE(dialog->isEditing());
    EXPECT_FALSE(ok()->isEnabled()) << "no OK while editing";
    // The new tool has a row while it is being edited. Cancelling removes the row, and the library
    // still holds its three tools.
    EXPECT_EQ(dialog->categoryItem("Flat")->childCount(), 4);
    child<QPushButton>("pbCancelChanges")->click();
    EXPECT_EQ(dialog->categoryItem("Flat")->childCount(), 3);
    EXPECT_EQ(lib().groups["Flat"].tools.size(), 3);

    // Applying an edit keeps the guid and moves the item to its new place.
    select(small);
    child<QToolButton>("pbEdit")->click();
    ASSERT_TRUE(dialog->isEditing());
    enter("sbToolDiameter", 20);
    child<QPushButton>("pbApplyChanges")->click();
    EXPECT_FALSE(dialog->isEditing());
    EXPECT_TRUE(ok()->isEnabled());
    // Looked up by the old guid, so this also shows that the edit did not replace the tool with a
    // new one.
    EXPECT_FLOAT_EQ(lib().groups["Flat"].tools[small.guid].diameter, 20.0f);
    EXPECT_TRUE(lib().modified);
    // The order is now 12 mm, 20 mm, quarter. The edited tool is recognised by its name, which is
    // still "3mm".
    EXPECT_TRUE(childTexts(dialog->categoryItem("Flat")).at(1).endsWith(": 3mm")) << "20 mm after 12 mm";

    // A project tool cannot be dragged.
    QTreeWidgetItem* projectItem = dialog->projectCategoryItem()->child(0);
    tree()->setCurrentItem(projectItem);
    QMimeData data;
    // The format Qt's item views use for their own drags. The payload is empty because the tree
    // does not take the tool from it.
    data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray());
    const QPoint from = tree()->visualItemRect(projectItem).center();
    QDragEnterEvent refused(from, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &refused);
    EXPECT_FALSE(refused.isAccepted());
    // A refused drag must leave no item behind that a later drop could move.
    EXPECT_EQ(tree()->draggedItem, nullptr);

    // A library tool dropped on another category moves there with a new guid.
    select(large);
    const QPoint target = tree()->visualItemRect(dialog->categoryItem("Vee")).center();
    // Enter, move and drop are sent in the order of a real drag. From here on, enter names this
    // event and hides the helper of the same name.
    QDragEnterEvent enter(target, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(target, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &move);
    QDropEvent drop(target, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree()->viewport(), &drop);
    EXPECT_FALSE(lib().groups["Flat"].tools.contains(large.guid));
    ASSERT_EQ(lib().groups["Vee"].tools.size(), 2);
    bool moved = false;
    // The guid changes with the move, so the tool is looked for by name in its new category.
    for (const cncToolDef& t : lib().groups["Vee"].tools)
        if (t.name == "12mm") moved = t.guid != large.guid;
    EXPECT_TRUE(moved);

    // A project tool copied becomes a library tool of its category.
    tree()->setCurrentItem(dialog->projectCategoryItem()->child(0));
    child<QToolButton>("pbToolCopy")->click();
    // A project tool has no library category of its own, so its copy goes to "Uncategorized",
    // which is created for it.
    ASSERT_TRUE(lib().groups.contains("Uncategorized"));
    const cncToolDef copied = lib().groups["Uncategorized"].tools.first();
    EXPECT_EQ(copied.name, "project vee (copy)");
    EXPECT_FALSE(copied.projectTool);
    EXPECT_NE(copied.guid, chamfer->ToolDef.guid);
}

TEST_F(ToolLibraryDialogTest, EditorDimensionRulesAndUnits)
{
    open(true);
    show();
    select(small);
    child<QToolButton>("pbEdit")->click();
    auto* kind = child<QComboBox>("cbToolType");
    auto* angle = child<QDoubleSpinBox>("sbIncludedAngle");

    // The list is in the order of the tool kinds, so a kind serves directly as an index.
    kind->setCurrentIndex(ToolKind_VBit);
    enter("sbToolDiameter", 6.35f);
    angle->setValue(60);
    // Half the diameter over the tangent of half the angle: 3.175 / tan(30°) = 5.499.
    EXPECT_NEAR(shown("sbFluteLength"), 5.499f, 0.0005f);

    kind->setCurrentIndex(ToolKind_TaperedEndMill);
    EXPECT_EQ(angle->value(), 30.0);
    enter("sbTipDiameter", 1);
    // The taper runs from the tip to the full diameter at 15 degrees a side: (6.35 - 1) / 2 /
    // tan(15°) = 9.983.
    EXPECT_NEAR(shown("sbFluteLength"), 9.983f, 0.0005f);

    kind->setCurrentIndex(ToolKind_TaperedBallMill);
    enter("sbRadius", 0.5f);
    // The cone meets the ball where both have the same slope. With radius 0.5 and 15 degrees a
    // side, the ball adds 0.5 * (1 - sin 15°) = 0.371 and the cone (3.175 - 0.5 * cos 15°) /
    // tan(15°) = 10.047, together 10.417.
    EXPECT_NEAR(shown("sbFluteLength"), 10.417f, 0.0005f);

    kind->setCurrentIndex(ToolKind_BallMill);
    enter("sbToolDiameter", 6);
    enter("sbFluteLength", 2);
    // The flutes of a ball mill cannot be shorter than its radius, so the 2 entered for a 6 mm
    // tool becomes 3.
    EXPECT_FLOAT_EQ(shown("sbFluteLength"), 3.0f);

    kind->setCurrentIndex(ToolKind_Drill);
    EXPECT_EQ(angle->value(), 118.0);
    // A drill shows its advance per turn in place of the chip load, so one label appears as the
    // other goes.
    EXPECT_FALSE(child<QLabel>("lblSpindleAdvance")->isHidden());
    EXPECT_EQ(child<QLabel>("lblSpindleAdvance")->text(), "Feed Per Revolution");
    EXPECT_TRUE(child<QLabel>("lblChipLoad")->isHidden());

    kind->setCurrentIndex(ToolKind_Scribe);
    // A scribe is dragged and does not turn, so choosing it sets one flute and no spindle speed,
    // and the chip load reads "Drag". Going back to an end mill must supply a speed again.
    EXPECT_EQ(child<QSpinBox>("sbFluteCount")->value(), 1);
    EXPECT_EQ(child<QDoubleSpinBox>("sbSpindleSpeed")->value(), 0.0);
    EXPECT_EQ(child<QLabel>("lblChipLoadVal")->text(), "Drag");
    kind->setCurrentIndex(ToolKind_EndMill);
    EXPECT_EQ(child<QDoubleSpinBox>("sbSpindleSpeed")->value(), 1000.0) << "a spindle at rest gets 1000";

    // Feeds in the tool's unit, converted when the tool changes units.
    auto* feed = child<QDoubleSpinBox>("sbFeedRate");
    child<QSpinBox>("sbFluteCount")->setValue(2);
    feed->setValue(1000);
    child<QDoubleSpinBox>("sbSpindleSpeed")->setValue(10000);
    // Feed over speed times flutes: 1000 / (10000 * 2) = 0.05.
    EXPECT_EQ(child<QLabel>("lblChipLoadVal")->text(), "0.05 mm/tooth");
    child<QDoubleSpinBox>("sbSpindleSpeed")->setValue(0);
    // With the spindle at 0 the chip load would be a division by zero, so a word is shown in place
    // of a number.
    EXPECT_EQ(child<QLabel>("lblChipLoadVal")->text(), "Invalid");
    feed->setValue(600);
    EXPECT_EQ(feed->suffix(), "mm/m");
    child<QComboBox>("cbToolUnits")->setCurrentIndex(0);
    EXPECT_EQ(child<QNumEntry>("sbToolDiameter")->suffix(), "in");
    EXPECT_EQ(feed->suffix(), "in/m");
    // The feed keeps its physical value when the units change: 600 / 25.4 = 23.62.
    EXPECT_NEAR(feed->value(), 23.62, 0.005);
    child<QPushButton>("pbCancelChanges")->click();
    // Edits stay in the form until they are applied, so the library still has the original 3 mm.
    EXPECT_FLOAT_EQ(lib().groups["Flat"].tools[small.guid].diameter, 3.0f) << "cancelled";
}

TEST_F(ToolLibraryDialogTest, ValidityMarks)
{
    open(true);
    show();
    select(small);
    auto* length = child<QLabel>("lblValidFluteLength");
    EXPECT_FALSE(marked(length));
    child<QToolButton>("pbEdit")->click();
    child<QComboBox>("cbToolType")->setCurrentIndex(ToolKind_BallMill);
    enter("sbToolDiameter", 6);
    // A ball mill shorter than its radius, past the rule: the mark shows.
    child<QNumEntry>("sbFluteLength")->setValue(2, UnitMillimetres);
    // Moving over an entry of the list makes the form check and draw the tool again, without
    // touching the length.
    emit child<QComboBox>("cbToolType")->highlighted(ToolKind_BallMill);
    EXPECT_TRUE(marked(length));
    EXPECT_TRUE(child<QLabel>("lToolImage")->pixmap().isNull()) << "an invalid tool is not drawn";
    // Entered properly this time: the rule raises the length to 3, so the mark goes and the
    // picture returns.
    enter("sbFluteLength", 2);
    EXPECT_FALSE(marked(length));
    EXPECT_FALSE(child<QLabel>("lToolImage")->pixmap().isNull());
}

TEST_F(ToolLibraryDialogTest, CloseKeepsCancelRollsBack)
{
    open(true);
    show();
    select(small);
    child<QToolButton>("pbToolDelete")->click();
    ASSERT_TRUE(lib().modified);
    dialog->close(); // the window's close button
    // The result reads as rejected, yet the changes are saved. Do not take the result alone as a
    // sign that the library is unchanged.
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    // Read into a separate object, so the check sees the file and not the library in memory.
    cncToolLibrary saved;
    ASSERT_TRUE(saved.Load(file("Wood.tools")));
    EXPECT_FALSE(saved.groups["Flat"].tools.contains(small.guid)) << "closing keeps the changes like OK";
    EXPECT_GT(prefs.ToolLibSizeX, 0.0f);

    // A value that no stored size would have, so anything written on Cancel would show.
    prefs.ToolLibSizeX = -1;
    open(true);
    show();
    select(large);
    child<QToolButton>("pbToolDelete")->click();
    dialog->reject();
    EXPECT_TRUE(lib().groups["Flat"].tools.contains(large.guid)) << "Cancel rolls back";
    EXPECT_FALSE(lib().modified);
    EXPECT_EQ(prefs.ToolLibSizeX, -1.0f) << "no size stored on Cancel";
}

TEST_F(ToolLibraryDialogTest, ASwitchedLibraryWaitsForOk)
{
    auto* profile = new Cut_Profile;
    profile->ToolDef = makeTool("op tool", 4);
    profile->ToolDef.projectTool = true;
    registry.AddCut(profile);
    // The bytes of the file before any dialog opens, to show that switching libraries writes
    // nothing early.
    const QByteArray woodOnDisk = [this] {
        QFile f(file("Wood.tools"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    // Cancel comes first because it leaves Wood as it was. The OK pass saves Wood without the 3 mm
    // tool, so the order cannot be swapped.
    for (bool accept : { false, true }) {
        SCOPED_TRACE(accept ? "OK" : "Cancel");
        open(true);
        show();
        select(small);
        child<QToolButton>("pbToolDelete")->click();
        // The project tool edited too.
        tree()->setCurrentItem(dialog->projectCategoryItem()->child(0));
        child<QToolButton>("pbEdit")->click();
        // Changes the project tool from 4 to 5. The operation keeps its 4 until OK.
        enter("sbToolDiameter", 5);
        child<QPushButton>("pbApplyChanges")->click();

        auto* choice = child<QComboBox>("cmbLibraryChoice");
        choice->setCurrentIndex(choice->findText("Metal"));
        EXPECT_TRUE(lib().groups.contains("Steel"));
        QFile f(file("Wood.tools"));
        f.open(QIODevice::ReadOnly);
        EXPECT_EQ(f.readAll(), woodOnDisk) << "nothing written before OK";
        EXPECT_FLOAT_EQ(profile->ToolDef.diameter, 4.0f) << "nothing pushed before OK";
        // Back again: the edits are still there.
        choice->setCurrentIndex(choice->findText("Wood"));
        // The file still holds the tool, so its absence shows that the dialog keeps the edits of a
        // library it has switched away from.
        EXPECT_FALSE(lib().groups["Flat"].tools.contains(small.guid));
        ASSERT_TRUE(dialog->projectCategoryItem());
        EXPECT_TRUE(dialog->projectCategoryItem()->child(0)->text(0).contains("5"));
        // Leaves Metal as the current library, so the end of the dialog has to deal with edits in
        // one that is no longer shown.
        choice->setCurrentIndex(choice->findText("Metal"));

        // Drops the events caused by the switching, so the check below sees just those from OK or
        // Cancel.
        window.events.clear();
        if (accept)
            dialog->accept();
        else
            dialog->reject();
        cncToolLibrary saved;
        ASSERT_TRUE(saved.Load(file("Wood.tools")));
        // After OK the tool is gone from Wood's file, even though Metal was current. After Cancel
        // it is still there.
        EXPECT_EQ(saved.groups["Flat"].tools.contains(small.guid), !accept);
        EXPECT_FLOAT_EQ(profile->ToolDef.diameter, accept ? 5.0f : 4.0f);
        EXPECT_EQ(window.events.contains(1017), accept);
        // OK stays with Metal, while Cancel returns to Wood, the library loaded when the dialog
        // opened.
        EXPECT_EQ(NormalizePath(lib().path), NormalizePath(file(accept ? "Metal.tools" : "Wood.tools")));
        if (accept) {
            EXPECT_EQ(prefs.LastLibraryPath, NormalizePath(file("Metal.tools")));
        } else {
            EXPECT_EQ(device->LastDevLibraryPath, NormalizePath(file("Wood.tools")));
        }
    }
}

TEST_F(ToolLibraryDialogTest, LibraryChoiceFilesAndRemoval)
{
    open(true);
    show();
    auto* choice = child<QComboBox>("cmbLibraryChoice");
    // The entry for no library, plus the two recent files from SetUp.
    ASSERT_EQ(choice->count(), 3);
    EXPECT_EQ(choice->itemText(0), "<No Library>");
    EXPECT_EQ(choice->itemText(1), "Metal");
    EXPECT_EQ(choice->currentText(), "Wood");
    EXPECT_EQ(child<QLabel>("lblToolLibPath")->text(), lib().path);

    // "<No Library>" loads nothing and returns to the library still loaded.
    choice->setCurrentIndex(0);
    EXPECT_TRUE(lib().groups.contains("Flat"));
    EXPECT_EQ(choice->currentText(), "Wood");
    EXPECT_TRUE(device->LastDevLibraryPath.isEmpty());

    // A new library: written empty, listed, its path not shown until loaded.
    chooser.replies << QStringList { file("Fresh") };
    child<QPushButton>("pbNewLibrary")->click();
    ASSERT_EQ(chooser.requests.size(), 1);
    EXPECT_EQ(chooser.requests.at(0).title, "New Tool Library");
    EXPECT_EQ(chooser.requests.at(0).mode, SaveFile);
    EXPECT_TRUE(QFileInfo::exists(file("Fresh.tools")));
    EXPECT_TRUE(lib().groups.isEmpty());
    EXPECT_EQ(choice->currentText(), "Fresh");
    EXPECT_TRUE(child<QLabel>("lblToolLibPath")->text().isEmpty());

    // Loading a library through the chooser.
    chooser.replies << QStringList { file("Metal.tools") };
    child<QPushButton>("pbLoadLibrary")->click();
    EXPECT_TRUE(lib().groups.contains("Steel"));
    EXPECT_EQ(choice->currentText(), "Metal");

    // The default library or one another device uses cannot be removed.
    auto* remove = child<QPushButton>("pbRemoveLibrary");
    prefs.LastLibraryPath = NormalizePath(file("Metal.tools"));
    // The remove button is updated when the choice changes, so after each change of the
    // preferences the test switches to Wood and back to Metal.
    choice->setCurrentIndex(choice->findText("Wood"));
    choice->setCurrentIndex(choice->findText("Metal"));
    EXPECT_FALSE(remove->isEnabled());
    // Cleared so that the other device becomes the one reason to refuse the removal.
    prefs.LastLibraryPath.clear();
    auto* other = new UserDeviceDef;
    other->LastDevLibraryPath = NormalizePath(file("Metal.tools"));
    prefs.DeviceList.append(other);
    choice->setCurrentIndex(choice->findText("Wood"));
    choice->setCurrentIndex(choice->findText("Metal"));
    EXPECT_FALSE(remove->isEnabled());
    other->LastDevLibraryPath.clear();
    choice->setCurrentIndex(choice->findText("Wood"));
    choice->setCurrentIndex(choice->findText("Metal"));
    ASSERT_TRUE(remove->isEnabled());
    remove->click();
    EXPECT_EQ(choice->findText("Metal"), -1);
    // Removal takes the path off the recent list at once, but only for as long as the dialog is
    // not cancelled.
    EXPECT_FALSE(prefs.ToolLibraries.contains(NormalizePath(file("Metal.tools"))));
    EXPECT_TRUE(QFileInfo::exists(file("Metal.tools"))) << "the file stays";

    // Cancelled: the removed library is listed again.
    dialog->reject();
    EXPECT_TRUE(prefs.ToolLibraries.contains(NormalizePath(file("Metal.tools"))));
}

TEST_F(ToolLibraryDialogTest, AMissingFileEmptiesTheLibraryAtFirstShow)
{
    // SetUp has loaded the file already, so its tools are still in memory when the file goes. The
    // first show reads it again and finds nothing.
    QFile::remove(file("Wood.tools"));
    open(true);
    EXPECT_TRUE(lib().groups.contains("Flat")) << "not before the first show";
    show();
    EXPECT_TRUE(lib().groups.isEmpty());
    EXPECT_EQ(tree()->topLevelItemCount(), 0);
}

TEST_F(ToolLibraryDialogTest, SpecUrlOpensOnlyHttpsPages)
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &recorder, "open");
    // The file scheme is redirected as well, so a file address that got through would be recorded
    // and fail the test, and not open on the desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &recorder, "open");
    open(true);
    show();
    select(small);
    auto* url = child<QLineEdit>("leToolSpecURL");
    auto* button = child<QPushButton>("pbURL");
    for (const char* text : { "example.com/bits", "https://example.com/a", "file:///x?https://" }) {
        url->setText(QString::fromLatin1(text));
        button->click();
    }
    // The recorder is local to this test, so both handlers are removed before it is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    EXPECT_EQ(
        recorder.opened, (QList<QUrl> { QUrl("https://example.com/bits"), QUrl("https://example.com/a") }));
}

TEST_F(ToolLibraryDialogTest, ViewedKindAndUnitsReadAsPlainText)
{
    // The view state's style sheet comes from the theme.
    Core_Theme theme;
    ASSERT_TRUE(theme.loadBuiltIn(false));
    UiStyle style;
    style.setTheme(&theme);
    UiStyle* savedStyle = theApp.uiStyle;
    theApp.uiStyle = &style;
    open(true);
    show();
    select(inch);
    QCoreApplication::processEvents();
    for (const char* name : { "cbToolType", "cbToolUnits" }) {
        QComboBox* box = child<QComboBox>(name);
        ASSERT_FALSE(box->isEnabled()) << name << " is shown, not edited";
        // The colours are judged from the drawn pixels, since the style sheet decides how a
        // disabled box really looks.
        const QImage image = box->grab().toImage();
        int dark = 0;
        int darkest = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int lightness = image.pixelColor(x, y).lightness();
                dark += lightness < 80 ? 1 : 0;
                darkest = std::min(darkest, lightness);
            }
        // Fewer than a fifth of the pixels may be dark: in a box of 100 by 20 that is under 400 of
        // 2000. The text stays below this, while a dark background would not.
        EXPECT_LT(dark, image.width() * image.height() / 5) << name << ": a light box";
        // At least one pixel must be really dark, which greyed text would not give.
        EXPECT_LT(darkest, 60) << name << ": dark text, not greyed";
    }
    // The dialog is destroyed while the local style and theme still exist, and the application's
    // own style is put back after that.
    dialog.reset();
    theApp.uiStyle = savedStyle;
}

TEST_F(ToolLibraryDialogTest, AToolListsItsOwnSize)
{
    // 1/32 in kept as millimetres rounded to four decimals, as libraries
    // written before hold it.
    cncToolDef tiny = makeTool("tiny", 0.7937f, ToolKind_EndMill, false);
    cncToolLibrary shop;
    shop.path = file("Shop.tools");
    shop.AddGroup("Small");
    shop.AddTool("Small", tiny);
    ASSERT_TRUE(shop.Save());
    ASSERT_TRUE(lib().Load(shop.path));
    open(true);
    show();
    ToolTreeItem* item = dialog->toolItem(tiny.hash);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(0), "End Mill, 1/32 in : tiny");
}

TEST_F(ToolLibraryDialogTest, Screenshot)
{
    open(true);
    dialog->selectedToolGuid = vbit.guid;
    show();
    // The row is made current explicitly, so that the picture shows the V-bit's form and drawing.
    tree()->setCurrentItem(dialog->toolItem(vbit.hash));
    QCoreApplication::processEvents();
    EXPECT_FALSE(child<QLabel>("lToolImage")->pixmap().isNull()) << "a valid tool is drawn";
    savePicture(dialog.get(), "ToolLibraryDialog.png");
}

} // namespace

#include "ToolLibraryDialogTest.moc"
