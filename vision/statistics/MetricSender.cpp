/*
 * Just passes the parent on; moc generates the signal bodies.
 */
#include "vision/statistics/MetricSender.h"

namespace statistics {

MetricSender::MetricSender(QObject* parent)
    : QObject(parent)
{
}

MetricSender::~MetricSender() = default;

} // namespace statistics
