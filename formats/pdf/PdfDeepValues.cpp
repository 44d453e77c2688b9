#include "formats/pdf/PdfDeepValues.h"

#include "formats/pdf/PdfObjectChains.h"
#include "formats/registry/ImportBudget.h"

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <memory>
#include <new>
#include <string>

namespace {

const std::string Context = "reading an object again";

bool Opens(QPDFTokenizer::token_type_e type)
{
    return type == QPDFTokenizer::tt_array_open || type == QPDFTokenizer::tt_dict_open;
}

bool Closes(QPDFTokenizer::token_type_e type)
{
    return type == QPDFTokenizer::tt_array_close || type == QPDFTokenizer::tt_dict_close;
}

// The text of the value the input stands at, its values nested deeper than
// the limit written as null; false when it is not an array or dictionary,
// is a stream's dictionary, has nothing nested too deep, or cannot be read.
bool Rewrite(const std::shared_ptr<InputSource>& input, QPDFTokenizer& tokenizer, int limit,
    ImportBudget* budget, std::string& text)
{
    int depth = 0;
    // Inside a value passed over: how deep within it.
    int passing = 0;
    bool passed = false;
    do {
        if (budget && !budget->Spend(1)) return false;
        const QPDFTokenizer::Token token = tokenizer.readToken(input, Context, true);
        const QPDFTokenizer::token_type_e type = token.getType();
        if (type == QPDFTokenizer::tt_bad || type == QPDFTokenizer::tt_eof) return false;
        if (passing > 0) {
            passing += Opens(type) ? 1 : Closes(type) ? -1 : 0;
            continue;
        }
        if (depth == 0 && !Opens(type)) return false;
        if (Opens(type) && depth + 1 >= limit) {
            passing = 1;
            passed = true;
            text += "null ";
            continue;
        }
        depth += Opens(type) ? 1 : Closes(type) ? -1 : 0;
        text += token.getRawValue();
        text += ' ';
    } while (depth > 0);
    if (!passed) return false;
    // A stream's dictionary cannot stand for the stream.
    const QPDFTokenizer::Token next = tokenizer.readToken(input, Context, true, 100);
    return !(next.getType() == QPDFTokenizer::tt_word && next.getValue() == "stream");
}

// The same for the object standing at offset of the file, after its "n g
// obj".
bool RewriteInFile(const std::shared_ptr<InputSource>& input, qpdf_offset_t offset, QPDFObjGen id, int limit,
    ImportBudget* budget, std::string& text)
{
    input->seek(offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    if (PdfTokenInteger(tokenizer.readToken(input, Context, true, 100)) != id.getObj()
        || PdfTokenInteger(tokenizer.readToken(input, Context, true, 100)) != id.getGen())
        return false;
    const QPDFTokenizer::Token word = tokenizer.readToken(input, Context, true, 100);
    if (word.getType() != QPDFTokenizer::tt_word || word.getValue() != "obj") return false;
    return Rewrite(input, tokenizer, limit, budget, text);
}

} // namespace

PdfDeepValues::PdfDeepValues(QPDF& pdf, const char* data, size_t size, ImportBudget* budget)
    : pdf(pdf)
    , data(data)
    , size(size)
    , budget(budget)
{
}

const PdfDeepValues::ObjectStream* PdfDeepValues::Stream(int number)
{
    // Each stream is undone and its table read once, however many of its
    // objects are read again.
    auto found = streams.find(number);
    if (found != streams.end()) return found->second.get();
    std::unique_ptr<ObjectStream>& kept = streams[number];
    QPDFObjectHandle stream = pdf.getObjectByID(number, 0);
    if (!stream.isStream()) return nullptr;
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle count = dict.getKey("/N");
    QPDFObjectHandle first = dict.getKey("/First");
    if (!count.isInteger() || !first.isInteger() || first.getIntValue() < 0) return nullptr;
    // The toolkit undid the stream to read its objects; it is undone again.
    auto read = std::make_unique<ObjectStream>();
    read->data = stream.getStreamData(qpdf_dl_generalized);
    if (budget && !budget->Spend(1 + qint64(read->data->getSize()) / 1024)) return nullptr;
    read->first = qpdf_offset_t(first.getIntValue());
    const auto input = std::make_shared<BufferInputSource>(Context, read->data.get());
    QPDFTokenizer tokenizer;
    const long long n = count.getIntValue();
    for (long long k = 0; k < n; ++k) {
        if (budget && !budget->Spend(1)) break;
        const int objectNumber = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
        const int offset = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
        if (objectNumber < 0 || offset < 0) break;
        read->objects.emplace_back(objectNumber, offset);
    }
    kept = std::move(read);
    return kept.get();
}

// The same for the object at place index of an object stream: its table
// of object numbers and offsets, then the objects from /First on.
bool PdfDeepValues::RewriteInStream(const QPDFXRefEntry& entry, QPDFObjGen id, std::string& text)
{
    const ObjectStream* stream = Stream(entry.getObjStreamNumber());
    const int index = entry.getObjStreamIndex();
    if (!stream || index < 0 || size_t(index) >= stream->objects.size()) return false;
    const auto [number, offset] = stream->objects[size_t(index)];
    if (number != id.getObj() || id.getGen() != 0) return false;
    const auto input = std::make_shared<BufferInputSource>(Context, stream->data.get());
    input->seek(stream->first + offset, SEEK_SET);
    QPDFTokenizer tokenizer;
    return Rewrite(input, tokenizer, ObjectNestingLimit, budget, text);
}

QPDFObjectHandle PdfDeepValues::Readable(QPDFObjectHandle object)
{
    if (!object.isIndirect() || !object.isNull() || pdf.isEncrypted()) return object;
    const QPDFObjGen id = object.getObjGen();
    // Each object is read again once, whichever nodes name it.
    if (!tried.insert(id).second) return object;
    if (!haveTable) {
        table = pdf.getXRefTable();
        haveTable = true;
    }
    const auto entry = table.find(id);
    if (entry == table.end()) return object;
    std::string text;
    try {
        if (entry->second.getType() == 1) {
            Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(data)), size);
            const auto input = std::make_shared<BufferInputSource>(Context, &buffer);
            if (!RewriteInFile(input, entry->second.getOffset(), id, ObjectNestingLimit, budget, text))
                return object;
        } else if (entry->second.getType() != 2 || !RewriteInStream(entry->second, id, text)) {
            return object;
        }
        QPDFObjectHandle value = QPDFObjectHandle::parse(&pdf, text, Context);
        if (value.isNull()) return object;
        pdf.replaceObject(id, value);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return object;
    }
    return pdf.getObjectByObjGen(id);
}
