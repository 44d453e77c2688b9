#pragma once

#include "shapes/Prim.h"
#include "shapes/Vert.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>

template<typename T> class SharedPathTable;

// Content key of a list: the MD5 digest of its elements in a fixed
// little-endian layout; the empty byte string for an empty list.
QByteArray HashPathPoints(const QList<Prim>& prims);
QByteArray HashPathPoints(const QList<Vert>& verts);

// Holder of one of a path's two lists. The list is implicitly shared: copying
// the holder copies a reference and the first write detaches. Table names the
// project table that may hold the same content; releasing the holder drops
// that table entry when the table is then its only user.
template<typename T> class SharedPathArray
{
public:
    SharedPathArray() = default;
    SharedPathArray(const SharedPathArray& o)
        : list(o.list)
        , Table(o.Table)
    {
    }
    SharedPathArray(SharedPathArray&& o) noexcept
        : list(std::move(o.list))
        , Table(o.Table)
    {
        o.Table = nullptr;
    }
    SharedPathArray& operator=(const SharedPathArray& o)
    {
        if (this != &o) {
            QList<T> keep = o.list;
            SharedPathTable<T>* table = o.Table;
            Release();
            list = std::move(keep);
            Table = table;
        }
        return *this;
    }
    ~SharedPathArray() { Release(); }

    void Release();
    // Gives the holder new, unshared content, releasing the old.
    void Replace(QList<T> content)
    {
        Release();
        list = std::move(content);
    }

    QList<T> list;
    SharedPathTable<T>* Table = nullptr;
};

using SharedPrimArray = SharedPathArray<Prim>;
using SharedVertArray = SharedPathArray<Vert>;

// The project's store of distinct lists of one kind, keyed by content, so
// that equal geometry exists once in memory and once in the file. Entries go
// when their last user releases them or when the table is cleared.
template<typename T> class SharedPathTable
{
public:
    SharedPathTable() = default;
    ~SharedPathTable() { Clear(); }

    SharedPathTable(const SharedPathTable&) = delete;
    SharedPathTable& operator=(const SharedPathTable&) = delete;

    bool Register(SharedPathArray<T>& holder, int id);
    SharedPathArray<T> FindById(int id);
    int IdOfKey(const QByteArray& key);
    // Drops every entry; holders that still point here keep their content.
    void Clear();
    // Erases the entry of key when the table alone still refers to its list.
    void DropIfUnused(const QByteArray& key);

    QMap<QByteArray, QList<T>*> ByKey;
    QSet<int> Written;
    QMap<const QList<T>*, int> IdOf;
    QMap<int, QByteArray> KeyOf;
};

using SharedPrimTable = SharedPathTable<Prim>;
using SharedVertTable = SharedPathTable<Vert>;

template<typename T> void SharedPathArray<T>::Release()
{
    if (!Table) {
        list = QList<T>();
        return;
    }
    const QByteArray key = HashPathPoints(list);
    list = QList<T>();
    SharedPathTable<T>* table = Table;
    Table = nullptr;
    table->DropIfUnused(key);
}

extern template class SharedPathTable<Prim>;
extern template class SharedPathTable<Vert>;

// Reads one decimal token of a primitive-list text at position: one leading
// blank is skipped, the token ends at a blank, 'B', 'L', 'N', 'V' or the end.
// Returns false for a token longer than 31 bytes, which no valid list holds;
// value is then left alone. position always ends at the byte after the token.
bool ReadListInt(const QByteArray& bytes, int& position, int& value);
