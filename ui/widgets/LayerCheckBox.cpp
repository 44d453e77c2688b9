#include "ui/widgets/LayerCheckBox.h"

#include "core/ShapeSelection.h"
#include "shapes/Shape.h"
#include "undo/UndoChangeLayer.h"
#include "undo/UndoChangeSelection.h"
#include "undo/UndoManager.h"
#include "undo/UndoShapeHost.h"

LayerCheckBox::LayerCheckBox(Layer* layer, int kind, QWidget* parent)
    : QCheckBox(parent)
    , layer(layer)
    , kind(kind)
{
    // Qt 6.4 has no checkStateChanged yet; stateChanged carries the same state.
    connect(this, &QCheckBox::stateChanged, this, &LayerCheckBox::onStateChanged);
}

void LayerCheckBox::onStateChanged(int state)
{
    if (updating || !layer) return;
    const bool checked = state != Qt::Unchecked;
    UndoManager& history = UndoManager::Instance();
    if (kind == HideBox) {
        history.BeginGroup();
        history.SetGroupName(tr("Set layer hide flag"));
        history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Hide, !checked));
        // Only a selection that loses shapes is a step of its own.
        if (UndoSelectionHost* host = UndoSelectionHost::Current()) {
            const QList<Shape*>& selected = host->Selection().shapes;
            QList<Shape*> shown;
            for (Shape* shape : selected)
                if (shape && !shape->IsHidden()) shown.append(shape);
            if (shown.size() < selected.size()) history.Push(new UndoChangeSelection(shown));
        }
        history.EndGroup();
    } else if (kind == FadeBox) {
        history.Push(new UndoChangeLayer(layer, UndoChangeLayer::Fade, checked));
    }
}
