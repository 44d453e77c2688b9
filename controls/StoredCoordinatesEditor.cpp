/*
 * Edits a working copy of the device's positions: showEvent fills positions, the slots change it,
 * and on_buttonBox_accepted writes it back. Row n of the tree stands for positions[n], so code
 * that adds, removes or reorders entries has to keep the tree, the list and currentRow in step.
 * Field edits go through editedEntry, which yields null while loading is set, and end in
 * rewriteEditedItem.
 */
#include "controls/StoredCoordinatesEditor.h"

#include "controls/ControlsResources.h"
#include "core/AppContext.h"
#include "ui_StoredCoordinatesEditor.h"

#include <QLocale>

#include <algorithm>
#include <numeric>

StoredCoordinatesEditor::StoredCoordinatesEditor(QWidget* parent)
    : QDialog(parent)
    , workpieceDefault(theApp.toolModel.settings().positionFrame() == 2)
    , ui(std::make_unique<Ui::StoredCoordinatesEditor>())
{
    InitControlsResources();
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    for (QDoubleSpinBox* spin : { ui->sbXPos, ui->sbYPos, ui->sbZPos })
        theApp.controlUnits.SetDistanceSpinBox(spin, -10000.0f, 10000.0f, 1.0f, 2);
    // setupUi connects the on_... slots by name, so setting the check box already reaches
    // on_cbWorkpiece_stateChanged; the flag keeps that from counting as an edit.
    loading = true;
    ui->cbWorkpiece->setChecked(workpieceDefault);
    loading = false;
}

StoredCoordinatesEditor::~StoredCoordinatesEditor() = default;

void StoredCoordinatesEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Without a device firstShow stays set, so a later show with one still loads the list. Once
    // loaded, showing the dialog again keeps the working copy and its edits.
    if (!firstShow || !device) return;
    positions = device->UserCoords;
    ui->cbIncludeZ->setEnabled(zAxisAvailable);
    rebuildList();
    firstShow = false;
}

void StoredCoordinatesEditor::fillItem(QTreeWidgetItem* item, const UserCoord& position) const
{
    const UnitInfo& units = theApp.controlUnits;
    // Unit types below 2 get two decimals, the others four: 12.5 mm at a distanceScale of 1 and
    // type 0 gives 12.50 in a locale with a decimal point.
    const int decimals = units.type < 2 ? 2 : 4;
    const QLocale locale;
    const auto number = [&](float millimetres) {
        return locale.toString(millimetres * units.distanceScale, 'f', decimals);
    };
    QString text = position.WorkpieceCoord ? QStringLiteral("W: ") : QStringLiteral("M: ");
    if (position.IncludeZ)
        text += QStringLiteral("X: %1, Y: %2, Z: %3")
                    .arg(number(position.XPos), number(position.YPos), number(position.ZPos));
    else
        text += QStringLiteral("X: %1, Y: %2").arg(number(position.XPos), number(position.YPos));
    item->setText(0, position.Name);
    item->setText(1, text);
}

// Clearing the tree deletes its items and loses the current row, so a caller that wants a row
// marked has to set it again afterwards. currentRow and the edit fields stay untouched.
void StoredCoordinatesEditor::rebuildList()
{
    ui->twList->clear();
    for (const UserCoord& position : positions) {
        auto* item = new QTreeWidgetItem(ui->twList);
        fillItem(item, position);
    }
}

void StoredCoordinatesEditor::chooseRow(int row)
{
    if (row < 0 || row >= positions.size()) return;
    const UserCoord& position = positions.at(row);
    const float scale = theApp.controlUnits.distanceScale;
    // setValue and setChecked fire the change slots while currentRow still names the previous
    // entry. Without the flag they would write this entry's values, rounded by the spin boxes,
    // into that one.
    loading = true;
    ui->leName->setText(position.Name);
    ui->sbXPos->setValue(position.XPos * scale);
    ui->sbYPos->setValue(position.YPos * scale);
    ui->sbZPos->setValue(position.ZPos * scale);
    ui->cbIncludeZ->setChecked(position.IncludeZ);
    ui->cbWorkpiece->setChecked(position.WorkpieceCoord);
    loading = false;
    ui->grpEditInfo->setEnabled(true);
    currentRow = row;
}

UserCoord* StoredCoordinatesEditor::editedEntry()
{
    if (loading || currentRow < 0 || currentRow >= positions.size()) return nullptr;
    return &positions[currentRow];
}

void StoredCoordinatesEditor::rewriteEditedItem()
{
    if (QTreeWidgetItem* item = ui->twList->topLevelItem(currentRow))
        fillItem(item, positions.at(currentRow));
}

void StoredCoordinatesEditor::showEditedRow()
{
    if (QTreeWidgetItem* item = currentRow >= 0 ? ui->twList->topLevelItem(currentRow) : nullptr)
        ui->twList->setCurrentItem(item);
}

void StoredCoordinatesEditor::on_twList_itemClicked(QTreeWidgetItem* item, int)
{
    chooseRow(ui->twList->indexOfTopLevelItem(item));
}

void StoredCoordinatesEditor::on_pbAddNew_clicked()
{
    UserCoord position;
    position.Name = QStringLiteral("<None>");
    position.XPos = newPositionX;
    position.YPos = newPositionY;
    position.ZPos = newPositionZ;
    position.IncludeZ = false;
    position.WorkpieceCoord = workpieceDefault;
    positions.append(position);
    auto* item = new QTreeWidgetItem(ui->twList);
    fillItem(item, position);
    ui->twList->setCurrentItem(item);
    // The entry has to be in positions by now, because chooseRow reads it from there.
    // setCurrentItem alone sends no itemClicked and would leave the fields on the old entry.
    chooseRow(positions.size() - 1);
    ui->leName->setFocus();
}

void StoredCoordinatesEditor::on_pbDelete_clicked()
{
    QTreeWidgetItem* item = ui->twList->currentItem();
    if (!item) return;
    const int row = ui->twList->indexOfTopLevelItem(item);
    if (row < 0 || row >= positions.size()) return;
    positions.removeAt(row);
    delete item;
    // Deleting the item lets the tree move its current row to a neighbour. chooseRow then loads
    // that entry under its index in the shortened list.
    if (QTreeWidgetItem* next = ui->twList->currentItem()) {
        chooseRow(ui->twList->indexOfTopLevelItem(next));
        return;
    }
    // Reset before the name is cleared, so the textChanged this causes finds no entry to change.
    currentRow = -1;
    ui->leName->clear();
    ui->grpEditInfo->setEnabled(false);
}

void StoredCoordinatesEditor::on_buttonBox_accepted()
{
    if (device) device->UserCoords = positions;
}

void StoredCoordinatesEditor::on_leName_textChanged(const QString& arg1)
{
    if (UserCoord* position = editedEntry()) {
        position->Name = arg1;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_sbXPos_valueChanged(double arg1)
{
    if (UserCoord* position = editedEntry()) {
        // Back from display units to millimetres: at a scale of 1/25.4 an entered 2 is stored as
        // 50.8.
        position->XPos = static_cast<float>(arg1) / theApp.controlUnits.distanceScale;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_sbYPos_valueChanged(double arg1)
{
    if (UserCoord* position = editedEntry()) {
        position->YPos = static_cast<float>(arg1) / theApp.controlUnits.distanceScale;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_sbZPos_valueChanged(double arg1)
{
    if (UserCoord* position = editedEntry()) {
        position->ZPos = static_cast<float>(arg1) / theApp.controlUnits.distanceScale;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_cbIncludeZ_stateChanged(int arg1)
{
    if (UserCoord* position = editedEntry()) {
        position->IncludeZ = arg1 != 0;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_cbWorkpiece_stateChanged(int arg1)
{
    if (UserCoord* position = editedEntry()) {
        position->WorkpieceCoord = arg1 != 0;
        rewriteEditedItem();
    }
}

void StoredCoordinatesEditor::on_pbSortByName_clicked()
{
    // Sorted through an order of rows, so the edited entry's new row is known.
    QList<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [this](int a, int b) { return positions.at(a).Name < positions.at(b).Name; });
    QList<UserCoord> sorted;
    sorted.reserve(positions.size());
    for (int row : order)
        sorted.append(positions.at(row));
    positions = sorted;
    // order lists old rows by new place: names C, A, B give 1, 2, 0, so an edited row 0 is found
    // at place 2.
    if (currentRow >= 0) currentRow = static_cast<int>(order.indexOf(currentRow));
    rebuildList();
    showEditedRow();
}

void StoredCoordinatesEditor::on_twList_itemMoved(int from, int to)
{
    if (from < 0 || from >= positions.size() || to < 0 || to >= positions.size()) return;
    positions.move(from, to);
    // The moved entry ends at index to and those between shift by one: with a move from 0 to 2 an
    // edited row 1 becomes 0, with one from 3 to 0 it becomes 2.
    if (currentRow == from)
        currentRow = to;
    else if (from < currentRow && currentRow <= to)
        --currentRow;
    else if (to <= currentRow && currentRow < from)
        ++currentRow;
}
