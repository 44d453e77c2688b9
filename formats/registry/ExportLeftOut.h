#pragma once

#include <QString>

class Shape;

// The shapes of one export that its file format has no place for, counted by
// kind, so that the export says what the file lacks instead of leaving it out
// in silence.
class ExportLeftOut
{
public:
    // A picture (bitmap) or a 3-D model the writer could not write.
    void Add(const Shape* shape);
    bool IsEmpty() const { return pictures == 0 && models == 0; }
    void Clear() { pictures = models = 0; }
    // One sentence per kind left out, one a line; format names the file kind
    // ("DXF", "SVG", "Illustrator").
    QString Text(const QString& format) const;

private:
    int pictures = 0;
    int models = 0;
};
