#pragma once

#include <cstdint>

class ArrayParams;
class QXmlStreamAttributes;
class QXmlStreamWriter;

// Computes the copy transforms of an array's grid. The grid runs against the
// design's mirrored axes (the preferences' mirror flags); a params record
// remembers the flags it was last built under.
class ArrayPreview
{
public:
    // False, with no transforms, when the grid has fewer than 2 rows and fewer
    // than 2 columns or there are no array sources.
    static bool Build(ArrayParams& params);
    // Deletes the materialised copies.
    static void Clear(ArrayParams& params);

    // The twenty stored parameters as attributes of the open shape element,
    // all of them, in their fixed order.
    static void WriteXml(const ArrayParams& params, QXmlStreamWriter& writer);
    // Takes each parameter whose attribute is present; unreadable text gives
    // 0 (off for the switches). Never fails.
    static void ReadXml(ArrayParams& params, const QXmlStreamAttributes& attributes);
};
