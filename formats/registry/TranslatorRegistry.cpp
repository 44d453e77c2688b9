#include "formats/registry/TranslatorRegistry.h"

#include "core/MinList.h"
#include "formats/dxf/DXFTranslator.h"
#include "formats/mesh/AMFTranslator.h"
#include "formats/mesh/OBJTranslator.h"
#include "formats/mesh/PLYTranslator.h"
#include "formats/mesh/STLTranslator.h"
#include "formats/mesh/ThreeMFTranslator.h"
#include "formats/pcb/ExcellonTranslator.h"
#include "formats/pcb/GerberTranslator.h"
#include "formats/pdf/PDFTranslator.h"
#include "formats/plot/GCodeTranslator.h"
#include "formats/plot/HPGLTranslator.h"
#include "formats/postscript/AITranslator.h"
#include "formats/postscript/EPSTranslator.h"
#include "formats/project/KXPJTranslator.h"
#include "formats/project/RLDTranslator.h"
#include "formats/project/SCProTranslator.h"
#include "formats/registry/Translator.h"
#include "formats/svg/SVGTranslator.h"

#include <QCoreApplication>

#include <array>

TranslatorDescriptor::TranslatorDescriptor(const QString& description, const QStringList& extensions,
    bool canImport, bool canExport, TranslatorFactory factory)
    : description(description)
    , extensions(extensions)
    , canImport(canImport)
    , canExport(canExport)
    , factory(factory)
{
}

namespace {

Translator* MakeSvgTranslator()
{
    return new SVGTranslator;
}

// One reader serves both flavours; the description says which the writer
// writes.
Translator* MakeLegacyDxfTranslator()
{
    return new DXFTranslator(QStringLiteral("AutoCAD Legacy DXF"));
}

Translator* MakeModernDxfTranslator()
{
    return new DXFTranslator(QStringLiteral("AutoCAD Modern DXF"));
}

// Illustrator files carry a PDF document or a PostScript program.
Translator* MakeIllustratorTranslator()
{
    return new AITranslator;
}

// SignCut files are told apart by their content like the other two.
Translator* MakeSignCutTranslator()
{
    return new PDFTranslator(QStringLiteral("SignCut"));
}

template<class T> Translator* Make()
{
    return new T;
}

// The whole registry in one place, built on first use: its order is the
// order of every search.
struct Registry
{
    std::array<TranslatorDescriptor, 20> entries { {
        { "Illustrator", { "ai" }, true, true, MakeIllustratorTranslator },
        { "PDF", { "pdf" }, true, false, Make<PDFTranslator> },
        { "SignCut", { "sc" }, true, false, MakeSignCutTranslator },
        { "AMF File", { "amf" }, true, false, Make<AMFTranslator> },
        { "EPS", { "eps", "ps" }, true, false, Make<EPSTranslator> },
        { "AutoCAD Legacy DXF", { "dxf" }, true, true, MakeLegacyDxfTranslator },
        { "AutoCAD Modern DXF", { "dxf" }, true, true, MakeModernDxfTranslator },
        { "Excellon Drill", { "drl", "xln", "exc", "xnc" }, true, false, Make<ExcellonTranslator> },
        { "GCode File", { "gc", "gcode", "nc" }, true, false, Make<GCodeTranslator> },
        { "Gerber",
            { "gbr", "grb", "gbx", "ger", "pho", "gtl", "gbl", "gts", "gbs", "gto", "gbo", "gtp", "gbp",
                "gko", "gm1", "g1", "g2", "g3", "g4", "g5", "g6", "g7", "g8", "g9", "g1l", "g2l", "g3l",
                "g4l", "g5l", "g6l", "g7l", "g8l", "g9l" },
            true, false, Make<GerberTranslator> },
        { "HPGL Plot", { "hpgl", "plt" }, true, false, Make<HPGLTranslator> },
        { "CNC", { "qnpj", "kxpj2", "qnt" }, true, false, Make<KXPJTranslator> },
        { "OFF File", { "off" }, true, false, Make<OFFTranslator> },
        { "OBJ File", { "obj" }, true, false, Make<OBJTranslator> },
        { "PLY File", { "ply" }, true, false, Make<PLYTranslator> },
        { "Ruida Project", { "rld" }, true, false, Make<RLDTranslator> },
        { "SignCut Pro", { "scpro2" }, true, false, Make<SCProTranslator> },
        { "STL File", { "stl" }, true, false, Make<STLTranslator> },
        { "SVG", { "svg" }, true, true, MakeSvgTranslator },
        { "3MF File", { "3mf" }, true, false, Make<ThreeMFTranslator> },
    } };
    MinList list;

    Registry()
    {
        list.ownsNodes = false;
        for (TranslatorDescriptor& d : entries)
            list.InsertAfter(list.tail, &d);
    }
    ~Registry()
    {
        // The descriptors go with the table; unlink them first.
        while (list.head)
            list.Remove(list.head);
    }
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

template<typename F> void ForEachDescriptor(F&& f)
{
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next)
        f(*static_cast<TranslatorDescriptor*>(n));
}

bool IsRasterExtension(const QString& text)
{
    const QString lower = text.toLower();
    const qsizetype dot = lower.lastIndexOf(QLatin1Char('.'));
    return RasterExtensions().contains(dot < 0 ? lower : lower.mid(dot + 1));
}

QStringList ExtensionsOf(const QString& description)
{
    QStringList out;
    ForEachDescriptor([&](const TranslatorDescriptor& d) {
        if (d.description == description) out = d.extensions;
    });
    return out;
}

bool ImportsExtension(const QString& extension)
{
    bool found = false;
    ForEachDescriptor([&](const TranslatorDescriptor& d) {
        if (d.IsAvailable() && d.canImport && d.extensions.contains(extension, Qt::CaseInsensitive))
            found = true;
    });
    return found;
}

bool IsDescriptionAvailable(const QString& description)
{
    bool found = false;
    ForEachDescriptor([&](const TranslatorDescriptor& d) {
        if (d.description == description && d.IsAvailable()) found = true;
    });
    return found;
}

QString Patterns(const QStringList& extensions)
{
    QStringList out;
    out.reserve(extensions.size());
    for (const QString& e : extensions)
        out.append(QStringLiteral("*.") + e);
    return out.join(QLatin1Char(' '));
}

QString Tr(const char* text)
{
    return QCoreApplication::translate("ImportExport", text);
}

} // namespace

MinList& translatorDescriptorList()
{
    MinList& list = TheRegistry().list;
    list.ownsNodes = false;
    return list;
}

Translator* CreateTranslator(const QString& extension, int mode)
{
    if (mode != 0 && mode != 1) return nullptr;
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next) {
        const auto& d = *static_cast<const TranslatorDescriptor*>(n);
        if (!d.IsAvailable() || !(mode == 1 ? d.canImport : d.canExport)) continue;
        if (d.extensions.contains(extension, Qt::CaseInsensitive)) return d.factory();
    }
    return nullptr;
}

bool IsImportableFile(const QString& suffix)
{
    return ImportsExtension(suffix) || IsRasterExtension(suffix);
}

bool IsRasterFile(const QString& path)
{
    return IsRasterExtension(path);
}

const QStringList& RasterExtensions()
{
    static const QStringList list { "bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "tga", "webp" };
    return list;
}

const QStringList& MeshExtensions()
{
    static const QStringList list { "3mf", "amf", "obj", "off", "ply", "stl" };
    return list;
}

const QStringList& GerberExtensions()
{
    static const QStringList list = ExtensionsOf(QStringLiteral("Gerber"));
    return list;
}

const QStringList& ExcellonExtensions()
{
    static const QStringList list = ExtensionsOf(QStringLiteral("Excellon Drill"));
    return list;
}

QString VectorImportPatterns()
{
    QStringList extensions;
    ForEachDescriptor([&](const TranslatorDescriptor& d) {
        if (!d.IsAvailable() || !d.canImport) return;
        for (const QString& e : d.extensions)
            if (!MeshExtensions().contains(e) && !GerberExtensions().contains(e)
                && !ExcellonExtensions().contains(e))
                extensions.append(e);
    });
    return Patterns(extensions);
}

QString ImageImportPatterns()
{
    return Patterns(RasterExtensions());
}

QString MeshImportPatterns()
{
    QStringList extensions;
    for (const QString& e : MeshExtensions())
        if (ImportsExtension(e)) extensions.append(e);
    return Patterns(extensions);
}

QString PcbImportPatterns()
{
    QStringList extensions;
    if (IsDescriptionAvailable(QStringLiteral("Gerber"))) extensions += GerberExtensions();
    if (IsDescriptionAvailable(QStringLiteral("Excellon Drill"))) extensions += ExcellonExtensions();
    return Patterns(extensions);
}

QStringList ImportFileFilters()
{
    const QString vector = VectorImportPatterns();
    const QString image = ImageImportPatterns();
    const QString mesh = MeshImportPatterns();
    const QString pcb = PcbImportPatterns();
    QStringList all;
    for (const QString* p : { &vector, &image, &mesh, &pcb })
        if (!p->isEmpty()) all.append(*p);

    QStringList filters;
    filters.append(Tr("All supported (%1)").arg(all.join(QLatin1Char(' '))));
    filters.append(Tr("Image files (%1)").arg(image));
    if (!vector.isEmpty()) filters.append(Tr("Vector files (%1)").arg(vector));
    if (!mesh.isEmpty()) filters.append(Tr("3D object files (%1)").arg(mesh));
    if (!pcb.isEmpty()) filters.append(Tr("PCB files (%1)").arg(pcb));
    return filters;
}

QStringList ExportFileFilters()
{
    QStringList filters;
    ForEachDescriptor([&](const TranslatorDescriptor& d) {
        if (d.IsAvailable() && d.canExport)
            filters.append(
                d.description + QStringLiteral(" Files (") + Patterns(d.extensions) + QLatin1Char(')'));
    });
    return filters;
}

TranslatorFactory SetTranslatorFactory(const QString& description, TranslatorFactory factory)
{
    TranslatorFactory previous = nullptr;
    bool first = true;
    ForEachDescriptor([&](TranslatorDescriptor& d) {
        if (d.description != description) return;
        if (first) previous = d.factory;
        first = false;
        d.factory = factory;
    });
    return previous;
}
