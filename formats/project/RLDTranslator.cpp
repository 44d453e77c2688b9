#include "formats/project/RLDTranslator.h"

#include "app/DebugLog.h"

#include <QDebug>
#include <QtEndian>

#include <cstring>

namespace {

const char KnownVersion[] = "RDFILEVER8.0.01";

// The fields after the header, in file order; a digit repeats the field.
const char FieldWalk[] = "cd5sc2i3sc2i2sci3d5id5id3id2id9i2d10i2d3i2disbdi";

} // namespace

void RLDTranslator::SetSource(const char* bytes, int32_t count)
{
    data = bytes;
    size = bytes ? count : 0;
    cursor = 0;
}

bool RLDTranslator::ReadByte(uint8_t& value)
{
    if (size - cursor < 1) return false;
    value = uint8_t(data[cursor]);
    cursor += 1;
    return true;
}

bool RLDTranslator::ReadInt16(int16_t& value)
{
    if (size - cursor < 2) return false;
    value = qFromLittleEndian<qint16>(data + cursor);
    cursor += 2;
    return true;
}

bool RLDTranslator::ReadInt32(int32_t& value)
{
    if (size - cursor < 4) return false;
    value = qFromLittleEndian<qint32>(data + cursor);
    cursor += 4;
    return true;
}

bool RLDTranslator::ReadDouble(double& value)
{
    if (size - cursor < 8) return false;
    const quint64 bits = qFromLittleEndian<quint64>(data + cursor);
    std::memcpy(&value, &bits, sizeof value);
    cursor += 8;
    return true;
}

bool RLDTranslator::ReadString(QByteArray& value)
{
    uint8_t length = 0;
    if (!ReadByte(length)) return false;
    const int32_t count = qMin<int32_t>(length, size - cursor);
    value = QByteArray(data + cursor, count);
    cursor += count;
    return true;
}

bool RLDTranslator::ReadHeader()
{
    if (!ReadString(version) || version != KnownVersion) return false;
    bool ok = true;
    int b = 0, d = 0, i = 0;
    auto bytes = [&](int n) {
        while (ok && n-- > 0)
            ok = ReadByte(headerBytes[b++]);
    };
    auto doubles = [&](int n) {
        while (ok && n-- > 0)
            ok = ReadDouble(headerDoubles[d++]);
    };
    auto ints = [&](int n) {
        while (ok && n-- > 0)
            ok = ReadInt32(headerInts[i++]);
    };
    bytes(4);
    doubles(2);
    ints(1);
    doubles(1);
    ok = ok && ReadInt16(headerShort);
    ints(1);
    doubles(4);
    ints(3);
    doubles(2);
    bytes(1);
    ints(1);
    ok = ok && ReadString(name);
    doubles(7);
    ints(1);
    doubles(1);
    ints(1);
    doubles(7);
    return ok;
}

bool RLDTranslator::Walk(char tag)
{
    const int32_t at = cursor;
    QString value;
    switch (tag) {
    case 'd': {
        double v = 0;
        if (!ReadDouble(v)) return false;
        value = QString::number(v, 'g', 17);
        break;
    }
    case 'i': {
        int32_t v = 0;
        if (!ReadInt32(v)) return false;
        value = QString::number(v);
        break;
    }
    case 's': {
        int16_t v = 0;
        if (!ReadInt16(v)) return false;
        value = QString::number(v);
        break;
    }
    case 'c': {
        QByteArray v;
        if (!ReadString(v)) return false;
        value = QString::fromLatin1(v);
        break;
    }
    case 'b': {
        uint8_t v = 0;
        if (!ReadByte(v)) return false;
        value = QString::number(v);
        break;
    }
    default:
        return false;
    }
    if (DebugLogEnabled)
        qDebug().noquote() << QStringLiteral("%1 (%2): %3").arg(at, 0, 16).arg(QLatin1Char(tag)).arg(value);
    return true;
}

Shape* RLDTranslator::Import(const char* bytes, size_t count)
{
    if (!bytes || count == 0 || count > size_t(INT32_MAX)) return nullptr;
    SetSource(bytes, int32_t(count));
    if (!ReadHeader()) return nullptr;
    for (const char* p = FieldWalk; *p; ++p) {
        int repeat = 1;
        if (p[1] >= '0' && p[1] <= '9') {
            repeat = p[1] - '0';
            if (p[2] >= '0' && p[2] <= '9') repeat = repeat * 10 + (p[2] - '0');
        }
        for (int r = 0; r < repeat; ++r)
            Walk(*p);
        while (p[1] >= '0' && p[1] <= '9')
            ++p;
    }
    while (Walk('d')) { }
    // The layout is recorded; nothing is drawn from it.
    return nullptr;
}
