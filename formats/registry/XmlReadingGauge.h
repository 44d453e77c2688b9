#pragma once

#include <QByteArray>
#include <QString>

class ImportBudget;

// What the stream reader's own work on a document costs, counted before it
// reads it, and the document bounded to what an import may spend on it.
//
// Two parts of the reader's work grow faster than the document: it compares
// every attribute of a start tag with each one before it (one element of
// 100,000 attributes is 5 * 10^9 comparisons), and it gives every start tag
// a turn at every attribute default the document type declares (20,000
// defaults cost 20,000 steps for each element). Both happen inside one call
// of the reader, which says nothing while it works, so neither can be
// stopped from outside once the reader has the tag. The gauge walks the
// markup first, in one pass, expanding entities as the reader expands them
// (a tag inside an entity costs at every reference), and counts both. Where
// they would take more than the import has left to spend, it takes out of
// what the reader is given, in document order, what no longer fits: an
// element's attributes (the element then holds only the mark, and the tree
// leaves it out with what it holds), an entity reference in the content, or
// the declared defaults. A document that fits is read as it is.
class XmlReadingGauge
{
public:
    // Elements of fewer attributes are never marked: what their tags cost
    // grows with the document, as the import's work does.
    static constexpr qint64 FewAttributes = 8;
    // The reader's steps (a comparison of two attributes, a default given
    // its turn at a tag or attribute) that make one unit of the import's
    // work: some 5 ns each, so that the steps a small file's work pays for
    // take the reader well under a second.
    static constexpr qint64 StepsPerWork = 8;

    struct Result
    {
        // Whether the document was bounded; the reader then reads bytes in
        // place of the file (UTF-8 when the file's encoding had to be
        // decoded to be walked).
        bool changed = false;
        QByteArray bytes;
        // The attribute that marks an element whose attributes were taken
        // out; its value is the number they were. No name the document
        // uses.
        QString marker;
        // Elements marked, the most attributes one of them had, and the
        // line of the first.
        qint64 elements = 0;
        qint64 mostAttributes = 0;
        int firstLine = 0;
        // Entity references taken out of the content.
        qint64 references = 0;
        // The declared attribute defaults were taken out.
        bool defaults = false;
        // The reader's steps, as counted with what was taken out, and the
        // import's work they make.
        qint64 steps = 0;
        qint64 work = 0;
    };

    // Gauges the document against the work the import has left.
    static Result Gauge(const QByteArray& document, qint64 workLeft);
    // The work an import has left: its budget's, or a new import's for a
    // document of size bytes without one.
    static qint64 WorkLeft(const ImportBudget* budget, qint64 size);
    // For a reader that reads a document whole or not at all: the reading's
    // work spent from the budget when it fits, and empty; otherwise what
    // the user is told of why it was not read (the caller adds that nothing
    // was imported).
    static QString Refusal(const QByteArray& document, ImportBudget* budget);
};
