/*
 * Checks the process-wide table of file formats: which translator an extension and a mode give,
 * and the filter and pattern strings built from the entries that have a factory. The tests share
 * that one table, so a factory changed in a test has to be put back before the test ends. One test
 * does this by hand, others through a scoped helper that fills the empty entries and clears them
 * again. Lookups return a new translator that the caller owns.
 */
#include "formats/registry/TranslatorRegistry.h"
#include "formats/registry/Translator.h"

#include "core/MinList.h"
#include "formats/svg/SVGTranslator.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for a translator whose factory a test has taken away.
class StubTranslator : public Translator
{
public:
    // No listed format has this description, so it tells a stub from a real translator in Makes.
    QString GetDescription() const override { return QStringLiteral("stub"); }
};

// A plain function, so that its address can be stored as a factory and compared later.
Translator* MakeStub()
{
    return new StubTranslator;
}

// Gives every entry without a factory the stub for as long as it lives.
class ScopedStubFactories
{
public:
    // Remembers just the entries it fills, so the destructor can set them back to null without
    // touching a factory that was there before.
    ScopedStubFactories()
    {
        for (MinNode* n = translatorDescriptorList().head; n; n = n->next) {
            // The cast is unchecked and relies on the list holding nothing but descriptors.
            auto* d = static_cast<TranslatorDescriptor*>(n);
            if (!d->factory) {
                stubbed.append(d);
                d->factory = MakeStub;
            }
        }
    }
    ~ScopedStubFactories()
    {
        for (TranslatorDescriptor* d : stubbed)
            d->factory = nullptr;
    }

private:
    QList<TranslatorDescriptor*> stubbed;
};

// Mode 1 asks for import and mode 0 for export. A lookup that finds nothing counts as false, and
// the translator is deleted on return.
bool Makes(const QString& extension, int mode, const QString& description)
{
    std::unique_ptr<Translator> t(CreateTranslator(extension, mode));
    return t && t->GetDescription() == description;
}

TEST(TranslatorRegistry, ListsTheTwentyFormatsInOrder)
{
    QStringList names;
    for (MinNode* n = translatorDescriptorList().head; n; n = n->next)
        names.append(static_cast<TranslatorDescriptor*>(n)->description);
    // The order is part of the check because lookups take the first match: Legacy DXF stands
    // before Modern DXF and so answers for "dxf".
    EXPECT_EQ(names,
        QStringList({ "Illustrator", "PDF", "SignCut", "AMF File", "EPS", "AutoCAD Legacy DXF",
            "AutoCAD Modern DXF", "Excellon Drill", "GCode File", "Gerber", "HPGL Plot", "CNC", "OFF File",
            "OBJ File", "PLY File", "Ruida Project", "SignCut Pro", "STL File", "SVG", "3MF File" }));
    EXPECT_EQ(translatorDescriptorList().count, 20);
    // The list only refers to its entries, even when someone asks it to own them.
    translatorDescriptorList().ownsNodes = true;
    // Asks the list again through a new call, so this is what its next user would see.
    EXPECT_FALSE(translatorDescriptorList().ownsNodes);
}

TEST(TranslatorRegistry, SvgImportsAndExportsByExtensionInAnyCase)
{
    EXPECT_TRUE(Makes("svg", 1, "SVG"));
    EXPECT_TRUE(Makes("SVG", 0, "SVG"));
    std::unique_ptr<Translator> svg(CreateTranslator("svg", 1));
    // The description alone would not prove the class.
    EXPECT_NE(dynamic_cast<SVGTranslator*>(svg.get()), nullptr);
    // Modes other than 0 and 1 find nothing, even for a format that can do both.
    for (int mode : { 2, -1 })
        EXPECT_EQ(CreateTranslator("svg", mode), nullptr) << mode;
    EXPECT_EQ(CreateTranslator("txt", 1), nullptr);
}

TEST(TranslatorRegistry, EntriesWithoutFactoryArePassedOver)
{
    EXPECT_EQ(ExportFileFilters(),
        QStringList({ "Illustrator Files (*.ai)", "AutoCAD Legacy DXF Files (*.dxf)",
            "AutoCAD Modern DXF Files (*.dxf)", "SVG Files (*.svg)" }));
    // Two entries claim dxf and each adds its own pattern, so it appears twice. The patterns
    // follow the order of the table.
    EXPECT_EQ(VectorImportPatterns(),
        QStringLiteral(
            "*.ai *.pdf *.sc *.eps *.ps *.dxf *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.qnpj *.kxpj2 *.qnt "
            "*.rld *.scpro2 *.svg"));
    std::unique_ptr<Translator> dxf(CreateTranslator("DXF", 1));
    ASSERT_TRUE(dxf);
    EXPECT_EQ(dxf->GetDescription(), QStringLiteral("AutoCAD Legacy DXF")) << "the first entry wins";
    EXPECT_EQ(MeshImportPatterns(), QStringLiteral("*.3mf *.amf *.obj *.off *.ply *.stl"));
    EXPECT_TRUE(Makes("GBR", 1, "Gerber"));
    EXPECT_TRUE(Makes("drl", 1, "Excellon Drill"));
    // The Gerber extensions come first and the Excellon ones after them. The ends are compared
    // here, and the whole text is used again for the last filter below.
    const QString pcb = PcbImportPatterns();
    EXPECT_TRUE(pcb.startsWith(QStringLiteral("*.gbr *.grb "))
        && pcb.endsWith(QStringLiteral("*.g9l *.drl *.xln *.exc *.xnc")))
        << pcb.toStdString();
    const QStringList filters = ImportFileFilters();
    ASSERT_EQ(filters.size(), 5);
    // Vector patterns, then raster ones, then mesh ones. Only the beginning is compared, so what
    // follows the last mesh pattern is left open.
    EXPECT_TRUE(filters[0].startsWith(QStringLiteral(
        "All supported (*.ai *.pdf *.sc *.eps *.ps *.dxf *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.qnpj "
        "*.kxpj2 *.qnt *.rld *.scpro2 "
        "*.svg *.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.tga *.webp "
        "*.3mf *.amf *.obj *.off *.ply *.stl")))
        << filters[0].toStdString();
    EXPECT_EQ(filters.mid(1),
        QStringList({ "Image files (*.bmp *.jpg *.jpeg *.png *.gif *.tif *.tiff *.tga *.webp)",
            "Vector files (*.ai *.pdf *.sc *.eps *.ps *.dxf *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.qnpj "
            "*.kxpj2 *.qnt "
            "*.rld *.scpro2 *.svg)",
            "3D object files (*.3mf *.amf *.obj *.off *.ply *.stl)", "PCB files (" + pcb + ")" }));

    // An entry without a factory does not answer, and leaves the patterns.
    const TranslatorFactory eps = SetTranslatorFactory("EPS", nullptr);
    // Setting a factory returns the one it replaces. This is the test's only copy of the real EPS
    // factory, needed to put it back below.
    ASSERT_NE(eps, nullptr);
    EXPECT_EQ(CreateTranslator("eps", 1), nullptr);
    EXPECT_FALSE(IsImportableFile("eps"));
    // Both *.eps and *.ps are gone, as they belong to the same entry.
    EXPECT_EQ(VectorImportPatterns(),
        QStringLiteral("*.ai *.pdf *.sc *.dxf *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.qnpj *.kxpj2 *.qnt "
                       "*.rld *.scpro2 *.svg"));
    // A format registers by giving its entries a factory.
    EXPECT_EQ(SetTranslatorFactory("EPS", MakeStub), nullptr);
    EXPECT_TRUE(Makes("EPS", 1, "stub"));
    // A factory is not enough: the entry must also offer the mode that is asked for.
    EXPECT_EQ(CreateTranslator("eps", 0), nullptr) << "EPS imports only";
    // Puts the real factory back for the tests that follow; the returned stub shows that it was in
    // place until now.
    EXPECT_EQ(SetTranslatorFactory("EPS", eps), &MakeStub);
    EXPECT_TRUE(IsImportableFile("eps"));
    EXPECT_NE(std::unique_ptr<Translator>(CreateTranslator("eps", 1)), nullptr);
}

TEST(TranslatorRegistry, LookupsWithEveryFormatRegistered)
{
    ScopedStubFactories stubs;
    // The same list as without the stubs: having a factory does not make an import format an
    // export format.
    EXPECT_EQ(ExportFileFilters(),
        QStringList({ "Illustrator Files (*.ai)", "AutoCAD Legacy DXF Files (*.dxf)",
            "AutoCAD Modern DXF Files (*.dxf)", "SVG Files (*.svg)" }));
    for (const char* ext : { "DXF", "pdf", "sc", "Gbr", "xnc", "stl" })
        EXPECT_NE(std::unique_ptr<Translator>(CreateTranslator(ext, 1)), nullptr) << ext;
    EXPECT_NE(std::unique_ptr<Translator>(CreateTranslator("dxf", 0)), nullptr);
    EXPECT_EQ(CreateTranslator("eps", 0), nullptr);
    // These three can be both imported and exported, and still an unknown mode gives nothing.
    for (const char* ext : { "ai", "dxf", "svg" })
        EXPECT_EQ(CreateTranslator(ext, 2), nullptr) << ext;

    EXPECT_EQ(VectorImportPatterns(),
        QStringLiteral("*.ai *.pdf *.sc *.eps *.ps *.dxf *.dxf *.gc *.gcode *.nc *.hpgl *.plt *.qnpj *.kxpj2 "
                       "*.qnt *.rld "
                       "*.scpro2 *.svg"));
    EXPECT_EQ(MeshImportPatterns(), QStringLiteral("*.3mf *.amf *.obj *.off *.ply *.stl"));
    EXPECT_TRUE(PcbImportPatterns().startsWith(QStringLiteral("*.gbr *.grb")));
    EXPECT_TRUE(PcbImportPatterns().endsWith(QStringLiteral("*.g9l *.drl *.xln *.exc *.xnc")));
    EXPECT_EQ(ImportFileFilters().size(), 5);
    EXPECT_TRUE(ImportFileFilters()[0].startsWith(QStringLiteral("All supported (*.ai ")));
}

TEST(TranslatorRegistry, ImportableAndRasterFiles)
{
    // Without the stubs, the answer for an extension would depend on which formats have a factory.
    ScopedStubFactories stubs;
    struct Case
    {
        const char* text;
        bool importable;
        bool raster;
    } cases[] = {
        { "JPG", true, true },
        { "Gbr", true, false },
        { "svg", true, false },
        { "txt", false, false },
        // The descriptor check compares the whole text, the raster check the
        // part after the last dot.
        { "drawing.svg", false, false },
        { "photo.PNG", true, true },
        { "/scans/page.TIFF", true, true },
        { "/backups/all.tar", false, false },
        { "webp", true, true },
    };
    // A raster file is importable without matching a descriptor. "photo.PNG" as a whole is no
    // known extension, but the part after its dot is a raster one, so both answers are yes.
    // "drawing.svg" fails both checks.
    for (const Case& c : cases) {
        EXPECT_EQ(IsImportableFile(c.text), c.importable) << c.text;
        EXPECT_EQ(IsRasterFile(c.text), c.raster) << c.text;
    }
}

TEST(TranslatorRegistry, ExtensionLists)
{
    // These lists, in this order, make up the PCB patterns, which is why those start with *.gbr
    // and end with *.xnc.
    EXPECT_EQ(GerberExtensions().size(), 33);
    EXPECT_EQ(GerberExtensions().first(), QStringLiteral("gbr"));
    EXPECT_EQ(GerberExtensions().last(), QStringLiteral("g9l"));
    EXPECT_EQ(ExcellonExtensions(), QStringList({ "drl", "xln", "exc", "xnc" }));
    EXPECT_EQ(MeshExtensions(), QStringList({ "3mf", "amf", "obj", "off", "ply", "stl" }));
    EXPECT_EQ(RasterExtensions(),
        QStringList({ "bmp", "jpg", "jpeg", "png", "gif", "tif", "tiff", "tga", "webp" }));
}

TEST(TranslatorRegistry, NewTranslatorStartsEmpty)
{
    std::unique_ptr<Translator> t(CreateTranslator("svg", 1));
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->filePath.isEmpty());
    EXPECT_FALSE(t->progressCallback);
    EXPECT_TRUE(t->layerMap.Entries().isEmpty());
    t->setProgressCallback([](int32_t, int32_t) { return true; });
    EXPECT_TRUE(t->progressCallback);
    // An empty callback removes the one set before, and the member then tests as false again.
    t->setProgressCallback({});
    EXPECT_FALSE(t->progressCallback);
}

} // namespace
