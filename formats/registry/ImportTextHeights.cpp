#include "formats/registry/ImportTextHeights.h"

#include "project/XmlValues.h"
#include "shapes/text/TextShape.h"

#include <QCoreApplication>

#include <algorithm>
#include <cfloat>
#include <cmath>

bool ImportTextHeights::Bound(double& height, double scale, int line, const QString& given)
{
    const double max = double(TextShape::MaxHeight);
    // A degenerate transform leaves the text's own height as the measure.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    const double limit = std::min(max, max / scale);
    const bool finite
        = std::isfinite(height) && std::fabs(height) <= double(FLT_MAX) && std::isfinite(height * scale);
    if (finite && std::fabs(height) <= limit && std::fabs(height * scale) <= max) return true;
    QString note;
    // The words of the project reader, in its translation context.
    if (finite) {
        height = std::copysign(limit, height);
        note = QCoreApplication::translate("Project",
            "Line %1 : the text height '%2' does not fit a work area; the text was made %3 mm high")
                   .arg(line)
                   .arg(given)
                   .arg(FormatXmlFloat(float(std::fabs(height) * scale), 8));
    } else {
        note = QCoreApplication::translate("Project",
            "Line %1 : the text height '%2' is not a number a text can have; the text was left out")
                   .arg(line)
                   .arg(given);
    }
    if (notes.size() < MaxNotes)
        notes.append(note);
    else
        ++more;
    return finite;
}

bool ImportTextHeights::Fits(qsizetype length, int line)
{
    if (length <= TextShape::MaxLength) return true;
    if (notes.size() < MaxNotes)
        notes.append(TextTooLongWarning(line, length, TextShape::MaxLength));
    else
        ++more;
    return false;
}

QString ImportTextHeights::Text() const
{
    QString text = notes.join(QLatin1Char('\n'));
    if (more > 0)
        text += QLatin1Char('\n')
            + QCoreApplication::translate("Project", "... and %n more text(s) like these", nullptr, more);
    return text;
}

void ImportTextHeights::Clear()
{
    notes.clear();
    more = 0;
}
