#pragma once

#include "shapes/ImportBudget.h"

#include <memory>
#include <new>

class Shape;
class Translator;

// The budget of the import a translator runs: the one it was given (by the
// reader that handed it its data, or by the caller), else a new one for as
// long as the scope lives. The outermost scope of a budget, the import the
// caller started, tells the user, once, what a stopped import kept.
class ImportBudgetScope
{
public:
    ImportBudgetScope(Translator& translator, qint64 fileBytes);
    ~ImportBudgetScope();
    ImportBudgetScope(const ImportBudgetScope&) = delete;
    ImportBudgetScope& operator=(const ImportBudgetScope&) = delete;

    ImportBudget& Budget() { return *budget; }
    bool Outermost() const { return outermost; }
    // The outermost import's result once the budget has had its say: null
    // (the shape freed) when the callback stopped the import; otherwise the
    // shape, the user told what it kept when a bound stopped it, and which
    // texts kept their glyphs unwelded.
    Shape* Finish(Shape* result);

    // Runs a translator's reading and finishes it as Finish does. An
    // allocation that fails anywhere inside ends the import, never the
    // program: what the reading made went as the stack unwound, the
    // outermost import tells the user that memory ran out, and an import
    // inside another passes the failure on to the one that holds it.
    template<class Read> Shape* Run(Read&& read)
    {
        Shape* result = nullptr;
        try {
            result = read();
        } catch (const std::bad_alloc&) {
            OutOfMemory();
        }
        return Finish(result);
    }

private:
    // Marks the budget out of memory; throws on for an inner import.
    void OutOfMemory();

    Translator& translator;
    ImportBudget* budget = nullptr;
    std::unique_ptr<ImportBudget> own;
    bool outermost = false;
};
