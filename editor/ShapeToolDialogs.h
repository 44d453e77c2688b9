#pragma once

// What the main window reads of the shape dialogs it opens as tool dialogs
// (bar code, Braille, text, offset, arrays, copy along path, slot resizing,
// tracing). Each dialog is a QDialog that also implements one of these; the
// main window makes it through the dialog factory and, when it closes,
// turns what it reports here into undo steps. Shapes handed out by a Take
// call belong to the caller.

#include "shapes/ArrayParams.h"
#include "shapes/barcode/BarCodeShape.h"
#include "shapes/text/BrailleShape.h"

#include <QByteArray>
#include <QList>

class ArrayShape;
class Shape;
class TextShape;
struct SlotPreview;

// The bar code dialog of a new bar code: what the user set.
struct BarCodeDialogValues
{
    QByteArray content;
    int variableMode = 0;
    int variableOffset = 0;
    BarCodeSettings settings;
};

class BarCodeToolDialog
{
public:
    virtual ~BarCodeToolDialog() = default;
    virtual BarCodeDialogValues Values() const = 0;
};

// The Braille dialog, on a new shape or an existing one: the text, the
// translation table and the four dimensions as edited.
class BrailleToolDialog
{
public:
    virtual ~BrailleToolDialog() = default;
    virtual BrailleSettings Values() const = 0;
};

// The text dialog edits its shape in place and keeps its state from before.
class TextEditToolDialog
{
public:
    virtual ~TextEditToolDialog() = default;
    virtual const TextShape& PreviousState() const = 0;
};

// Direction 0 outward, 1 inward, 2 both; corners 0 round, 1 square, 2
// mitred; the distance in millimetres.
struct OffsetDialogValues
{
    int direction = 0;
    int corners = 0;
    float distance = 5.0f;
    bool outerOnly = false;
    bool selectOutput = false;
    bool deleteOriginals = false;
    bool optimizeOutput = false;

    bool operator==(const OffsetDialogValues&) const = default;
};

class OffsetToolDialog
{
public:
    virtual ~OffsetToolDialog() = default;
    virtual OffsetDialogValues Values() const = 0;
};

// The circular array dialog adds its preview copies to the project while it
// is open and takes them out again when it is cancelled.
class RadialArrayToolDialog
{
public:
    virtual ~RadialArrayToolDialog() = default;
    // The selection the dialog was opened on, in selection order.
    virtual QList<Shape*> OriginalSelection() const = 0;
    // The preview copies in the project; the main window empties the list
    // once the history has them.
    virtual QList<Shape*>& Copies() = 0;
};

// The grid array dialog, creating (over the selection) or editing an array.
// It changes the edited array's parameters live for its preview. A virtual
// dialog makes or edits a virtual array; a flat one generates real copies,
// which are in the project while it is open.
class GridArrayToolDialog
{
public:
    virtual ~GridArrayToolDialog() = default;
    virtual bool Editing() const = 0;
    virtual bool Virtual() const = 0;
    // The virtual array the dialog made or edits; null when there is none.
    virtual ArrayShape* Array() const = 0;
    // The array being edited; null while creating.
    virtual ArrayShape* EditedArray() const = 0;
    // The edited array's parameters when the dialog opened.
    virtual ArrayParams OpeningParameters() const = 0;
    // The source shapes and the generated copies of the preview.
    virtual QList<Shape*> Sources() const = 0;
    virtual QList<Shape*>& Copies() = 0;
    // Takes the preview out (the cancel step).
    virtual void ClearPreview() = 0;
    // Forgets the arrays and the preview without touching them: the history
    // owns them from now on.
    virtual void ReleaseLink() = 0;
    // Takes an array the dialog made out of the project and frees it, and
    // forgets an array it edits; the preview goes with it.
    virtual void ReleaseArray() = 0;
};

// Copy along path, run modally: the copies it made (not in the project).
class CopyAlongPathToolDialog
{
public:
    virtual ~CopyAlongPathToolDialog() = default;
    virtual QList<Shape*> TakeCopies() = 0;
    virtual bool SelectResults() const = 0;
};

// The slot resizer: its settings as the slot resizer tool previews them, and
// its apply step, which resizes the slots and records its own undo step.
class SlotResizerToolDialog
{
public:
    virtual ~SlotResizerToolDialog() = default;
    virtual const SlotPreview* Preview() const = 0;
    virtual void Apply() = 0;
};

// The circle selector changes the live selection while it is open; the
// main window makes the result a step or puts the old selection back.
class CircleSelectorToolDialog
{
public:
    virtual ~CircleSelectorToolDialog() = default;
    // The selection before the dialog opened.
    virtual QList<Shape*> PreviousSelection() const = 0;
    // The circles the last update selected, and those of them in a group.
    virtual QList<Shape*> Matches() const = 0;
    virtual QList<Shape*> GroupedMatches() const = 0;
};

// The trace dialog on a bitmap, run modally: the traced shapes in the
// image's pixel coordinates (not in the project).
class TraceImageToolDialog
{
public:
    virtual ~TraceImageToolDialog() = default;
    virtual QList<Shape*> TakeTracedShapes() = 0;
    virtual bool DeleteImageAfterTrace() const = 0;
};
