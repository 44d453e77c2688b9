/*
 * Edits a Braille shape's settings live and previews the translated cells. setShape copies the
 * shape's settings into two sets, one kept as the starting point and one that follows the
 * controls, and fills the controls from them. A change in a control then runs applyChanges, which
 * reads the controls, writes the settings into the shape, announces the edit and refreshes the
 * preview. The updating flag separates filling the controls from user edits.
 */
#include "ui/assistants/BrailleWidget.h"

#include "ui_BrailleWidget.h"

#include "core/AppContext.h"
#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/text/BrailleTranslation.h"

#include <QLineEdit>

#include <array>

namespace {

// Limits of one size field, in millimetres.
struct SizeRange
{
    float min;
    float max;
};

} // namespace

BrailleWidget::BrailleWidget(QWidget* parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::BrailleWidget>())
{
    ui->setupUi(this);
    for (const auto& [file, name] : BrailleTableList())
        ui->cmbTable->addItem(name, file);

    // Unit types 0 and 1 show millimetres, higher ones inches. Stored sizes are in millimetres
    // either way.
    const int units = theApp.designUnits.type > 1 ? UnitInches : UnitMillimetres;
    const std::array<std::pair<QNumEntry*, SizeRange>, 4> fields { {
        { ui->sbDotDiameter, { 0.1f, 20.0f } },
        { ui->sbDotPitch, { 0.1f, 100.0f } },
        { ui->sbCellPitch, { 0.1f, 100.0f } },
        { ui->sbLinePitch, { 0.1f, 100.0f } },
    } };
    for (const auto& [field, range] : fields) {
        field->deferMinimumWidth = true;
        field->setMinMax(range.min, range.max, 0.1f, 2, UnitMillimetres);
        // The inch limits are the same lengths converted: 20 mm becomes about 0.787 inch.
        field->setMinMax(range.min / 25.4f, range.max / 25.4f, 0.005f, 4, UnitInches);
        field->setValue(0.0f, UnitMillimetres);
        field->setUnits(units, QString());
        field->deferMinimumWidth = false;
        field->updateMinimumWidth(units);
        connect(field, &QAbstractSpinBox::editingFinished, this, &BrailleWidget::applyChanges);
    }

    // Plain text stops Qt from guessing that the preview string is rich text and interpreting it
    // as markup.
    ui->lblPreview->setTextFormat(Qt::PlainText);
    ui->lblError->hide();
    connect(ui->pteText, &QPlainTextEdit::textChanged, this, &BrailleWidget::applyChanges);
    connect(ui->cmbTable, &QComboBox::currentIndexChanged, this, &BrailleWidget::applyChanges);
}

BrailleWidget::~BrailleWidget() = default;

void BrailleWidget::setShape(BrailleShape* shape)
{
    // Passing null unbinds the shape; the controls and both sets of settings keep their last
    // values, and applyChanges then does nothing.
    bound = shape;
    if (!shape) return;
    initial = current = shape->GetSettings();
    // Filling the controls emits their change signals. Without the flag, setting the text would
    // run applyChanges while the table and sizes still showed old values, and those would
    // overwrite the settings being loaded.
    updating = true;
    ui->pteText->setPlainText(current.text);
    int at = ui->cmbTable->findData(current.table);
    if (at < 0) {
        // A table from elsewhere (a project file) stays the shape's own.
        ui->cmbTable->addItem(current.table, current.table);
        at = ui->cmbTable->count() - 1;
    }
    ui->cmbTable->setCurrentIndex(at);
    ui->sbDotDiameter->setValue(current.dotDiameter, UnitMillimetres);
    ui->sbDotPitch->setValue(current.dotPitch, UnitMillimetres);
    ui->sbCellPitch->setValue(current.cellPitch, UnitMillimetres);
    ui->sbLinePitch->setValue(current.linePitch, UnitMillimetres);
    updating = false;
    // The signals were ignored during filling, so the preview has to be refreshed here.
    updatePreview();
}

bool BrailleWidget::isModified() const
{
    // A comparison that is not ordered (a NaN) counts as a change.
    const auto differs = [](float a, float b) { return !(a == b); };
    return current.text != initial.text || current.table != initial.table
        || differs(current.dotDiameter, initial.dotDiameter) || differs(current.dotPitch, initial.dotPitch)
        || differs(current.cellPitch, initial.cellPitch) || differs(current.linePitch, initial.linePitch);
}

void BrailleWidget::applyChanges()
{
    if (updating || !bound) return;
    current.text = ui->pteText->toPlainText();
    current.table = ui->cmbTable->currentData().toString();
    // A field shows its value rounded (4 decimals of an inch); read back
    // untouched, the rounding would change sizes the user never edited.
    const auto read = [](QNumEntry* field, float kept) {
        // For example, 2.5 mm shows as 0.0984 inch, which reads back as 2.49936 mm; keeping the
        // old value for unchanged text avoids that drift.
        return field->lineEdit()->text() == field->displayText() ? kept
                                                                 : field->value(UnitMillimetres, false);
    };
    current.dotDiameter = read(ui->sbDotDiameter, current.dotDiameter);
    current.dotPitch = read(ui->sbDotPitch, current.dotPitch);
    current.cellPitch = read(ui->sbCellPitch, current.cellPitch);
    current.linePitch = read(ui->sbLinePitch, current.linePitch);
    // The shape gets the new settings before the events go out, so a handler that looks at it sees
    // the edit.
    bound->ApplySettings(current);
    bound->SettingsChanged();
    sendLaserEvent(LE_SHAPES_EDITED);
    sendLaserEvent(LE_REDRAW);
    updatePreview();
}

void BrailleWidget::updatePreview()
{
    QString cells;
    // The translator takes only a bare table name inside its folder; any
    // other name fails here like a missing table.
    if (TranslateToBraille(current.table, current.text, cells)) {
        ui->lblPreview->setText(cells);
        ui->lblError->hide();
    } else {
        // The old cells are cleared so they can't be taken for the translation of the current
        // text.
        ui->lblPreview->clear();
        ui->lblError->show();
    }
}
