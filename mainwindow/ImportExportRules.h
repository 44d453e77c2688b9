#pragma once

#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QString>
#include <QStringList>

class Shape;

// The rules of File > Import and File > Export that need no window: file
// kinds, dialog filters, the texts of failed reads, the stock fitted to
// imported art and the orientation of exported pictures.

// Suffixes are compared in lower case.
bool IsProjectSuffix(const QString& suffix); // "qnpj", "kxpj", "kxpj2"
bool IsMeshSuffix(const QString& suffix);
// A Gerber or Excellon drill file.
bool IsPcbSuffix(const QString& suffix);

// "*.ext" of the Gerber and Excellon extensions and of "gbrjob".
QString PcbFilePatterns();
// "All supported (%1)", "Image files (%1)", "Vector files (%1)",
// "3D object files (%1)" and "PCB files (%1)", always all five.
QStringList BuildImportFilters();
// A list that goes to the PCB import as one board: at least one Gerber,
// drill or "gbrjob" file and no file of another importable kind.
bool IsPcbBatch(const QStringList& paths);

// The message of an image file that did not decode; files above 100000000
// bytes may simply have been too large.
QString ImageOpenFailedText(const QString& baseName, const QString& suffix, qint64 fileSize);

// The shape and, for a group, every descendant take the layer-table entry.
void AssignLayerRecursive(Shape* shape, int layerIndex);

// One file of a PCB batch as the PCB import window returns it.
struct PcbImportFile
{
    QString path;
    bool drill = false;
    // 1 copper, 5 board outline, ... with its side (1 top, 2 inner, 3
    // bottom) and inner layer number; the Gerber import takes this role
    // over what the file says.
    int layerFunction = 0;
    int layerSide = 0;
    int layerNumber = 0;
    int layerIndex = 0;
    // The layer receives a copy of the board outline.
    bool outlineCopy = false;
};

// The stock that fits art of the given bounds with a margin on each side,
// and the move that brings the art to (margin, margin). A margin of exactly
// 0 still gives a stock of at least 5 mm each way.
struct StockFit
{
    Point2 offset;
    float width = 0.0f;
    float height = 0.0f;
};
StockFit FitStockToArt(const Rect2& art, float margin);

// One filter per exporting format in registry order, then the picture
// filters when a single bitmap is exported.
QStringList BuildExportFilters(bool singleBitmap);
// With an empty suffix and a filter holding "(*.ext ...)", the path gets
// ".ext" (no second dot) and the suffix becomes "ext".
void AppendExtensionFromFilter(QString& path, QString& suffix, const QString& filter);

// How a bitmap's stored image (bottom row first) must be flipped to be
// written as a picture that looks as the bitmap does in the design.
struct PictureFlips
{
    bool leftRight = false;
    bool topBottom = false;
};
PictureFlips BitmapPictureFlips(const Matrix2& worldTransform, bool mirrorX, bool mirrorY);
