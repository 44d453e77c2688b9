#include "core/FloatText.h"
#include "shapes/ArrayParams.h"
#include "shapes/ArrayPreview.h"

#include <QXmlStreamAttributes>
#include <QXmlStreamWriter>

#include <cmath>
#include <limits>

namespace {

QString integerText(int32_t v)
{
    return QString::number(v);
}

// Six significant digits, or as many as the value needs to read back.
QString floatText(float v)
{
    return FormatExactFloat(v, 6);
}

QString switchText(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Base 10 in 64 bits; text that is not a number, or a number beyond 32
// bits, gives 0.
int32_t readInteger(QStringView text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
    return int32_t(v);
}

// "nan" and "inf" are not numbers of a layout either.
float readFloat(QStringView text)
{
    bool ok = false;
    const float v = text.toFloat(&ok);
    return ok && std::isfinite(v) ? v : 0.0f;
}

} // namespace

void ArrayPreview::WriteXml(const ArrayParams& p, QXmlStreamWriter& w)
{
    w.writeAttribute(QStringLiteral("numCols"), integerText(p.Columns));
    w.writeAttribute(QStringLiteral("numRows"), integerText(p.Rows));
    w.writeAttribute(QStringLiteral("colSpace"), floatText(p.ColumnSpacing));
    w.writeAttribute(QStringLiteral("rowSpace"), floatText(p.RowSpacing));
    w.writeAttribute(QStringLiteral("colShift"), floatText(p.ColumnShift));
    w.writeAttribute(QStringLiteral("rowShift"), floatText(p.RowShift));
    w.writeAttribute(QStringLiteral("colSpaceFromCenter"), switchText(p.ColumnSpaceFromCenter));
    w.writeAttribute(QStringLiteral("rowSpaceFromCenter"), switchText(p.RowSpaceFromCenter));
    w.writeAttribute(QStringLiteral("colReverseDir"), switchText(p.ColumnReverseDir));
    w.writeAttribute(QStringLiteral("rowReverseDir"), switchText(p.RowReverseDir));
    w.writeAttribute(QStringLiteral("colXMirror"), switchText(p.ColumnXMirror));
    w.writeAttribute(QStringLiteral("rowXMirror"), switchText(p.RowXMirror));
    w.writeAttribute(QStringLiteral("colYMirror"), switchText(p.ColumnYMirror));
    w.writeAttribute(QStringLiteral("rowYMirror"), switchText(p.RowYMirror));
    w.writeAttribute(QStringLiteral("incVariableText"), switchText(p.IncVariableText));
    w.writeAttribute(QStringLiteral("incAmount"), integerText(p.IncAmount));
    w.writeAttribute(QStringLiteral("colShiftByHalf"), switchText(p.ColumnShiftByHalf));
    w.writeAttribute(QStringLiteral("rowShiftByHalf"), switchText(p.RowShiftByHalf));
    w.writeAttribute(QStringLiteral("randomRotation"), switchText(p.RandomRotation));
    w.writeAttribute(QStringLiteral("randomSeed"), integerText(p.RandomSeed));
}

void ArrayPreview::ReadXml(ArrayParams& p, const QXmlStreamAttributes& a)
{
    const auto integer = [&a](const char* name, int32_t& out) {
        const QStringView v = a.value(QLatin1String(name));
        if (!v.isNull()) out = readInteger(v);
    };
    const auto real = [&a](const char* name, float& out) {
        const QStringView v = a.value(QLatin1String(name));
        if (!v.isNull()) out = readFloat(v);
    };
    const auto onOff = [&a](const char* name, bool& out) {
        const QStringView v = a.value(QLatin1String(name));
        if (!v.isNull()) out = readInteger(v) != 0;
    };
    integer("numCols", p.Columns);
    integer("numRows", p.Rows);
    real("colSpace", p.ColumnSpacing);
    real("rowSpace", p.RowSpacing);
    real("colShift", p.ColumnShift);
    real("rowShift", p.RowShift);
    onOff("colSpaceFromCenter", p.ColumnSpaceFromCenter);
    onOff("rowSpaceFromCenter", p.RowSpaceFromCenter);
    onOff("colReverseDir", p.ColumnReverseDir);
    onOff("rowReverseDir", p.RowReverseDir);
    onOff("colXMirror", p.ColumnXMirror);
    onOff("rowXMirror", p.RowXMirror);
    onOff("colYMirror", p.ColumnYMirror);
    onOff("rowYMirror", p.RowYMirror);
    onOff("incVariableText", p.IncVariableText);
    integer("incAmount", p.IncAmount);
    onOff("colShiftByHalf", p.ColumnShiftByHalf);
    onOff("rowShiftByHalf", p.RowShiftByHalf);
    onOff("randomRotation", p.RandomRotation);
    integer("randomSeed", p.RandomSeed);
}
