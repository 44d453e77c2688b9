#include "CoreGui/laser/GCodeTemplateEngine.h"
#include "app/UserDeviceDef.h"
#include "core/AppContext.h"

#include <gtest/gtest.h>

namespace {

struct EscapeGuard
{
    explicit EscapeGuard(const QString& chars)
        : saved(QString::fromLatin1(GCodeTemplateEngine::EscapeChars()))
    {
        GCodeTemplateEngine::SetEscapeChars(chars);
    }
    ~EscapeGuard() { GCodeTemplateEngine::SetEscapeChars(saved); }
    QString saved;
};

struct CompileErrorCase
{
    const char* text;
    const char* expected;
};

class CompileError : public ::testing::TestWithParam<CompileErrorCase>
{
};

} // namespace

TEST_P(CompileError, ReportsMessageWithPosition)
{
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock(GetParam().text);
    EXPECT_FALSE(block.valid);
    EXPECT_EQ(block.error.toStdString(), std::string(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Grammar, CompileError,
    ::testing::Values(
        CompileErrorCase {
            "{x}{y}", "Unknown variable provided: {xy}\nPlease see the documentation for valid variables." },
        CompileErrorCase { "G1 X{X}", "Invalid variable character @ Line 1, Column 6" },
        CompileErrorCase { "[XY]{x}", "Commands may only be 1 character @ Line 1, Column 3" },
        CompileErrorCase { "[1]{x}", "Invalid command character @ Line 1, Column 2" },
        CompileErrorCase { "G0\n[X{x}", "Failed to close optional command @ Line 2, Column 3" },
        CompileErrorCase { "\\xZZ", "Invalid hex value @ Line 1, Column 1" },
        CompileErrorCase { "\\x1", "Malformed hex code entry @ Line 1, Column 1" },
        CompileErrorCase { "|REL|", "Invalid mode specified @ Line 1, Column 1" },
        CompileErrorCase { "G1 [X{x}", "Failed to close optional command @ Line 1, Column 6" },
        CompileErrorCase { "G1 {x", "Variable not closed: {x}\nMust end with a }" }),
    [](const ::testing::TestParamInfo<CompileErrorCase>& info) {
        return "case" + std::to_string(info.index);
    });

TEST(GCodeTemplateCompile, CarriageReturnsCountAsLineBreaks)
{
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock("M3\r\nM5\r\nM2");
    ASSERT_TRUE(block.valid);
    ASSERT_EQ(block.tokens.size(), 7);
    EXPECT_TRUE(block.tokens[1].isLineBreak);
    EXPECT_TRUE(block.tokens[2].isLineBreak);
    EXPECT_EQ(block.tokens[3].line, 2);
    EXPECT_EQ(block.tokens[6].line, 4);
}

TEST(GCodeTemplateCompile, HexEscapeIsOneByte)
{
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock("\\x18");
    ASSERT_TRUE(block.valid);
    ASSERT_EQ(block.tokens.size(), 1);
    EXPECT_EQ(block.tokens[0].pattern, QByteArray(1, '\x18'));
}

TEST(GCodeTemplateCompile, ItemsOfTypicalLines)
{
    GCodeTemplateEngine engine;
    struct Case
    {
        const char* text;
        QList<QByteArray> items;
    } cases[] = {
        { "G1 [X]{x}[Y]{y}[F]{speed}", { "G1 ", "[X]{x}", "[Y]{y}", "[F]{speed}" } },
        { "M3 S{power}", { "M3 ", "S{power}" } },
        { "G0 ;go there", { "G0 ", ";go there" } },
        { "(a comment) G0", { "(a comment)", " ", "G0" } },
        { "M3\r\nM5", { "M3", "\r", "\n", "M5" } },
        { "M3\n  G1", { "M3", "\n  ", "G1" } },
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine.SplitItems(c.text), c.items) << c.text;
}

TEST(GCodeTemplateCompile, TokensCarryCommandAndVariableData)
{
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock("G1 [X]{x}S{power}\ng1\nG01 ;c");
    ASSERT_TRUE(block.valid) << block.error.toStdString();
    ASSERT_EQ(block.tokens.size(), 8);
    EXPECT_EQ(block.tokens[0].commandId, GCodeTemplateEngine::Cmd_G1);
    EXPECT_TRUE(block.tokens[1].optional);
    EXPECT_EQ(block.tokens[1].variableId, 0);
    EXPECT_EQ(block.tokens[1].pattern, "X%1");
    EXPECT_FALSE(block.tokens[2].optional);
    EXPECT_EQ(block.tokens[2].variableId, 8);
    EXPECT_EQ(block.tokens[2].pattern, "S%1");
    EXPECT_TRUE(block.tokens[3].isLineBreak);
    EXPECT_EQ(block.tokens[3].line, 0); // a line break belongs to the line it ends
    EXPECT_EQ(block.tokens[4].commandId, GCodeTemplateEngine::Cmd_G1);
    EXPECT_EQ(block.tokens[4].line, 1);
    EXPECT_EQ(block.tokens[6].commandId, 0);
    EXPECT_TRUE(block.tokens[7].isComment);
}

TEST(GCodeTemplateCompile, ModeMarkersWithPipeEscape)
{
    EscapeGuard guard("^|");
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock("|REL|\nG0 X{x}");
    ASSERT_TRUE(block.valid) << block.error.toStdString();
    ASSERT_TRUE(block.tokens[0].isMode);
    EXPECT_EQ(block.tokens[0].mode, 0);
    EXPECT_EQ(block.tokens[0].pattern, "%1");
    const GCodeTemplateToken& restore = block.tokens.last();
    EXPECT_TRUE(restore.isMode);
    EXPECT_EQ(restore.mode, 2);
    EXPECT_EQ(restore.pattern, "\n%1\n");

    const CompiledGCodeBlock withRestore = engine.CompileBlock("|ABS|G0|RESTORE|");
    ASSERT_TRUE(withRestore.valid);
    EXPECT_EQ(withRestore.tokens.size(), 3);
}

TEST(GCodeTemplateCompile, EscapedTextIsVerbatim)
{
    GCodeTemplateEngine engine;
    const CompiledGCodeBlock block = engine.CompileBlock("M117 ^[hi]{}^");
    ASSERT_TRUE(block.valid) << block.error.toStdString();
    QByteArray out;
    GCodeEmitState state;
    ASSERT_TRUE(ExpandGCodeTemplate(engine, block, out, state, false));
    EXPECT_EQ(out, "M117 [hi]{}\n");
}

TEST(GCodeTemplateCompile, SetBlocksPrefersUserTextAndKeepsFailedBlocks)
{
    GCodeTemplateEngine engine;
    engine.SetBlocks({ { "home", "$H" }, { "tool_on", "M3 S{spindlespeed}" }, { "abort", "\\x18" } },
        { { "home", "G28 {bogus}" }, { "tool_on", "" }, { "extra", "M0" } });
    EXPECT_EQ(engine.blocks.size(), 3);
    EXPECT_FALSE(engine.blocks["home"].valid);
    EXPECT_TRUE(engine.blocks["home"].defaultText.isEmpty());
    EXPECT_TRUE(engine.blocks["tool_on"].valid);
    EXPECT_TRUE(engine.blocks["tool_on"].tokens.isEmpty());
    EXPECT_EQ(engine.blocks["tool_on"].defaultText, "M3 S{spindlespeed}");
    EXPECT_FALSE(engine.HasBlock("tool_on"));
    EXPECT_TRUE(engine.HasBlock("abort"));
    EXPECT_EQ(engine.GetBlockText("home"), "G28 {bogus}");
    EXPECT_FALSE(engine.blocks.contains("extra"));
    QByteArray out;
    GCodeEmitState state;
    EXPECT_FALSE(engine.EmitBlock("home", out, state, false));
    EXPECT_TRUE(out.isEmpty());
}

TEST(GCodeTemplateCompile, TablesAfterBuild)
{
    GCodeTemplateEngine engine;
    EXPECT_EQ(engine.blockOrder.size(), 42);
    EXPECT_EQ(engine.blockInfo.size(), 39);
    EXPECT_FALSE(engine.blockOrder.contains("raster"));
    EXPECT_EQ(engine.blockOrder.first(), "header");
    EXPECT_EQ(engine.variables.value("spindlespeed"), 8);
    EXPECT_EQ(engine.variables.value("tool_name"), 23);
    EXPECT_EQ(engine.openChars, "(*[`{");
    EXPECT_EQ(engine.aliases.value("raster"), "move_cut");
}

TEST(GCodeTemplateCompile, EscapeCharsComeFromCurrentDevice)
{
    EscapeGuard guard("^");
    UserDeviceDef device;
    device.Settings = QJsonObject { { "EscapeChar", "|" } };
    theApp.currentDevice = &device;
    GCodeTemplateEngine engine;
    EXPECT_EQ(GCodeTemplateEngine::EscapeChars(), "|");
    device.Settings = QJsonObject { { "EscapeChar", 5 } };
    engine.BuildTables();
    EXPECT_EQ(GCodeTemplateEngine::EscapeChars(), "|"); // a non-string leaves it unchanged
    theApp.currentDevice = nullptr;
    engine.BuildTables();
    EXPECT_EQ(GCodeTemplateEngine::EscapeChars(), "|");
}
