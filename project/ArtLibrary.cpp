/*
 * Reads and writes art library files and edits their directory in memory. The entries list mirrors
 * the directory, while pending holds the bytes of entries that are not in the file yet; both are
 * sorted by name and searched by bisection, so insertions go where the search says. New graphics
 * pass through MakeEntry or CopyEntryFrom into Insert, and Save merges pending bytes with those
 * copied from the old file. Until then the offsets of a new entry mean nothing, so reading its
 * bytes back needs a Save first.
 */
#include "project/ArtLibrary.h"

#include "app/DebugLog.h"
#include "app/Preferences.h"
#include "app/SafeFileWriter.h"
#include "app/TextUtils.h"
#include "core/AppContext.h"
#include "core/Matrix2.h"
#include "project/ArtLibraries.h"
#include "project/ArtLibraryHost.h"
#include "project/Project.h"
#include "shapes/GroupShape.h"
#include "shapes/ShapeCopier.h"

#include <QBuffer>
#include <QDataStream>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr qint64 CopyChunk = 1048576;

// Sorting and searching both rely on this one order. A list sorted by any other rule would make
// the bisection miss names that are there.
int Compare(const QString& a, const QString& b)
{
    return NaturalCompare(a, b, false);
}

// A miss is negative even at the front, since ~0 is -1, so callers test for >= 0 and undo the
// complement with ~. Looking for "d" in a, c, e ends with lo = 2 and returns -3; ~(-3) is 2, the
// place before "e".
template<typename T> int FindByName(const QList<T>& list, const QString& name)
{
    int lo = 0;
    int hi = int(list.size()) - 1;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = Compare(list[mid].name, name);
        if (c == 0) return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return ~lo;
}

// Counts UTF-16 units, as the record does. Names are cut before they are looked up, so that two
// long names equal in their first 52 units are seen as a clash.
QString CutName(const QString& name)
{
    return name.left(ArtLibrary::MaxNameLength);
}

// Must write exactly RecordSize bytes: 52 units of 2 bytes are 104, four int32 are 16 and two
// doubles 16, together 136. The floats are widened to double for this.
void WriteRecord(QDataStream& out, const ArtLibraryEntry& e)
{
    const QString n = CutName(e.name);
    for (int i = 0; i < ArtLibrary::MaxNameLength; ++i)
        out << quint16(i < n.size() ? n.at(i).unicode() : 0);
    out << e.thumbnailOffset << e.thumbnailSize << e.dataOffset << e.dataSize << double(e.width)
        << double(e.height);
}

// Copies size bytes from the offset of one file into the stream's device;
// false unless every byte arrived.
bool CopyBytes(QFile& from, qint64 offset, qint64 size, QIODevice& to)
{
    // An entry without bytes succeeds whatever its offset.
    if (size == 0) return true;
    if (offset < 0 || !from.seek(offset)) return false;
    QByteArray chunk;
    while (size > 0) {
        // Copies in pieces so that a large entry is never held in memory whole: 2500000 bytes go
        // as 1048576, 1048576 and 402848.
        const qint64 n = std::min(size, CopyChunk);
        chunk = from.read(n);
        // A short piece has to fail the copy, because the offsets of all later entries are counted
        // from the full sizes.
        if (chunk.size() != n || to.write(chunk) != n) return false;
        size -= n;
    }
    return true;
}

bool WriteAll(QIODevice& to, const QByteArray& bytes)
{
    return to.write(bytes) == bytes.size();
}

} // namespace

int FindArtEntry(const QList<ArtLibraryEntry>& list, const QString& name)
{
    return FindByName(list, name);
}

int ArtLibrary::FindEntry(const QString& n) const
{
    return FindByName(entries, n);
}

int ArtLibrary::FindPending(const QString& n) const
{
    return FindByName(pending, n);
}

void ArtLibrary::SetPath(const QString& p)
{
    path = p;
    name = QFileInfo(p).completeBaseName();
}

// Called after the library's own writes too, so that ArtLibraries::reloadChanged does not take a
// save made here for a change from outside.
void ArtLibrary::RecordModifiedTime()
{
    modified = QFileInfo(path).lastModified();
}

bool ArtLibrary::Create(const QString& p)
{
    SetPath(p);
    entries.clear();
    pending.clear();
    QByteArray header;
    QDataStream out(&header, QIODevice::WriteOnly);
    // The directory of an empty library starts right behind the header, at 8, which is also the
    // file's size; Load accepts a directory offset equal to the size for this reason.
    out << qint32(HeaderSize) << qint32(0);
    if (!SafeFileWriter::write(path, header)) return false;
    RecordModifiedTime();
    return true;
}

bool ArtLibrary::Load(const QString& p)
{
    // Cleared before anything can fail: after a false return the library has the new path and no
    // entries. Reload avoids losing its state this way by loading into a separate object.
    entries.clear();
    pending.clear();
    SetPath(p);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const qint64 size = file.size();
    QDataStream in(&file);
    qint32 directory = 0;
    qint32 count = 0;
    in >> directory >> count;
    if (in.status() != QDataStream::Ok || directory < HeaderSize || directory > size || count < 0)
        return false;
    if (!file.seek(directory)) return false;
    // A count past the end of the file stops at the last whole record.
    const qint64 fits = (size - directory) / RecordSize;
    // With a stated count of 10 but only 400 bytes behind the directory offset, 400 / 136 gives 2
    // records to read.
    const qint64 records = std::min<qint64>(count, fits);
    for (qint64 r = 0; r < records; ++r) {
        quint16 units[MaxNameLength];
        for (quint16& u : units)
            in >> u;
        // A name of full length has no terminating zero, so the bound has to end the scan as well.
        int length = 0;
        while (length < MaxNameLength && units[length] != 0)
            ++length;
        ArtLibraryEntry e;
        e.name = QString(reinterpret_cast<const QChar*>(units), length);
        double w = 0;
        double h = 0;
        in >> e.thumbnailOffset >> e.thumbnailSize >> e.dataOffset >> e.dataSize >> w >> h;
        if (in.status() != QDataStream::Ok) break;
        e.width = float(w);
        e.height = float(h);
        // Each record is placed by search rather than appended, so the list is sorted even if the
        // file's order is not. Of two records with equal names the first one stays.
        const int at = FindEntry(e.name);
        if (at >= 0) {
            if (DebugLogEnabled)
                qDebug().noquote() << "Duplicate ArtLib entry?  This shouldn't happen - " + path;
            continue;
        }
        entries.insert(~at, e);
    }
    RecordModifiedTime();
    return true;
}

bool ArtLibrary::Save()
{
    if (path.isEmpty()) return false;
    // Works on a copy, so a failure at any later point leaves the entries and their old offsets
    // valid.
    QList<ArtLibraryEntry> updated = entries;
    // Offsets are worked out first, so that the header is written once.
    qint64 offset = HeaderSize;
    // Sizes of pending entries come from the waiting bytes. Two entries of 100 + 300 and 50 + 150
    // bytes put the directory at 8 + 400 + 200 = 608, and the file ends at 608 + 272 = 880.
    for (ArtLibraryEntry& e : updated) {
        const int p = FindPending(e.name);
        if (p >= 0) {
            e.thumbnailSize = qint32(pending[p].thumbnail.size());
            e.dataSize = qint32(pending[p].data.size());
        }
        offset += qint64(e.thumbnailSize) + e.dataSize;
    }
    const qint64 directory = offset;
    // Offsets are stored as int32, so a file whose end would pass that range is refused before
    // anything is written.
    if (directory + qint64(updated.size()) * RecordSize > std::numeric_limits<qint32>::max()) return false;

    // Failing to open the old file matters only if an entry has to be copied from it; a library
    // whose entries are all pending can still be saved.
    QFile old(path);
    const bool haveOld = old.open(QIODevice::ReadOnly);
    auto fill = [&](QIODevice& out) {
        QDataStream header(&out);
        header << qint32(directory) << qint32(updated.size());
        if (header.status() != QDataStream::Ok) return false;
        qint64 at = HeaderSize;
        // Must follow the same order and the same choice between pending and old bytes as the
        // sizing pass above, or the directory offset already in the header would be wrong.
        for (ArtLibraryEntry& e : updated) {
            const int p = FindPending(e.name);
            bool written = false;
            if (p >= 0)
                written = WriteAll(out, pending[p].thumbnail) && WriteAll(out, pending[p].data);
            else
                written
                    = haveOld && CopyBytes(old, e.thumbnailOffset, qint64(e.thumbnailSize) + e.dataSize, out);
            if (!written) return false;
            // The old offset is replaced only now, after the copy has used it. In the example
            // above the second entry gets thumbnail offset 408 and data offset 458.
            e.thumbnailOffset = qint32(at);
            e.dataOffset = qint32(at + e.thumbnailSize);
            at += qint64(e.thumbnailSize) + e.dataSize;
        }
        // Continues at the device's current position, right behind the last data byte, which is
        // the directory offset in the header.
        QDataStream records(&out);
        for (const ArtLibraryEntry& e : std::as_const(updated))
            WriteRecord(records, e);
        return records.status() == QDataStream::Ok;
    };
    const bool saved = SafeFileWriter::write(path, fill);
    old.close();
    if (!saved) return false;
    // Memory follows the file only once the write has succeeded. Pending can be dropped then, as
    // the new offsets point at those bytes in the file.
    entries = updated;
    pending.clear();
    RecordModifiedTime();
    return true;
}

// The file's directory replaces the one in memory, so removals and renames of saved entries that
// were not saved themselves are undone; only pending entries are carried over.
bool ArtLibrary::Reload()
{
    ArtLibrary fresh;
    if (!fresh.Load(path)) return false;
    for (const ArtLibraryPending& p : std::as_const(pending)) {
        const int at = FindEntry(p.name);
        // The entry goes along with its bytes because it holds the width and height, which the
        // pending record lacks. On equal names the file wins.
        if (at >= 0 && fresh.FindEntry(p.name) < 0) fresh.Insert(entries[at], p);
    }
    *this = fresh;
    return true;
}

bool ArtLibrary::IsWritable() const
{
    if (path.isEmpty()) return false;
    QFile file(path);
    // Really opens the file instead of asking for permissions. ExistingOnly keeps the test from
    // creating a missing file, and ReadWrite does not truncate it.
    return file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly);
}

bool ArtLibrary::ReadThumbnail(int index, QByteArray& out) const
{
    if (index < 0 || index >= entries.size()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const ArtLibraryEntry& e = entries[index];
    if (!file.seek(e.thumbnailOffset)) return false;
    // Here out is overwritten even when the read falls short, unlike ReadData, which sets it only
    // on success.
    out = file.read(e.thumbnailSize);
    return out.size() == e.thumbnailSize;
}

bool ArtLibrary::ReadData(int index, QByteArray& out, bool uncompress) const
{
    if (index < 0 || index >= entries.size()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const ArtLibraryEntry& e = entries[index];
    if (!file.seek(e.dataOffset)) return false;
    const QByteArray bytes = file.read(e.dataSize);
    if (bytes.size() < e.dataSize) return false;
    if (!uncompress) {
        out = bytes;
        return true;
    }
    const QByteArray plain = qUncompress(bytes);
    // qUncompress reports bad data by an empty result, so empty output counts as failure unless
    // the stored bytes were empty too.
    if (plain.isEmpty() && !bytes.isEmpty()) return false;
    out = plain;
    return true;
}

bool ArtLibrary::RemoveEntry(int index)
{
    if (index < 0 || index >= entries.size() || !IsWritable()) return false;
    // An entry added since the last save takes its waiting bytes along.
    const int p = FindPending(entries[index].name);
    // Bytes left behind without an entry would never be saved but would still count in
    // PendingSize.
    if (p >= 0) pending.removeAt(p);
    entries.removeAt(index);
    return true;
}

bool ArtLibrary::RenameEntry(int index, const QString& requested, int* newIndex)
{
    if (!IsWritable() || index < 0 || index >= entries.size()) return false;
    const QString newName = CutName(requested);
    if (newName.isEmpty()) return false;
    const QString oldName = entries[index].name;
    // Waiting bytes follow the entry to its new name.
    auto renamePending = [&] {
        const int p = FindPending(oldName);
        if (p < 0) return;
        // Taken out before the new place is looked up, so that the index fits the shortened list
        // and a name changed only in case does not find itself.
        ArtLibraryPending moved = pending.takeAt(p);
        moved.name = newName;
        pending.insert(~FindPending(newName), moved);
    };
    // Has to come before the clash test, which would find the entry itself when "logo" becomes
    // "Logo". The order ignores case, so the entry can keep its place.
    if (QString::compare(oldName, newName, Qt::CaseInsensitive) == 0) {
        renamePending();
        entries[index].name = newName;
        if (newIndex) *newIndex = index;
        return true;
    }
    if (FindEntry(newName) >= 0) return false;
    renamePending();
    // The place is searched after the entry is out. Renaming "a" to "d" in a, c, e leaves c, e;
    // the search gives place 1 and the list becomes c, d, e.
    ArtLibraryEntry e = entries.takeAt(index);
    e.name = newName;
    const int at = ~FindEntry(newName);
    entries.insert(at, e);
    if (newIndex) *newIndex = at;
    return true;
}

void ArtLibrary::ResolveNameClash(QString& n, bool& ok)
{
    // Each answer except Skip leads back to the test at the top, so a newly entered name that is
    // taken as well raises the question again. Without a host the answer is Skip, so the loop
    // cannot run on unattended.
    for (;;) {
        if (FindEntry(n) < 0) {
            ok = true;
            return;
        }
        ArtLibraryHost* host = ArtLibraryHost::Current();
        const ArtLibraryHost::ClashAnswer answer
            = host ? host->AskNameClash(n) : ArtLibraryHost::ClashAnswer::Skip;
        switch (answer) {
        case ArtLibraryHost::ClashAnswer::Skip:
            ok = false;
            return;
        case ArtLibraryHost::ClashAnswer::Rename: {
            QString entered = n;
            // A cancelled or blank entry leaves the name as it was, and the next round asks about
            // it again.
            if (host->AskNewName(entered, MaxNameLength) && !entered.trimmed().isEmpty())
                n = CutName(entered);
            break;
        }
        case ArtLibraryHost::ClashAnswer::Replace: {
            const int at = FindEntry(n);
            if (at >= 0 && IsWritable()) RemoveEntry(at);
            // The old graphic leaves the file before the new one arrives.
            if (!Save()) {
                ok = false;
                return;
            }
            break;
        }
        }
    }
}

// The name must not be in entries yet: for a name that is found, ~ would give a negative index.
// Callers check this first. Waiting bytes of the same name are replaced, not doubled.
void ArtLibrary::Insert(const ArtLibraryEntry& entry, const ArtLibraryPending& bytes)
{
    entries.insert(~FindEntry(entry.name), entry);
    const int p = FindPending(bytes.name);
    if (p >= 0)
        pending[p] = bytes;
    else
        pending.insert(~p, bytes);
}

// Builds the entry from copies placed in a scratch project, which supplies the XML and the
// thumbnail. The copies and their resources have to be in that project before either is made.
void ArtLibrary::MakeEntry(const QList<Shape*>& shapes, const QString& n)
{
    ShapeCopier copier;
    copier.Copy(shapes, 0);
    copier.RelinkPaths();
    Project scratch;
    const Project::ReadScope scope(&scratch);
    Rect2 bounds {};
    bool first = true;
    for (Shape* copy : std::as_const(copier.Copies)) {
        scratch.AddShape(copy, true);
        // The first shape sets the box instead of being united with the zeroed one, so the size
        // comes from the shapes alone.
        if (std::exchange(first, false))
            bounds = copy->GetBounds();
        else
            bounds.Unite(copy->GetBounds());
    }
    copier.project = &scratch;
    copier.CopyResources();

    QByteArray xml;
    xml.reserve(32 * 1024);
    QBuffer buffer(&xml);
    buffer.open(QIODevice::WriteOnly);
    scratch.formatVersion = 1;
    scratch.WriteShapeList(&buffer, copier.Copies);
    buffer.close();
    scratch.UpdateProjectThumbnail();

    ArtLibraryEntry entry;
    entry.name = n;
    entry.width = bounds.width;
    entry.height = bounds.height;
    // qCompress is the counterpart of the qUncompress in ReadData. The offsets stay 0 until Save
    // assigns them.
    ArtLibraryPending bytes { n, scratch.thumbnailPng, qCompress(xml) };
    entry.thumbnailSize = qint32(bytes.thumbnail.size());
    entry.dataSize = qint32(bytes.data.size());
    Insert(entry, bytes);
}

bool ArtLibrary::AddShapes(const QList<Shape*>& shapes, const QString& requested)
{
    const QString n = CutName(requested);
    if (shapes.isEmpty() || n.isEmpty() || FindEntry(n) >= 0 || !IsWritable()) return false;
    MakeEntry(shapes, n);
    return true;
}

// True means that the file was imported, not that an entry was made: after a skipped clash the
// result is still true, and only the empty outName tells.
bool ArtLibrary::ImportFile(const QString& filePath, QString& outName)
{
    outName.clear();
    if (!IsWritable()) return false;
    ArtLibraryHost* host = ArtLibraryHost::Current();
    std::unique_ptr<Shape> imported(host ? host->ImportFile(filePath) : nullptr);
    if (!imported) return false;

    std::vector<std::unique_ptr<Shape>> owned;
    const Preferences* prefs = theApp.preferences;
    const bool keepGroup = prefs && prefs->GroupImportedShapes;
    if (imported->GetType() == ShapeType::Group && !keepGroup) {
        auto* group = static_cast<GroupShape*>(imported.get());
        // A group is split into its children unless the preference keeps it. Each child takes on
        // the group's transform, since it would lose that part of its placement with the group;
        // the emptied group is deleted afterwards.
        const Matrix2 groupTransform = group->Transform;
        while (group->Children.head) {
            auto* child = static_cast<Shape*>(group->Children.head);
            group->RemoveChild(child, false);
            child->SetTransform(Matrix2::Multiply(child->Transform, groupTransform));
            owned.emplace_back(child);
        }
        imported.reset();
    } else {
        owned.push_back(std::move(imported));
    }
    // Borrowed pointers: owned keeps the shapes alive until return, by which time MakeEntry has
    // made its own copies.
    QList<Shape*> list;
    for (const auto& s : owned)
        list.append(s.get());

    QString n = CutName(QFileInfo(filePath).completeBaseName());
    bool ok = false;
    ResolveNameClash(n, ok);
    // An empty name never clashes and so comes back as ok; it has to be refused here.
    if (ok && !list.isEmpty() && !n.isEmpty() && FindEntry(n) < 0 && IsWritable()) {
        MakeEntry(list, n);
        outName = n;
    }
    return true;
}

bool ArtLibrary::CopyEntryFrom(const ArtLibrary& source, int index)
{
    if (!IsWritable() || index < 0 || index >= source.Count()) return false;
    QByteArray thumbnail;
    QByteArray data;
    // A missing thumbnail does not stop the copy, missing data does. Both are read before the
    // clash question, so an unreadable source does not cost the entry that Replace would remove.
    source.ReadThumbnail(index, thumbnail);
    // The data stays compressed, as pending bytes are kept in that form and Save writes them
    // unchanged.
    if (!source.ReadData(index, data, false)) return false;
    const ArtLibraryEntry& from = source.Entries()[index];
    QString n = from.name;
    bool ok = false;
    ResolveNameClash(n, ok);
    if (!ok || FindEntry(n) >= 0) return false;
    ArtLibraryEntry entry;
    entry.name = n;
    entry.width = from.width;
    entry.height = from.height;
    entry.thumbnailSize = qint32(thumbnail.size());
    entry.dataSize = qint32(data.size());
    Insert(entry, ArtLibraryPending { n, thumbnail, data });
    // If this fails, the new entry stays pending in memory and goes out with the next successful
    // save.
    return Save();
}

qint64 ArtLibrary::PendingSize() const
{
    // Each entry counts as 1 on top of its bytes, so the result is 0 only when nothing waits: two
    // entries holding 400 and 200 bytes give 602.
    qint64 size = pending.size();
    for (const ArtLibraryPending& p : pending)
        size += p.thumbnail.size() + p.data.size();
    return size;
}

int ArtLibrary::IndexInList() const
{
    return ArtLibraries::indexOf(path);
}
