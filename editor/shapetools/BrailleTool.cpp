#include "editor/shapetools/BrailleTool.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "editor/ToolMainWindow.h"
#include "editor/ToolPreferences.h"
#include "shapes/text/BrailleShape.h"
#include "shapes/text/BrailleTranslation.h"
#include "undo/UndoImportShape.h"
#include "undo/UndoManager.h"

#include <QCoreApplication>
#include <QLocale>

namespace {
constexpr int BrailleCursor = 16;

// Millimetres, as the common sign standards ask.
constexpr float DotDiameter = 1.5f;
constexpr float DotSpacing = 2.5f;
constexpr float CellSpacing = 6.1f;
constexpr float LineSpacing = 10.0f;
} // namespace

BrailleTool::BrailleTool(ToolView* view)
    : BoxPlacementTool(view, BrailleCursor,
        QCoreApplication::translate("BrailleTool", "Click and drag to place new braille"), false)
{
}

const char* BrailleTool::ToolName() const
{
    return "Braille";
}

void BrailleTool::Place()
{
    auto* braille = new BrailleShape;
    braille->Table = DefaultBrailleTable(ToolPrefs().Language);
    braille->DotDiameter = DotDiameter;
    braille->DotPitch = DotSpacing;
    braille->CellPitch = CellSpacing;
    braille->LinePitch = LineSpacing;
    // The cells start at the box's centre; the box only shows where.
    braille->Transform = Matrix2(box.centre);
    braille->SetLayer(theApp.GetCurrentCutSetting());
    braille->SettingsChanged();
    braille->Rebuild();
    // The new shape becomes the selection; undoing its creation gives back the old one.
    UndoManager::Instance().Push(
        new UndoImportShape(braille, QCoreApplication::translate("BrailleTool", "Create Braille"), true));
    if (ToolMainWindow* window = MainWindow()) window->OpenBrailleEditor(braille);
}

QString BrailleTool::BoxStatus() const
{
    const QLocale locale;
    return QStringLiteral("w: %1,  h: %2")
        .arg(locale.toString(box.width, 'f', 2), locale.toString(box.height, 'f', 2));
}
