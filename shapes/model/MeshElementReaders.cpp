/*
 * Parses the vertex and face lists of a model from element text and appends the result to a
 * ModelShape. A cursor moves over the bytes while small helpers copy each number into a fixed
 * buffer, up to a byte that ends it, and convert it there. Both parsers gather into a local list
 * first and touch the model only after the scan. Faces are checked against the vertices the model
 * holds by then, so the vertex list has to be read before the face list.
 */
#include "shapes/model/MeshElementReaders.h"

#include "shapes/ShapeValueReaders.h"
#include "shapes/model/ModelShape.h"

#include <QCoreApplication>
#include <QXmlStreamReader>

#include <cstdlib>
#include <cstring>

namespace {

// The longest token accepted; buffers have one byte more for the closing zero.
constexpr int MaxToken = 31;

// Letters end a number as a blank does, so groups need no separator: in "V0 0 0V10 0 0" the third
// 0 ends at the second V. The 'c' does the same for an attribute word right after a normal.
bool EndsNumber(char c)
{
    return c == ' ' || c == 'S' || c == 'T' || c == 'V' || c == 'c';
}

// 'N' ends the last index of a face, as in "T0 1 2N0 0 1".
bool EndsWholeNumber(char c)
{
    return c == ' ' || c == 'B' || c == 'L' || c == 'N' || c == 'V';
}

// Skips one blank and no more. A second one ends the next token at once, leaving it empty, so "V1
// 2 3" reads as 1, 0, 2.
void SkipOneBlank(const QByteArray& text, int& i)
{
    if (i < text.size() && text[i] == ' ') ++i;
}

// The token at i up to a byte that ends it; false for one too long.
bool Token(const QByteArray& text, int& i, bool (*ends)(char), char (&token)[MaxToken + 1])
{
    const int start = i;
    while (i < text.size() && !ends(text[i]))
        ++i;
    const int length = i - start;
    if (length > MaxToken) return false;
    std::memcpy(token, text.constData() + start, size_t(length));
    token[length] = '\0';
    return true;
}

bool ReadNumber(const QByteArray& text, int& i, float& value)
{
    char token[MaxToken + 1];
    if (!Token(text, i, EndsNumber, token)) return false;
    value = float(ParseLeadingNumber(token));
    return true;
}

bool ReadWholeNumber(const QByteArray& text, int& i, int32_t& value)
{
    char token[MaxToken + 1];
    if (!Token(text, i, EndsWholeNumber, token)) return false;
    value = int32_t(std::atoi(token));
    return true;
}

// Child elements are skipped instead of raising an error, and the reader ends up on the end tag.
QByteArray ElementText(QXmlStreamReader& reader)
{
    return reader.readElementText(QXmlStreamReader::SkipChildElements).toUtf8();
}

} // namespace

bool ReadVert3ListText(const QByteArray& text, ModelShape& model)
{
    QList<Point3> read;
    const int n = int(text.size());
    int i = 0;
    while (i < n) {
        if (text[i] != 'V') {
            ++i;
            continue;
        }
        ++i;
        Point3 v;
        SkipOneBlank(text, i);
        if (!ReadNumber(text, i, v.x)) return false;
        SkipOneBlank(text, i);
        if (!ReadNumber(text, i, v.y)) return false;
        SkipOneBlank(text, i);
        if (!ReadNumber(text, i, v.z)) return false;
        read.append(v);
    }
    // Text without a vertex is accepted and leaves the model's flags alone.
    if (read.isEmpty()) return true;
    model.Vertices.append(read);
    model.MeshBoxDirty = true;
    model.NormalsDirty = true;
    return true;
}

bool ReadFaceListText(const QByteArray& text, ModelShape& model, QString* problem)
{
    QList<ModelFace> read;
    ModelFace pending;
    bool malformed = false;
    const int n = int(text.size());
    int pos = 0;
    while (pos < n && !malformed) {
        if (text[pos] == 'N') {
            ++pos;
            SkipOneBlank(text, pos);
            // After a component fails, the conditions below keep the later ones from being read.
            malformed = !ReadNumber(text, pos, pending.normal.x);
            if (!malformed) SkipOneBlank(text, pos);
            malformed = malformed || !ReadNumber(text, pos, pending.normal.y);
            if (!malformed) SkipOneBlank(text, pos);
            malformed = malformed || !ReadNumber(text, pos, pending.normal.z);
            if (malformed) break;
            if (pos < n && text[pos] == 'c') {
                ++pos;
                uint16_t value = 0;
                // The value wraps at 16 bits: 32799 is kept, 65537 becomes 1.
                while (pos < n && text[pos] >= '0' && text[pos] <= '9')
                    value = uint16_t(value * 10 + (text[pos++] - '0'));
                pending.attributes = value;
            }
            read.append(pending);
            // A fresh face, so that a following group with fewer indices or no attribute word
            // takes nothing over from this one.
            pending = ModelFace();
            continue;
        }
        const char c = text[pos++];
        // 'P' opens a group just as 'T' does. Either one directly before an 'N' or at the end of
        // the text reads no indices.
        if ((c != 'T' && c != 'P') || pos >= n || text[pos] == 'N') continue;
        int k = 0;
        // Stops on the 'N' without consuming it; the outer loop then reads the normal and
        // completes the pending face.
        while (pos < n && text[pos] != 'N') {
            const int before = pos;
            SkipOneBlank(text, pos);
            int32_t value = 0;
            if (!ReadWholeNumber(text, pos, value)) {
                malformed = true;
                break;
            }
            // Indices after the third are read but not stored: "T0 1 2 5N0 0 1" gives the face 0 1
            // 2.
            if (k == 0)
                pending.i0 = value;
            else if (k == 1)
                pending.i1 = value;
            else if (k == 2)
                pending.i2 = value;
            ++k;
            // A byte that ends a whole number without being a blank ("B",
            // "L", "V") starts no index: the group has no normal.
            if (pos == before) break;
        }
        if (pos >= n) malformed = true; // indices without their normal at the end
    }

    // With 4 vertices the valid indices are 0 to 3, so a face 1 2 4 is dropped while the faces
    // around it are kept.
    const qsizetype vertices = model.Vertices.size();
    int dropped = 0;
    for (const ModelFace& f : std::as_const(read)) {
        if (f.i0 < 0 || f.i1 < 0 || f.i2 < 0 || f.i0 >= vertices || f.i1 >= vertices || f.i2 >= vertices) {
            ++dropped;
            continue;
        }
        model.Faces.append(f);
    }
    if (!read.isEmpty()) model.NormalsDirty = true;
    if (problem) {
        // Cleared on success too, so that no message from an earlier call remains.
        problem->clear();
        if (dropped)
            *problem = QCoreApplication::translate(
                "ModelShape", "%1 faces of a 3D model named vertices it does not have and were left out.")
                           .arg(dropped);
        // Both messages can apply to one list; they are then joined by a blank.
        if (malformed) {
            if (!problem->isEmpty()) *problem += QLatin1Char(' ');
            *problem += QCoreApplication::translate("ModelShape", "The face list of a 3D model ends early.");
        }
    }
    return dropped == 0 && !malformed;
}

bool ReadVert3ListElement(QXmlStreamReader& reader, ModelShape* model)
{
    // Read before the model is checked, so the reader gets past the element even when model is
    // null.
    const QByteArray text = ElementText(reader);
    return model && ReadVert3ListText(text, *model);
}

bool ReadFaceListElement(QXmlStreamReader& reader, ModelShape* model, QString* problem)
{
    const QByteArray text = ElementText(reader);
    return model && ReadFaceListText(text, *model, problem);
}
