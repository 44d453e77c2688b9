#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

class Shape;

// One directory record of an art library.
struct ArtLibraryEntry
{
    QString name;
    qint32 thumbnailOffset = 0;
    qint32 thumbnailSize = 0;
    qint32 dataOffset = 0;
    qint32 dataSize = 0;
    // The graphic's bounding box, millimetres.
    float width = 0.0f;
    float height = 0.0f;
};

// An entry added since the last save: its bytes wait here until then.
struct ArtLibraryPending
{
    QString name;
    QByteArray thumbnail;
    // Compressed shape XML.
    QByteArray data;
};

// Bisection over a list sorted by name in natural order (numbers by value,
// letters without case): the index, or the one's complement of where the
// name would be inserted.
int FindArtEntry(const QList<ArtLibraryEntry>& list, const QString& name);

// A file of named graphics for reuse (".kxart"). Each entry keeps a PNG
// thumbnail and the graphic as compressed shape XML, with its size.
//
// The file, all numbers big-endian: the directory's offset and the entry
// count (two int32), the data area (each entry's thumbnail followed by its
// data, in directory order), then one 136-byte record per entry in name
// order: the name as 52 UTF-16 units (zero-padded, no terminator at full
// length), the thumbnail's offset and size, the data's offset and size
// (int32 each), width and height (doubles). A new library is the 8-byte
// header alone.
//
// Changes collect in memory, the directory and the pending entries both
// sorted by name, and Save rewrites the whole file, which also drops the
// bytes of removed entries. Names are unique in the natural order, so two
// names that differ only in case cannot coexist. GUI thread only.
class ArtLibrary
{
public:
    static constexpr int MaxNameLength = 52;
    static constexpr int HeaderSize = 8;
    static constexpr int RecordSize = 136;

    // Starts an empty library at the path and writes its header; held
    // entries are dropped. False when the file cannot be written.
    bool Create(const QString& path);
    // Reads the directory. False when the file cannot be opened or is no
    // library; a directory cut short by the end of the file keeps the
    // records it has.
    bool Load(const QString& path);
    // Writes the library beside its file and puts it in place, copying the
    // entries it keeps from the old file: every save compacts. Any failed
    // read or write fails the save and leaves the file, the directory and
    // the pending entries as they were.
    bool Save();
    // Reads the file again after another program changed it. Entries added
    // here and not saved yet stay, unless the file now has their names.
    bool Reload();
    bool IsWritable() const;

    int Count() const { return int(entries.size()); }
    const QList<ArtLibraryEntry>& Entries() const { return entries; }
    const QList<ArtLibraryPending>& Pending() const { return pending; }
    const QString& Path() const { return path; }
    // The file name without its last extension.
    const QString& Name() const { return name; }
    const QDateTime& ModifiedTime() const { return modified; }

    int FindEntry(const QString& name) const;
    int FindPending(const QString& name) const;

    // Read from the file at the offsets of the directory in memory: save
    // after a change before reading entries again. False for an index out
    // of range, a file that cannot be read or bytes missing.
    bool ReadThumbnail(int index, QByteArray& out) const;
    bool ReadData(int index, QByteArray& out, bool uncompress) const;

    // Not saved here. False for an index out of range or a library that
    // cannot be written.
    bool RemoveEntry(int index);
    // A new name clashing with another entry fails; one that differs only
    // in case renames in place. newIndex receives the entry's place.
    bool RenameEntry(int index, const QString& newName, int* newIndex = nullptr);
    // Settles a clash of a name about to be added, asking the host until the
    // name is free (ok) or the user skips (not ok). Replacing removes the old
    // entry and saves at once.
    void ResolveNameClash(QString& name, bool& ok);
    // A new entry of the shapes (copied); false for no shapes, a taken name
    // or a library that cannot be written. Not saved here.
    bool AddShapes(const QList<Shape*>& shapes, const QString& name);
    // A design file imported as a new entry named after the file; name
    // stays empty when the clash was skipped. Not saved here.
    bool ImportFile(const QString& filePath, QString& name);
    // An entry of another library copied into this one, which is saved.
    bool CopyEntryFrom(const ArtLibrary& source, int index);
    // Pending entries plus the bytes they hold: callers save once it grows.
    qint64 PendingSize() const;
    // This library's place in the open libraries, -1 when not open.
    int IndexInList() const;

private:
    void MakeEntry(const QList<Shape*>& shapes, const QString& name);
    void Insert(const ArtLibraryEntry& entry, const ArtLibraryPending& bytes);
    void SetPath(const QString& path);
    void RecordModifiedTime();

    QString path;
    QString name;
    QList<ArtLibraryEntry> entries;
    QList<ArtLibraryPending> pending;
    QDateTime modified;
};
