#include "shapes/ImportBudget.h"

#include "shapes/GroupShape.h"

#include <QCoreApplication>
#include <QDebug>

#include <vector>

namespace {

thread_local ImportBudget* counting = nullptr;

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

ImportBudget::~ImportBudget()
{
    // A budget that goes while it still counts counts no more.
    if (counting == this) counting = nullptr;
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
    byTexts = laying;
    qDebug().noquote() << "Import: stopped at the" << (reason == Stop::Memory ? "memory" : "work") << "bound"
                       << (laying ? "laying texts out;" : ";") << "held" << held << "bytes after" << work
                       << "steps";
    return false;
}

bool ImportBudget::Take(qint64 points, qint64 steps)
{
    laying = true;
    const bool ok = Hold(points * PointBytes) && Spend(points + steps);
    laying = false;
    return ok;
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
        cause = byTexts
            ? Tr("The file's texts, laid out in their fonts, hold more than an import may keep "
                 "(%1 MiB of shapes, points and pictures).")
                  .arg(memoryLimit >> 20)
            : Tr("The file's drawing holds more than an import may keep (%1 MiB of shapes, points "
                 "and pictures).")
                  .arg(memoryLimit >> 20);
        break;
    case Stop::Work:
        cause = byTexts ? Tr("The file's texts, laid out in their fonts, take more work than an import may "
                             "spend (%1 million steps).")
                              .arg(workLimit / 1'000'000)
                        : Tr("The file repeats its drawing more often than an import follows (%1 million "
                             "steps).")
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

QString ImportBudget::UnweldedMessage() const
{
    if (unwelded == 0) return QString();
    return Tr("%n text(s) kept the outlines of their letters unwelded: welding them would take more work "
              "than the texts of a file may.",
        int(std::min<qint64>(unwelded, INT32_MAX)));
}

QString ImportBudget::PicturesLeftOut(int count) const
{
    return Tr("%n picture(s) were left out: decoded, they would hold more memory than the pictures of an "
              "import may keep (%1 MiB in all).",
        count)
        .arg(pictures.Bound() >> 20);
}

ImportBudget::Counting::Counting(ImportBudget& budget)
    : previous(counting)
{
    counting = &budget;
}

ImportBudget::Counting::~Counting()
{
    counting = previous;
}

ImportBudget* ImportBudget::Current()
{
    return counting;
}

bool ImportBudget::CountLayout(qint64 points, qint64 steps)
{
    ImportBudget* budget = counting;
    return !budget || budget->Take(points, steps);
}

void ImportBudget::ReleaseLayout(qint64 points)
{
    if (counting) counting->Release(points * PointBytes);
}

bool ImportBudget::LayoutStopped()
{
    return counting && counting->Stopped();
}

void ImportBudget::LayingText(const QString& text)
{
    ImportBudget* budget = counting;
    if (!budget || budget->granted >= MaxTextAllowance || text.isEmpty()) return;
    if (budget->seen.contains(text.constData())) return;
    budget->seen.insert(text.constData());
    const qint64 bytes
        = std::min(MaxTextAllowance - budget->granted, qint64(text.size()) * BytesPerCharacter);
    budget->granted += bytes;
    budget->AddMemory(bytes);
}

bool ImportBudget::AffordsWeld(qint64 points)
{
    ImportBudget* budget = counting;
    if (!budget) return true;
    if (points < (qint64(1) << 40) && budget->Affords(points * PointBytes, points * WeldSteps)) return true;
    ++budget->unwelded;
    return false;
}
