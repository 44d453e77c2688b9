#include "formats/registry/ImportBudget.h"

#include "formats/registry/Translator.h"

#include <QCoreApplication>
#include <QDebug>

ImportBudgetScope::ImportBudgetScope(Translator& translator, qint64 fileBytes)
    : translator(translator)
    , budget(translator.Budget())
{
    if (!budget) {
        own = std::make_unique<ImportBudget>(translator.progressCallback, fileBytes);
        budget = own.get();
        translator.setBudget(budget);
    }
    outermost = budget->imports++ == 0;
}

ImportBudgetScope::~ImportBudgetScope()
{
    --budget->imports;
    if (own) translator.setBudget(nullptr);
}

void ImportBudgetScope::OutOfMemory()
{
    qDebug() << "Import: out of memory";
    budget->OutOfMemory();
    if (!outermost) throw std::bad_alloc();
}

Shape* ImportBudgetScope::Finish(Shape* result)
{
    if (!outermost) return result;
    if (budget->Reason() == ImportBudget::Stop::Cancelled) {
        delete result;
        return nullptr;
    }
    if (budget->Exhausted()) {
        const qint64 kept = ImportBudget::CountShapes(result);
        if (kept > 0)
            translator.ReportWarning(ImportBudget::Title(), budget->Message(kept));
        else
            translator.ReportCritical(ImportBudget::Title(), budget->Message(0));
    } else if (result && budget->UnweldedTexts() > 0) {
        translator.ReportWarning(
            QCoreApplication::translate("ImportExport", "Texts not welded"), budget->UnweldedMessage());
    }
    return result;
}
