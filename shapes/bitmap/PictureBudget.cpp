/*
 * The default bound is one process-wide atomic that a budget copies when it is given none, so a
 * ScopedDefault does not reach budgets already made.
 */
#include "shapes/bitmap/PictureBudget.h"

#include <atomic>

namespace {

std::atomic<qint64> defaultBound { MaxImageBytes };

} // namespace

PictureBudget::PictureBudget(qint64 bound)
    : bound(bound > 0 ? bound : DefaultBound())
{
}

qint64 PictureBudget::PictureHeldBytes(const QImage& stored)
{
    return ImageLoadNeeds(stored.size(), stored.format()).held;
}

qint64 PictureBudget::DefaultBound()
{
    return defaultBound.load(std::memory_order_relaxed);
}

PictureBudget::ScopedDefault::ScopedDefault(qint64 bound)
    : previous(defaultBound.exchange(bound, std::memory_order_relaxed))
{
}

PictureBudget::ScopedDefault::~ScopedDefault()
{
    // Puts back the value found at construction, so nested scopes must end in reverse order.
    defaultBound.store(previous, std::memory_order_relaxed);
}
