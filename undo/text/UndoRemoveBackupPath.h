#pragma once

#include "undo/UndoNode.h"

#include <QString>

class PathShape;
class TextShape;

// A text whose font was missing set in a font again: the outline stored with
// it is dropped, and kept by the step while the step is applied.
class UndoRemoveBackupPath : public UndoNode
{
public:
    explicit UndoRemoveBackupPath(TextShape* text);
    ~UndoRemoveBackupPath() override;

    QString DisplayName() const override;
    void Undo() override;
    void Redo() override;

    TextShape* text = nullptr;
    PathShape* backup = nullptr;
    QString fontName;
    qint32 fontFlags = 0;
    // The step holds the outline (the text no longer does).
    bool ownsBackup = false;

private:
    void Notify();
};
