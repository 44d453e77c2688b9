// The inline images of a content read straight from its bytes must read as
// the toolkit's tokenizer reads them, wherever the straight reading takes
// them on: the same dictionary text, the same samples, the same end.
#include "PdfTestSupport.h"

#include "formats/pdf/PdfInlineImage.h"
#include "formats/pdf/PdfStreams.h"

#include <gtest/gtest.h>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <memory>
#include <optional>
#include <random>
#include <string>

namespace {

// How the toolkit's tokenizer reads an inline image whose dictionary begins
// at `at`: the dictionary's tokens each followed by a blank, up to the ID
// outside any dictionary of it, then the samples up to the EI it settles on;
// nothing when it reads no samples.
struct ToolkitImage
{
    std::string text;
    std::string samples;
    // Where the reading stands after the samples: at their EI.
    size_t end = 0;
};

std::optional<ToolkitImage> ToolkitRead(const std::string& content, size_t at)
{
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(content.data())), content.size());
    const auto input = std::make_shared<BufferInputSource>("content", &buffer);
    input->seek(qpdf_offset_t(at), SEEK_SET);
    QPDFTokenizer tokenizer;
    tokenizer.allowEOF();
    ToolkitImage image;
    int depth = 0;
    for (;;) {
        const QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        if (token.getType() == QPDFTokenizer::tt_eof) return std::nullopt;
        if (token.getType() == QPDFTokenizer::tt_dict_open) ++depth;
        if (token.getType() == QPDFTokenizer::tt_dict_close) --depth;
        if (token.getType() == QPDFTokenizer::tt_word && token.getValue() == "ID" && depth <= 0) break;
        image.text += token.getRawValue();
        image.text += ' ';
    }
    char separator = 0;
    input->read(&separator, 1);
    tokenizer.expectInlineImage(input);
    const QPDFTokenizer::Token samples = tokenizer.readToken(input, "content", true);
    if (samples.getType() != QPDFTokenizer::tt_inline_image) return std::nullopt;
    image.samples = samples.getValue();
    image.end = size_t(input->tell());
    return image;
}

// Checks the straight reading of the image at `at` against the toolkit's;
// whether the straight reading took it.
bool ReadsAsTheToolkit(const std::string& content, size_t at)
{
    PdfInlineScan scan;
    if (!ScanPdfInlineImage(content, at, scan)) return false;
    const std::optional<ToolkitImage> toolkit = ToolkitRead(content, at);
    EXPECT_TRUE(toolkit.has_value());
    if (!toolkit) return true;
    EXPECT_EQ(scan.text, toolkit->text);
    EXPECT_EQ(content.substr(scan.dataBegin, scan.dataEnd - scan.dataBegin), toolkit->samples);
    EXPECT_EQ(scan.dataEnd, toolkit->end);
    return true;
}

const std::string After = " Q q 1 0 0 1 0 0 cm 0 0 m 10 10 l S\n";

} // namespace

// The cases the straight reading must take, as the toolkit reads them, and
// those it must leave to the toolkit.
TEST(PdfInlineImages, StraightReadingEndsWhereTheToolkitDoes)
{
    const struct
    {
        const char* name;
        std::string content;
        bool taken;
    } cases[] = {
        { "names and numbers", "BI /W 2 /H 1 /BPC 8 /CS /G ID \x10\x20 EI" + After, true },
        { "full names, real and boolean values",
            "BI /Width 2 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /Decode [1.0 0.] "
            "/Interpolate false ID\n\x10\x20\nEI"
                + After,
            true },
        { "a comment in the dictionary",
            "BI /W 2 /H 1 % width and height\n/BPC 8 /CS /G ID \x10\x20 EI" + After, true },
        { "dictionaries, arrays, strings and escaped names in the dictionary",
            "BI /#57 2 /H 1 /DP << /K -1 /Columns 2 >> /CS [/I /RGB 1 <FF0000 00FF00>] /N (a (b) \\) c) "
            "ID \x10\x20 EI"
                + After,
            true },
        { "ID inside a dictionary of the dictionary",
            "BI /W 2 /DP << /ID 1 ID 2 >> /H 1 ID \x10\x20 EI" + After, true },
        { "ID ended by a delimiter", "BI /W 2 /H 1 ID/\x10\x20 EI" + After, true },
        { "text shown after the image",
            "BI /W 2 /H 1 ID \x10\x20 EI BT /F1 9 Tf (a (b) \\) c) Tj <0041 42> Tj [(x) 5 (y)] TJ ET\n",
            true },
        { "a comment after EI", "BI /W 2 /H 1 ID \x10\x20 EI % note\n" + After, true },
        { "EI in the samples before a word of letters and digits", "BI /W 6 /H 1 ID a EI 1a b EI" + After,
            true },
        { "EI in the samples before a control byte", "BI /W 6 /H 1 ID \x01 EI \x02 b EI" + After, true },
        { "EI in the samples before a bad hexadecimal string", "BI /W 6 /H 1 ID a EI <0g> EI" + After, true },
        { "EI in the samples before a stray parenthesis", "BI /W 6 /H 1 ID a EI ) 1 EI" + After, true },
        { "EI in the samples before a lone >", "BI /W 6 /H 1 ID a EI > 1 EI" + After, true },
        { "EI within a longer word", "BI /W 6 /H 1 ID xEIy EIz EI" + After, true },
        { "the content's end within ten tokens of EI", "BI /W 2 /H 1 ID \x10\x20 EI Q", false },
        { "an escaped name after EI", "BI /W 2 /H 1 ID \x10\x20 EI /A#42 gs" + After, false },
        { "no EI", "BI /W 2 /H 1 ID \x10\x20 Q" + After, false },
        { "EI right after ID", "BI /W 2 /H 1 ID EI" + After, false },
        { "a stray parenthesis in the dictionary", "BI /W 2 ) /H 1 ID \x10\x20 EI" + After, false },
        { "the content's end in the dictionary", "BI /W 2 /H", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadsAsTheToolkit(c.content, 2), c.taken);
    }
}

// Contents of random tokens and bytes: wherever the straight reading takes
// an image, it reads it as the toolkit does.
TEST(PdfInlineImages, StraightReadingAgreesWithTheToolkitOnRandomContents)
{
    static const char* const tokens[] = { "EI", "EI", "EI", "Q", "q", "1", "-2.5", ".5", "cm", "(ab)",
        "(a(b)c)", "(x\\)y)", "(\\\\)", "<0041>", "<00 4>", "<0g>", "<<", ">>", ">", ")", "[", "]", "{", "}",
        "/F1", "/A#20", "Tj", "TJ", "%c\n", "\x80", "\xff", "a1", "1a", "\x01", "T*", "BT", "ET", "/", "(",
        "<", "\n", "\r\n", "\t", "EIx", "xEI", "EI(", "EI/", "ID", "BI" };
    std::mt19937 random(20250103);
    int taken = 0;
    constexpr int Runs = 20000;
    for (int run = 0; run < Runs; ++run) {
        std::string content = "BI /W 1 /H 1 ";
        if (run % 3 == 0) content += "/DP << /K -1 >> /D [1 0] ";
        content += "ID ";
        const int count = 1 + int(random() % 40);
        for (int i = 0; i < count; ++i) {
            content += tokens[random() % std::size(tokens)];
            if (random() % 3) content += ' ';
        }
        content += After;
        SCOPED_TRACE(content);
        taken += ReadsAsTheToolkit(content, 2);
        if (HasFailure()) return;
    }
    // Unclosed strings, escaped names and the like after EI leave many to
    // the toolkit.
    EXPECT_GT(taken, Runs / 10) << "the straight reading takes its share";
}

// The entries read straight from a dictionary's text, and the texts left to
// the toolkit's parser.
TEST(PdfInlineImages, PlainEntriesOfADictionary)
{
    std::vector<PdfInlineEntry> entries;
    ASSERT_TRUE(ReadPdfInlineEntries("/W 2 /H -1 /BPC 8 /CS /G /D 0.5 /I true /X null /Y -.5 ", entries));
    ASSERT_EQ(entries.size(), 16u);
    const PdfInlineEntry::Kind kinds[]
        = { PdfInlineEntry::Name, PdfInlineEntry::Integer, PdfInlineEntry::Name, PdfInlineEntry::Integer,
              PdfInlineEntry::Name, PdfInlineEntry::Integer, PdfInlineEntry::Name, PdfInlineEntry::Name,
              PdfInlineEntry::Name, PdfInlineEntry::Real, PdfInlineEntry::Name, PdfInlineEntry::Boolean,
              PdfInlineEntry::Name, PdfInlineEntry::Null, PdfInlineEntry::Name, PdfInlineEntry::Real };
    for (size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].kind, kinds[i]) << i;
    EXPECT_EQ(entries[3].integer, -1);
    EXPECT_EQ(entries[7].text, "/G");
    EXPECT_EQ(entries[15].text, "-.5");

    for (const char* text : { "/W +2 ", "/W 1e5 ", "/W 1.2.3 ", "/#57 2 ", "2 /W ", "/W ", "/W [ 1 ] ",
             "/W 1234567890123456789 ", "/W (2) ", "/W << >> ", "true 1 " }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ReadPdfInlineEntries(text, entries));
    }
}

// The filter chains undone without a stream give what the toolkit's
// pipeline gives for the same data, and fail where it fails.
TEST(PdfInlineImages, DirectFiltersDecodeAsTheToolkit)
{
    const std::string samples = "\x01\x02\x03\x04\x05\x06\x07\x08";
    const std::string packed = Zlib(samples);
    std::string badCheck = packed;
    badCheck.back() = char(badCheck.back() ^ 0xFF);
    std::string large(70000, '\0');
    for (size_t i = 0; i < large.size(); ++i)
        large[i] = char(i % 251);
    const std::string packedHex = QByteArray::fromStdString(packed).toHex().toStdString() + ">";
    const struct
    {
        const char* name;
        const char* filter;
        std::string data;
        PdfDirectFilters direct;
    } cases[] = {
        { "Flate", "/FlateDecode", packed, PdfDirectFilters::Flate },
        { "Flate past one output chunk", "/FlateDecode", Zlib(large), PdfDirectFilters::Flate },
        { "Flate with a wrong checksum", "/FlateDecode", badCheck, PdfDirectFilters::Flate },
        { "Flate cut short", "/FlateDecode", packed.substr(0, packed.size() - 6), PdfDirectFilters::Flate },
        { "Flate with bytes after its end", "/FlateDecode", packed + "trailing", PdfDirectFilters::Flate },
        { "Flate without data", "/FlateDecode", "", PdfDirectFilters::Flate },
        { "Flate with a bad header", "/FlateDecode", "\x80\x81 junk", PdfDirectFilters::Flate },
        { "hexadecimal text", "/ASCIIHexDecode", "01 02\n0a0B\t>ff", PdfDirectFilters::Hex },
        { "hexadecimal text of an odd length, no end", "/ASCIIHexDecode", "0102030", PdfDirectFilters::Hex },
        { "hexadecimal text with a bad character", "/ASCIIHexDecode", "01 zz 02>", PdfDirectFilters::Hex },
        { "hexadecimal text with a NUL", "/ASCIIHexDecode", std::string("01\0 02>", 7),
            PdfDirectFilters::Hex },
        { "hexadecimal text, then Flate", "[/ASCIIHexDecode /FlateDecode]", packedHex,
            PdfDirectFilters::HexFlate },
        { "hexadecimal text of bad Flate", "[/ASCIIHexDecode /FlateDecode]", "8081>",
            PdfDirectFilters::HexFlate },
    };
    QPDF pdf;
    pdf.emptyPDF();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&pdf);
        stream.replaceDict(QPDFObjectHandle::parse(std::string("<< /Filter ") + c.filter + " >>"));
        stream.replaceStreamData(c.data, QPDFObjectHandle(), QPDFObjectHandle());
        ASSERT_EQ(PdfDirectFiltersOf(stream.getDict()), c.direct);

        PdfDecodeBudget toolkitBudget, directBudget;
        PdfStreamDecoder toolkit(toolkitBudget, {});
        PdfStreamDecoder direct(directBudget, {});
        PdfStreamBytes expected;
        bool fails = false;
        try {
            expected = toolkit.Decode(stream);
        } catch (const std::exception&) {
            fails = true;
        }
        // One inflater serves image after image.
        for (int twice = 0; twice < 2; ++twice) {
            const PdfStreamBytes got = direct.DecodeDirect(c.data, c.direct);
            if (fails || !expected.decoded) {
                EXPECT_FALSE(got.decoded);
                continue;
            }
            EXPECT_TRUE(got.decoded);
            EXPECT_EQ(got.data, expected.data);
            EXPECT_EQ(got.filtered, expected.filtered);
        }
    }

    // Predictors, other filters and filters of other images go through the
    // toolkit.
    for (const char* dict : { "<< /Filter /FlateDecode /DecodeParms << /Predictor 12 >> >>",
             "<< /Filter /ASCII85Decode >>", "<< /Filter [/FlateDecode /ASCIIHexDecode] >>",
             "<< /Filter [/ASCIIHexDecode /DCTDecode] >>", "<< /Filter [/FlateDecode 5] >>", "<< >>" }) {
        SCOPED_TRACE(dict);
        EXPECT_EQ(PdfDirectFiltersOf(QPDFObjectHandle::parse(dict)), PdfDirectFilters::None);
    }

    // Inflating stops at the decoding limit, as the toolkit's does.
    PdfDecodeBudget small(1000);
    PdfStreamDecoder limited(small, {});
    EXPECT_THROW(limited.DecodeDirect(Zlib(large), PdfDirectFilters::Flate), PdfDecodeLimitReached);
}
