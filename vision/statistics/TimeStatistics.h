#pragma once

#include "vision/statistics/TimeSeries.h"

#include <QObject>

namespace statistics {

// Announces that a metric became available or went away.
class TimeStatistics : public QObject
{
    Q_OBJECT
public:
    explicit TimeStatistics(QObject* parent = nullptr);
    ~TimeStatistics() override;

signals:
    void metricAvailabilityChange(statistics::Metric metric, bool available);
};

} // namespace statistics
