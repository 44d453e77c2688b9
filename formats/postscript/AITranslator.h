#pragma once

#include "core/Point2.h"
#include "core/Rect2.h"
#include "formats/pdf/PDFTranslator.h"

#include <QByteArray>

class GroupShape;
class QPDFObjectHandle;
class TranslatorReporter;

// Illustrator files. PDF-based ones go through the PDF reader, which reads
// the Illustrator data a page carries first; PostScript-based ones are read
// here: the header comments, then the body line by line, skipping the
// prolog, setup, placed art, patterns and symbols, unpacking compressed
// bodies (zlib and Zstandard) into a nested import, turning AGM raster
// images into bitmaps and handing every other line to the art interpreter.
// Plain EPS files go on to the EPS reader. Export writes an outline
// drawing that Illustrator-compatible programs open.
class AITranslator : public PDFTranslator
{
public:
    AITranslator();

    Shape* Import(const char* data, size_t size) override;
    bool Export(const QList<Shape*>& shapes, QIODevice* device) override;

    // The PostScript route of Import (also a DOS EPS file with an
    // Illustrator section).
    Shape* ImportPostScript(const char* data, size_t size);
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
    // Imports decoded data with a fresh translator; null (with a message)
    // past the nesting limit.
    Shape* ImportNested(const QByteArray& bytes);
    void ReadAgmImage(qint64 lineStart, GroupShape* group, const class AIArtInterpreter& art);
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
};

// The entries the PDF reader calls: the PostScript form of a file given to
// it, and the embedded Illustrator data of a document's first page (null when
// the page carries none, or it yields nothing).
Shape* ImportIllustratorPostScript(
    const char* data, size_t size, const QString& filePath, TranslatorReporter* reporter);
Shape* ImportEmbeddedIllustrator(QPDFObjectHandle page, const QString& filePath, TranslatorReporter* reporter);
