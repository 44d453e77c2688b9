#include "formats/pdf/PDFTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "formats/pdf/PdfContentInterpreter.h"
#include "formats/pdf/PdfDeepValues.h"
#include "formats/pdf/PdfObjectChains.h"
#include "formats/pdf/PdfStreams.h"
#include "formats/registry/ImportBudget.h"
#include "shapes/GroupShape.h"

#include <QCoreApplication>
#include <QDebug>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

PdfPageChooser& Chooser()
{
    static PdfPageChooser chooser;
    return chooser;
}

PdfPostScriptReader& PostScriptReader()
{
    static PdfPostScriptReader reader;
    return reader;
}

PdfIllustratorDataReader& IllustratorDataReader()
{
    static PdfIllustratorDataReader reader;
    return reader;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ImportExport", text);
}

// Points to millimetres.
constexpr double PointMm = 25.4 / 72.0;

// Progress is reported in thousandths.
constexpr int32_t ProgressSteps = 1000;

// The box the page imports: /ArtBox, else /CropBox, else /MediaBox.
bool PageBox(QPDFPageObjectHelper& page, double box[4])
{
    for (const char* key : { "/ArtBox", "/CropBox", "/MediaBox" }) {
        QPDFObjectHandle b = page.getAttribute(key, false);
        if (!b.isArray() || b.getArrayNItems() != 4) continue;
        bool numbers = true;
        for (int i = 0; i < 4; ++i) {
            numbers = numbers && b.getArrayItem(i).isNumber();
            if (numbers) box[i] = b.getArrayItem(i).getNumericValue();
        }
        if (!numbers) continue;
        if (box[0] > box[2]) std::swap(box[0], box[2]);
        if (box[1] > box[3]) std::swap(box[1], box[3]);
        return true;
    }
    box[0] = box[1] = 0.0;
    box[2] = 612.0;
    box[3] = 792.0;
    return false;
}

// The document's pages in order, as a reader of the page tree finds them:
// the leaves of /Kids below the catalog's /Pages, depth first, a node with
// /Kids of its own an inner node. The tree is walked with a stack of its
// own, so that a tree nested however deep (a file of 100,000 levels) reads
// like a flat one; a node met again (a loop) is passed over, and every node
// spends a step of the budget. A node holding a value nested deeper than
// the toolkit reads is read again without it (PdfDeepValues).
std::vector<QPDFPageObjectHelper> PageList(QPDF& pdf, PdfDeepValues& deep, ImportBudget* budget)
{
    std::vector<QPDFPageObjectHelper> pages;
    if (!deep.Readable(pdf.getTrailer().getKey("/Root")).isDictionary()) return pages;
    QPDFObjectHandle root = deep.Readable(pdf.getRoot().getKey("/Pages"));
    if (!root.isDictionary()) return pages;
    struct Node
    {
        QPDFObjectHandle kids;
        int next = 0;
    };
    std::vector<Node> stack;
    std::set<QPDFObjGen> seen;
    const auto enter = [&](QPDFObjectHandle node) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second) return;
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray()) stack.push_back({ kids, 0 });
    };
    enter(root);
    while (!stack.empty()) {
        if (budget && !budget->Spend(1)) break;
        Node& node = stack.back();
        if (node.next >= node.kids.getArrayNItems()) {
            stack.pop_back();
            continue;
        }
        QPDFObjectHandle kid = deep.Readable(node.kids.getArrayItem(node.next++));
        if (!kid.isDictionary()) continue;
        if (kid.hasKey("/Kids"))
            enter(kid);
        else
            pages.emplace_back(kid);
    }
    return pages;
}

// Whether the document had objects nested deeper than its reader follows
// (it reads them as null, and says so only among its warnings): those it
// gave so far join the ones kept.
bool NestedTooDeep(QPDF& pdf, std::vector<QPDFExc>& warnings)
{
    for (QPDFExc& warning : pdf.getWarnings())
        warnings.push_back(std::move(warning));
    return std::any_of(warnings.begin(), warnings.end(), [](const QPDFExc& warning) {
        return std::string(warning.what()).find("excessively deeply nested") != std::string::npos;
    });
}

// Objects no reader can read (PdfObjectChains) and objects nested deeper
// than the reader follows, in one text; empty when there are none.
QString UnreadableText(const PdfObjectChains& chains, bool deep, bool nothing)
{
    QString cause = chains.Text();
    if (deep) {
        if (!cause.isEmpty()) cause += QLatin1Char(' ');
        cause += Tr("The document nests dictionaries or arrays more than %1 levels deep (in its resources, "
                    "page boxes or other objects); those objects cannot be read.")
                     .arg(PdfDeepValues::ObjectNestingLimit);
    }
    if (cause.isEmpty()) return cause;
    return cause + QLatin1Char('\n')
        + (nothing ? Tr("Nothing was imported.") : Tr("What they held was left out."));
}

bool StartsWith(const char* data, size_t size, const char* prefix)
{
    const size_t n = std::strlen(prefix);
    return size >= n && std::memcmp(data, prefix, n) == 0;
}

} // namespace

void SetPdfPageChooser(PdfPageChooser chooser)
{
    Chooser() = std::move(chooser);
}

PdfPostScriptReader SetPdfPostScriptReader(PdfPostScriptReader reader)
{
    return std::exchange(PostScriptReader(), std::move(reader));
}

PdfIllustratorDataReader SetPdfIllustratorDataReader(PdfIllustratorDataReader reader)
{
    return std::exchange(IllustratorDataReader(), std::move(reader));
}

PdfPagePlacement PlacePdfPage(
    const double box[4], bool mirrorX, bool mirrorY, float areaWidth, float areaHeight)
{
    const double sx = mirrorX ? -1.0 : 1.0;
    const double sy = mirrorY ? -1.0 : 1.0;
    const double offx = mirrorX ? areaWidth : 0.0;
    const double offy = mirrorY ? areaHeight : 0.0;
    const double xa = box[0] * sx * PointMm + offx, xb = box[2] * sx * PointMm + offx;
    const double ya = box[1] * sy * PointMm + offy, yb = box[3] * sy * PointMm + offy;
    PdfPagePlacement placement;
    const double left = std::min(xa, xb);
    const double top = std::min(ya, yb);
    placement.pageRect = QRectF(left, top, std::abs(xb - xa), std::abs(yb - ya));
    // A mirrored axis puts the box's far edge at 0, one that is not its near
    // edge: the box always starts at 0.
    placement.origin.x = float(mirrorX ? offx + sx * left : -std::min(box[0], box[2]) * PointMm);
    placement.origin.y = float(mirrorY ? offy + sy * top : -std::min(box[1], box[3]) * PointMm);
    return placement;
}

PdfFileKind SniffPdfFile(const char* data, size_t size, size_t* start)
{
    size_t from = 0;
    if (size > 8 && data[0] != '%') {
        const auto* u = reinterpret_cast<const unsigned char*>(data);
        if (!(u[0] == 0xC5 && u[1] == 0xD0 && u[2] == 0xD3 && u[3] == 0xC6)) return PdfFileKind::Binary;
        // A DOS EPS header: the PostScript section's offset follows.
        const size_t offset = size_t(u[4]) | size_t(u[5]) << 8 | size_t(u[6]) << 16 | size_t(u[7]) << 24;
        from = offset <= size ? offset : 8;
    }
    if (start) *start = from;
    const char* line = data + from;
    const size_t rest = size - from;
    if (StartsWith(line, rest, "%PDF-")) return PdfFileKind::Pdf;
    if (StartsWith(line, rest, "%!PS-Adobe-")) return PdfFileKind::PostScript;
    return PdfFileKind::OtherPercent;
}

PDFTranslator::PDFTranslator(QString description)
    : description(std::move(description))
{
}

Shape* PDFTranslator::Import(const char* data, size_t size)
{
    // One budget for the whole file, whichever readers its parts go to.
    ImportBudgetScope scope(*this, qint64(size));
    return scope.Run([&] { return ImportFile(data, size); });
}

Shape* PDFTranslator::ImportFile(const char* data, size_t size)
{
    size_t start = 0;
    switch (SniffPdfFile(data, size, &start)) {
    case PdfFileKind::Pdf:
        qDebug() << "File contains PDF content";
        return ImportPdf(data + start, size - start);
    case PdfFileKind::Binary:
        ReportCritical(QStringLiteral("Unsupported file type"),
            QStringLiteral("This file does not appear to be an Adobe Illustrator file"));
        return nullptr;
    case PdfFileKind::PostScript:
        qDebug() << "File contains AI content";
        {
            const char* line = data + start;
            const char* end = std::find_if(line, data + size, [](char c) { return c == '\r' || c == '\n'; });
            if (std::search(line, end, " EPSF", " EPSF" + 5) != end) qDebug() << "Candidate EPS file";
        }
        if (!PostScriptReader()) return nullptr;
        return PostScriptReader()(*this, data, size, start);
    case PdfFileKind::OtherPercent:
        qDebug() << "File is neither PDF nor PostScript";
        return nullptr;
    }
    return nullptr;
}

Shape* PDFTranslator::ImportIllustratorData(QPDFPageObjectHelper& page)
{
    if (!IllustratorDataReader()) return nullptr;
    QPDFObjectHandle pieceInfo = page.getObjectHandle().getKey("/PieceInfo");
    if (!pieceInfo.isDictionary()) return nullptr;
    QPDFObjectHandle illustrator = pieceInfo.getKey("/Illustrator");
    if (!illustrator.isDictionary()) return nullptr;
    QPDFObjectHandle privateData = illustrator.getKey("/Private");
    if (!privateData.isDictionary()) return nullptr;
    Shape* shape = IllustratorDataReader()(*this, privateData, Placement(page));
    if (shape) qDebug() << "PDF contains embedded AI content";
    return shape;
}

PdfPagePlacement PDFTranslator::Placement(QPDFPageObjectHelper& page) const
{
    double box[4];
    PageBox(page, box);
    const Preferences* prefs = theApp.preferences;
    const WorkArea::Size area = theApp.workArea.viewSize;
    return PlacePdfPage(box, prefs && prefs->mirrorX, prefs && prefs->mirrorY, area.width, area.height);
}

Shape* PDFTranslator::ImportPdf(const char* data, size_t size)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(filePath.isEmpty() ? "import" : filePath.toLocal8Bit().constData(), data, size);
        // Before the toolkit reads any object for the import.
        const PdfObjectChains chains(pdf, data, size, Budget());
        if (Budget() && Budget()->Stopped()) return nullptr;
        std::vector<QPDFExc> warnings = chains.OpeningWarnings();
        PdfDeepValues deepValues(pdf, data, size, Budget());
        std::vector<QPDFPageObjectHelper> pages = PageList(pdf, deepValues, Budget());
        if (Budget() && Budget()->Stopped()) return nullptr;
        if (pages.empty()) {
            const QString unreadable = UnreadableText(chains, NestedTooDeep(pdf, warnings), true);
            ReportCritical(Tr("Error reading PDF"),
                unreadable.isEmpty() ? Tr("The document has no pages.") : unreadable);
            return nullptr;
        }
        // An Illustrator file saved as PDF is read from its own data on the
        // first page, however many pages it has.
        if (Shape* art = ImportIllustratorData(pages.front())) return art;
        int index = 0;
        if (forcedPage >= 0) {
            index = forcedPage;
        } else if (pages.size() > 1 && Chooser()) {
            index = Chooser()(int(pages.size()), filePath);
            if (index < 0) return nullptr;
        }
        index = std::clamp(index, 0, int(pages.size()) - 1);
        QPDFPageObjectHelper& page = pages[size_t(index)];
        if (index > 0)
            if (Shape* art = ImportIllustratorData(page)) return art;

        const Preferences* prefs = theApp.preferences;
        const bool mirrorX = prefs && prefs->mirrorX;
        const bool mirrorY = prefs && prefs->mirrorY;
        const PdfPagePlacement placement = Placement(page);

        ImportBudget* const importBudget = Budget();
        PdfDecodeBudget budget(decodeLimit);
        PdfStreamDecoder decoder(
            budget, [this](const QString& title, const QString& text) { ReportCritical(title, text); },
            importBudget);
        PdfContentInterpreter interpreter(layerMap, &decoder);
        interpreter.budget = importBudget;
        interpreter.pageOrigin = placement.origin;
        interpreter.mirrorX = mirrorX;
        interpreter.mirrorY = mirrorY;
        interpreter.importHiddenLayers = prefs && prefs->ImportHiddenAILayers;
        // The document is read; its page's content takes the rest.
        interpreter.progressFrom = ProgressSteps / 10;
        interpreter.progressSpan = ProgressSteps - ProgressSteps / 10;
        if (importBudget) {
            importBudget->SetPosition(ProgressSteps / 10, ProgressSteps);
            if (!importBudget->Ask()) return nullptr;
        }
        try {
            interpreter.Run(
                page.getObjectHandle().getKey("/Contents"), page.getAttribute("/Resources", false));
        } catch (const PdfDecodeLimitReached&) {
            ReportCritical(Tr("Error reading PDF"),
                Tr("The document unpacks to more than %1 MiB of data; nothing was imported.")
                    .arg(qulonglong(decodeLimit >> 20)));
            return nullptr;
        }
        if (interpreter.Cancelled()) return nullptr;
        if (const int left = interpreter.ImagesTooLarge(); left > 0 && importBudget)
            ReportWarning(Tr("PDF Import"), importBudget->PicturesLeftOut(left));
        if (const int left = interpreter.UnreadableTexts(); left > 0)
            ReportWarning(Tr("PDF Import"),
                QCoreApplication::translate("ImportExport",
                    "%n piece(s) of text were left out: the file does not embed their font, or its "
                    "font could not be read.",
                    nullptr, left));
        // Objects the reader could not follow draw nothing: the user is told
        // rather than left with less than the file holds, or nothing.
        const bool deep = NestedTooDeep(pdf, warnings);
        auto* group = new GroupShape;
        if (interpreter.Finish(group) == 0) {
            qDebug() << "PDF: nothing to import";
            delete group;
            if (const QString unreadable = UnreadableText(chains, deep, true); !unreadable.isEmpty())
                ReportCritical(Tr("Error reading PDF"), unreadable);
            return nullptr;
        }
        if (const QString unreadable = UnreadableText(chains, deep, false); !unreadable.isEmpty())
            ReportWarning(Tr("PDF Import"), unreadable);
        ReportProgress(ProgressSteps, ProgressSteps);
        layerMap.AssignLayers();
        group->InvalidateAll();
        return group;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        ReportCritical(Tr("Error reading PDF"), QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}
