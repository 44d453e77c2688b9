#include "shapes/text/ShxFontLibrary.h"

#include "core/AppContext.h"

#include <QDebug>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <new>

namespace {
// Published before main() so that code holding only the context finds it.
const bool published = (ShxFontLibrary::Instance(), true);
} // namespace

ShxFontLibrary& ShxFontLibrary::Instance()
{
    static ShxFontLibrary library;
    TheShxFontLibrary = &library;
    return library;
}

ShxFontLibrary::~ShxFontLibrary()
{
    Clear();
    if (TheShxFontLibrary == this) TheShxFontLibrary = nullptr;
}

void ShxFontLibrary::Clear()
{
    byKey.clear();
    qDeleteAll(entries);
    entries.clear();
}

void ShxFontLibrary::ScanFolders(const QStringList& folders)
{
    QStringList paths;
    for (const QString& folder : folders) {
        QDirIterator it(folder, { QStringLiteral("*.shx") },
            QDir::Files | QDir::Dirs | QDir::Drives | QDir::NoSymLinks | QDir::NoDotAndDotDot,
            QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            if (QFileInfo(p).isFile()) paths.append(p);
        }
    }
    std::sort(paths.begin(), paths.end());
    for (const QString& p : std::as_const(paths))
        LoadFile(p);
}

bool ShxFontLibrary::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    auto* entry = new ShxFontEntry;
    entry->path = path;
    entry->key = QFileInfo(path).completeBaseName();
    QString problem;
    bool loaded = false;
    try {
        loaded = entry->font.Load(file.readAll(), &problem);
    } catch (const std::bad_alloc&) {
        // The fonts are read before the window shows: a font that does not
        // fit in memory is left out, never the program.
        entry->font = TextFormat();
        problem = QStringLiteral("there is not enough memory to read it");
    }
    if (!loaded) {
        // A font that cannot be drawn is left out of the lists, and the log
        // says which file and why.
        if (problem.isEmpty()) problem = QStringLiteral("it is no SHX font this program can read");
        qWarning().noquote() << "SHX font" << path << "left out:" << problem;
        delete entry;
        return false;
    }
    entry->displayName = entry->font.name;
    entry->nominalHeight = (entry->font.above + entry->font.below) * entry->font.scale;
    if (!(entry->nominalHeight > 0.0f)) {
        // Its height is that of its "X": a font whose "X" draws nothing
        // has none to be set in.
        qWarning().noquote() << "SHX font" << path
                             << "left out: its \"X\" draws nothing, so it has no height";
        delete entry;
        return false;
    }
    byKey.insert(entry->key, entry);
    entries.append(entry);
    return true;
}
