#pragma once

#include <qpdf/QPDFObjGen.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include <cstddef>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class Buffer;
class ImportBudget;
class QPDF;

// The toolkit reads an object holding a value nested deeper than it follows
// (arrays and dictionaries 500 levels deep, say) as null, the whole object
// with it: a page with one such key is no page at all, where the same
// nesting in its content only loses that value. An object of the page tree
// read so is read again from the file's text here, its values nested
// deeper than ObjectNestingLimit read as null and the rest as written, and
// takes the object's place in the document.
//
// Only an object that is not a stream, in a document that is not
// encrypted, is read again, whether it stands in the file itself or in an
// object stream; every token read spends a step of the budget (null: no
// bound).
class PdfDeepValues
{
public:
    static constexpr int ObjectNestingLimit = 500;

    PdfDeepValues(QPDF& pdf, const char* data, size_t size, ImportBudget* budget);

    // The object, or when it is an indirect object the toolkit read as null
    // because of such a value, the object read again; the handle as it was
    // when it cannot be read again.
    QPDFObjectHandle Readable(QPDFObjectHandle object);

private:
    // An object stream as it is read again: undone once, with its table of
    // object numbers and offsets (past /First) read as far as it reads.
    struct ObjectStream
    {
        std::shared_ptr<Buffer> data;
        qpdf_offset_t first = 0;
        std::vector<std::pair<int, int>> objects;
    };
    // The stream's read table, or null when it cannot be read again.
    const ObjectStream* Stream(int number);
    bool RewriteInStream(const QPDFXRefEntry& entry, QPDFObjGen id, std::string& text);

    QPDF& pdf;
    const char* data;
    size_t size;
    ImportBudget* budget;
    std::map<QPDFObjGen, QPDFXRefEntry> table;
    bool haveTable = false;
    std::set<QPDFObjGen> tried;
    std::map<int, std::unique_ptr<ObjectStream>> streams;
};
