#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "formats/pdf/PDFTranslator.h"

#include <QByteArray>
#include <QHash>

#include <vector>

class PdfContentInterpreter;
class QPDFObjectHandle;
struct PdfOperand;

// Illustrator files. The PDF reader tells them apart: PDF-based ones are
// read there, the Illustrator data a page carries first; the PostScript
// ones and that data come here (the reader sets itself as the PDF reader's
// PostScript and Illustrator data reader): the header comments, then the body line by line, skipping the
// prolog, setup, placed art, patterns and symbols, unpacking compressed
// bodies (zlib and Zstandard) into a nested import, turning AGM raster
// images into bitmaps and handing every other line to the content
// interpreter's line form.
// Plain EPS files go on to the EPS reader. Export writes an outline
// drawing that Illustrator-compatible programs open.
class AITranslator : public PDFTranslator
{
public:
    // Bytes of text a line read spends a step for.
    static constexpr qint64 LineBytesPerStep = 8;

    AITranslator();

    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;

    // The PostScript route of Import: the whole file and where its
    // PostScript starts (past a DOS EPS header).
    Shape* ImportPostScript(const char* data, size_t size, size_t start = 0);
    // The Illustrator data of a PDF page's /PieceInfo /Illustrator /Private
    // dictionary; null when there is none or it gives nothing.
    Shape* ImportPrivateData(QPDFObjectHandle privateDict);

    // Set when the EPS reader handed the file here: it is not handed back,
    // whatever its header says.
    bool fromEps = false;

    // What the header gave: the format version (0 when none), the bounding
    // box in millimetres and the page offset the art is placed by.
    float version = 0.0f;
    Rect2 boundingBox;
    Point2 pageOffset;
    float canvasScale = 1.0f;

private:
    bool ReadLine(QByteArray& line);
    bool ReadHeader();
    Shape* ImportBody();
    // Imports decoded data with a fresh translator, on this import's
    // budget, which holds the data meanwhile; null (with a message) past the
    // nesting limit.
    Shape* ImportNested(const QByteArray& bytes);
    // How much compressed data may unpack to: the most any file may, and no
    // more than the budget has left.
    qint64 TextLimit() const;
    // Whether a raster's end marker occurs after the read position.
    bool RasterEndFollows(const QByteArray& marker);
    void ReadAgmImage(qint64 lineStart, PdfContentInterpreter& art);
    // Illustrator's raster operator XI: its data follows in the body.
    void ReadRasterImage(const std::vector<PdfOperand>& operands, PdfContentInterpreter& art);
    void SkipUntil(const char* prefix);

    const char* data = nullptr;
    qint64 position = 0;
    qint64 end = 0;
    bool isEpsCandidate = false;
    bool rasterFlag = false;
    bool errorFlag = false;
    bool tooLarge = false;
    float mirrorX = 1.0f;
    float mirrorY = 1.0f;
    // The last place of each raster end marker looked for (-1: nowhere).
    QHash<QByteArray, qint64> rasterEnds;
};
