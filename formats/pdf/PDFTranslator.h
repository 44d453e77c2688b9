#pragma once

#include "formats/registry/Translator.h"

#include <functional>

// The page a multi-page document imports. Given the page count and the
// file's path, answers the zero-based page, or -1 when the user cancelled.
// The main window sets one that asks; without one the first page imports.
using PdfPageChooser = std::function<int(int pageCount, const QString& filePath)>;
void SetPdfPageChooser(PdfPageChooser chooser);

// Reads PDF documents (and Illustrator files, which carry one) into shapes
// in document millimetres with the y axis up. The document structure comes
// from qpdf; one page's content stream is interpreted here: paths become
// path shapes on the layer of their paint colour, form XObjects become
// groups, Illustrator's u/U pairs become groups of their own.
class PDFTranslator : public Translator
{
public:
    // Nested forms deeper than this are not drawn: a form that draws itself
    // must stop.
    static constexpr int MaxFormDepth = 16;

    explicit PDFTranslator(QString description = QStringLiteral("PDF"));

    QString GetDescription() const override { return description; }
    // A new group, or null.
    Shape* Import(const char* data, size_t size) override;

    // The page to read when the chooser is not asked (tests).
    int forcedPage = -1;

private:
    Shape* ImportPdf(const char* data, size_t size);

    QString description;
};

// What a file's first bytes say it is.
enum class PdfFileKind
{
    Pdf,
    PostScript,
    DosEps,
    OtherPercent,
    Binary,
};
PdfFileKind SniffPdfFile(const char* data, size_t size);
