#pragma once

#include "core/Matrix2.h"
#include "formats/registry/Translator.h"

#include <QRectF>

#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <functional>

// The page a multi-page document imports. Given the page count and the
// file's path, answers the zero-based page, or -1 when the user cancelled.
// The main window sets one that asks; without one the first page imports.
using PdfPageChooser = std::function<int(int pageCount, const QString& filePath)>;
void SetPdfPageChooser(PdfPageChooser chooser);

class PDFTranslator;
// Reads PostScript content (Illustrator art, EPS) handed over by the PDF and
// Illustrator import: the translator, the whole file and where its
// PostScript starts (past a DOS EPS header). Null until a reader is set;
// the PostScript formats set theirs when they load. Gives the reader it
// replaces.
using PdfPostScriptReader
    = std::function<Shape*(PDFTranslator& translator, const char* data, size_t size, size_t start)>;
PdfPostScriptReader SetPdfPostScriptReader(PdfPostScriptReader reader);

// Where a page box lands: the box in millimetres on the work area (mirrored
// axes measured from the area's far edge) and the origin that puts the
// box's corner at 0 on every axis.
struct PdfPagePlacement
{
    QRectF pageRect;
    Point2 origin { 0.0f, 0.0f };
};
// box: x0, y0, x1, y1 in points.
PdfPagePlacement PlacePdfPage(
    const double box[4], bool mirrorX, bool mirrorY, float areaWidth, float areaHeight);

// Reads the Illustrator data a PDF page carries (its /PieceInfo
// /Illustrator /Private dictionary) into a group, or null when it holds
// none it can use; the page's PDF content is then read instead. placement
// is the page's. Null until a reader is set; gives the one it replaces.
using PdfIllustratorDataReader = std::function<Shape*(
    PDFTranslator& translator, QPDFObjectHandle privateData, const PdfPagePlacement& placement)>;
PdfIllustratorDataReader SetPdfIllustratorDataReader(PdfIllustratorDataReader reader);

// Reads PDF documents (and Illustrator and SignCut files, which carry one)
// into shapes in document millimetres with the y axis up. The document
// structure comes from qpdf; one page's content is interpreted: paths become
// path shapes on the layer of their paint colour, form XObjects become
// groups, Illustrator's u/U pairs become groups of their own, images become
// bitmaps. PostScript content goes to the PostScript reader.
class PDFTranslator : public Translator
{
public:
    explicit PDFTranslator(QString description = QStringLiteral("PDF"));

    QString GetDescription() const override { return description; }
    // A new group, or null.
    Shape* Import(const char* data, size_t size) override;

    // Shows a critical message through the import's reporter.
    void Report(const QString& title, const QString& text) const { ReportCritical(title, text); }

    // The page to read when the chooser is not asked (tests).
    int forcedPage = -1;
    // How many decoded bytes one import may unpack (tests lower it).
    size_t decodeLimit = size_t(512) << 20;

private:
    // The file by its kind, within the import's budget.
    Shape* ImportFile(const char* data, size_t size);
    Shape* ImportPdf(const char* data, size_t size);
    // The group the page's Illustrator data gives, or null.
    Shape* ImportIllustratorData(QPDFPageObjectHelper& page);
    PdfPagePlacement Placement(QPDFPageObjectHelper& page) const;

    QString description;
};

// What a file's first line says it is. A DOS EPS header leads to its
// PostScript section, whose offset goes to start.
enum class PdfFileKind
{
    Pdf,
    PostScript,
    // Starts with "%" but is neither.
    OtherPercent,
    // Binary data without the DOS EPS header.
    Binary,
};
PdfFileKind SniffPdfFile(const char* data, size_t size, size_t* start = nullptr);
