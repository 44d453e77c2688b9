#pragma once

#include "app/ExternalFileDialog.h"
#include "core/Point2.h"
#include "core/Rect2.h"
#include "machine/JobRequest.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

class CutBuilder;
class CutBuildReporter;
class CutRegistry;
class CutSetting;
class Shape;
class QWidget;
struct JobSettings;

// The road of a job from the open project to the current device: checks that
// a device is selected, collects the shapes of the operations set to output,
// measures the job, builds the toolpaths, checks them against the work area,
// estimates the running time, has the protocol write the G-code into the
// G-code buffer and then starts, sends, saves, previews, sinks or lists it.
// Also streams existing G-code files and keeps the job log.
//
// Headless: the main window owns it and installs the hooks below (message
// boxes, file choosers, progress dialogs, the design view and the control
// layout); an unset hook answers as a user pressing the default button would,
// shows nothing or does nothing. Everything runs on the GUI thread.
class JobDispatcher
{
    Q_DECLARE_TR_FUNCTIONS(JobDispatcher)

public:
    // Option bits of the toolpath builder.
    enum BuildOption : unsigned
    {
        OptimizeCuts = 1,
        InnerToOuter = 2,
        CutPriority = 4,
        ReduceTravel = 8,
        ReduceDirChanges = 16,
        OptimalEntryPoint = 32,
        AllowReverse = 64,
        RemoveOverlaps = 128,
        PreviewBuild = 1024,
    };
    static constexpr qint64 ChunkBytes = 0x40000;
    // A shape this close to the stock edge does not cross it.
    static constexpr float StockTolerance = 0.0002f;

    JobDispatcher();
    ~JobDispatcher();
    JobDispatcher(const JobDispatcher&) = delete;
    JobDispatcher& operator=(const JobDispatcher&) = delete;

    // A request of the mode without a sink.
    bool RequestJob(int mode, CutBuilder* builder);
    // builder, when given, is used instead of one of the run's own and stays
    // the caller's. True when the mode's output succeeded.
    bool RunJob(JobRequest* request, CutBuilder* builder);
    // originKind 2 is the only one: the job origin is the stock-origin offset.
    bool GenerateJob(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request, int originKind,
        CutBuilder* builder);
    // False (after telling the user) when there is nothing to output.
    bool CollectJobOperations(QList<Shape*>& out);
    // False when no shape contributed.
    bool ComputeJobBounds(Rect2& out, bool allOperations, bool discard, bool toolOffset);

    // Streams a G-code file the user picks, unchanged, under its base name.
    void RunGCodeFile(QWidget* parent);
    // One row of the job log in the documents folder; failures are silent.
    void AppendJobLog(const QString& sentFile);

    // ---- State kept between runs.
    QByteArray gcode;
    bool Generating() const { return generating; }
    struct StartFromHere
    {
        bool set = false;
        int values[3] = { 0, 0, 0 };
    } startFromHere;
    // Mode 6: the G-code lines and where each output operation starts.
    QStringList gcodeLines;
    QList<QPair<CutSetting*, int>> operationStarts;

    // ---- Hooks the main window installs.
    // Cancels the design view's tool and moves the focus out of the field
    // being edited and back, so that its value is committed.
    std::function<void()> commitEdits;
    // The generating flag changed; the window's timer ignores its ticks while on.
    std::function<void(bool on)> generatingChanged;
    // The user's input is held off the windows (on) or let back (off) while
    // the protocol writes the G-code: it reads the built toolpaths and runs
    // the event loop as it goes. Calls nest.
    std::function<void(bool on)> holdInput;
    // A close of the window or the program's end came while the input was
    // held and waits for the job to return: the job goes no further than
    // its build (no preview, no G-code, nothing sent or saved).
    std::function<bool()> endPending;
    std::function<void(const QString& title, const QString& text)> showCritical;
    std::function<void(const QString& title, const QString& text)> showWarning;
    // A Yes/No warning; unset answers the default.
    std::function<bool(const QString& title, const QString& text, bool defaultYes)> askWarning;
    // The file chooser; the chosen paths, empty when cancelled.
    std::function<QStringList(const FileDialogRequest& request, QWidget* parent)> chooseFiles;
    // The save's modal progress dialog.
    std::function<void(int maximum, const QString& label)> openSaveProgress;
    std::function<void(int value, const QString& label)> setSaveProgress;
    std::function<void()> closeSaveProgress;
    // The window's global progress dialog (the control-mode switch opens it).
    std::function<void(const QString& label)> setProgressLabel;
    std::function<void(int value)> setProgressValue;
    // The auto-save timer of the window.
    std::function<bool()> autoSaveRunning;
    std::function<void()> stopAutoSave;
    std::function<void()> startAutoSave;
    // The control layout's G-code list is showing.
    std::function<bool()> gcodeViewVisible;
    // Mode 6 filled gcodeLines and operationStarts.
    std::function<void()> gcodeViewReady;
    // The control layout's simulation view takes the built job.
    std::function<void(CutBuilder& builder, const Point2& origin)> loadSimulation;
    // The operations list refreshes its per-operation warning marks.
    std::function<void()> refreshOperationWarnings;
    // The variable-text panel shows the advanced serial number.
    std::function<void()> refreshVariableText;
    struct PreviewAnswer
    {
        bool accepted = false;
        bool runRequested = false;
        int values[3] = { 0, 0, 0 };
        int action = 0; // 1 start, 2 send, 3 save
    };
    // The preview dialog, run modally over the built job; unset shows nothing.
    std::function<PreviewAnswer(CutBuilder& builder, const Point2& origin, bool uploadDevice)> runPreview;
    // The send name's counter and the tool offset of the bounds.
    std::function<QByteArray(const QByteArray& name)> incrementSendName;
    std::function<void(Rect2& bounds, const CutSetting* operation)> applyToolOffset;
    std::function<Qt::KeyboardModifiers()> keyboardModifiers;
    // The build's progress dialog and end-of-build questions; null builds silently.
    CutBuildReporter* reporter = nullptr;
    // Where the job log goes; empty: the user's documents folder.
    QString documentsFolder;
    QWidget* dialogParent = nullptr;

    // ---- Pieces of the road that work on plain values.
    // "Type (*.a *.b)": the preferred suffix first when it is one of the
    // extensions (exact match), then the others in their order.
    static QString SaveFilter(
        const QString& typeName, const QStringList& extensions, const QString& preferred);
    // One entry per line feed-separated line, bytes as Latin-1 characters;
    // the text after the last line feed is the last entry (empty when it
    // ends with one). progress gets (position) every 10,000 bytes.
    static QStringList SplitLines(
        const QByteArray& text, const std::function<void(qint64 position)>& progress = {});
    // The first line at or after each previous hit holding "<name> @ ", for
    // the operations in order; stops at the first one not found.
    static QList<int> IndexOperationStarts(const QStringList& lines, const QStringList& names);
    // One job-log row without its line end: fields with a comma, a quote or a
    // line break are quoted, quotes doubled.
    static QString JobLogRow(const QStringList& fields);
    static QString JobLogHeader() { return QStringLiteral("Timestamp,Device,Project,Sent File"); }
    // The default name of the save: the project file's base name, empty for
    // an unsaved project.
    static QString DefaultSaveName(const QString& projectFile);
    QString JobLogPath() const;
    // Writes the file in chunks of ChunkBytes through a new file beside it
    // that replaces it once complete; progress gets (chunks written, label).
    static bool WriteGCodeFile(const QString& path, const QByteArray& bytes,
        const std::function<void(int value, const QString& label)>& progress, QString* error);

private:
    void SetGenerating(bool on);
    void Critical(const QString& title, const QString& text);
    bool Ask(const QString& title, const QString& text, bool defaultYes);
    Rect2 ReferenceArea() const;
    bool OutputBounds(Shape* shape, Rect2& bounds) const;
    void FillJobSettings(JobSettings& settings, const Point2& origin, float startZ) const;
    void EstimateTime(CutBuilder& builder, const Point2& origin);
    // GenerateJob's road; throws what an allocation throws.
    bool BuildAndOutput(const QList<Shape*>& shapes, const Rect2& bounds, JobRequest* request, int originKind,
        CutBuilder* builder);
    bool OutputStart();
    bool OutputSend();
    bool OutputSink(JobSink* sink);
    bool OutputSave();
    bool OutputPreview(
        CutBuilder& builder, const Point2& origin, const QList<Shape*>& shapes, const Rect2& bounds);
    bool OutputGCodeView(CutBuilder& builder);

    bool generating = false;
};
