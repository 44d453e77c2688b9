#include "formats/pdf/PdfStreams.h"

#include "formats/registry/ImportBudget.h"

#include <QCoreApplication>
#include <QDebug>

#include <qpdf/Pipeline.hh>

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
