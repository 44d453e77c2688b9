#include "formats/pdf/PdfStreams.h"

#include "formats/registry/ImportBudget.h"

#include <QCoreApplication>
#include <QDebug>

#include <qpdf/Pipeline.hh>

#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

// Collects a stream's decoded bytes while the budgets last.
class BudgetPipeline : public Pipeline
{
public:
    BudgetPipeline(PdfDecodeBudget& budget, std::string& out, ImportBudget* importBudget)
        : Pipeline("budget", nullptr)
        , budget(budget)
        , out(out)
        , importBudget(importBudget)
    {
    }
    void write(unsigned char const* data, size_t len) override
    {
        if (!budget.Take(len)) throw std::length_error("decoded data over the limit");
        if (importBudget && !importBudget->Spend(qint64(len >> 10) + 1))
            throw std::length_error("import stopped");
        out.append(reinterpret_cast<const char*>(data), len);
    }
    void finish() override { }

private:
    PdfDecodeBudget& budget;
    std::string& out;
    ImportBudget* importBudget;
};

bool Undoable(const std::string& name)
{
    return name == "/FlateDecode" || name == "/LZWDecode" || name == "/ASCII85Decode"
        || name == "/ASCIIHexDecode" || name == "/RunLengthDecode";
}

bool ImageFilter(const std::string& name)
{
    return name == "/DCTDecode" || name == "/CCITTFaxDecode";
}

} // namespace

bool PdfDecodeBudget::Take(size_t bytes)
{
    if (exceeded || bytes > limit - used) {
        exceeded = true;
        return false;
    }
    used += bytes;
    return true;
}

QPDFObjectHandle PdfDictValue(QPDFObjectHandle dict, const std::string& key)
{
    static const QPDFObjectHandle absent = QPDFObjectHandle::newNull();
    return dict.isDictionary() && dict.hasKey(key) ? dict.getKey(key) : absent;
}

std::string PdfFilterName(const std::string& name)
{
    static const std::pair<const char*, const char*> abbreviations[] = {
        { "/AHx", "/ASCIIHexDecode" },
        { "/A85", "/ASCII85Decode" },
        { "/LZW", "/LZWDecode" },
        { "/Fl", "/FlateDecode" },
        { "/RL", "/RunLengthDecode" },
        { "/CCF", "/CCITTFaxDecode" },
        { "/DCT", "/DCTDecode" },
    };
    for (const auto& [shortName, longName] : abbreviations)
        if (name == shortName) return longName;
    return name;
}

void PdfStreamDecoder::UnknownFilter(const std::string& name)
{
    if (!reported.insert(name).second || !report) return;
    // One message box an import: further names go to the log.
    if (reported.size() > 1) {
        qDebug() << "Unknown filter:" << QString::fromStdString(name);
        return;
    }
    report(QStringLiteral("PDF ") + QCoreApplication::translate("ImportExport", "Error"),
        QCoreApplication::translate("ImportExport", "Unknown filter: %1\nMaybe export as an image")
            .arg(QString::fromStdString(name.size() > 1 ? name.substr(1) : name)));
}

bool PdfStreamDecoder::Pipe(QPDFObjectHandle stream, std::string& out)
{
    BudgetPipeline pipeline(budget, out, importBudget);
    bool ok = false;
    try {
        ok = stream.pipeStreamData(&pipeline, nullptr, 0, qpdf_dl_specialized, true, false);
    } catch (const std::length_error&) {
        ok = false;
    }
    if (budget.Exceeded()) throw PdfDecodeLimitReached();
    return ok;
}

PdfStreamBytes PdfStreamDecoder::Decode(QPDFObjectHandle stream)
{
    PdfStreamBytes result;
    if (!stream.isStream()) return result;
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle filter = PdfDictValue(dict, "/Filter");
    QPDFObjectHandle parms = PdfDictValue(dict, "/DecodeParms");
    std::vector<std::string> names;
    std::vector<QPDFObjectHandle> parmList;
    if (filter.isName()) {
        names.push_back(PdfFilterName(filter.getName()));
        parmList.push_back(parms.isArray() && parms.getArrayNItems() > 0 ? parms.getArrayItem(0) : parms);
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems(); ++i) {
            QPDFObjectHandle item = filter.getArrayItem(i);
            if (!item.isName()) continue;
            names.push_back(PdfFilterName(item.getName()));
            parmList.push_back(parms.isArray() && i < parms.getArrayNItems() ? parms.getArrayItem(i)
                                                                             : QPDFObjectHandle::newNull());
        }
    }

    bool unknown = false;
    for (size_t i = 0; i < names.size(); ++i) {
        // An image compression can only end the chain.
        const bool last = i + 1 == names.size();
        if (Undoable(names[i]) || (last && ImageFilter(names[i]))) continue;
        if (!ImageFilter(names[i])) UnknownFilter(names[i]);
        unknown = true;
    }
    if (unknown) {
        // What no one can undo keeps its bytes.
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        if (!budget.Take(raw->getSize())) throw PdfDecodeLimitReached();
        result.data.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
        return result;
    }

    if (!names.empty() && ImageFilter(names.back())) {
        result.imageFilter = names.back().substr(1);
        result.imageParms = parmList.back();
        std::shared_ptr<Buffer> raw = stream.getRawStreamData();
        if (names.size() == 1) {
            if (!budget.Take(raw->getSize())) throw PdfDecodeLimitReached();
            result.data.assign(reinterpret_cast<const char*>(raw->getBuffer()), raw->getSize());
            result.decoded = true;
            return result;
        }
        // The filters before the image's own run on a copy without it.
        QPDFObjectHandle front = QPDFObjectHandle::newArray();
        QPDFObjectHandle frontParms = QPDFObjectHandle::newArray();
        for (size_t i = 0; i + 1 < names.size(); ++i) {
            front.appendItem(QPDFObjectHandle::newName(names[i]));
            frontParms.appendItem(parmList[i]);
        }
        QPDFObjectHandle copy = QPDFObjectHandle::newStream(stream.getOwningQPDF());
        copy.replaceStreamData(raw, front, frontParms);
        result.decoded = Pipe(copy, result.data);
        result.filtered = true;
        return result;
    }

    result.decoded = Pipe(stream, result.data);
    result.filtered = !names.empty();
    return result;
}

PdfDirectFilters PdfDirectFiltersOf(QPDFObjectHandle dict)
{
    if (!PdfDictValue(dict, "/DecodeParms").isNull()) return PdfDirectFilters::None;
    QPDFObjectHandle filter = PdfDictValue(dict, "/Filter");
    std::vector<std::string> names;
    if (filter.isName()) {
        names.push_back(PdfFilterName(filter.getName()));
    } else if (filter.isArray()) {
        for (int i = 0; i < filter.getArrayNItems(); ++i) {
            QPDFObjectHandle item = filter.getArrayItem(i);
            if (!item.isName()) return PdfDirectFilters::None;
            names.push_back(PdfFilterName(item.getName()));
        }
    }
    if (names == std::vector<std::string> { "/FlateDecode" }) return PdfDirectFilters::Flate;
    if (names == std::vector<std::string> { "/ASCIIHexDecode" }) return PdfDirectFilters::Hex;
    if (names == std::vector<std::string> { "/ASCIIHexDecode", "/FlateDecode" })
        return PdfDirectFilters::HexFlate;
    return PdfDirectFilters::None;
}

namespace {

// ASCIIHex as the toolkit undoes it: white space passed over, > ends the
// data, an odd last digit stands for its byte's high half; false for any
// other character.
bool UnHex(std::string_view text, std::string& out)
{
    constexpr std::string_view digits = "0123456789abcdefABCDEF";
    out.clear();
    int high = -1;
    for (const char c : text) {
        if (c == '>') break;
        const size_t at = digits.find(c);
        if (at == std::string_view::npos) {
            if (std::string_view(" \f\v\t\r\n").find(c) != std::string_view::npos) continue;
            return false;
        }
        const int digit = int(at < 16 ? at : at - 6);
        if (high < 0) {
            high = digit;
        } else {
            out += char(high << 4 | digit);
            high = -1;
        }
    }
    if (high >= 0) out += char(high << 4);
    return true;
}

} // namespace

struct PdfStreamDecoder::Inflater
{
    z_stream stream {};
    bool ready = false;
    ~Inflater()
    {
        if (ready) inflateEnd(&stream);
    }
};

PdfStreamDecoder::PdfStreamDecoder(PdfDecodeBudget& budget, Reporter report, ImportBudget* importBudget)
    : budget(budget)
    , report(std::move(report))
    , importBudget(importBudget)
{
}

PdfStreamDecoder::~PdfStreamDecoder() = default;

bool PdfStreamDecoder::Keep(const char* bytes, size_t size, std::string& out)
{
    if (!budget.Take(size)) throw PdfDecodeLimitReached();
    if (importBudget && !importBudget->Spend(qint64(size >> 10) + 1)) return false;
    out.append(bytes, size);
    return true;
}

PdfStreamBytes PdfStreamDecoder::DecodeDirect(std::string_view data, PdfDirectFilters filters)
{
    PdfStreamBytes result;
    result.filtered = true;
    if (filters == PdfDirectFilters::None) return result;
    if (filters == PdfDirectFilters::Hex || filters == PdfDirectFilters::HexFlate) {
        // The text holds twice the bytes it stands for: what it unpacks to
        // is bounded by the data itself.
        if (!UnHex(data, unhexed)) return result;
        if (filters == PdfDirectFilters::Hex) {
            result.decoded = Keep(unhexed.data(), unhexed.size(), result.data);
            return result;
        }
        data = unhexed;
    }
    if (!inflater) inflater = std::make_unique<Inflater>();
    z_stream& z = inflater->stream;
    if (!inflater->ready) {
        if (inflateInit(&z) != Z_OK) return result;
        inflater->ready = true;
    } else if (inflateReset(&z) != Z_OK) {
        return result;
    }
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = uInt(data.size());
    unsigned char chunk[16384];
    for (;;) {
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        int error = inflate(&z, Z_SYNC_FLUSH);
        // As the toolkit reads Flate: a wrong checksum ends the data rather
        // than losing it, and data that stops short keeps what it gave.
        if (error != Z_OK && z.msg && std::strcmp(z.msg, "incorrect data check") == 0) error = Z_STREAM_END;
        if (error != Z_OK && error != Z_STREAM_END && error != Z_BUF_ERROR) return result;
        const size_t made = sizeof chunk - z.avail_out;
        if (made > 0 && !Keep(reinterpret_cast<const char*>(chunk), made, result.data)) return result;
        if (error != Z_OK || (z.avail_in == 0 && z.avail_out > 0)) break;
    }
    result.decoded = true;
    return result;
}
