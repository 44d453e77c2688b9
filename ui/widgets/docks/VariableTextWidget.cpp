/*
 * Edits the global variable text settings and shows or freezes their result in the shapes. Spin
 * box slots go through storeValue, while Next, Previous and Reset change the global first and then
 * call showCurrent to update the control. Both paths depend on the updating flag, which tells a
 * user's edit from a value the code itself puts into a control. Test switches evaluation on only
 * while the button is held, and Bake hands the variable shapes of the current page to one undo
 * step.
 */
#include "ui/widgets/docks/VariableTextWidget.h"

#include "ui_VariableTextWidget.h"

#include "app/Preferences.h"
#include "app/widgets/FileDialogs.h"
#include "app/widgets/MessageBoxes.h"
#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "core/VariableTextSettings.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/Shape.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/TextShape.h"
#include "undo/UndoManager.h"
#include "undo/text/UndoBakeVariableText.h"

#include <QFileInfo>
#include <QGuiApplication>

namespace {

// A text or bar code whose content is variable.
bool IsVariable(const Shape* shape)
{
    if (shape->GetType() == ShapeType::Text) return static_cast<const TextShape*>(shape)->VariableType != 0;
    if (shape->GetType() == ShapeType::BarCode)
        return static_cast<const BarCodeShape*>(shape)->VariableMode != BarCodeShape::FixedContent;
    return false;
}

// Climbs the Parent chain, so a text that is not selected itself still counts when the group
// around it, or a group around that one, is selected.
bool SelectedOrInSelectedGroup(const Shape* shape)
{
    for (const Shape* s = shape; s; s = s->Parent)
        if (s->IsSelected()) return true;
    return false;
}

} // namespace

VariableTextWidget::VariableTextWidget(QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::VariableTextWidget>())
{
    keyboardModifiers = [] { return QGuiApplication::queryKeyboardModifiers(); };
    ui->setupUi(this);
    ui->pbPrev->setIcon(QIcon(QStringLiteral(":/res/icons/arrow-88-left-128.png")));
    ui->pbNext->setIcon(QIcon(QStringLiteral(":/res/icons/arrow-24-right-128.png")));
    ui->pbTest->setIcon(QIcon(QStringLiteral(":/res/icons/desktop-2-128.png")));
    ui->pbReset->setIcon(QIcon(QStringLiteral(":/res/icons/ccw-2-128.png")));
    ui->pbBake->setIcon(QIcon(QStringLiteral(":/res/icons/letter-a-128.png")));
    ui->cbAutoAdvance->setStyleSheet(QStringLiteral(
        "QCheckBox::indicator { width: 16px; height: 16px; }"
        "QCheckBox::indicator:checked, QCheckBox::indicator:checked:hover, "
        "QCheckBox::indicator:checked:pressed"
        " { image: url(:/res/icons/switch-on-128-g.png); }"
        "QCheckBox::indicator:unchecked, QCheckBox::indicator:unchecked:hover, "
        "QCheckBox::indicator:unchecked:pressed"
        " { image: url(:/res/icons/switch-off-128-r.png); }"
        "QCheckBox::indicator:checked:disabled { image: url(:/res/icons/switch-on-128-disabled.png); }"
        "QCheckBox::indicator:unchecked:disabled { image: url(:/res/icons/switch-off-128-disabled.png); }"));
    // The updating flag starts out true, so change signals raised while the form is set up store
    // nothing. This call loads the real values and, at its end, clears the flag; without it later
    // edits would be ignored.
    refresh();
}

VariableTextWidget::~VariableTextWidget() = default;

void VariableTextWidget::refresh()
{
    // setValue and setChecked emit change signals just as a user's edit does. With the flag up the
    // slots return early, so reading the settings neither writes them back nor marks the project
    // modified.
    updating = true;
    const VariableTextSettings& settings = GlobalVariableText;
    ui->sbCurrent->setValue(settings.current);
    ui->sbStart->setValue(settings.start);
    ui->sbEnd->setValue(settings.end);
    ui->sbIncrement->setValue(settings.increment);
    ui->cbAutoAdvance->setChecked(settings.autoAdvance);
    ui->lblFilename->setText(
        settings.fileName.isEmpty() ? QString() : QFileInfo(settings.fileName).fileName());
    ui->lblFilename->setToolTip(settings.fileName);
    updating = false;
}

void VariableTextWidget::retranslate()
{
    // The order matters: retranslateUi can put the form's own texts back into the labels, and
    // refresh then restores the file name.
    ui->retranslateUi(this);
    refresh();
}

void VariableTextWidget::storeValue(int& field, int value)
{
    if (updating) return;
    field = value;
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void VariableTextWidget::on_sbCurrent_valueChanged(int value)
{
    storeValue(GlobalVariableText.current, value);
}

void VariableTextWidget::on_sbStart_valueChanged(int value)
{
    storeValue(GlobalVariableText.start, value);
}

void VariableTextWidget::on_sbEnd_valueChanged(int value)
{
    storeValue(GlobalVariableText.end, value);
}

void VariableTextWidget::on_sbIncrement_valueChanged(int value)
{
    storeValue(GlobalVariableText.increment, value);
}

void VariableTextWidget::on_cbAutoAdvance_stateChanged(int state)
{
    if (updating) return;
    GlobalVariableText.autoAdvance = state != 0;
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

// For values the code has changed itself: the flag keeps setValue from storing the number a second
// time, and the single event at the end is sent even when the number came out the same.
void VariableTextWidget::showCurrent()
{
    updating = true;
    ui->sbCurrent->setValue(GlobalVariableText.current);
    updating = false;
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void VariableTextWidget::on_pbNext_clicked()
{
    GlobalVariableText.Advance();
    showCurrent();
}

void VariableTextWidget::on_pbPrev_clicked()
{
    // Below the start the sequence wraps to its last value, the largest
    // start + k * step not above the end, so that Previous undoes a
    // wrapping Next.
    VariableTextSettings& s = GlobalVariableText;
    // With start 1, end 10 and step 4 the sequence is 1, 5, 9. From 1, back is -3, below the
    // start, so current becomes 1 + 9 / 4 * 4 = 9. A step of zero or less, or an end below the
    // start, goes to Retreat, which also keeps the division from dividing by zero. The 64-bit
    // arithmetic keeps the differences from overflowing int.
    const qint64 back = qint64(s.current) - s.increment;
    if (back >= s.start || s.increment <= 0 || s.end < s.start)
        s.Retreat();
    else
        s.current = int(s.start + (qint64(s.end) - s.start) / s.increment * s.increment);
    showCurrent();
}

void VariableTextWidget::on_pbReset_clicked()
{
    GlobalVariableText.ResetCurrent();
    showCurrent();
}

void VariableTextWidget::on_pbClear_clicked()
{
    GlobalVariableText.ClearCsvFile();
    GlobalVariableText.fileName.clear();
    ui->lblFilename->clear();
    ui->lblFilename->setToolTip(QString());
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void VariableTextWidget::on_pbBrowse_clicked()
{
    Preferences* prefs = theApp.preferences;
    const QStringList chosen = RunExternalFileDialogSimple(this, tr("Open CSV file"),
        tr("CSV files (*.csv *.txt)"), prefs ? prefs->LastCSVPath : QString(), OpenFile);
    if (chosen.isEmpty()) return;
    const QString path = chosen.first();
    VariableTextSettings& settings = GlobalVariableText;
    const QString previous = settings.fileName;
    const int result = settings.SetCsvFile(path);
    // The folder is remembered even when loading failed, so the next file dialog starts where the
    // user last looked.
    if (prefs) prefs->LastCSVPath = QFileInfo(path).absolutePath();
    if (result != VariableTextSettings::CsvLoaded) {
        // The table still holds the previous file's rows: the path the
        // project saves must keep naming that file.
        settings.fileName = previous;
        if (result == VariableTextSettings::CsvBadFormat)
            ShowCritical(tr("Bad CSV formatting"),
                tr("The CSV file had an error on line %1").arg(settings.recordCount + 1), false, false, this);
        else
            ShowCritical(tr("CSV file not found"), tr("The CSV file was not found, or could not be opened"),
                false, false, this);
    } else {
        refresh();
    }
    sendLaserEvent(LE_PROJECT_MODIFIED);
}

void VariableTextWidget::showEvaluated(bool evaluated)
{
    EvaluateVariableText = evaluated;
    if (theApp.project) theApp.project->RefreshVariableShapes();
    sendLaserEvent(LE_REDRAW);
}

void VariableTextWidget::on_pbTest_pressed()
{
    GlobalVariableText.OpenCsvFile(false);
    showEvaluated(true);
}

void VariableTextWidget::on_pbTest_released()
{
    showEvaluated(false);
}

void VariableTextWidget::on_pbBake_clicked()
{
    // Compared for equality, so Shift together with Ctrl does not count as Shift and bakes the
    // whole page.
    const bool selectionOnly = keyboardModifiers() == Qt::ShiftModifier;
    Project* project = theApp.project;
    if (!project) return;
    QList<Shape*> shapes;
    project->ListCurrentPageShapes(shapes, true);
    QList<Shape*> baked;
    for (Shape* shape : std::as_const(shapes))
        if (IsVariable(shape) && (!selectionOnly || SelectedOrInSelectedGroup(shape))) baked << shape;
    // With nothing variable to bake no undo step is pushed, so the undo list gets no empty entry.
    if (baked.isEmpty() || !theApp.undoManager) return;
    theApp.undoManager->Push(new UndoBakeVariableText(baked));
}
