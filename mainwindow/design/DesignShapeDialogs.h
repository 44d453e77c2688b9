#pragma once

#include "mainwindow/SelectionEditRules.h"

#include <QCoreApplication>
#include <QDialog>
#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

class ArrayShape;
class BarCodeShape;
class BitmapShape;
class BrailleShape;
class DesignCommands;
class DesignCommandsHost;
class ModelShape;
class QWidget;
class Shape;

// The commands that edit shapes through dialogs of their own: the results of
// the bar code, Braille and text dialogs, offset, circular and grid arrays,
// copy along path, slot resizing, bitmap tracing, the 3D model wizard, the
// circle selector and Full Nest. Most dialogs are tool dialogs: while one is
// open the auto-save check pauses and the design view only pans; the close
// callback turns the dialog's result into undo steps. The dialogs come
// through the dialog factory and report through editor/ShapeToolDialogs.h;
// the headless parts are in commands/.
class DesignShapeDialogs
{
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    DesignShapeDialogs(DesignCommandsHost& host, DesignCommands& design);
    ~DesignShapeDialogs();

    // ---- Bar code, Braille and text.
    void OpenBarCodeEditor(BarCodeShape* shape);
    // Edits the one selected bar code; the editor's state is barCodeEdit
    // while it is open.
    void on_actionEdit_BarCode_triggered();
    // The bar-code dialog closed with its result (1 accepted); the edit comes
    // from barCodeEdit, which the bar-code editor sets while it is open.
    void EditBarCode_CallBack(int result);
    std::function<BarCodeEdit()> barCodeEdit;

    void InsertBraille();
    void OpenBrailleEditor(BrailleShape* shape);
    void EditBraille();
    void ShowEditTextDialog();

    // ---- Offset, arrays, copy along path, slots and tracing.
    void on_actionOffset_triggered();
    // Offsets the selection with the stored offset settings.
    void FinalizeOffset();
    void on_actionCircularArray_triggered();
    void on_actionGrid_Array_triggered();
    void on_actionEdit_Array_triggered();
    void on_actionCopy_Along_Path_triggered();
    void on_actionResize_Slots_triggered();
    void on_actionTrace_Image_triggered();
    // Runs the trace dialog on the bitmap and records what it traced.
    void TraceBitmap(BitmapShape* bitmap);
    // The tab wizard for the selection, as a modeless tool.
    void ShowTabWizard();

    // The grid array dialog in edit mode on the array, shown as a modeless tool.
    std::function<QWidget*(ArrayShape* array, QWidget* parent)> makeArrayEditor;

    // ---- The 3D model wizard.
    void on_actionEdit_Model_3D_triggered();
    // Edits the model through the 3D model wizard; without one nothing happens.
    void Edit3dModel(ModelShape* model);

    // ---- The circle selector, modeless; its matches become one step on OK.
    void on_actionSelect_Circles_triggered();

    // ---- Full Nest: the nest wizard on the selection, the container last.
    void onFullNestTriggered();

private:
    using Closed = void (DesignShapeDialogs::*)(int);

    // A tool dialog: the auto-save check pauses, the tool mode is saved and
    // switched (18 view drag, 31 slot resizer), the view locked; the close
    // restores mode and lock and, with restartTimer, the check. With
    // besideJobPanel the job panel stays usable beside the view.
    void OpenShapeToolDialog(QDialog* dialog, int toolMode, bool besideJobPanel, Closed closed);
    void EndShapeToolDialog(bool restartTimer);
    void OpenShapeEditorDialog(std::unique_ptr<QDialog> made, Shape* shape, Closed closed);

    // The circular or grid array dialog `name` over the selection.
    void OpenArrayToolDialog(const char* name, Closed closed);

    void CreateBarCode_CallBack(int result);
    void EditBarCode_closed(int result);
    void InsertBraille_CallBack(int result);
    void EditBraille_CallBack(int result);
    void Edit_Text_closed_callback(int result);
    void actionOffset_closed(int result);
    void actionCircularArray_closed(int result);
    void actionGrid_Array_closed(int result);
    void actionResize_Slots_closed(int result);
    void ActionGridArrayClosed();
    void SelectCirclesClosed(int result);

    DesignCommandsHost& host;
    DesignCommands& design;
    int savedToolMode = 1;

    // The open shape dialog and the shape it works on, for its close callback.
    QPointer<QDialog> shapeToolDialog;
    Shape* shapeToolShape = nullptr;
    QPointer<QDialog> circleSelector;
};
