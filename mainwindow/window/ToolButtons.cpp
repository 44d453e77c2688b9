/*
 * Replaces single commands on the tool bars with buttons that gather several, using the form's
 * existing actions, so a command keeps its state and connections wherever it appears. Build places
 * the four multi-command buttons and BuildFolded the arrangement panels. Both need a form that is
 * already set up, because its actions serve as contents and as insertion points. The buttons are
 * kept in members for the accessors.
 */
#include "mainwindow/window/ToolButtons.h"

#include "controls/FoldedButton.h"
#include "ui/widgets/MultiActionButton.h"

#include "ui_MainWindow.h"

void ToolButtons::Build(Ui::MainWindow& ui, QWidget& parent)
{
    const auto makeButton = [&parent](const char* name, const QList<QAction*>& actions, QAction* current) {
        auto* button = new MultiActionButton(&parent);
        button->setObjectName(QLatin1String(name));
        for (QAction* action : actions)
            button->addMenuAction(action);
        // Set after the menu is filled, so the chosen action is already one of the button's
        // entries.
        button->setCurrentAction(current);
        return button;
    };
    shapeButton = makeButton("shapeButton",
        { ui.actionRectangle, ui.actionEllipse, ui.actionTriangle, ui.actionPentagon, ui.actionPolygon,
            ui.actionOctagon, ui.actionStar, ui.actionDualStar },
        ui.actionRectangle);
    ui.tbTools->insertWidget(ui.actionEditNodes, shapeButton);

    drawButton = makeButton(
        "drawButton", { ui.actionDraw_Lines, ui.actDrawFreehand, ui.actEraser }, ui.actionDraw_Lines);
    // The button goes in before the plain action is removed, since that action marks the place;
    // with the order reversed, insertWidget would not find it and would append the button at the
    // end. Removal only takes the action off the bar, and the button still offers it.
    ui.tbTools->insertWidget(ui.actionDraw_Lines, drawButton);
    ui.tbTools->removeAction(ui.actionDraw_Lines);

    booleanButton = makeButton("booleanButton",
        { ui.actionUnion, ui.actionSubtract, ui.actionIntersection, ui.actionBoolean_Tools },
        ui.actionBoolean_Tools);
    // insertWidget returns the action that stands for the button on the bar. It is kept as the
    // anchor for putting the weld action back in front: weld becomes boolean, weld, then boolean
    // alone, then weld, boolean, and finally shape maker, weld, boolean.
    QAction* booleanEntry = ui.tbBoolTools->insertWidget(ui.actionWeld_Shapes, booleanButton);
    ui.tbBoolTools->removeAction(ui.actionWeld_Shapes);
    ui.tbBoolTools->insertAction(booleanEntry, ui.actionWeld_Shapes);
    ui.tbBoolTools->insertAction(ui.actionWeld_Shapes, ui.actShapeMaker);

    cornerButton = makeButton("cornerButton",
        { ui.actionRound_Corners, ui.actionDogbone_Corners, ui.actionTbone_Corners }, ui.actionRound_Corners);
    ui.tbBoolTools->addWidget(cornerButton);
}

void ToolButtons::BuildFolded(Ui::MainWindow& ui)
{
    struct Entry
    {
        const char* label;
        QAction* action;
    };
    // Builds one panel: iconOf lends only its picture, context tells translators apart equal
    // labels of different panels, and before is the action the button precedes, null for the end
    // of the bar. The texts arrive as untranslated literals marked by QT_TR_NOOP and are
    // translated here.
    const auto fold = [this, &ui](QAction* iconOf, const char* title, const char* context,
                          const QList<Entry>& entries, int rows, int columns, QAction* before) {
        auto* button = new FoldedButton(ui.tbArrangement);
        button->setIcon(iconOf->icon());
        button->setTitle(tr(title));
        // An icon that yields no 16 by 16 pixmap would leave a blank button, so the title is shown
        // instead.
        if (iconOf->icon().pixmap(QSize(16, 16)).isNull()) {
            button->setText(tr(title));
            button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        for (const Entry& entry : entries)
            button->addPanelAction(entry.action, tr(entry.label, context));
        button->setGrid(rows, columns);
        if (before)
            ui.tbArrangement->insertWidget(before, button);
        else
            ui.tbArrangement->addWidget(button);
        // The list only grows, so each call of BuildFolded adds another five buttons to it.
        foldedButtons.append(button);
    };
    fold(ui.actionFlip_Vertical, QT_TR_NOOP("Mirror"), "Mirror",
        { { QT_TR_NOOP("Vertically"), ui.actionFlip_Vertical },
            { QT_TR_NOOP("Horizontally"), ui.actionFlip_Horizontal },
            { QT_TR_NOOP("Across Line"), ui.actionMirror_Across_Line } },
        1, 3, ui.actionAlign_Centers);
    // Both entries labelled Center share one translation, as text and context are equal, but the
    // first runs the vertical centers command and the second the horizontal one.
    fold(ui.actionAlign_Vertical_Centers, QT_TR_NOOP("Align"), "Align",
        { { QT_TR_NOOP("Left"), ui.actionAlign_Left },
            { QT_TR_NOOP("Center"), ui.actionAlign_Vertical_Centers },
            { QT_TR_NOOP("Right"), ui.actionAlign_Right }, { QT_TR_NOOP("Top"), ui.actionAlign_Top },
            { QT_TR_NOOP("Center"), ui.actionAlign_Horizontal_Centers },
            { QT_TR_NOOP("Bottom"), ui.actionAlign_Bottom } },
        3, 3, ui.actionMake_same_width);
    // Uses the same anchor as the align panel; inserting directly before it places this panel
    // after align. The null context means its labels are translated without a disambiguation.
    fold(ui.actionDistribute_Vertical_Centered, QT_TR_NOOP("Distribute"), nullptr,
        { { QT_TR_NOOP("V-Centered"), ui.actionDistribute_Vertical_Centered },
            { QT_TR_NOOP("V-Spaced"), ui.actionDistribute_Vertical_Spaced },
            { QT_TR_NOOP("H-Centered"), ui.actionDistribute_Horizontal_Centered },
            { QT_TR_NOOP("H-Spaced"), ui.actionDistribute_Horizontal_Spaced } },
        2, 2, ui.actionMake_same_width);
    // Nine target positions and the machine position make ten entries, which need the fourth row
    // of three.
    fold(ui.actionMove_to_Page_Center, QT_TR_NOOP("Move Selection To"), "Move selection to",
        { { QT_TR_NOOP("Top Left"), ui.actionMove_to_Upper_Left },
            { QT_TR_NOOP("Top"), ui.actionMove_to_Top },
            { QT_TR_NOOP("Top Right"), ui.actionMove_to_Upper_Right },
            { QT_TR_NOOP("Left"), ui.actionMove_to_Left },
            { QT_TR_NOOP("Center"), ui.actionMove_to_Page_Center },
            { QT_TR_NOOP("Right"), ui.actionMove_to_Right },
            { QT_TR_NOOP("Bottom Left"), ui.actionMove_to_Lower_Left },
            { QT_TR_NOOP("Bottom"), ui.actionMove_to_Bottom },
            { QT_TR_NOOP("Bottom Right"), ui.actionMove_to_Lower_Right },
            { QT_TR_NOOP("Machine Position"), ui.actionMove_to_Laser_Position } },
        4, 3, nullptr);
    // The icon comes from an entry of the previous panel, but the entries here are the commands
    // that move the laser, not the selection.
    fold(ui.actionMove_to_Laser_Position, QT_TR_NOOP("Move Machine to Selection Position"), "Move laser to",
        { { QT_TR_NOOP("Top Left"), ui.actionMove_Laser_to_Upper_Left_of_Selection },
            { QT_TR_NOOP("Top"), ui.actionMove_Laser_to_Top_of_Selection },
            { QT_TR_NOOP("Top Right"), ui.actionMove_Laser_to_Upper_Right_of_Selection },
            { QT_TR_NOOP("Left"), ui.actionMove_Laser_to_Left_of_Selection },
            { QT_TR_NOOP("Center"), ui.actionMove_Laser_to_Selection_Center },
            { QT_TR_NOOP("Right"), ui.actionMove_Laser_to_Right_of_Selection },
            { QT_TR_NOOP("Bottom Left"), ui.actionMove_Laser_to_Lower_Left_of_Selection },
            { QT_TR_NOOP("Bottom"), ui.actionMove_Laser_to_Bottom_of_Selection },
            { QT_TR_NOOP("Bottom Right"), ui.actionMove_Laser_to_Lower_Right_of_Selection } },
        4, 3, nullptr);
}

QList<QToolButton*> ToolButtons::All() const
{
    // Before Build these are four null pointers. The folded panels are not included; Folded
    // returns those.
    return { shapeButton, drawButton, booleanButton, cornerButton };
}
