#pragma once

#include "app/UserDeviceDef.h"

#include <QDialog>

#include <memory>

class QTreeWidgetItem;
namespace Ui {
class StoredCoordinatesEditor;
}

// "Saved Positions": the modal editor of a device's named machine positions.
// The opener sets the device and the machine's present position before
// showing it; the first show copies the device's list, OK writes the edited
// list back (the opener saves the profile) and Cancel leaves the device as it
// was. Values are shown in the control-panel units and kept in millimetres.
// The edit fields only ever change the entry they show, also after the list
// was sorted or a row was dragged elsewhere.
class StoredCoordinatesEditor : public QDialog
{
    Q_OBJECT

public:
    explicit StoredCoordinatesEditor(QWidget* parent = nullptr);
    ~StoredCoordinatesEditor() override;

    UserDeviceDef* device = nullptr;
    // What "Add New" gives a new entry, in millimetres.
    float newPositionX = 0.0f;
    float newPositionY = 0.0f;
    float newPositionZ = 0.0f;
    bool zAxisAvailable = false;
    // Workpiece flag of a new entry; set from the control panel's frame.
    bool workpieceDefault = false;

    const QList<UserCoord>& workingList() const { return positions; }
    int currentEntry() const { return currentRow; }

public slots:
    void on_twList_itemClicked(QTreeWidgetItem* item, int column);
    void on_pbAddNew_clicked();
    void on_pbDelete_clicked();
    void on_buttonBox_accepted();
    void on_leName_textChanged(const QString& arg1);
    void on_sbXPos_valueChanged(double arg1);
    void on_sbYPos_valueChanged(double arg1);
    void on_sbZPos_valueChanged(double arg1);
    void on_cbIncludeZ_stateChanged(int arg1);
    void on_cbWorkpiece_stateChanged(int arg1);
    void on_pbSortByName_clicked();
    void on_twList_itemMoved(int from, int to);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuildList();
    void fillItem(QTreeWidgetItem* item, const UserCoord& position) const;
    // Shows the entry of a row in the edit fields and makes it the edited one.
    void chooseRow(int row);
    // The edited entry, null while none is chosen or the fields are loading.
    UserCoord* editedEntry();
    void rewriteEditedItem();
    // Marks the edited entry's row as the tree's current row.
    void showEditedRow();

    std::unique_ptr<Ui::StoredCoordinatesEditor> ui;
    QList<UserCoord> positions;
    int currentRow = -1;
    bool loading = false;
    bool firstShow = true;
};
