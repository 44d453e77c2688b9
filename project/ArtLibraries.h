#pragma once

#include <QString>

#include <functional>

class ArtLibrary;

// The open art libraries, owned, sorted by library name in natural order;
// at most one library a path. Kept in the application context, where the
// bundle export and the art browser find them too.
class ArtLibraries
{
public:
    static int count();
    // Null for an index out of range.
    static ArtLibrary* at(int index);
    // Paths compare exactly.
    static int indexOf(const QString& path);
    // The library of the path, else the first of the file's base name.
    static ArtLibrary* find(const QString& path);
    // False when the path is open already or does not load.
    static bool open(const QString& path);
    // Takes a library already created; false (and not taken) when its path
    // is open already.
    static bool add(ArtLibrary* library);
    // Closes the library find gives; false when there is none.
    static bool close(const QString& path);
    static void closeAll();
    // Loads again every library whose file changed since it was last read
    // or written; true when any was.
    static bool reloadChanged();

    // Told after reloadChanged loaded a library again (the art browser
    // shows them anew); empty by default.
    static std::function<void()>& reloadListener();
};
