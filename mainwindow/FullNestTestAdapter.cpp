/*
 * Lets test code drive a nesting run through the FullNestTestSession interface without knowing the
 * job and session classes behind it. CreateJob comes first, then settings and geometry, then
 * Prepare, which makes the session that Start, Stop, the checks and ApplyResult work on. A call
 * made before its object exists does nothing or returns false or default values.
 */
#include "mainwindow/FullNestTestAdapter.h"

#include "app/Preferences.h"
#include "core/AppContext.h"
#include "nesting/FullNestJob.h"
#include "nesting/FullNestSession.h"

#include <QString>

namespace {

class JobSession final : public FullNestTestSession
{
public:
    void CreateJob(const QList<Shape*>& shapes) override
    {
        job = std::make_unique<FullNestJob>();
        job->SetShapes(shapes);
        // Without preferences the job keeps the default options it was constructed with.
        if (theApp.preferences) job->options.LoadFromPrefs(*theApp.preferences);
    }
    FullNestTestJobSettings JobSettings() const override
    {
        // Without a job the caller gets a default-constructed set, which can't be told apart from
        // real settings by the result alone.
        FullNestTestJobSettings s;
        if (!job) return s;
        const FullNestOptions& o = job->options;
        s.rotation = o.rotationStep;
        s.clustering = o.clustering;
        s.clusterThreads = o.clusterThreads;
        s.density = o.packingGoal;
        s.multiPage = o.multiPage;
        s.autoAdvance = o.autoAdvance;
        s.allSheets = o.allSheets;
        s.partKey = o.partKey;
        s.keyLayer = o.keyLayer;
        s.trim = job->trimOverride;
        s.batch = job->batchOverride;
        s.nearby = job->nearbyOverride;
        s.separate = job->separateOverride;
        s.progressive = job->progressiveOverride;
        s.closeSlots = job->slotsOverride;
        s.allSheetsOverride = job->allSheetsOverride;
        s.advanceStall = job->advanceStall;
        return s;
    }
    // The counterpart of JobSettings. A setting added to one must be added to the other, or
    // reading the settings, changing one and writing them back would lose it. Every field is
    // overwritten, so start from JobSettings to change a single value.
    void SetJobSettings(const FullNestTestJobSettings& s) override
    {
        if (!job) return;
        FullNestOptions& o = job->options;
        o.rotationStep = s.rotation;
        o.clustering = s.clustering;
        o.clusterThreads = s.clusterThreads;
        o.packingGoal = s.density;
        o.multiPage = s.multiPage;
        o.autoAdvance = s.autoAdvance;
        o.allSheets = s.allSheets;
        o.partKey = s.partKey;
        o.keyLayer = s.keyLayer;
        job->trimOverride = s.trim;
        job->batchOverride = s.batch;
        job->nearbyOverride = s.nearby;
        job->separateOverride = s.separate;
        job->progressiveOverride = s.progressive;
        job->slotsOverride = s.closeSlots;
        job->allSheetsOverride = s.allSheetsOverride;
        job->advanceStall = s.advanceStall;
    }
    void ComputeGeometry() override
    {
        if (job) job->RefreshGeometry();
    }
    void PickLargestAsContainer() override
    {
        if (job) job->PickLargestAsContainer();
    }
    bool Prepare(QString& error) override
    {
        // This failure leaves the error text untouched, so callers must go by the result and not
        // by an empty message.
        if (!job) return false;
        // Each call starts with a fresh session and destroys the one before it, while the job and
        // its settings are kept.
        session = std::make_unique<FullNestSession>();
        return session->PrepareForTest(*job, &error);
    }
    void Start(QObject* receiver) override
    {
        // The snapshot callback is deliberately empty: progress reports are dropped here.
        if (session) session->Start(receiver, [](const FullNest::EngineSnapshot&) {});
    }
    void Stop() override
    {
        if (session) session->Stop();
    }
    void CheckLayout() override
    {
        if (session) session->CheckResult();
    }
    void RunInsertTest(int seconds) override
    {
        if (session) session->InsertTest(seconds);
    }
    bool ApplyResult(QString& error, int outputMode) override
    {
        if (!session) return false;
        return session->ApplyResult(&error, nullptr, outputMode);
    }
    // Ends the session but keeps the job, so Prepare can run again with the same shapes and
    // settings. DeleteJob does the reverse and leaves the session alone.
    void Reset() override { session.reset(); }
    void DeleteJob() override { job.reset(); }

private:
    std::unique_ptr<FullNestJob> job;
    // Members are destroyed in reverse order, so the session goes before the job it was prepared
    // from. Keep it declared after the job.
    std::unique_ptr<FullNestSession> session;
};

} // namespace

std::unique_ptr<FullNestTestSession> MakeFullNestTestSession()
{
    return std::make_unique<JobSession>();
}
