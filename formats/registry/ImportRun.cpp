#include "formats/registry/ImportRun.h"

#include "formats/registry/ImportBudget.h"
#include "formats/registry/Translator.h"
#include "shapes/FiniteGeometry.h"
#include "shapes/Shape.h"
#include "shapes/text/TextLayoutGauge.h"

#include <memory>

namespace {

// The readers without an import budget hold their texts to its base.
static_assert(TextLayoutLimit::BaseBytes == ImportBudget::BaseMemory);
static_assert(TextLayoutLimit::BytesPerByte == ImportBudget::MemoryPerByte);
static_assert(TextLayoutLimit::BaseSteps == ImportBudget::BaseWork);
static_assert(TextLayoutLimit::StepsPerByte == ImportBudget::WorkPerByte);

// A text's outline is held point by point as its glyphs are drawn, and
// drawing it is work of a step a point, besides the steps of running and
// measuring its glyphs.
class BudgetGauge : public TextLayoutGauge
{
public:
    explicit BudgetGauge(ImportBudget& budget)
        : budget(budget)
    {
    }

protected:
    bool Take(qint64 points, qint64 steps) override
    {
        return budget.Hold(points * PointBytes) && budget.Spend(points + steps);
    }
    void Grant(qint64 bytes) override { budget.AddMemory(bytes); }

private:
    ImportBudget& budget;
};

} // namespace

Shape* RunImport(Translator& translator, const char* data, size_t size, DroppedGeometry& dropped)
{
    ImportBudgetScope scope(translator, qint64(size));
    ImportBudget& budget = scope.Budget();
    // A reader that measures a text it made lays it out while it reads:
    // that layout is counted as well.
    BudgetGauge gauge(budget);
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
