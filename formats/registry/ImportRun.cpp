#include "formats/registry/ImportRun.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/Translator.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/Shape.h"
#include "shapes/text/LayOutTexts.h"

#include <memory>

Shape* RunImport(Translator& translator, const char* data, size_t size, DroppedGeometry& dropped)
{
    ImportBudgetScope scope(translator, qint64(size));
    ImportBudget& budget = scope.Budget();
    // The texts are laid out within the import's budget, a reader that
    // measures a text it made while it reads as well.
    const ImportBudget::Counting counting(budget);
    return scope.Run([&]() -> Shape* {
        std::unique_ptr<Shape> result(translator.Import(data, size));
        if (!result || budget.Reason() == ImportBudget::Stop::Cancelled) return result.release();
        if (!DropUnboundedGeometry(result.get(), dropped)) return nullptr;
        const TextsLeftOut left = LayOutTexts({ result.get() },
            { {}, [&budget](qint64 done, qint64 total) { budget.SetPosition(done, total); } });
        if (!left.roots.isEmpty()) return nullptr;
        result->UpdateBounds(0);
        return result.release();
    });
}
