#pragma once

#include "shapes/text/TextFormat.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

// One loaded SHX file.
struct ShxFontEntry
{
    QString displayName;
    QString path;
    // File name without folder and last extension.
    QString key;
    TextFormat font;
    // (cap height + descender) in font units, taken right after the load.
    float nominalHeight = 0.0f;
};

// The SHX fonts loaded from the user's SHX folder. The list owns the entries
// in load order; a later file with the same key takes over the map entry.
class ShxFontLibrary
{
public:
    ShxFontLibrary() = default;
    ~ShxFontLibrary();
    ShxFontLibrary(const ShxFontLibrary&) = delete;
    ShxFontLibrary& operator=(const ShxFontLibrary&) = delete;

    // The program's library, published in the application context.
    static ShxFontLibrary& Instance();

    // Loads every "*.shx" file below the folders (case-insensitive match,
    // links not followed), in case-sensitive path order.
    void ScanFolders(const QStringList& folders);
    // False when the file does not open, is not a font, or draws no "X".
    bool LoadFile(const QString& path);
    void Clear();

    const ShxFontEntry* Find(const QString& key) const { return byKey.value(key, nullptr); }

    QMap<QString, ShxFontEntry*> byKey;
    QList<ShxFontEntry*> entries;
};
