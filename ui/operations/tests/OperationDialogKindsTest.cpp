// The dialog of every operation kind: its title, the rows its form shows,
// and the choices that differ by kind.
#include "OperationEditorTestSupport.h"

#include "cnc/OperationType.h"
#include "ui/operations/CreateOperation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>

namespace {

// CreateOperation returns null for kinds 19 and 20, so these two are built directly. That way the
// dialog can be opened for the whole range 0 to 20, and the caller owns the result in all three
// cases.
std::unique_ptr<CutSetting> operationOfKind(int kind)
{
    if (kind == OpType_Image) return std::make_unique<ImageKindOperation>();
    if (kind == OpType_None) return std::make_unique<CutSetting>();
    return std::unique_ptr<CutSetting>(CreateOperation(kind));
}

QStringList itemTexts(const QComboBox* combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

// Reads the value stored with an entry, not its position. An entry without a number would come out
// as 0.
QList<int> itemData(const QComboBox* combo)
{
    QList<int> data;
    for (int i = 0; i < combo->count(); ++i)
        data << combo->itemData(i).toInt();
    return data;
}

// Indexed by kind, 0 to 20, so the order must follow the kind numbers. The last two entries share
// the title of an operation that cannot be edited.
const char* const expectedTitles[] = {
    "Profile Operation",
    "Pocket Operation",
    "Rest Pocket Operation",
    "Drill Operation",
    "Dogbone Slot Operation",
    "Chamfer Profile Operation",
    "Female Inlay Operation",
    "Male Inlay Operation",
    "Fluting Operation",
    "Surfacing Operation",
    "Face Operation",
    "Bore Operation",
    "3D Relief Finishing Operation",
    "3D Relief Roughing Operation",
    "Texturing Operation",
    "VCarving Operation",
    "VCarve Clearing Operation",
    "VCarve Inlay Plug Operation",
    "VCarve Inlay Pocket Operation",
    "Invalid CNC Operation",
    "Invalid CNC Operation",
};

// Rows by the kinds that show them.
struct RowCase
{
    // Shown in a failure's trace; the widget itself is looked up by objectName.
    const char* name;
    const char* objectName;
    QList<int> kinds;
};

// Counts from 0 to 18 and so never includes 19 or 20. Even allBut({}), used for the spindle speed,
// therefore expects the row to be hidden for those two kinds.
QList<int> allBut(const QList<int>& excluded)
{
    QList<int> kinds;
    for (int k = 0; k <= 18; ++k)
        if (!excluded.contains(k)) kinds << k;
    return kinds;
}

} // namespace

TEST_F(OperationEditorTest, EachKindOpensWithItsTitleAndRows)
{
    const QList<RowCase> rows {
        { "clearing pattern", "cbClearingPattern", { 1, 2, 6, 9, 12, 13, 16 } },
        { "outline pass", "cbOutlinePass", { 1, 2, 6, 9 } },
        { "cut order", "cbCutOrder", { 1, 2, 6, 9, 10, 13, 15, 16, 17, 18 } },
        { "cut direction", "cbCutDirection", allBut({ 3, 5, 8, 10, 14 }) },
        { "side", "cbSide", { 0, 5 } },
        { "stock to leave", "neStockToLeave", { 0, 1, 2, 11, 13, 14 } },
        { "tool path", "cbToolPath", { 0, 1, 2, 6, 9, 10 } },
        { "clearing tool diameter", "neClearToolDiameter", { 2 } },
        { "final depth", "neFinalDepth", allBut({ 5, 14, 15, 17, 18 }) },
        { "depth per pass", "nePassDepth", allBut({ 3, 12, 14 }) },
        { "entry type", "cbEntryType", allBut({ 3, 4, 8, 11, 12, 14 }) },
        { "stepover", "sbStepoverPercent", allBut({ 0, 3, 5, 7, 8, 11 }) },
        { "initial feed scale", "sbInitialFeedScale", { 1, 2, 6, 13, 16 } },
        { "initial feed scale switch", "cbUseInitialFeedScale", { 1, 2, 6, 13, 16 } },
        { "ramp feed", "sbRampFeed", allBut({ 3, 8, 10 }) },
        { "chip load", "lblChipLoad", allBut({ 3 }) },
        { "spindle speed", "sbSpindleSpeed", allBut({}) },
        { "pattern picture", "lblPatternPicture", allBut({ 8, 11 }) },
        { "cut picture", "lblCutPicture", { 0, 1, 2, 4, 6, 7, 9, 10, 11, 12, 13, 16 } },
        { "tabs group", "gbTabs", { 0, 7 } },
    };

    for (int kind = 0; kind <= 20; ++kind) {
        SCOPED_TRACE(kind);
        std::unique_ptr<CutSetting> operation = operationOfKind(kind);
        ASSERT_TRUE(operation);
        // Declared after the operation, so the dialog is destroyed first, while the operation it
        // was opened on still exists.
        auto dialog = openDialog(operation.get());
        EXPECT_EQ(dialog->windowTitle(), QLatin1String(expectedTitles[kind]));
        CNCOperationWidget* page = dialog->page;
        ASSERT_TRUE(page);
        for (const RowCase& row : rows) {
            SCOPED_TRACE(row.name);
            QWidget* field = page->findChild<QWidget*>(QLatin1String(row.objectName));
            ASSERT_TRUE(field);
            // isVisibleTo asks whether the field would show if the page did, so the answer does
            // not depend on the dialog being on the screen. For "side" it must be true for kinds 0
            // and 5 and false for the other nineteen.
            EXPECT_EQ(field->isVisibleTo(page), row.kinds.contains(kind));
            // A label has to appear and vanish with its field. Not all fields need a registered
            // row or a label, so both are tested before use.
            if (const CNCWidgetHelper::RowInfo* info = page->rowInfo(field); info && info->label) {
                EXPECT_EQ(info->label->isVisibleTo(page), row.kinds.contains(kind));
            }
        }
        if (kind >= 19) {
            // Goes through all rows the page has registered, so a row missing from the table above
            // is covered here as well.
            for (const auto& entry : page->registeredRows())
                EXPECT_FALSE(entry.first->isVisibleTo(page));
            EXPECT_TRUE(page->lblPatternPicture->pixmap().isNull());
            EXPECT_TRUE(page->lblCutPicture->pixmap().isNull());
        } else if (kind != OpType_Bore && kind != OpType_Drill && kind != OpType_Chamfer
            && kind != OpType_Flute && kind != OpType_Texturing) {
            // Bores and flutes hide this picture. Drills, chamfers and texturing do show its row
            // according to the table, but whether a picture is loaded for them is left unchecked.
            EXPECT_FALSE(page->lblPatternPicture->pixmap().isNull());
        }
    }
}

TEST_F(OperationEditorTest, KindsOfferTheirOwnChoices)
{
    std::unique_ptr<CutSetting> female(CreateOperation(OpType_FemalePocket));
    auto femaleDialog = openDialog(female.get());
    EXPECT_EQ(itemTexts(femaleDialog->page->cbOutlinePass), QStringList({ "Before", "After" }));
    // The first choice here carries 1, not 0, because the kind leaves out the entry that a profile
    // lists with 0. Position and stored value differ, so code that took the index for the value
    // would store the wrong pass.
    EXPECT_EQ(itemData(femaleDialog->page->cbOutlinePass), QList<int>({ 1, 2 }));

    std::unique_ptr<CutSetting> chamfer(CreateOperation(OpType_Chamfer));
    auto chamferDialog = openDialog(chamfer.get());
    EXPECT_EQ(itemTexts(chamferDialog->page->cbSide), QStringList({ "Inside", "Outside" }));
    // The same shift: Inside is at position 0 but stands for 1, while a profile's list starts with
    // -1 and 0 before these two.
    EXPECT_EQ(itemData(chamferDialog->page->cbSide), QList<int>({ 1, 2 }));

    std::unique_ptr<CutSetting> profile(CreateOperation(OpType_Profile));
    auto profileDialog = openDialog(profile.get());
    EXPECT_EQ(itemData(profileDialog->page->cbSide), QList<int>({ -1, 0, 1, 2 }));
    EXPECT_EQ(itemData(profileDialog->page->cbOutlinePass), QList<int>({ 0, 1, 2 }));
    // Spiral entries suit a profile but not a pocket.
    EXPECT_EQ(itemData(profileDialog->page->cbEntryType), QList<int>({ 0, 1, 2 }));
    std::unique_ptr<CutSetting> pocket(CreateOperation(OpType_Pocket));
    auto pocketDialog = openDialog(pocket.get());
    EXPECT_EQ(itemData(pocketDialog->page->cbEntryType), QList<int>({ 0, 1 }));
}

TEST_F(OperationEditorTest, NullOperationOpensWithoutPage)
{
    CNCOperationDialog dialog;
    // A title set beforehand shows that setOperation(nullptr) replaces it rather than leaving
    // whatever was there.
    dialog.setWindowTitle(QStringLiteral("before"));
    dialog.setOperation(nullptr);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Invalid CNC Operation"));
    EXPECT_TRUE(okButton(dialog)->isEnabled());
    // indexOf gives -1 for a widget the layout does not hold, so no page was put into the dialog.
    EXPECT_EQ(dialog.layout()->indexOf(dialog.page), -1);
    dialog.storeToOperation(nullptr); // changes nothing, and must not crash
}
