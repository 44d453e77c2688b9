#pragma once

#include <QString>
#include <QStringList>

// Text heights that imported files give, held to what the project reader
// allows (and their lengths, to the length of any text): TextShape::MaxHeight, the longest side of any work
// area, which no machine exceeds and past which laying out a text costs without bound. One import collects
// its notes here and reports them together in one warning.
class ImportTextHeights
{
public:
    // Notes listed in the warning; the rest are counted.
    static constexpr int MaxNotes = 10;

    // height: the text's own height; scale: what its transform multiplies
    // it by into millimetres; line: the file's line (0 when it has none);
    // given: the value as written. A height past the limit, in the text's
    // own units or in millimetres, comes back at the limit, with a note. A
    // height that is no finite number, or none a float holds, gives false
    // and a note: that text is left out.
    bool Bound(double& height, double scale, int line, const QString& given);
    // A text longer than a text may be (TextShape::MaxLength), counted in
    // the characters it shows (TextShape::ShownLength), gives false and a
    // note: that text is left out.
    bool Fits(qsizetype length, int line);

    bool IsEmpty() const { return notes.isEmpty(); }
    // The notes, one a line, as the project reader words them.
    QString Text() const;
    void Clear();

private:
    QStringList notes;
    int more = 0;
};
