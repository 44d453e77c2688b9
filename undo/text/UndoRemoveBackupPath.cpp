#include "undo/text/UndoRemoveBackupPath.h"

#include "core/LaserEventDelivery.h"
#include "core/LaserEventType.h"
#include "shapes/PathShape.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

UndoRemoveBackupPath::UndoRemoveBackupPath(TextShape* text)
    : text(text)
    , backup(text->BackupPath)
    , fontName(text->MissingFontName)
    , fontFlags(text->MissingFontFlags)
{
    Redo();
}

UndoRemoveBackupPath::~UndoRemoveBackupPath()
{
    // Decided by the step's own state: the text may be gone by now.
    if (ownsBackup) delete backup;
}

QString UndoRemoveBackupPath::DisplayName() const
{
    return QCoreApplication::translate("UndoRemoveBackupPath", "Convert to Text");
}

void UndoRemoveBackupPath::Notify()
{
    text->InvalidateAll();
    text->GeometryChanged();
    sendLaserEvent(LE_PROJECT_MODIFIED_NOREDRAW);
}

void UndoRemoveBackupPath::Redo()
{
    text->FontMissing = false;
    text->BackupPath = nullptr;
    text->MissingFontName.clear();
    text->MissingFontFlags = 0;
    ownsBackup = true;
    Notify();
}

void UndoRemoveBackupPath::Undo()
{
    text->FontMissing = true;
    text->BackupPath = backup;
    text->MissingFontName = fontName;
    text->MissingFontFlags = fontFlags;
    ownsBackup = false;
    Notify();
}
