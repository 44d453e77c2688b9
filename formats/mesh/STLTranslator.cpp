#include "formats/mesh/STLTranslator.h"

#include "formats/mesh/MeshImport.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/model/ModelShape.h"

#include <QByteArrayView>
#include <QCoreApplication>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr size_t HeaderSize = 84;
constexpr size_t RecordSize = 50;

uint32_t ReadU32(const char* p)
{
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
}

float ReadFloat(const char* p)
{
    const uint32_t bits = ReadU32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

Point3 ReadPoint(const char* p)
{
    return Point3(ReadFloat(p), ReadFloat(p + 4), ReadFloat(p + 8));
}

bool StartsWithSolid(const char* data, size_t size)
{
    return size >= 6 && std::memcmp(data, "solid ", 6) == 0;
}

// The line-by-line walk of an ASCII file: each taken line is copied into a
// fixed buffer, at most 255 characters of it.
class AsciiLines
{
public:
    AsciiLines(const char* data, size_t size)
        : data(data)
        , size(size)
    {
    }
    // Takes the next line; false when taking it exhausted the data.
    bool Take()
    {
        ++number;
        const char* start = data + pos;
        const size_t left = size - pos;
        const void* nl = std::memchr(start, '\n', left);
        const size_t lineLength = nl ? size_t(static_cast<const char*>(nl) - start) : left;
        const size_t kept = lineLength < sizeof line - 1 ? lineLength : sizeof line - 1;
        std::memcpy(line, start, kept);
        line[kept] = '\0';
        pos += nl ? lineLength + 1 : lineLength;
        return pos < size;
    }
    bool Contains(const char* keyword) const { return std::strstr(line, keyword) != nullptr; }
    // The text just after the keyword, which the line contains.
    const char* After(const char* keyword) const { return std::strstr(line, keyword) + std::strlen(keyword); }
    size_t Position() const { return pos; }
    // The line taken, from 1, and its text.
    qint64 Number() const { return number; }
    const char* Text() const { return line; }

private:
    const char* data;
    size_t size;
    size_t pos = 0;
    qint64 number = 0;
    char line[256];
};

QString Title()
{
    return QCoreApplication::translate("STLTranslator", "STL Import");
}

// One number as the C library's %f reads it in the forms exporters write: blanks
// first, an optional sign, decimal digits with an optional exponent.
bool ParseFloat(const char*& text, const char* end, float& v)
{
    while (text < end && (*text == ' ' || *text == '\t' || *text == '\r' || *text == '\v' || *text == '\f'))
        ++text;
    const bool plus = text < end && *text == '+';
    const char* start = plus ? text + 1 : text;
    if (plus && start < end && *start == '-') return false;
    const auto [next, error] = std::from_chars(start, end, v);
    if (error != std::errc() || next == start) return false;
    text = next;
    return true;
}

bool ParseThree(const char* text, Point3& p)
{
    const char* end = text + std::strlen(text);
    const char* t = text;
    if (ParseFloat(t, end, p.x) && ParseFloat(t, end, p.y) && ParseFloat(t, end, p.z)) return true;
    // Anything rarer (hexadecimal, infinities, out of range) goes to the C library.
    return std::sscanf(text, "%f %f %f", &p.x, &p.y, &p.z) == 3;
}

// Many binary writers begin the header with "solid " too. Such a file cut
// short (or with bytes after its triangles) would read as text and give an
// empty model without a word; text never holds a NUL byte, and text that
// holds no facet gives nothing either, so it is the binary reader's: it
// reads the triangles or says the file ends before them.
bool CutOffBinary(const char* data, size_t size)
{
    const QByteArrayView text(data, qsizetype(size));
    return ReadU32(data + 80) != 0 && text.contains('\0') && !text.contains("facet normal ");
}

} // namespace

Shape* STLTranslator::Import(const char* data, size_t size)
{
    if (!data) return nullptr;
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&]() -> Shape* {
        if (size >= HeaderSize) {
            // 64 bits: a large count must not wrap into a matching length.
            const uint64_t count = ReadU32(data + 80);
            if (count != 0 && uint64_t(size) == HeaderSize + RecordSize * count)
                return ReadBinary(data, size);
            if (StartsWithSolid(data, size) && !CutOffBinary(data, size)) return ReadAscii(data, size);
            return ReadBinary(data, size);
        }
        if (StartsWithSolid(data, size)) return ReadAscii(data, size);
        ReportCritical(Title(),
            NoModelText(QCoreApplication::translate("STLTranslator",
                "The file holds %n byte(s): an STL file begins with a header of 84 bytes, or with \"solid\".",
                nullptr, int(size))));
        return nullptr;
    });
}

ModelShape* STLTranslator::ReadBinary(const char* data, size_t size)
{
    if (size < HeaderSize) return nullptr;
    const uint32_t count = ReadU32(data + 80);
    if (count == 0) {
        ReportCritical(Title(),
            NoModelText(
                QCoreApplication::translate("STLTranslator", "The file's header counts no triangles.")));
        return nullptr;
    }
    if (uint64_t(size) < HeaderSize + RecordSize * uint64_t(count)) {
        // A cut-off file, or one that is no STL at all: either way its
        // triangles cannot be trusted.
        ReportCritical(QCoreApplication::translate("STLTranslator", "STL Import"),
            CountPastFileText(
                MeshElement::Triangles, count, qint64((size - HeaderSize) / RecordSize), false));
        return nullptr;
    }
    ImportBudget* budget = Budget();
    auto model = std::make_unique<ModelShape>();
    // No more room than the budget could hold: the rest would go unused.
    model->ReserveTriangles(
        qsizetype(std::min<qint64>(count, budget->Left() / MeshPlacement::TriangleBytes)));
    UnusableTriangles unusable;
    for (uint32_t i = 0; i < count; ++i) {
        if (i % 1000 == 0 && progressCallback && !progressCallback(int32_t(i), int32_t(count)))
            return nullptr;
        const char* r = data + HeaderSize + RecordSize * size_t(i);
        const uint16_t attributes = uint16_t(uint8_t(r[48]) | uint8_t(r[49]) << 8);
        const Point3 a = ReadPoint(r + 12), b = ReadPoint(r + 24), c = ReadPoint(r + 36);
        if (unusable.Accept(a, b, c)
            && !AddHeldTriangle(budget, *model, a, b, c, UsableNormal(ReadPoint(r), a, b, c), attributes))
            return nullptr;
    }
    return Finish(std::move(model), unusable);
}

ModelShape* STLTranslator::ReadAscii(const char* data, size_t size)
{
    auto model = std::make_unique<ModelShape>();
    // About 250 characters a facet as exporters write them.
    model->ReserveTriangles(qsizetype(size / 250));
    AsciiLines lines(data, size);
    UnusableTriangles unusable;
    int facets = 0;
    Point3 normal;
    Point3 corners[3];
    int stored = 0;
    // The states of the walk: A looks for a facet or the end, B for a facet,
    // C for a loop inside the current facet.
    enum
    {
        A,
        B,
        C
    } state
        = A;
    bool more = lines.Take();
    while (more) {
        if (state == A) {
            if (lines.Contains("endsolid")) break;
            more = lines.Take();
            if (!more) break;
            state = B;
        } else if (state == B) {
            if (!lines.Contains("facet normal ")) {
                state = A;
                continue;
            }
            if (facets % 1000 == 0 && progressCallback
                && !progressCallback(int32_t(qMin<size_t>(lines.Position(), INT32_MAX)),
                    int32_t(qMin<size_t>(size, INT32_MAX))))
                return nullptr;
            if (!ParseThree(lines.After("facet normal "), normal))
                return NotThreeNumbers(lines.Number(), lines.Text());
            ++facets;
            stored = 0;
            more = lines.Take();
            state = C;
        } else {
            if (!lines.Contains("outer loop")) {
                state = B;
                continue;
            }
            more = lines.Take();
            while (more && lines.Contains("vertex ")) {
                Point3 p;
                if (!ParseThree(lines.After("vertex "), p))
                    return NotThreeNumbers(lines.Number(), lines.Text());
                if (stored < 3) corners[stored++] = p;
                more = lines.Take();
            }
            if (stored == 3 && unusable.Accept(corners[0], corners[1], corners[2])
                && !AddHeldTriangle(Budget(), *model, corners[0], corners[1], corners[2],
                    UsableNormal(normal, corners[0], corners[1], corners[2]), 0))
                return nullptr;
        }
    }
    return Finish(std::move(model), unusable);
}

ModelShape* STLTranslator::NotThreeNumbers(qint64 line, const char* text)
{
    ReportCritical(Title(),
        NoModelText(QCoreApplication::translate("STLTranslator", "Line %L1 does not give three numbers: %2")
                        .arg(line)
                        .arg(QString::fromLatin1(text).trimmed())));
    return nullptr;
}

ModelShape* STLTranslator::Finish(std::unique_ptr<ModelShape> model, const UnusableTriangles& unusable)
{
    if (const QString text = unusable.Text(); !text.isEmpty()) {
        const QString title = Title();
        // Triangles left out for their corners are no empty file: with none
        // kept there is nothing to import.
        if (model->Faces.isEmpty() && unusable.Count() > 0) {
            ReportCritical(title, text);
            return nullptr;
        }
        ReportWarning(title, text);
    }
    FinishMeshImport(model.get());
    return model.release();
}
