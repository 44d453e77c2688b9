/*
 * Prepares and releases things the main window needs: it tidies the backup folder and owns the
 * creation and deletion of the shared input-glyph renderer.
 */
#include "mainwindow/ConstructionPieces.h"

#include "app/InputGlyphRenderer.h"
#include "app/SettingsPaths.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

void MoveLegacyBackups()
{
    const QString backup = GetBackupDir();
    const QString legacy = GetBackupSubdir(QStringLiteral("legacy"));
    // The list is taken once, before the first rename. QDir::Files leaves out subfolders, so the
    // "legacy" folder is never moved into itself.
    const QFileInfoList files = QDir(backup).entryInfoList(QDir::Files, QDir::NoSort);
    for (const QFileInfo& file : files) {
        // Renaming never replaces an existing file, so an older copy wins.
        if (!QFile::rename(file.absoluteFilePath(), legacy + QLatin1Char('/') + file.fileName()))
            qDebug() << "Unable to move: " << file.absoluteFilePath();
    }
    GetPrefsBackupDir();
    GetMachineSettingsBackupDir();
}

bool CreateInputGlyphRenderer()
{
    if (TheInputGlyphRenderer) return false;
    TheInputGlyphRenderer = new InputGlyphRenderer(&UiStyle::global(), theApp.theme);
    TheInputGlyphRenderer->prerenderKeys();
    TheInputGlyphRenderer->loadMousePictures();
    return true;
}

void DeleteInputGlyphRenderer()
{
    delete TheInputGlyphRenderer;
    // CreateInputGlyphRenderer tests this pointer; left dangling, it would make every later call
    // return false.
    TheInputGlyphRenderer = nullptr;
}
