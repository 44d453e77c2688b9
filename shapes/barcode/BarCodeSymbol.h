#pragma once

#include "core/Matrix2.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <vector>

class BarCodeShape;
class PathShape;
struct BarCodeTypeInfo;

// The drawing of one symbol as its generator gives it: dark elements in the
// generator's units, y pointing down, origin at the top left.
struct BarCodeSymbol
{
    struct Rect
    {
        float x = 0, y = 0, width = 0, height = 0;
    };
    // Centre, the distance across two corners, and 0 or 180 for a corner up,
    // 90 or 270 for a corner to the side.
    struct Hexagon
    {
        float x = 0, y = 0, diameter = 0;
        int rotation = 0;
    };
    // A disc, or a ring of the given line width centred on the diameter.
    struct Circle
    {
        float x = 0, y = 0, diameter = 0, width = 0;
    };
    enum Align
    {
        Centre = 0,
        Left = 1,
        Right = 2
    };
    // (x, y) is the baseline point the alignment refers to.
    struct Text
    {
        float x = 0, y = 0, size = 0;
        int rotation = 0;
        int align = Centre;
        QString text;
    };

    float width = 0;
    float height = 0;
    QList<Rect> rects;
    QList<Hexagon> hexagons;
    QList<Circle> circles;
    QList<Text> texts;
    bool monospace = false;
    bool bold = false;
    // Marker rectangles are whole cells of 10 units.
    bool marker = false;
};

// Encodes the bytes with the bar code's type and options: zint for bar
// codes, OpenCV's dictionaries for markers. On failure the bar code's
// LastError holds the reason and false is returned; a zint warning is a
// failure too, since the symbol zint then makes is not the one asked for.
bool MakeSymbol(BarCodeShape& barCode, const QByteArray& bytes, BarCodeSymbol& out);

// Whether the OpenCV the program is built with holds the predefined marker
// dictionary of that number.
bool MarkerDictionaryAvailable(int dictionary);

// A marker of the type's dictionary, the id being the bytes as a decimal
// number, with border cells of black frame.
bool MakeMarkerSymbol(
    const BarCodeTypeInfo& info, const QByteArray& bytes, int border, BarCodeSymbol& out, QString& error);

// Merges the dark cells of an n x n grid (row-major, already turned as the
// marker is drawn) into rectangles of 10 units a cell: runs of a row, grown
// downwards while the next row has the same run.
QList<BarCodeSymbol::Rect> MergeMarkerCells(const std::vector<bool>& dark, int n);

// The SVG document of a symbol: its rectangles as one path and its texts.
QByteArray WriteSymbolSVG(const BarCodeSymbol& symbol);
QByteArray MakeSymbolSVG(BarCodeShape& barCode, const QByteArray& bytes);
QByteArray MakeMarkerSVG(const BarCodeTypeInfo& info, const QByteArray& bytes, int border, QString& error);

// Appends every element of the symbol as closed contours, symbol points
// mapped by m; texts become their glyph outlines.
void AppendSymbolOutline(const BarCodeSymbol& symbol, PathShape& out, const Matrix2& m);
