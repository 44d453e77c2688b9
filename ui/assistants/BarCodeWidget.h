#pragma once

#include "editor/ShapeToolDialogs.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/barcode/BarCodeTypeTable.h"

#include <QByteArray>
#include <QDialog>

#include <array>
#include <memory>

class QCheckBox;
class QLabel;
class QShowEvent;

namespace Ui {
class BarCodeWidget;
}

// "Bar Code Properties": the symbology, its options, the content and its
// text evaluation of one bar code, with payload tabs for QR codes. Every
// change is written into the bound shape at once so the design view shows
// it; closing puts the shape back as it was bound, and the owner turns the
// values it reads here into the undo step.
class BarCodeWidget : public QDialog, public BarCodeToolDialog
{
    Q_OBJECT

public:
    explicit BarCodeWidget(QWidget* parent = nullptr);
    ~BarCodeWidget() override;

    // Binds the shape; called once, before the dialog is shown.
    void setShape(BarCodeShape* shape);
    BarCodeShape* shape() const { return bound; }
    bool isModified() const;
    BarCodeDialogValues Values() const override;

    void done(int result) override;

    void buildWifiPayload();
    void buildContactPayload();
    bool parseWifiPayload();
    bool parseContactPayload();

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_teContent_textChanged();
    void on_teLine_textChanged(const QString& text);
    void on_sbVariableOffset_valueChanged(int value);
    void on_leSSID_editingFinished();
    void on_lePassword_editingFinished();
    void on_cbHidden_stateChanged(int state);
    void on_cbAuthType_currentIndexChanged(int index);
    void on_twTabs_tabBarClicked(int index);
    void on_leFirstName_editingFinished();
    void on_leLastName_editingFinished();
    void on_leAddress_editingFinished();
    void on_lePhone_editingFinished();
    void on_leEmail_editingFinished();
    void on_leNote_editingFinished();
    void on_leURL_editingFinished();
    void on_cmbBarcodeType_currentIndexChanged(int index);
    void on_cbShowText_toggled(bool checked);
    void opt1_checked(int state);
    void opt2_checked(int state);
    void opt3_checked(int state);
    void opt1_slide(int value);
    void opt2_slide(int value);
    void opt3_slide(int value);
    void on_cbEvalType_currentIndexChanged(int index);
    void on_cbProcessControlChars_toggled(bool checked);
    void on_cbInputMode_currentIndexChanged(int index);

private:
    void FillTypeList();
    void ChangeType(int index);
    void RebuildOptions();
    void ApplyDataMatrixRule();
    void OptionChecked(int n, bool checked);
    void OptionValue(int n, int value);
    // The raw text of the editors as the current data, cut to the limit.
    void StoreRawText();
    int UpdateCharactersRemaining(const QString& text);
    void WriteSettings();
    void WriteData();
    void Refresh();
    void SetCurrentData(const QByteArray& data);

    std::unique_ptr<Ui::BarCodeWidget> ui;
    BarCodeShape* bound = nullptr;
    QByteArray initialData;
    QByteArray currentData;
    int initialEvalType = 0;
    int currentEvalType = 0;
    int initialOffset = 0;
    int currentOffset = 0;
    BarCodeSettings initialSettings;
    BarCodeSettings currentSettings;
    BarCodeTypeInfo typeInfo;
    bool updating = false;
    // Set while the payload fields are filled from the data, so that the
    // list and check box handlers do not build a payload of their own.
    bool fillingFields = false;
    std::array<QLabel*, 3> valueLabels {};
    QCheckBox* option3Box = nullptr;
};
