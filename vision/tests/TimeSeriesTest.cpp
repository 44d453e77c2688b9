/*
 * Checks a tree of time buckets that keeps the count and sum of samples, and the sender and
 * receiver that feed it. Samples enter with a UTC time in milliseconds, and the tests read buckets
 * back by level: 0 is the millisecond, 1 the second, 2 the minute and 4 the day. Totals of a
 * bucket include the finer ones below it, so they must not change when fine buckets are folded
 * into their parents. The last two tests go through the receiver, first by signals and then from a
 * producer thread into a queue that the test drains.
 */
#include "vision/statistics/TimeSeries.h"
#include "vision/statistics/MetricSender.h"
#include "vision/statistics/TimeStatisticsReciever.h"

#include <QDateTime>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

using namespace statistics;

namespace {

// The times passed in end in Z and are read as UTC, so the expected buckets do not depend on the
// machine's time zone.
qint64 at(const char* isoUtc)
{
    return QDateTime::fromString(QString::fromLatin1(isoUtc), Qt::ISODateWithMs).toMSecsSinceEpoch();
}

} // namespace

TEST(TimeSeries, SamplesInOneMillisecondShareABucket)
{
    TimeSeries series;
    const qint64 t = at("2024-03-05T10:00:00.000Z");
    series.addSample(2.0, t);
    series.addSample(3.0, t);
    Bucket* ms = series.latest(0);
    ASSERT_NE(ms, nullptr);
    EXPECT_EQ(ms->ownCount, 2);
    EXPECT_DOUBLE_EQ(ms->ownSum, 5.0);
    EXPECT_EQ(ms->start, t);
    // A bucket's end is its last millisecond, not the first one after it, so a millisecond bucket
    // starts and ends at the same time.
    EXPECT_EQ(ms->end, t);
    for (int level = 0; level < TimeSeries::Levels; ++level)
        EXPECT_EQ(series.bucketCount(level), 1) << level;
    // The day bucket runs from midnight UTC, keyed by the day of the year.
    Bucket* day = series.latest(4);
    EXPECT_EQ(day->start, at("2024-03-05T00:00:00.000Z"));
    EXPECT_EQ(day->end, at("2024-03-05T23:59:59.999Z"));
    // 31 days of January, 29 of February in the leap year 2024 and 5 of March make 65, so the key
    // counts from 1.
    EXPECT_EQ(day->key, 65);
}

TEST(TimeSeries, ALaterSecondGetsItsOwnBucketsUnderTheMinute)
{
    TimeSeries series;
    series.addSample(1.0, at("2024-03-05T10:00:00.250Z"));
    Bucket* minute = series.latest(2);
    // Reading the totals before the second sample makes the later count of 2 also prove that no
    // stale total is returned.
    EXPECT_EQ(minute->aggregate().count, 1);
    series.addSample(4.0, at("2024-03-05T10:00:01.500Z"));
    EXPECT_EQ(series.latest(2), minute);
    EXPECT_EQ(series.bucketCount(2), 1);
    EXPECT_EQ(series.bucketCount(1), 2);
    EXPECT_EQ(series.bucketCount(0), 2);
    // Keys are positions within the parent: 10:00:01.500 is second 1 of its minute and millisecond
    // 500 of its second.
    EXPECT_EQ(series.latest(1)->key, 1);
    EXPECT_EQ(series.latest(0)->key, 500);
    EXPECT_EQ(series.earliest(0)->key, 250);
    EXPECT_EQ(series.latest(1)->parent, minute);
    const Bucket::Totals totals = minute->aggregate();
    EXPECT_EQ(totals.count, 2);
    EXPECT_DOUBLE_EQ(totals.sum, 5.0);
    EXPECT_EQ(series.aggregate().count, 2);
}

TEST(TimeSeries, SamplesOlderThanACutoffLandCoarser)
{
    TimeSeries series;
    const qint64 t = at("2024-03-05T10:00:00.250Z");
    // The sample at t is older than the millisecond cut-off but newer than the one for seconds, so
    // the second is the finest bucket it may get.
    series.setCutoff(0, t + 1000);
    series.setCutoff(1, t - 60000);
    series.addSample(1.0, t);
    Bucket* second = series.latest(1);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(series.bucketCount(0), 0);
    EXPECT_TRUE(second->coarse);
    EXPECT_EQ(second->ownCount, 1);
    EXPECT_EQ(second->start, at("2024-03-05T10:00:00.000Z"));

    // Moving a cut-off past existing buckets folds them into their parents;
    // the totals stay.
    TimeSeries folded;
    folded.addSample(1.0, t);
    folded.addSample(2.0, t + 1);
    folded.addSample(3.0, t + 5000);
    // The buckets at t and t + 1 fold; the one at t + 5000 equals the cut-off and stays, so only
    // strictly older buckets go.
    folded.setCutoff(0, t + 5000);
    EXPECT_EQ(folded.bucketCount(0), 1);
    EXPECT_EQ(folded.earliest(0)->start, t + 5000);
    EXPECT_EQ(folded.aggregate().count, 3);
    EXPECT_DOUBLE_EQ(folded.aggregate().sum, 6.0);
    folded.addSample(4.0, t + 2);
    EXPECT_EQ(folded.bucketCount(0), 1) << "an old sample no longer gets a millisecond bucket";
    EXPECT_EQ(folded.aggregate().count, 4);
}

TEST(TimeSeries, RequestsCountEverySampleAfterItArrived)
{
    TimeStatisticsReciever receiver;
    MetricSender sender;
    // Sender and receiver share a thread, so the default connection is a direct call and each emit
    // returns after the slot has run.
    QObject::connect(&sender, &MetricSender::sendSample, &receiver, &TimeStatisticsReciever::recieveSample);
    QObject::connect(&sender, &MetricSender::sendRequest, &receiver, &TimeStatisticsReciever::recieveRequest);
    auto series = std::make_shared<TimeSeries>();
    const qint64 t = at("2024-03-05T10:00:00.000Z");
    for (int i = 0; i < 3; ++i)
        emit sender.sendSample(series, 10.0, t + i * 700);
    auto reply = std::make_shared<std::promise<qint64>>();
    std::future<qint64> answer = reply->get_future();
    emit sender.sendRequest(series, 7, 9, reply);
    // get() blocks without processing events, so an answer that needed this thread's event loop
    // would never arrive.
    EXPECT_EQ(answer.get(), 3);
}

TEST(TimeSeries, QueuedSamplesFromAnotherThreadArriveInOrder)
{
    TimeStatisticsReciever receiver;
    receiver.setQueued(true, 4);
    auto series = std::make_shared<TimeSeries>();
    series->receiver = &receiver;
    const qint64 t = at("2024-03-05T10:00:00.000Z");
    // More samples than the ring holds: the producer waits for the drain.
    std::unique_ptr<QThread> producer(QThread::create([&] {
        for (int i = 0; i < 20; ++i)
            receiver.addSample(series, double(i), t + i);
    }));
    producer->start();
    // The predicate drains on every poll; without that the producer would stay blocked on the full
    // ring and never finish.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            receiver.drain();
            return producer->isFinished();
        },
        10000));
    // The producer can add samples and finish between the last drain and the isFinished check, so
    // one more drain collects them.
    receiver.drain();
    EXPECT_EQ(series->aggregate().count, 20);
    // 0 + 1 + ... + 19 is 190, so no sample was lost or counted twice.
    EXPECT_DOUBLE_EQ(series->aggregate().sum, 190.0);
    EXPECT_EQ(series->latest(0)->start, t + 19);
}
