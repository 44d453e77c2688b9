#include "formats/pdf/PdfObjectChains.h"

#include "formats/registry/ImportBudget.h"

#include <QCoreApplication>
#include <QDebug>
#include <QStringList>

#include <qpdf/Buffer.hh>
#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>

namespace {

// What the walk holds for an object (its entry, its place in the tables),
// and for an edge from a stream to an object its dictionary names (the
// edge, and the toolkit's handle of the named object, which stays).
constexpr qint64 NodeBytes = 160;
constexpr qint64 EdgeBytes = 96;

const std::string Context = "cross-reference walk";

// The indirect objects a dictionary names, at any depth of its direct
// values. The values are handed over unread: asking an indirect one's type
// would read it.
void NamedObjects(QPDFObjectHandle dictionary, std::vector<QPDFObjGen>& out)
{
    std::vector<QPDFObjectHandle> pending { std::move(dictionary) };
    while (!pending.empty()) {
        QPDFObjectHandle h = std::move(pending.back());
        pending.pop_back();
        if (h.isIndirect()) {
            out.push_back(h.getObjGen());
        } else if (h.isDictionary()) {
            for (auto& [key, value] : h.getDictAsMap())
                pending.push_back(value);
        } else if (h.isArray()) {
            for (QPDFObjectHandle& item : h.getArrayAsVector())
                pending.push_back(std::move(item));
        }
    }
}

bool IsWord(const QPDFTokenizer::Token& token, const char* word)
{
    return token.getType() == QPDFTokenizer::tt_word && token.getValue() == word;
}

enum class Found : uint8_t
{
    // Not the object the table says: the toolkit rebuilds its table from
    // the file's text when it reads it.
    Elsewhere,
    Object,
    Stream,
};

// What stands at offset: the object id, and if it is a stream, the objects
// its dictionary names, read as the toolkit's parser reads them but without
// reading those objects. Without named, only whether the id stands there.
Found ReadAt(QPDF& pdf, const std::shared_ptr<InputSource>& input, qpdf_offset_t offset, QPDFObjGen id,
    std::vector<QPDFObjGen>* named)
{
    try {
        input->seek(offset, SEEK_SET);
        QPDFTokenizer tokenizer;
        const int number = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
        const int generation = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
        if (number != id.getObj() || generation != id.getGen()
            || !IsWord(tokenizer.readToken(input, Context, true, 100), "obj"))
            return Found::Elsewhere;
        if (!named) return Found::Object;
        bool empty = false;
        QPDFObjectHandle dictionary
            = QPDFObjectHandle::parse(input, Context, tokenizer, empty, nullptr, &pdf);
        if (!dictionary.isDictionary() || !IsWord(tokenizer.readToken(input, Context, true, 100), "stream"))
            return Found::Object;
        NamedObjects(std::move(dictionary), *named);
        return Found::Stream;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        // What the toolkit cannot parse it does not follow either.
        return Found::Object;
    }
}

// Where a table rebuilt from the file's text places objects, as the toolkit
// rebuilds it: an object number as the first token of a line, then a
// generation, then "obj"; the last place of an object counts.
std::map<QPDFObjGen, qpdf_offset_t> ObjectsInText(
    const std::shared_ptr<InputSource>& input, const char* data, size_t size, ImportBudget* budget)
{
    std::map<QPDFObjGen, qpdf_offset_t> found;
    size_t line = 0;
    while (line < size) {
        size_t end = line;
        while (end < size && data[end] != '\n' && data[end] != '\r')
            ++end;
        size_t first = line;
        while (first < end
            && (data[first] == ' ' || data[first] == '\t' || data[first] == '\f' || data[first] == '\0'))
            ++first;
        if (first < end && data[first] >= '0' && data[first] <= '9') {
            try {
                input->seek(qpdf_offset_t(first), SEEK_SET);
                QPDFTokenizer tokenizer;
                const int id = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
                const int gen = PdfTokenInteger(tokenizer.readToken(input, Context, true, 100));
                if (id > 0 && gen >= 0 && IsWord(tokenizer.readToken(input, Context, true, 100), "obj"))
                    found[QPDFObjGen(id, gen)] = qpdf_offset_t(first);
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
            }
        }
        if (budget && !budget->Spend(1 + qint64(end - line) / 64)) break;
        line = end + 1;
    }
    return found;
}

} // namespace

PdfObjectChains::PdfObjectChains(QPDF& pdf, const char* data, size_t size, ImportBudget* budget)
{
    openingWarnings = pdf.getWarnings();
    Buffer buffer(reinterpret_cast<unsigned char*>(const_cast<char*>(data)), size);
    const auto input = std::make_shared<BufferInputSource>(Context, &buffer);

    // The objects: those of the table, and, once one is not where the table
    // says, those of the table the toolkit will rebuild from the text.
    std::vector<QPDFObjGen> ids;
    std::vector<QPDFXRefEntry> entries;
    std::map<QPDFObjGen, qpdf_offset_t> inText;
    {
        const std::map<QPDFObjGen, QPDFXRefEntry> table = pdf.getXRefTable();
        for (const auto& [id, entry] : table) {
            if (entry.getType() != 1) continue;
            if (ReadAt(pdf, input, entry.getOffset(), id, nullptr) != Found::Elsewhere) continue;
            inText = ObjectsInText(input, data, size, budget);
            break;
        }
        ids.reserve(table.size() + inText.size());
        for (const auto& [id, entry] : table)
            ids.push_back(id);
        for (const auto& [id, offset] : inText)
            if (!table.count(id)) ids.push_back(id);
        std::sort(ids.begin(), ids.end());
        entries.reserve(ids.size());
        for (const QPDFObjGen& id : ids) {
            const auto found = table.find(id);
            entries.push_back(found != table.end() ? found->second : QPDFXRefEntry());
        }
    }
    const size_t n = ids.size();
    if (n >= size_t(INT32_MAX) || (budget && !budget->Hold(NodeBytes * qint64(n)))) return;
    struct Give
    {
        ImportBudget* budget;
        qint64 bytes;
        ~Give()
        {
            if (budget) budget->Release(bytes);
        }
    } give { budget, NodeBytes * qint64(n) };
    const auto place = [&](const QPDFObjGen& id) -> int64_t {
        const auto found = std::lower_bound(ids.begin(), ids.end(), id);
        return found != ids.end() && *found == id ? found - ids.begin() : -1;
    };
    // Objects read as empty already.
    std::vector<uint8_t> done(n, 0);
    const auto readAsEmpty = [&](size_t i) {
        pdf.replaceObject(ids[i], QPDFObjectHandle::newNull());
        done[i] = 1;
    };
    // An object stream that lies in an object stream cannot be one: what
    // lies in it reads as empty, and nothing is read to find that out.
    for (size_t i = 0; i < n; ++i) {
        if (entries[i].getType() != 2) continue;
        const int64_t stream = place(QPDFObjGen(entries[i].getObjStreamNumber(), 0));
        if (stream < 0 || entries[size_t(stream)].getType() != 2) continue;
        if (!done[size_t(stream)]) readAsEmpty(size_t(stream));
        ++inNestedStreams;
    }

    // What reading each object needs read first: its object stream, or
    // the objects its stream dictionary names (wherever the object stands).
    std::vector<uint32_t> first(n + 1, 0);
    std::vector<uint32_t> edges;
    std::vector<QPDFObjGen> named;
    for (size_t i = 0; i < n; ++i) {
        first[i] = uint32_t(edges.size());
        named.clear();
        const QPDFXRefEntry& entry = entries[i];
        if (entry.getType() == 2) named.emplace_back(entry.getObjStreamNumber(), 0);
        if (entry.getType() == 1) ReadAt(pdf, input, entry.getOffset(), ids[i], &named);
        if (const auto text = inText.find(ids[i]);
            text != inText.end() && !(entry.getType() == 1 && entry.getOffset() == text->second))
            ReadAt(pdf, input, text->second, ids[i], &named);
        for (const QPDFObjGen& id : named) {
            const int64_t j = place(id);
            // An object that needs itself the toolkit finds at once.
            if (j >= 0 && size_t(j) != i) edges.push_back(uint32_t(j));
        }
        const qint64 added = qint64(edges.size()) - qint64(first[i]);
        if (budget && !(budget->Hold(EdgeBytes * added) && budget->Spend(1 + added))) return;
        if (edges.size() >= UINT32_MAX) return;
    }
    first[n] = uint32_t(edges.size());

    // Depth first, with a stack of its own: an object's depth is how many
    // objects deep the toolkit's reading of it goes. One that would go
    // deeper than the bound, or that leads back into a loop longer than
    // it, reads as empty, and stands for no depth from then on.
    constexpr int32_t Unwalked = -1;
    std::vector<int32_t> depth(n, Unwalked);
    std::vector<int32_t> onStack(n, -1);
    struct Frame
    {
        uint32_t node;
        uint32_t next;
        int32_t deepest;
    };
    std::vector<Frame> stack;
    for (size_t root = 0; root < n; ++root) {
        if (depth[root] != Unwalked) continue;
        onStack[root] = 0;
        stack.push_back({ uint32_t(root), first[root], 0 });
        while (!stack.empty()) {
            if (budget && !budget->Spend(1)) return;
            Frame& top = stack.back();
            if (top.next < first[top.node + 1]) {
                const uint32_t next = edges[top.next++];
                if (done[next]) continue;
                if (onStack[next] >= 0) {
                    // Cut at the object that leads back, the farthest of
                    // the loop from where the walk came in.
                    if (int64_t(stack.size()) - onStack[next] > MaxDepth) {
                        readAsEmpty(top.node);
                        ++behindChains;
                        top.next = first[top.node + 1];
                    }
                    continue;
                }
                if (depth[next] != Unwalked) {
                    top.deepest = std::max(top.deepest, depth[next] + 1);
                    continue;
                }
                onStack[next] = int32_t(stack.size());
                stack.push_back({ next, first[next], 0 });
                continue;
            }
            const uint32_t node = top.node;
            int32_t d = top.deepest;
            stack.pop_back();
            onStack[node] = -1;
            if (!done[node] && d > MaxDepth) {
                readAsEmpty(node);
                ++behindChains;
            }
            if (done[node]) d = 0;
            depth[node] = d;
            if (!stack.empty()) stack.back().deepest = std::max(stack.back().deepest, d + 1);
        }
    }
    if (inNestedStreams || behindChains)
        qDebug() << "PDF:" << inNestedStreams << "objects in nested object streams," << behindChains
                 << "behind chains of more than" << MaxDepth << "objects";
    // The walk's own parsing warned of what the import may never read.
    pdf.getWarnings();
}

QString PdfObjectChains::Text() const
{
    // The counts are worked out before the calls: lupdate's parser does not
    // end on a template argument list among translate()'s arguments.
    const int nested = int(std::min(inNestedStreams, qint64(INT32_MAX)));
    const int behind = int(std::min(behindChains, qint64(INT32_MAX)));
    QStringList parts;
    if (nested > 0)
        parts << QCoreApplication::translate("ImportExport",
            "%n object(s) of the document lie in object streams stored inside other object streams, where "
            "no object can be read.",
            nullptr, nested);
    if (behind > 0)
        parts << QCoreApplication::translate("ImportExport",
            "%n object(s) of the document cannot be read: reading each needs more than %1 other objects read "
            "first, one for the next.",
            nullptr, behind)
                     .arg(MaxDepth);
    return parts.join(QLatin1Char(' '));
}

int PdfTokenInteger(const QPDFTokenizer::Token& token)
{
    if (token.getType() != QPDFTokenizer::tt_integer) return -1;
    const std::string& text = token.getValue();
    int value = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
}
