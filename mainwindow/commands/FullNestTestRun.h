#pragma once

// The unattended nesting run of a test start: the "--fullnest-" options it
// reads, what it changes of the nesting job, and its order of steps over a
// nesting session. It nests the current page's shapes for a fixed time into
// the largest of them, optionally applies the result and writes the project
// to "FullNestKeyTest.kxpj2" beside the project file, then ends the program.
// Its diagnostic lines are written only when the build turns them on.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class Project;
class QObject;
class Shape;

// The options as given; integers are -1 when absent, insert 0, rotation -1.0
// and the advance stall 0.0. An unreadable value counts as 0.
struct FullNestTestOptions
{
    int cluster = -1;
    double rotation = -1.0;
    int trim = -1;
    int batch = -1;
    int insert = 0;
    int nearby = -1;
    int separate = -1;
    int progressive = -1;
    int density = -1;
    int closeSlots = -1;
    int multipage = -1;
    int advance = -1;
    double advanceStall = 0.0;
    int allSheets = -1;
    int partKey = -1;
};

// Each argument goes to the first option whose name it starts with
// (case-sensitive, "--fullnest-advance-stall=" before "--fullnest-advance=");
// its value is everything after its first "=". Others are ignored; a later
// occurrence replaces an earlier one.
FullNestTestOptions ParseFullNestTestArguments(const QStringList& arguments);

// What the run changes of a nesting job: the stored wizard options it may
// override, and the engine overrides the wizard never sets (-1 keeps the
// engine's default).
struct FullNestTestJobSettings
{
    double rotation = 90.0;
    bool clustering = true;
    int clusterThreads = 25;
    int density = 0;
    bool multiPage = false;
    int autoAdvance = 0;
    bool allSheets = false;
    bool partKey = false;
    int keyLayer = 0;

    int trim = -1;
    int batch = -1;
    int nearby = -1;
    int separate = -1;
    int progressive = -1;
    int closeSlots = -1;
    int allSheetsOverride = -1;
    double advanceStall = 0.0;

    // The share of the worker threads that insert and separate islands: the
    // override's percentage (at most 100), else the engine's default.
    double SeparatorShare(double engineDefault) const;
    bool operator==(const FullNestTestJobSettings&) const = default;
};

// In the run's order: cluster, rotation, density, the engine overrides,
// multipage, advance, part key.
void ApplyFullNestTestOptions(const FullNestTestOptions& options, FullNestTestJobSettings& settings);

// One nesting run over a job, as the nesting engine provides it; the run
// calls it in this order and deletes it after Reset and DeleteJob.
class FullNestTestSession
{
public:
    virtual ~FullNestTestSession() = default;
    // A job of one part per shape (count 1, no rotation override), the
    // stored wizard options loaded into it when there are preferences.
    virtual void CreateJob(const QList<Shape*>& shapes) = 0;
    virtual FullNestTestJobSettings JobSettings() const = 0;
    virtual void SetJobSettings(const FullNestTestJobSettings& settings) = 0;
    virtual void ComputeGeometry() = 0;
    // The part of largest area becomes the only container.
    virtual void PickLargestAsContainer() = 0;
    // False with the reason in error.
    virtual bool Prepare(QString& error) = 0;
    // Starts the engine's workers; their snapshots go to receiver's thread
    // and are dropped.
    virtual void Start(QObject* receiver) = 0;
    // Stops the workers and joins them.
    virtual void Stop() = 0;
    virtual void CheckLayout() = 0;
    virtual void RunInsertTest(int seconds) = 0;
    // Applies the best layout to the project; false with the reason in error.
    virtual bool ApplyResult(QString& error, int outputMode) = 0;
    // Stops the engine and frees it and its caches.
    virtual void Reset() = 0;
    virtual void DeleteJob() = 0;
};

// Starts a run of seconds over the top-level shapes of the current project's
// current page (project tells which one is current, also when it finishes). The finishing step runs from a
// timer owned by owner (at once when the session cannot be prepared); it ends with quit(delay): 1000 ms with
// a part key, else 0. Without a session it only calls quit(0).
void StartFullNestTest(QObject* owner, std::function<Project*()> project, int seconds,
    const QStringList& arguments, std::unique_ptr<FullNestTestSession> session,
    std::function<void(int delayMs)> quit);

// The key-test file beside the project file, or in the working folder for a
// project without a file name.
QString FullNestKeyTestPath(const Project& project);

// The program's start-up switch of a test run, "--fullnest-test=<seconds>":
// true when the arguments hold it, with the run time (an unreadable one
// counts as 0) and the arguments after it, which the run reads its options
// from.
bool FindFullNestTestSwitch(const QStringList& arguments, int& seconds, QStringList& remaining);
