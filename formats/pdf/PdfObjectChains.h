#pragma once

#include <QString>

#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <cstddef>
#include <vector>

class ImportBudget;
class QPDF;

// The toolkit reads an object by first reading what reading it needs: the
// object stream it lies in, and the objects a stream's dictionary names
// (its /Length, an object stream's /N and /First, the filters). It follows
// such a chain by calling itself, as deep as the file makes it: 10,000
// object streams each lying in the next end the program. So the chains are
// walked here first, with a stack of their own, from the cross-reference
// table and the dictionaries of the streams, before the import reads
// anything of the document; the toolkit never follows more than MaxDepth
// of them (files that programs write need two or three).
//
// What stands behind a longer chain cannot be read, and reads as empty:
// every object in an object stream that lies in another object stream (a
// stream cannot be stored in one, so such a stream is never one), and every
// object whose reading needs more than MaxDepth others read first, one
// after another, or in a loop of more than MaxDepth.
class PdfObjectChains
{
public:
    static constexpr int MaxDepth = 32;

    // Walks the document just opened from data; every object walked spends
    // a step of the budget (null: no bound), and the walk holds what it
    // keeps there while it runs.
    PdfObjectChains(QPDF& pdf, const char* data, size_t size, ImportBudget* budget);

    // What the toolkit warned of while it opened the document: the walk's
    // own reading of dictionaries (also of objects the import never reads)
    // is not the document's concern.
    const std::vector<QPDFExc>& OpeningWarnings() const { return openingWarnings; }
    // Objects of the document that cannot be read, of each kind.
    qint64 InNestedStreams() const { return inNestedStreams; }
    qint64 BehindChains() const { return behindChains; }
    // Why objects could not be read, for the user; empty when all can be.
    QString Text() const;

private:
    std::vector<QPDFExc> openingWarnings;
    qint64 inNestedStreams = 0;
    qint64 behindChains = 0;
};

// An integer token's value; -1 for another token or one past an int.
int PdfTokenInteger(const QPDFTokenizer::Token& token);
