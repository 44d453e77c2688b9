/*
 * Works straight on the list in theApp.artLibraries and keeps no copy of it. Libraries enter
 * through InsertSorted, which holds the name order, after a check that their path is not open yet;
 * close and closeAll take them out and delete them, so pointers handed out by at or find end
 * there.
 */
#include "project/ArtLibraries.h"

#include "app/TextUtils.h"
#include "core/AppContext.h"
#include "project/ArtLibrary.h"

#include <QFileInfo>

#include <memory>

namespace {

QList<ArtLibrary*>& List()
{
    return theApp.artLibraries;
}

// Equal names go behind those already listed, so the base name search in find gives the one opened
// first.
void InsertSorted(ArtLibrary* library)
{
    QList<ArtLibrary*>& list = List();
    qsizetype at = 0;
    while (at < list.size() && NaturalCompare(list[at]->Name(), library->Name(), false) <= 0)
        ++at;
    list.insert(at, library);
}

} // namespace

int ArtLibraries::count()
{
    return int(List().size());
}

ArtLibrary* ArtLibraries::at(int index)
{
    return index >= 0 && index < List().size() ? List()[index] : nullptr;
}

int ArtLibraries::indexOf(const QString& path)
{
    const QList<ArtLibrary*>& list = List();
    for (qsizetype i = 0; i < list.size(); ++i)
        if (list[i]->Path() == path) return int(i);
    return -1;
}

ArtLibrary* ArtLibraries::find(const QString& path)
{
    // indexOf may give -1, which at turns into null, so a miss falls through to the name search.
    if (ArtLibrary* exact = at(indexOf(path))) return exact;
    const QString base = QFileInfo(path).completeBaseName();
    for (ArtLibrary* library : std::as_const(List()))
        if (library->Name() == base) return library;
    return nullptr;
}

bool ArtLibraries::open(const QString& path)
{
    if (indexOf(path) >= 0) return false;
    auto library = std::make_unique<ArtLibrary>();
    if (!library->Load(path)) return false;
    InsertSorted(library.release());
    return true;
}

bool ArtLibraries::add(ArtLibrary* library)
{
    if (!library || indexOf(library->Path()) >= 0 || List().contains(library)) return false;
    InsertSorted(library);
    return true;
}

bool ArtLibraries::close(const QString& path)
{
    ArtLibrary* library = find(path);
    if (!library) return false;
    List().removeOne(library);
    delete library;
    return true;
}

void ArtLibraries::closeAll()
{
    // The list is emptied before the libraries are deleted, so it never holds a dangling pointer.
    const QList<ArtLibrary*> all = List();
    List().clear();
    qDeleteAll(all);
}

bool ArtLibraries::reloadChanged()
{
    bool any = false;
    // Reload works in place on the same path, so name and order hold. A failed one leaves
    // ModifiedTime alone and is tried again next time.
    for (ArtLibrary* library : std::as_const(List())) {
        const QFileInfo info(library->Path());
        if (!info.exists() || info.lastModified() <= library->ModifiedTime()) continue;
        // A file that no longer reads keeps the directory of the last load.
        if (library->Reload()) any = true;
    }
    if (any && reloadListener()) reloadListener()();
    return any;
}

std::function<void()>& ArtLibraries::reloadListener()
{
    static std::function<void()> listener;
    return listener;
}
