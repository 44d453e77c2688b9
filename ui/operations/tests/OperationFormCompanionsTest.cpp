// The form's row registry, its pictures, the header's layer button with the
// layer chooser, and the dialog on the screen.
#include "OperationEditorTestSupport.h"

#include "cnc/Cut_Pocket.h"
#include "cnc/OperationType.h"
#include "controls/FieldWarning.h"
#include "ui/operations/widgets/LayerGridChooser.h"
#include "ui/operations/widgets/OperationHeader.h"
#include "ui/operations/widgets/OperationPictures.h"

#include <QApplication>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScreen>
#include <QTimer>

namespace {

// Distinct icons, so that a button's icon names its layer.
QList<QIcon> numberedIcons()
{
    QList<QIcon> icons;
    for (int i = 0; i < 32; ++i) {
        // Hues run from 0 to 31 * 11 = 341, below the 360 where they would wrap, so no two layers
        // share a colour.
        QPixmap swatch(32, 32);
        swatch.fill(QColor::fromHsv(i * 11, 200, 200));
        icons << QIcon(swatch);
    }
    return icons;
}

int gridRowOf(QGridLayout* grid, QWidget* widget)
{
    // Starts at -1, a row no placed widget can have, so a failed lookup is not mistaken for row 0.
    int row = -1, column = 0, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(widget), &row, &column, &rowSpan, &columnSpan);
    return row;
}

// Runs one step on the next modal dialog once it is shown.
void onNextModal(std::function<void(QDialog*)> step)
{
    // A modal dialog blocks its caller, so the step is queued beforehand and runs inside the
    // dialog's own event loop. Call this before the click that opens the dialog, and let the step
    // close it, or that click does not return.
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        step(dialog);
    });
}

} // namespace

TEST(CNCWidgetHelper, InsertedRowsMoveTheRowsBelow)
{
    CNCWidgetHelper form;
    auto* grid = new QGridLayout(&form);
    auto* first = new QLabel(&form);
    auto* second = new QLabel(&form);
    auto* third = new QLabel(&form);
    // QGridLayout reports one row even when it is empty, so a plain row count would start at 1.
    // The checks below expect this first row at 0.
    form.addRow(CNCWidgetHelper::appendRowIndex(grid), QStringLiteral("First"), first, grid, 1);
    form.addRow(CNCWidgetHelper::appendRowIndex(grid), QStringLiteral("Second"), second, grid, 1);
    form.addRow(CNCWidgetHelper::appendRowIndex(grid), QStringLiteral("Third"), third, grid, 1);

    auto* inserted = new QLabel(&form);
    // The new row takes row 1, which pushes the second from 1 to 2 and the third from 2 to 3. The
    // labels have to move along with their fields, which the last check of this group covers.
    form.insertRowAfter(first, QStringLiteral("Inserted"), inserted, grid, 1);
    EXPECT_EQ(gridRowOf(grid, first), 0);
    EXPECT_EQ(gridRowOf(grid, inserted), 1);
    EXPECT_EQ(gridRowOf(grid, second), 2);
    EXPECT_EQ(gridRowOf(grid, third), 3);
    EXPECT_EQ(gridRowOf(grid, form.rowInfo(third)->label), 3);

    auto* afterLast = new QLabel(&form);
    form.insertRowAfter(third, QStringLiteral("After last"), afterLast, grid, 1);
    EXPECT_EQ(gridRowOf(grid, afterLast), 4);

    // This label was never added to the form, so there is no row to insert after. The new row then
    // goes to the end, at 5, and the rows already there stay where they are.
    QLabel stranger;
    auto* appended = new QLabel(&form);
    form.insertRowAfter(&stranger, QStringLiteral("Appended"), appended, grid, 1);
    EXPECT_EQ(gridRowOf(grid, appended), 5);
    EXPECT_EQ(gridRowOf(grid, third), 3);
}

TEST(CNCWidgetHelper, RowsEnableAndRelabelWithTheirWarning)
{
    CNCWidgetHelper form;
    auto* grid = new QGridLayout(&form);
    auto* field = new QLineEdit(&form);
    auto* warning = new FieldWarning(&form);
    form.addRow(0, QStringLiteral("Depth"), field, grid, 1, QStringLiteral("How deep"), warning);
    EXPECT_EQ(field->toolTip(), QStringLiteral("How deep"));
    EXPECT_TRUE(form.rowInfo(field)->label->toolTip().isEmpty());

    // One call has to reach the three widgets of the row: the field, its label and its warning.
    form.setRowEnabled(field, false);
    EXPECT_FALSE(field->isEnabled());
    EXPECT_FALSE(warning->isEnabled());
    EXPECT_FALSE(form.rowInfo(field)->label->isEnabled());
    form.setRowLabel(field, QStringLiteral("Depth to Leave"));
    EXPECT_EQ(form.rowInfo(field)->label->text(), QStringLiteral("Depth to Leave"));

    QLineEdit unregistered;
    form.setRowEnabled(&unregistered, false); // changes nothing
    EXPECT_TRUE(unregistered.isEnabled());
}

TEST(CNCWidgetHelper, PictureColumnsFillAnEmptyGridFromTheLeft)
{
    CNCWidgetHelper form;
    auto* grid = new QGridLayout(&form);
    auto* left = new QLabel(&form);
    auto* right = new QLabel(&form);
    // An empty QGridLayout also reports one column, so counting columns alone would leave column 0
    // blank and put this picture in column 1.
    form.addPictureColumn(QStringLiteral("Pattern"), left, grid, 1);
    form.addPictureColumn(QStringLiteral("Cut"), right, grid, 1);
    int row = 0, column = -1, rowSpan = 0, columnSpan = 0;
    grid->getItemPosition(grid->indexOf(left), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, 0);
    grid->getItemPosition(grid->indexOf(right), &row, &column, &rowSpan, &columnSpan);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(right->maximumHeight(), 128);
    EXPECT_EQ(form.rowInfo(right)->label->text(), QStringLiteral("Cut"));
}

TEST_F(OperationEditorTest, DarkThemeTakesTheDarkPictures)
{
    // The dark name ends in "_Dark__256.png" and so cannot satisfy this check, which relies on no
    // dark theme being active at this point.
    EXPECT_TRUE(operationPicturePath(QStringLiteral("Pocket_Offset"))
                    .endsWith(QLatin1String("Pocket_Offset__256.png")));
    Core_Theme dark;
    ASSERT_TRUE(dark.loadBuiltIn(true));
    theApp.theme = &dark;
    EXPECT_TRUE(
        operationPicturePath(QStringLiteral("Pocket_Offset")).endsWith(QLatin1String("_Dark__256.png")));
    // The file's 256 pixels at a ratio of 2 make 128 logical pixels, the same as the height limit
    // of a picture column.
    const QPixmap picture = loadOperationPicture(QStringLiteral("Pocket_Offset"), 2.0);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(256, 256));
    EXPECT_DOUBLE_EQ(picture.devicePixelRatio(), 2.0);
    // The theme object is local to this test, so the application must let go of it before the body
    // ends. TearDown then puts the saved theme back.
    theApp.theme = nullptr;
}

TEST(OperationPictures, ToolKindsHaveTheirPictures)
{
    InitOperationsWidgetsResources();
    for (int kind = 0; kind < 8; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_FALSE(QPixmap(ToolKindIconPath(kind)).isNull());
    }
    // Kinds 0 to 7 have pictures. The neighbours on both sides, 8 and -1, must give an empty path
    // instead of reading past the range.
    EXPECT_TRUE(ToolKindIconPath(8).isEmpty());
    EXPECT_TRUE(ToolKindIconPath(-1).isEmpty());
}

TEST_F(OperationEditorTest, LayerChooserChecksTheChosenLayerOnce)
{
    SetLayerIcons(numberedIcons());
    LayerGridChooser chooser;
    // Has to be set before the first show, which is when the chooser turns it into a checked
    // button.
    chooser.chosenLayer = 4;
    chooser.show();
    EXPECT_TRUE(chooser.layerButton(4)->isChecked());
    // Equal cache keys mean the button holds the very icon from the list, not just one that looks
    // alike.
    EXPECT_EQ(chooser.layerButton(9)->icon().cacheKey(), LayerIcon(9).cacheKey());
    // The slot is called by its name, with the layer in two digits, so renaming a slot or button
    // breaks this call at run time and not at compile time.
    QMetaObject::invokeMethod(&chooser, "on_pbLayer12_clicked");
    EXPECT_FALSE(chooser.layerButton(4)->isChecked());
    EXPECT_TRUE(chooser.layerButton(12)->isChecked());
    // Clicking the layer that is already chosen must leave it checked, since one layer is to stay
    // chosen.
    QMetaObject::invokeMethod(&chooser, "on_pbLayer12_clicked");
    EXPECT_TRUE(chooser.layerButton(12)->isChecked());
    EXPECT_EQ(chooser.chosenLayer, 12);

    // Shown again: the icons and checks stay as the user left them.
    chooser.hide();
    // Both inputs are changed while the chooser is hidden. If showing it again reloaded them,
    // button 9 would lose its icon and the check would move from 12 to 3.
    SetLayerIcons({});
    chooser.chosenLayer = 3;
    chooser.show();
    EXPECT_TRUE(chooser.layerButton(12)->isChecked());
    EXPECT_FALSE(chooser.layerButton(3)->isChecked());
    EXPECT_FALSE(chooser.layerButton(9)->icon().isNull());
}

TEST_F(OperationEditorTest, LayerChooserOutsideTheCutLayers)
{
    LayerGridChooser chooser;
    // Layer 30 matches no button, so the chooser opens with nothing checked. The first click must
    // then work without a previous button to uncheck.
    chooser.chosenLayer = 30;
    chooser.show();
    for (int i = 0; i < LayerGridChooser::LayerButtonCount; ++i)
        EXPECT_FALSE(chooser.layerButton(i)->isChecked());
    QMetaObject::invokeMethod(&chooser, "on_pbLayer02_clicked");
    // Adding up the checked states proves that exactly one button is checked, and the last line
    // proves which.
    int checked = 0;
    for (int i = 0; i < LayerGridChooser::LayerButtonCount; ++i)
        checked += chooser.layerButton(i)->isChecked();
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(chooser.layerButton(2)->isChecked());
}

TEST_F(OperationEditorTest, HeaderLayerButtonShowsTheChosenLayer)
{
    SetLayerIcons(numberedIcons());
    OperationHeader header;
    header.layerIndex = 5;
    onNextModal([](QDialog* dialog) {
        auto* chooser = qobject_cast<LayerGridChooser*>(dialog);
        ASSERT_TRUE(chooser);
        EXPECT_EQ(chooser->chosenLayer, 5);
        // The click changes the choice inside the chooser, and accepting is what carries 7 over to
        // the header and its button.
        chooser->layerButton(7)->click();
        chooser->accept();
    });
    header.pbLayer->click();
    EXPECT_EQ(header.layerIndex, 7);
    EXPECT_EQ(header.pbLayer->icon().cacheKey(), LayerIcon(7).cacheKey());

    // A tool layer comes back unchanged, with no swatch.
    header.layerIndex = 30;
    // Accepted without a click, so 30 must pass through the chooser untouched. The icon list set
    // above has an entry for layer 30, so the empty button does not come from a short list.
    onNextModal([](QDialog* dialog) { dialog->accept(); });
    header.pbLayer->click();
    EXPECT_EQ(header.layerIndex, 30);
    EXPECT_TRUE(header.pbLayer->icon().isNull());

    // Cancel keeps the layer.
    header.layerIndex = 3;
    onNextModal([](QDialog* dialog) {
        // The chooser's own choice moves to 9 here, and rejecting must keep that from reaching the
        // header.
        static_cast<LayerGridChooser*>(dialog)->layerButton(9)->click();
        dialog->reject();
    });
    header.pbLayer->click();
    EXPECT_EQ(header.layerIndex, 3);
}

TEST_F(OperationEditorTest, DialogLargerThanTheScreenIsShrunkAndCentred)
{
    Cut_Pocket pocket;
    pocket.ToolDef.name = QStringLiteral("Flat");
    auto dialog = openDialog(&pocket);
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // Twice the available area in both directions, so the dialog can fit only if showing it
    // shrinks it.
    dialog->resize(area.width() * 2, area.height() * 2);
    dialog->show();
    // The frame geometry includes the title bar and borders, which have to be on the screen too.
    const QRect frame = dialog->frameGeometry();
    EXPECT_TRUE(area.contains(frame)) << frame.width() << "x" << frame.height();
    // Centres are whole pixels, so an odd size centred in an even one can be off by one.
    EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1);
    EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1);
}

TEST_F(OperationEditorTest, PocketDialogPicture)
{
    SetLayerIcons(numberedIcons());
    Cut_Pocket pocket;
    pocket.name = QStringLiteral("Pocket");
    pocket.ToolDef.name = QStringLiteral("1/4in Flat End Mill");
    // A quarter inch in millimetres: lengths are held in millimetres even for a tool marked as not
    // metric.
    pocket.ToolDef.diameter = 6.35f;
    pocket.ToolDef.index = 3;
    pocket.ToolDef.metricTool = false;
    pocket.finalDepth = 6.0f;
    pocket.passDepth = 2.0f;
    pocket.stepOver = 2.5f;
    pocket.pocketMethod = 1;
    pocket.rasterAngle = 30.0f;
    pocket.outlinePass = 1;
    pocket.doAutoUseLayer = true;
    pocket.autoUseLayer = 2;
    pocket.paintColor = QColor(90, 160, 220);
    auto dialog = openDialog(&pocket);
    dialog->show();
    // Lets pending layout and paint events run, so that the grab shows the finished dialog.
    QApplication::processEvents();
    const QImage picture = dialog->grab().toImage();
    ASSERT_FALSE(picture.isNull());
    // With the variable unset or empty no file is written and the test checks only that the dialog
    // renders. The folder has to exist already, because saving does not create it.
    const QString folder = qEnvironmentVariable("QM_SCREENSHOT_DIR");
    if (!folder.isEmpty()) {
        EXPECT_TRUE(picture.save(QDir(folder).filePath(QStringLiteral("pocket-operation.png"))));
    }
}

TEST_F(OperationEditorTest, HeaderColourButtonShowsTheChosenColour)
{
    OperationHeader header;
    header.color = QColor(Qt::red);
    onNextModal([](QDialog* dialog) {
        auto* chooser = qobject_cast<QColorDialog*>(dialog);
        ASSERT_TRUE(chooser);
        // The colour dialog must open on the header's present colour, not on a default.
        EXPECT_EQ(chooser->currentColor(), QColor(Qt::red));
        chooser->setCurrentColor(QColor(Qt::blue));
        chooser->accept();
    });
    header.pbColor->click();
    EXPECT_EQ(header.color, QColor(Qt::blue));
    // Samples the middle of the 32 by 24 icon, away from any edge.
    EXPECT_EQ(header.pbColor->icon().pixmap(QSize(32, 24)).toImage().pixelColor(16, 12), QColor(Qt::blue));

    onNextModal([](QDialog* dialog) {
        // Green becomes the dialog's current colour before the reject, so a header that followed
        // the dialog live would fail the check below.
        static_cast<QColorDialog*>(dialog)->setCurrentColor(QColor(Qt::green));
        dialog->reject();
    });
    header.pbColor->click();
    EXPECT_EQ(header.color, QColor(Qt::blue));
}
