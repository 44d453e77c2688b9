/*
 * Creates a bar code in the box that the placement base class has dragged out. Place copies the
 * settings last used from the preferences into the shape, builds it, records it as an undo step
 * and then opens the editor on it.
 */
#include "editor/shapetools/BarCodeTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "shapes/barcode/BarCodeShape.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QLocale>

namespace {
constexpr int BarCodeCursor = 15;
} // namespace

BarCodeTool::BarCodeTool(ToolView* view)
    : BoxPlacementTool(view, BarCodeCursor,
        QCoreApplication::translate("BarCodeTool", "Click and drag to create and size a new bar code"), true)
{
}

const char* BarCodeTool::ToolName() const
{
    return "BarCode";
}

void BarCodeTool::Place()
{
    const Preferences& prefs = ToolPrefs();
    auto* code = new BarCodeShape;
    // The shape stores half extents about its own centre, so a box 40 wide gives a HalfWidth of 20
    // and the transform carries the centre.
    code->HalfWidth = box.width / 2;
    code->HalfHeight = box.height / 2;
    code->Transform = Matrix2(box.centre);
    code->SetLayer(theApp.GetCurrentCutSetting());
    code->VariableMode = prefs.LastBarCode_EvalType;
    code->VariableOffset = prefs.LastBarCode_VarOffset;
    code->BarCodeType = prefs.LastBarCode_CodeType;
    code->ShowText = prefs.LastBarCode_ShowText;
    code->Option1 = prefs.LastBarCode_Opt1;
    code->Option2 = prefs.LastBarCode_Opt2;
    code->Option3 = prefs.LastBarCode_Opt3;
    code->ProcessControlChars = prefs.LastBarCode_ProcessControlChars;
    code->InputMode = prefs.LastBarCode_InputMode;
    // Both calls come after all the fields are set, since the bar code has to be built from the
    // final settings.
    code->SettingsChanged();
    code->Rebuild();
    // The new shape becomes the selection; undoing its creation gives back the old one.
    UndoManager::Instance().Push(
        new UndoImportShape(code, QCoreApplication::translate("BarCodeTool", "Create Bar Code"), true));
    if (ToolMainWindow* window = MainWindow()) window->OpenBarCodeEditor(code);
}

QString BarCodeTool::BoxStatus() const
{
    return QStringLiteral("s: %1").arg(QLocale().toString(box.width, 'f', 2));
}
