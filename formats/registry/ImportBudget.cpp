#include "formats/registry/ImportBudget.h"

#include "formats/registry/Translator.h"
#include "shapes/GroupShape.h"

#include <QCoreApplication>
#include <QDebug>

#include <algorithm>
#include <vector>

namespace {

QString Tr(const char* text, int n = -1)
{
    return QCoreApplication::translate("ImportExport", text, nullptr, n);
}

} // namespace

ImportBudget::ImportBudget(Progress progress, qint64 fileBytes)
    : progress(std::move(progress))
    , memoryLimit(BaseMemory + MemoryPerByte * std::max<qint64>(fileBytes, 0))
{
}

bool ImportBudget::Ask()
{
    if (stop != Stop::None) return false;
    nextAsk = work + ProgressInterval;
    ++asks;
    if (!progress) return true;
    const qint64 done = positionEnd > 0 ? std::clamp<qint64>(position * 1000 / positionEnd, 0, 1000) : 0;
    if (progress(int32_t(done), 1000)) return true;
    stop = Stop::Cancelled;
    return false;
}

void ImportBudget::OutOfMemory()
{
    if (stop == Stop::None || stop == Stop::Memory || stop == Stop::Work) stop = Stop::OutOfMemory;
}

bool ImportBudget::Exceed(Stop reason)
{
    stop = reason;
    qDebug().noquote() << "Import: stopped at the" << (reason == Stop::Memory ? "memory" : "work")
                       << "bound; held" << held << "bytes after" << work << "steps";
    return false;
}

qint64 ImportBudget::CountShapes(const Shape* result)
{
    qint64 count = 0;
    std::vector<const Shape*> pending;
    if (result) pending.push_back(result);
    while (!pending.empty()) {
        const Shape* shape = pending.back();
        pending.pop_back();
        if (shape->GetType() != ShapeType::Group) {
            ++count;
            continue;
        }
        for (const MinNode* n = static_cast<const GroupShape*>(shape)->Children.head; n; n = n->next)
            pending.push_back(static_cast<const Shape*>(n));
    }
    return count;
}

QString ImportBudget::Title()
{
    return Tr("Import stopped");
}

QString ImportBudget::Message(qint64 keptShapes) const
{
    QString cause;
    switch (stop) {
    case Stop::Memory:
        cause = Tr("The file's drawing holds more than an import may keep (%1 MiB of shapes, points and "
                   "pictures).")
                    .arg(memoryLimit >> 20);
        break;
    case Stop::Work:
        cause = Tr("The file repeats its drawing more often than an import follows (%1 million steps).")
                    .arg(workLimit / 1'000'000);
        break;
    case Stop::OutOfMemory:
        cause = Tr("The computer ran out of memory while the file was read.");
        break;
    case Stop::None:
    case Stop::Cancelled:
        return QString();
    }
    const QString kept = keptShapes > 0
        ? Tr("Only the first %n shape(s) were imported.", int(std::min<qint64>(keptShapes, INT32_MAX)))
        : Tr("Nothing was imported.");
    return cause + QLatin1Char('\n') + kept;
}

QString ImportBudget::PicturesLeftOut(int count) const
{
    return Tr("%n picture(s) were left out: decoded, they would hold more memory than the pictures of an "
              "import may keep (%1 MiB in all).",
        count)
        .arg(pictures.Bound() >> 20);
}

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
    }
    return result;
}
