#pragma once

#include <QMetaType>

#include <future>
#include <memory>

namespace statistics {

// Where a metric request's answer goes.
using MetricReply = std::shared_ptr<std::promise<qint64>>;

} // namespace statistics

Q_DECLARE_METATYPE(statistics::MetricReply)
