/*
 * Checks how G-code block texts and profile settings are resolved for a flavour from JSON
 * resources, and how a user's own blocks are laid over them. The order of calls matters: SetFlavor
 * picks the flavour, LoadCustomGCodeDefaults reads the block resource, and LoadDefaults then
 * writes the resolved texts into the GCodeTemplateEngine given to the constructor. Profile
 * settings take another path and are asked for by flavour id, whatever flavour is set. The last
 * two tests swap in resource files of their own to cover broken JSON, array blocks and inheritance
 * cycles.
 */
#include "CoreGui/laser/CustomGCodeDefinition.h"
#include "CoreGui/laser/GCodeFlavor.h"
#include "CoreGui/laser/GCodeTemplateEngine.h"

#include <QtGlobal>

#include <gtest/gtest.h>

namespace {

// Global because a Qt message handler is a plain function pointer and cannot carry state.
QStringList g_log;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& msg)
{
    g_log.append(msg);
}

// A definition with its engine, loaded for one flavour. The engine is declared first because the
// definition takes its address, and members are destroyed in reverse order, so the engine outlives
// its user.
struct Loaded
{
    explicit Loaded(int flavor)
    {
        def.SetFlavor(flavor);
        def.LoadCustomGCodeDefaults();
        // False lets user blocks take part; there are none yet, so the engine holds the pure
        // defaults.
        def.LoadDefaults(false);
    }
    QString text(const char* name) const { return engine.GetBlockText(QString::fromLatin1(name)); }
    GCodeTemplateEngine engine;
    CustomGCodeDefinition def { &engine };
};

} // namespace

TEST(CustomGCodeDefinition, ResolvesInheritedBlocks)
{
    struct Case
    {
        const char* flavor;
        const char* block;
        const char* text;
    } cases[] = {
        { "grbl_m3", "tool_on", "M3" },
        { "grbl_m3", "home", "$H" },
        { "grbl_m3", "dwell", "G4 P{dwell}" },
        { "grbl", "abort", "\\x18" },
        { "masso", "get_status", " " },
        { "masso", "fire_on", "M67 E0 Q{power}" },
        { "masso", "safe_rapid", "G53 Z0" },
        { "mach", "raster", "" },
        { "ddcs", "zero_all", "G10 L20 P1 X0Y0Z0" },
        { "centroid", "tool_offset", "G43 H{tool}" },
        { "rrf_http", "header", "G00 G17" },
        { "rrf_http", "air_on", " " },
        { "marlin", "end_cmd", "G0" },
        { "base", "pierce", "M3\nG1 F100 S{power}\nG4 P{dwell}\nG1 S0\nG0\nM5" },
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, so no text can be left over from the flavour before.
        Loaded l(GCodeFlavorFromKey(c.flavor));
        EXPECT_EQ(l.text(c.block), QString::fromLatin1(c.text)) << c.flavor << " " << c.block;
    }
}

TEST(CustomGCodeDefinition, EveryFlavourWithEntryLoadsTheBaseBlockNames)
{
    for (int id = 0; id < Flavor_Count; ++id) {
        Loaded l(id);
        // A Falcon needs move blocks of its own to send jobs and frames:
        // it takes Grbl's.
        const bool hasEntry = id != 6 && id != 7;
        // Ids 6 and 7 load no blocks at all, not even the base ones, so the validity loop below
        // has nothing to visit for them.
        EXPECT_EQ(l.engine.blocks.size(), hasEntry ? 46 : 0) << id;
        for (auto it = l.engine.blocks.cbegin(); it != l.engine.blocks.cend(); ++it)
            EXPECT_TRUE(it->valid) << id << " " << it.key().toStdString() << " " << it->error.toStdString();
    }
}

TEST(CustomGCodeDefinition, ProfileTableResolvesExactly)
{
    struct Row
    {
        int id;
        bool comms, dwellMs, hwFlow, dtr, text;
        int sScale, baud, transfer, buffer;
        const char* ext;
    } rows[] = {
        { 0, false, false, false, false, true, 1, 115200, 0, 128, "" },
        { 1, true, false, false, false, true, 1000, 115200, 0, 127, "nc" },
        { 2, true, false, false, false, true, 255, 115200, 0, 127, "nc" },
        { 3, true, false, false, false, true, 1000, 115200, 0, 127, "nc" },
        { 4, true, false, false, false, true, 1000, 115200, 0, 127, "nc" },
        { 5, true, true, false, false, true, 1000, 230400, 0, 250, "nc" },
        { 6, false, false, false, false, false, 0, 0, 0, 0, "" },
        { 7, false, false, false, false, false, 0, 0, 0, 0, "" },
        { 8, true, true, true, true, true, 1, 115200, 0, 248, "gcode" },
        { 9, true, true, false, false, true, 255, 250000, 0, 127, "gcode" },
        { 10, false, false, false, false, true, 1, 115200, 0, 128, "ngc" },
        { 11, false, false, false, false, true, 1, 115200, 0, 128, "nc" },
        { 12, true, true, false, true, true, 1, 9600, 0, 128, "gcode" },
        { 13, true, true, false, true, true, 1, 9600, 0, 128, "gcode" },
        { 14, true, false, false, false, true, 1000, 115200, 0, 127, "nc" },
        { 15, false, false, false, false, true, 1, 115200, 0, 128, "nc" },
        { 16, false, false, false, false, true, 1, 115200, 0, 128, "" },
        { 17, false, false, false, false, true, 1, 115200, 0, 128, "tap" },
        { 18, false, false, false, false, true, 1, 115200, 0, 128, "nc" },
        { 19, false, false, false, false, true, 1, 115200, 0, 128, "tap" },
        { 20, false, false, false, false, true, 1, 115200, 0, 128, "ngc" },
        { 21, false, false, false, false, true, 1, 115200, 0, 128, "nc" },
        { 22, false, false, false, false, true, 1, 115200, 0, 128, "nc" },
        { 23, false, false, false, false, true, 1, 115200, 0, 128, "cnc" },
    };
    GCodeTemplateEngine engine;
    CustomGCodeDefinition def(&engine);
    for (const Row& r : rows) {
        // Neither SetFlavor nor a load came first: settings are available from construction and
        // depend on the id alone.
        const FlavorProfileSettings s = def.GetProfileSettings(r.id);
        EXPECT_EQ(s.AllowComms, r.comms) << r.id;
        EXPECT_EQ(s.DwellIsMilliseconds, r.dwellMs) << r.id;
        EXPECT_EQ(s.UseHardwareFlow, r.hwFlow) << r.id;
        EXPECT_EQ(s.EnableDTR, r.dtr) << r.id;
        EXPECT_EQ(s.IsTextBased, r.text) << r.id;
        EXPECT_EQ(s.S_Scale, r.sScale) << r.id;
        EXPECT_EQ(s.BaudRate, r.baud) << r.id;
        EXPECT_EQ(s.TransferMode, r.transfer) << r.id;
        EXPECT_EQ(s.TargetBufferSize, r.buffer) << r.id;
        EXPECT_EQ(s.SaveFileExtension, QString::fromLatin1(r.ext)) << r.id;
    }
    // 24 is one past the last row. An unknown id yields usable defaults with communication off,
    // not an error.
    const FlavorProfileSettings out = def.GetProfileSettings(24);
    EXPECT_EQ(out.BaudRate, 115200);
    EXPECT_FALSE(out.AllowComms);
}

TEST(CustomGCodeDefinition, UserBlocksReplaceDefaultsUnlessSkipped)
{
    // Follows one block through the flag of LoadDefaults: true ignores the user's blocks, so
    // "home" stays "$H", and false applies them.
    Loaded l(Flavor_Grbl);
    l.def.userBlocks.insert("home", "G28 G91 Z0");
    l.def.userBlocks.insert("unknown_block", "M0");
    l.def.LoadDefaults(true);
    EXPECT_EQ(l.text("home"), "$H");
    l.def.LoadDefaults(false);
    EXPECT_EQ(l.text("home"), "G28 G91 Z0");
    // The default text is kept beside the replaced one, so the two can still be compared.
    EXPECT_EQ(l.engine.blocks["home"].defaultText, "$H");
    // A user block whose name the defaults lack is dropped, not added.
    EXPECT_FALSE(l.engine.blocks.contains("unknown_block"));
    // An empty user text is a real replacement: the block stays in the engine with no text and
    // does not fall back to "$H".
    l.def.userBlocks.insert("home", "");
    l.def.LoadDefaults(false);
    EXPECT_EQ(l.text("home"), "");
    EXPECT_TRUE(l.engine.blocks.contains("home"));
}

TEST(CustomGCodeDefinition, BrokenResourcesLeaveEngineUntouched)
{
    Loaded l(Flavor_Grbl);
    ASSERT_EQ(l.text("home"), "$H");
    const QString bad = QStringLiteral(QM_TEST_DATA_DIR "/broken.json");
    // The same unparsable file serves as both block defaults and profiles.
    l.def.SetResourcePaths(bad, bad);
    g_log.clear();
    // The handler is in place just for the two loads and is put back before the checks, so other
    // messages do not reach g_log.
    QtMessageHandler old = qInstallMessageHandler(captureLog);
    l.def.LoadCustomGCodeDefaults();
    l.def.LoadDefaults(false);
    qInstallMessageHandler(old);
    EXPECT_EQ(l.text("home"), "$H");
    // Fatal, since the next line indexes g_log[0].
    ASSERT_GE(g_log.size(), 2);
    EXPECT_TRUE(g_log[0].startsWith("Error parsing custom G-code defaults:"));
    EXPECT_TRUE(g_log.contains("No base default G-code blocks found!"));

    GCodeTemplateEngine engine;
    CustomGCodeDefinition broken(&engine);
    // Nothing is called between construction and this, so the value checked below was in place
    // once the object was built.
    broken.SetResourcePaths(bad, bad);
    broken.BuildProfileSettings();
    // Settings built before the broken reload keep their values.
    EXPECT_EQ(broken.GetProfileSettings(1).S_Scale, 1000);
}

TEST(CustomGCodeDefinition, ArrayBlocksJoinAndCyclesFallBackToBase)
{
    GCodeTemplateEngine engine;
    CustomGCodeDefinition def(&engine);
    def.SetResourcePaths(QStringLiteral(QM_TEST_DATA_DIR "/odd_defaults.json"),
        QStringLiteral(QM_TEST_DATA_DIR "/odd_profiles.json"));
    // New paths alone change nothing already built; the profiles have to be built again from the
    // new file.
    def.BuildProfileSettings();
    def.SetFlavor(Flavor_Grbl);
    def.LoadCustomGCodeDefaults();
    def.LoadDefaults(false);
    // The joined text has no separator between its parts.
    EXPECT_EQ(engine.GetBlockText("home"), "$HX$HY");
    EXPECT_EQ(engine.GetBlockText("tool_on"), "M3"); // not a string: empty, so the parent text wins
    EXPECT_EQ(engine.GetBlockText("end_cmd"), "M2");
    def.SetFlavor(Flavor_Marlin); // marlin and grbl inherit each other in this file
    // LoadCustomGCodeDefaults is not repeated: one read covers all flavours, and after a change of
    // flavour LoadDefaults is enough. That it returns at all shows that the cycle is cut.
    def.LoadDefaults(false);
    EXPECT_EQ(engine.GetBlockText("end_cmd"), "M2");
    EXPECT_EQ(def.GetProfileSettings(Flavor_Marlin).BaudRate, 115200);
    // The built-in value for this flavour is 1000, so 7 proves that the test's own profile file
    // was read.
    EXPECT_EQ(def.GetProfileSettings(Flavor_Grbl).S_Scale, 7);
}
