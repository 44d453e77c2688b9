/*
 * Registers Metric with Qt's type system on construction, so that queued signals can carry it.
 */
#include "vision/statistics/TimeStatistics.h"

namespace statistics {

TimeStatistics::TimeStatistics(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<Metric>("Metric");
}

TimeStatistics::~TimeStatistics() = default;

} // namespace statistics
