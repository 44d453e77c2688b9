#pragma once

#include <QString>

class Shape;

// What an art library asks of the running program: the importer of design
// files and the two questions of a name clash. The main window installs one;
// without it imports find nothing and every clash skips.
class ArtLibraryHost
{
public:
    enum class ClashAnswer
    {
        Skip,
        Rename,
        Replace
    };

    virtual ~ArtLibraryHost() = default;

    // The file read into one new shape the caller owns; null when nothing
    // was imported.
    virtual Shape* ImportFile(const QString& path) = 0;
    // An entry of the name is already there: skip the new one, rename it or
    // replace the old one.
    virtual ClashAnswer AskNameClash(const QString& name) = 0;
    // Asks for another name (proposing name, at most maxLength characters);
    // false when cancelled.
    virtual bool AskNewName(QString& name, int maxLength) = 0;

    static ArtLibraryHost* Current();
    static void SetCurrent(ArtLibraryHost* host);
};
