#include "shapes/SharedPathTable.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstdlib>

namespace {

void AppendLE32(QByteArray& out, uint32_t v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

} // namespace

QByteArray HashPathPoints(const QList<Prim>& prims)
{
    if (prims.isEmpty()) return QByteArray();
    QByteArray bytes;
    bytes.reserve(prims.size() * 12);
    for (const Prim& p : prims) {
        AppendLE32(bytes, uint32_t(p.type));
        AppendLE32(bytes, uint32_t(p.p0));
        AppendLE32(bytes, uint32_t(p.p1));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

QByteArray HashPathPoints(const QList<Vert>& verts)
{
    if (verts.isEmpty()) return QByteArray();
    QByteArray bytes;
    bytes.reserve(verts.size() * 25);
    for (const Vert& v : verts) {
        for (float f : { v.pos.x, v.pos.y, v.c0.x, v.c0.y, v.c1.x, v.c1.y })
            AppendLE32(bytes, FloatBits(f));
        bytes.append(char(v.flags));
    }
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
}

template<typename T> bool SharedPathTable<T>::Register(SharedPathArray<T>& holder, int id)
{
    const QByteArray key = HashPathPoints(holder.list);
    auto found = ByKey.find(key);
    if (found != ByKey.end())
        holder.list = **found;
    else
        ByKey.insert(key, new QList<T>(holder.list));
    if (id >= 0) KeyOf[id] = key;
    return true;
}

template<typename T> SharedPathArray<T> SharedPathTable<T>::FindById(int id)
{
    SharedPathArray<T> out;
    const auto key = KeyOf.constFind(id);
    if (key == KeyOf.constEnd()) return out;
    const auto found = ByKey.constFind(*key);
    if (found == ByKey.constEnd()) return out;
    out.list = **found;
    out.Table = this;
    return out;
}

template<typename T> int SharedPathTable<T>::IdOfKey(const QByteArray& key)
{
    const auto found = ByKey.constFind(key);
    if (found == ByKey.constEnd()) return -1;
    auto id = IdOf.find(*found);
    if (id == IdOf.end()) id = IdOf.insert(*found, 0);
    return *id;
}

template<typename T> void SharedPathTable<T>::Clear()
{
    for (QList<T>* l : std::as_const(ByKey))
        delete l;
    ByKey.clear();
    Written.clear();
    IdOf.clear();
    KeyOf.clear();
}

template<typename T> void SharedPathTable<T>::DropIfUnused(const QByteArray& key)
{
    auto found = ByKey.find(key);
    if (found == ByKey.end() || !(*found)->isDetached()) return;
    IdOf.remove(*found);
    delete *found;
    ByKey.erase(found);
}

template class SharedPathTable<Prim>;
template class SharedPathTable<Vert>;

bool ReadListInt(const QByteArray& bytes, int& position, int& value)
{
    constexpr int MaxToken = 31;
    const int n = int(bytes.size());
    int pos = position;
    if (pos < n && bytes[pos] == ' ') ++pos;
    const int start = pos;
    while (pos < n) {
        const char c = bytes[pos];
        if (c == ' ' || c == 'B' || c == 'L' || c == 'N' || c == 'V') break;
        ++pos;
    }
    position = pos;
    if (pos - start > MaxToken) return false;
    char token[MaxToken + 1];
    std::memcpy(token, bytes.constData() + start, size_t(pos - start));
    token[pos - start] = '\0';
    value = std::atoi(token);
    return true;
}
