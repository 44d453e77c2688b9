#pragma once

#include "vision/statistics/MetricReply.h"
#include "vision/statistics/TimeSeries.h"

#include <QObject>

namespace statistics {

// Announces samples and requests to a TimeStatisticsReciever by signal.
class MetricSender : public QObject
{
    Q_OBJECT
public:
    explicit MetricSender(QObject* parent = nullptr);
    ~MetricSender() override;

signals:
    void sendSample(statistics::Metric metric, double value, qlonglong time);
    void sendRequest(statistics::Metric metric, int command, int parameter, statistics::MetricReply reply);
};

} // namespace statistics
