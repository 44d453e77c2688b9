#pragma once

#include <QString>

#include <qpdf/QPDFObjectHandle.hh>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>

class ImportBudget;

// How many decoded bytes one import may unpack from its streams. A stream
// that would pass the limit stops decoding at once.
class PdfDecodeBudget
{
public:
    static constexpr size_t DefaultLimit = size_t(512) << 20;

    explicit PdfDecodeBudget(size_t limit = DefaultLimit)
        : limit(limit)
    {
    }

    // False, and exceeded from then on, when the bytes do not fit.
    bool Take(size_t bytes);
    bool Exceeded() const { return exceeded; }
    size_t Used() const { return used; }

private:
    size_t limit;
    size_t used = 0;
    bool exceeded = false;
};

// Thrown out of the interpreter when the budget is spent: the import ends.
struct PdfDecodeLimitReached
{
};

// A dictionary's value for key; null when it has none, as the toolkit gives
// it, without the object the toolkit makes for each key asked that a
// dictionary lacks (an image's dictionary is asked for a dozen it lacks).
QPDFObjectHandle PdfDictValue(QPDFObjectHandle dict, const std::string& key);

// The filter chains decoded without a stream: ASCIIHex, Flate, or ASCIIHex
// then Flate, none with parameters (the samples inline images nearly always
// have when they are compressed or written as text).
enum class PdfDirectFilters : uint8_t
{
    None,
    Hex,
    Flate,
    HexFlate,
};

// The direct chain of an image's /Filter and /DecodeParms; None for any
// other chain.
PdfDirectFilters PdfDirectFiltersOf(QPDFObjectHandle dict);

// Where a stream's bytes stand after decoding.
struct PdfStreamBytes
{
    std::string data;
    // "DCTDecode" or "CCITTFaxDecode" when the chain ends in one: data then
    // holds that compression, everything before it undone. Empty otherwise.
    std::string imageFilter;
    // The /DecodeParms dictionary of the image filter (null otherwise).
    QPDFObjectHandle imageParms;
    // True when every filter of the chain could be undone.
    bool decoded = false;
    // True when filters were undone here: their predictors went with them.
    bool filtered = false;
};

// Decodes streams of one document against one budget; the first filter no
// one can undo is named through the reporter, others in the log.
class PdfStreamDecoder
{
public:
    using Reporter = std::function<void(const QString& title, const QString& text)>;

    // importBudget, when there is one, is spent by the bytes decoded, a
    // step a KiB, so that a long decode asks for a stop as it goes.
    PdfStreamDecoder(PdfDecodeBudget& budget, Reporter report, ImportBudget* importBudget = nullptr);
    ~PdfStreamDecoder();
    PdfStreamDecoder(const PdfStreamDecoder&) = delete;
    PdfStreamDecoder& operator=(const PdfStreamDecoder&) = delete;

    // The stream's data with its filters undone. Throws PdfDecodeLimitReached
    // when the budget runs out; when the import's budget stops the import,
    // what was decoded until then.
    PdfStreamBytes Decode(QPDFObjectHandle stream);
    // Data under one of the direct chains, as Decode gives it. A page's
    // inline images are undone so, Flate by one inflater kept from image to
    // image: the toolkit's pipeline costs more to set up for a stream than
    // a small image takes to decode.
    PdfStreamBytes DecodeDirect(std::string_view data, PdfDirectFilters filters);

    PdfDecodeBudget& Budget() { return budget; }

private:
    bool Pipe(QPDFObjectHandle stream, std::string& out);
    void UnknownFilter(const std::string& name);

    PdfDecodeBudget& budget;
    Reporter report;
    ImportBudget* importBudget;
    // Adds decoded bytes to out while the budgets last (false once the
    // import's budget stops it; throws past the decoding limit).
    bool Keep(const char* bytes, size_t size, std::string& out);

    std::set<std::string> reported;
    struct Inflater;
    std::unique_ptr<Inflater> inflater;
    std::string unhexed;
};

// The long name of a filter, inline images' abbreviations included.
std::string PdfFilterName(const std::string& name);
