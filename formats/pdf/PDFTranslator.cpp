#include "formats/pdf/PDFTranslator.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "core/Matrix2.h"
#include "formats/postscript/AITranslator.h"
#include "shapes/GroupShape.h"
#include "shapes/PathShape.h"

#include <QColor>
#include <QCoreApplication>
#include <QDebug>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

PdfPageChooser& Chooser()
{
    static PdfPageChooser chooser;
    return chooser;
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ImportExport", text);
}

// Points to millimetres.
constexpr float PointMm = 25.4f / 72.0f;

struct GraphicsState
{
    Matrix2 ctm;
    QColor fill { Qt::black };
    QColor stroke { Qt::black };
    int fillComponents = 1;
    int strokeComponents = 1;
};

// A group being collected: Illustrator's u opens one, U closes it; a form
// draw opens one too.
struct Level
{
    std::vector<Shape*> items;
    bool form = false;
};

double Number(QPDFObjectHandle o)
{
    return o.isNumber() ? o.getNumericValue() : 0.0;
}

QColor ColourOf(const std::vector<double>& v)
{
    auto c = [](double x) { return std::clamp(x, 0.0, 1.0); };
    if (v.size() >= 4) {
        const double k = 1.0 - c(v[3]);
        return QColor::fromRgbF(float((1.0 - c(v[0])) * k), float((1.0 - c(v[1])) * k), float((1.0 - c(v[2])) * k));
    }
    if (v.size() == 3) return QColor::fromRgbF(float(c(v[0])), float(c(v[1])), float(c(v[2])));
    if (v.size() >= 1) return QColor::fromRgbF(float(c(v[0])), float(c(v[0])), float(c(v[0])));
    return QColor(Qt::black);
}

// The number of colour components of a colour space; 0 for a pattern or
// a space whose colours cannot be mapped here.
int ComponentsOf(QPDFObjectHandle space, QPDFObjectHandle resources)
{
    if (space.isName() && resources.isDictionary()) {
        QPDFObjectHandle named = resources.getKey("/ColorSpace");
        if (named.isDictionary() && named.hasKey(space.getName())) space = named.getKey(space.getName());
    }
    std::string family;
    QPDFObjectHandle arg;
    if (space.isName()) {
        family = space.getName();
    } else if (space.isArray() && space.getArrayNItems() > 0 && space.getArrayItem(0).isName()) {
        family = space.getArrayItem(0).getName();
        if (space.getArrayNItems() > 1) arg = space.getArrayItem(1);
    }
    if (family == "/DeviceGray" || family == "/G" || family == "/CalGray") return 1;
    if (family == "/DeviceRGB" || family == "/RGB" || family == "/CalRGB" || family == "/Lab") return 3;
    if (family == "/DeviceCMYK" || family == "/CMYK") return 4;
    if (family == "/ICCBased" && arg.isStream()) {
        QPDFObjectHandle n = arg.getDict().getKey("/N");
        if (n.isInteger()) return int(n.getIntValue());
        return 3;
    }
    return 0;
}

class ContentInterpreter : public QPDFObjectHandle::ParserCallbacks
{
public:
    ContentInterpreter(ImportLayerMap& layerMap, const Matrix2& base, QPDFObjectHandle resources)
        : layerMap(layerMap)
        , resources(std::move(resources))
    {
        state.ctm = base;
        levels.emplace_back();
    }
    ~ContentInterpreter() override
    {
        for (PathShape* p : pending)
            delete p;
        for (Level& level : levels)
            for (Shape* s : level.items)
                delete s;
    }

    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isOperator()) {
            Operator(object.getOperatorValue());
            operands.clear();
        } else if (!object.isInlineImage()) {
            operands.push_back(object);
        } else {
            operands.clear();
        }
    }
    void handleEOF() override {}

    // Moves what was drawn into the group; the group's own count of items.
    size_t Finish(GroupShape* group)
    {
        DropPath();
        while (levels.size() > 1)
            CloseLevel();
        const size_t count = levels.front().items.size();
        for (Shape* s : levels.front().items)
            group->AddChild(s, false);
        levels.front().items.clear();
        return count;
    }

private:
    float Arg(size_t i) const
    {
        // Operands count from the operator backwards.
        if (operands.size() < i + 1) return 0.0f;
        return float(Number(operands[operands.size() - 1 - i]));
    }
    bool Has(size_t count) const { return operands.size() >= count; }
    Point2 Pt(size_t i) const { return Point2(Arg(i + 1), Arg(i)); }
    Point2 Map(const Point2& p) const { return state.ctm.Map(p); }

    void Operator(const std::string& op);
    void MoveTo(const Point2& p);
    // The sub-path that drawing continues.
    PathShape* OpenPath();
    void LineTo(const Point2& p);
    void CurveTo(const Point2& c1, const Point2& c2, const Point2& end);
    void ClosePath();
    void Paint(const QColor& colour);
    void DropPath();
    void SetColour(bool fill, int components);
    void CloseLevel();
    void DrawForm(const std::string& name);

    ImportLayerMap& layerMap;
    QPDFObjectHandle resources;
    GraphicsState state;
    std::vector<GraphicsState> saved;
    std::vector<QPDFObjectHandle> operands;
    std::vector<PathShape*> pending;
    std::vector<Level> levels;
    Point2 current { 0.0f, 0.0f };
    Point2 start { 0.0f, 0.0f };
    bool closed = false;
    int formDepth = 0;
};

void ContentInterpreter::MoveTo(const Point2& p)
{
    auto* path = new PathShape;
    path->AddVert(Map(p));
    pending.push_back(path);
    current = start = p;
    closed = false;
}

PathShape* ContentInterpreter::OpenPath()
{
    if (pending.empty()) MoveTo(current);
    if (closed) {
        // Drawing on after a close starts a new sub-path at the start point.
        auto* path = new PathShape;
        path->AddVert(Map(start));
        pending.push_back(path);
        closed = false;
    }
    return pending.back();
}

void ContentInterpreter::LineTo(const Point2& p)
{
    PathShape* path = OpenPath();
    const int from = path->AddVert(Map(p)) - 1;
    path->AddPrim(Prim::Line, from, from + 1);
    current = p;
}

void ContentInterpreter::CurveTo(const Point2& c1, const Point2& c2, const Point2& end)
{
    PathShape* path = OpenPath();
    QList<Vert>& verts = path->Verts.list;
    const int from = int(verts.size()) - 1;
    verts[from].c0 = Map(c1);
    Vert v(Map(end));
    v.c1 = Map(c2);
    verts.append(v);
    path->AddPrim(Prim::Bezier, from, from + 1);
    current = end;
}

void ContentInterpreter::ClosePath()
{
    if (pending.empty() || closed) return;
    PathShape* path = pending.back();
    QList<Prim>& prims = path->Prims.list;
    QList<Vert>& verts = path->Verts.list;
    if (prims.isEmpty()) return;
    if (current.x == start.x && current.y == start.y && verts.size() > 2) {
        verts[0].c1 = verts.last().c1;
        verts.removeLast();
        prims.last().p1 = 0;
    } else {
        prims.append(Prim { Prim::Line, int(verts.size()) - 1, 0 });
    }
    closed = true;
    current = start;
}

void ContentInterpreter::Paint(const QColor& colour)
{
    for (PathShape* path : pending) {
        if (path->Prims.list.isEmpty()) {
            delete path;
            continue;
        }
        layerMap.AddShape(colour, path);
        levels.back().items.push_back(path);
    }
    pending.clear();
}

void ContentInterpreter::DropPath()
{
    for (PathShape* p : pending)
        delete p;
    pending.clear();
}

void ContentInterpreter::SetColour(bool fill, int components)
{
    if (components <= 0 || !Has(size_t(components))) return;
    std::vector<double> v;
    // sc and scn may carry a pattern name last; only the numbers count.
    size_t end = operands.size();
    if (end && operands[end - 1].isName()) --end;
    if (end < size_t(components)) return;
    for (size_t i = end - size_t(components); i < end; ++i)
        v.push_back(Number(operands[i]));
    (fill ? state.fill : state.stroke) = ColourOf(v);
}

void ContentInterpreter::CloseLevel()
{
    Level level = std::move(levels.back());
    levels.pop_back();
    std::vector<Shape*>& parent = levels.back().items;
    // A group of one is the shape alone, unless a form made it.
    if (level.items.empty()) return;
    if (level.items.size() == 1 && !level.form) {
        parent.push_back(level.items.front());
        return;
    }
    auto* group = new GroupShape;
    for (Shape* s : level.items)
        group->AddChild(s, false);
    parent.push_back(group);
}

void ContentInterpreter::DrawForm(const std::string& name)
{
    if (!resources.isDictionary() || formDepth >= PDFTranslator::MaxFormDepth) return;
    QPDFObjectHandle xobjects = resources.getKey("/XObject");
    if (!xobjects.isDictionary()) return;
    QPDFObjectHandle form = xobjects.getKey(name);
    if (!form.isStream()) return;
    QPDFObjectHandle dict = form.getDict();
    if (!dict.getKey("/Subtype").isNameAndEquals("/Form")) return;

    DropPath();
    const GraphicsState outer = state;
    QPDFObjectHandle outerResources = resources;
    QPDFObjectHandle matrix = dict.getKey("/Matrix");
    if (matrix.isArray() && matrix.getArrayNItems() == 6) {
        float m[6];
        for (int i = 0; i < 6; ++i)
            m[i] = float(Number(matrix.getArrayItem(i)));
        state.ctm = Matrix2(m[0], m[1], m[2], m[3], m[4], m[5]) * state.ctm;
    }
    if (dict.getKey("/Resources").isDictionary()) resources = dict.getKey("/Resources");
    const size_t savedDepth = saved.size();
    const size_t levelDepth = levels.size();
    levels.emplace_back();
    levels.back().form = true;
    ++formDepth;
    std::vector<QPDFObjectHandle> outerOperands;
    outerOperands.swap(operands);
    form.parseAsContents(this);
    operands.swap(outerOperands);
    --formDepth;
    DropPath();
    while (levels.size() > levelDepth + 1)
        CloseLevel();
    CloseLevel();
    saved.resize(std::min(saved.size(), savedDepth));
    state = outer;
    resources = outerResources;
}

void ContentInterpreter::Operator(const std::string& op)
{
    if (op == "m") {
        if (Has(2)) MoveTo(Pt(0));
    } else if (op == "l") {
        if (Has(2)) LineTo(Pt(0));
    } else if (op == "c") {
        if (Has(6)) CurveTo(Pt(4), Pt(2), Pt(0));
    } else if (op == "v") {
        if (Has(4)) CurveTo(current, Pt(2), Pt(0));
    } else if (op == "y") {
        if (Has(4)) CurveTo(Pt(2), Pt(0), Pt(0));
    } else if (op == "h") {
        ClosePath();
    } else if (op == "re") {
        if (!Has(4)) return;
        const float x = Arg(3), y = Arg(2), w = Arg(1), h = Arg(0);
        MoveTo(Point2(x, y));
        LineTo(Point2(x + w, y));
        LineTo(Point2(x + w, y + h));
        LineTo(Point2(x, y + h));
        ClosePath();
    } else if (op == "f" || op == "F" || op == "f*") {
        Paint(state.fill);
    } else if (op == "B" || op == "B*") {
        Paint(state.fill);
    } else if (op == "b" || op == "b*") {
        ClosePath();
        Paint(state.fill);
    } else if (op == "S") {
        Paint(state.stroke);
    } else if (op == "s") {
        ClosePath();
        Paint(state.stroke);
    } else if (op == "n") {
        DropPath();
    } else if (op == "q") {
        saved.push_back(state);
    } else if (op == "Q") {
        if (!saved.empty()) {
            state = saved.back();
            saved.pop_back();
        }
    } else if (op == "cm") {
        if (Has(6))
            state.ctm = Matrix2(Arg(5), Arg(4), Arg(3), Arg(2), Arg(1), Arg(0)) * state.ctm;
    } else if (op == "g" || op == "G" || op == "rg" || op == "RG" || op == "k" || op == "K") {
        const bool fill = std::islower(static_cast<unsigned char>(op[0]));
        const int n = op.size() == 2 ? 3 : (op[0] == 'k' || op[0] == 'K' ? 4 : 1);
        (fill ? state.fillComponents : state.strokeComponents) = n;
        SetColour(fill, n);
    } else if (op == "cs" || op == "CS") {
        if (!Has(1)) return;
        const bool fill = op == "cs";
        const int n = ComponentsOf(operands.back(), resources);
        (fill ? state.fillComponents : state.strokeComponents) = n;
        (fill ? state.fill : state.stroke) = QColor(Qt::black);
    } else if (op == "sc" || op == "scn") {
        SetColour(true, state.fillComponents);
    } else if (op == "SC" || op == "SCN") {
        SetColour(false, state.strokeComponents);
    } else if (op == "Do") {
        if (Has(1) && operands.back().isName()) DrawForm(operands.back().getName());
    } else if (op == "u") {
        DropPath();
        levels.emplace_back();
    } else if (op == "U") {
        DropPath();
        if (levels.size() > 1 && !levels.back().form) CloseLevel();
    }
}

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

} // namespace

void SetPdfPageChooser(PdfPageChooser chooser)
{
    Chooser() = std::move(chooser);
}

PdfFileKind SniffPdfFile(const char* data, size_t size)
{
    if (size >= 4 && static_cast<unsigned char>(data[0]) == 0xC5 && static_cast<unsigned char>(data[1]) == 0xD0
        && static_cast<unsigned char>(data[2]) == 0xD3 && static_cast<unsigned char>(data[3]) == 0xC6)
        return PdfFileKind::DosEps;
    // The header may follow some bytes of other data.
    const size_t window = std::min<size_t>(size, 1024);
    const char* end = data + window;
    if (window >= 5 && std::search(data, end, "%PDF-", "%PDF-" + 5) != end) return PdfFileKind::Pdf;
    if (size >= 2 && data[0] == '%' && data[1] == '!') return PdfFileKind::PostScript;
    if (size >= 1 && data[0] == '%') return PdfFileKind::OtherPercent;
    return PdfFileKind::Binary;
}

PDFTranslator::PDFTranslator(QString description)
    : description(std::move(description))
{
}

Shape* PDFTranslator::Import(const char* data, size_t size)
{
    switch (SniffPdfFile(data, size)) {
    case PdfFileKind::Pdf:
        return ImportPdf(data, size);
    case PdfFileKind::Binary:
        ReportCritical(Tr("Import"), Tr("Unsupported file type"));
        return nullptr;
    case PdfFileKind::PostScript:
    case PdfFileKind::DosEps:
        return ImportIllustratorPostScript(data, size, filePath, Reporter());
    case PdfFileKind::OtherPercent:
        return nullptr;
    }
    return nullptr;
}

Shape* PDFTranslator::ImportPdf(const char* data, size_t size)
{
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile(filePath.isEmpty() ? "import" : filePath.toLocal8Bit().constData(), data, size);
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(pdf).getAllPages();
        if (pages.empty()) {
            ReportCritical(Tr("Error reading PDF"), Tr("The document has no pages."));
            return nullptr;
        }
        // Illustrator files saved as PDF carry their own art in the first page.
        if (Shape* art = ImportEmbeddedIllustrator(pages.front().getObjectHandle(), filePath, Reporter()))
            return art;
        int index = 0;
        if (forcedPage >= 0) {
            index = forcedPage;
        } else if (pages.size() > 1 && Chooser()) {
            index = Chooser()(int(pages.size()), filePath);
            if (index < 0) return nullptr;
        }
        index = std::clamp(index, 0, int(pages.size()) - 1);
        QPDFPageObjectHelper& page = pages[size_t(index)];

        double box[4];
        PageBox(page, box);
        Matrix2 base = Matrix2(1.0f, 0.0f, 0.0f, 1.0f, float(-box[0]), float(-box[1]))
            * Matrix2(PointMm, 0.0f, 0.0f, PointMm, 0.0f, 0.0f);
        const Preferences* prefs = theApp.preferences;
        if (prefs && prefs->mirrorX) base = base * Matrix2(-1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        if (prefs && prefs->mirrorY) base = base * Matrix2(1.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f);

        ContentInterpreter interpreter(layerMap, base, page.getAttribute("/Resources", false));
        page.parseContents(&interpreter);
        auto* group = new GroupShape;
        if (interpreter.Finish(group) == 0) {
            qDebug() << "PDF: nothing to import";
            delete group;
            return nullptr;
        }
        layerMap.AssignLayers();
        group->InvalidateAll();
        return group;
    } catch (const std::exception& e) {
        ReportCritical(Tr("Error reading PDF"), QString::fromLocal8Bit(e.what()));
        return nullptr;
    }
}
