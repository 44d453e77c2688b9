/*
 * Lets a test run a whole job without a machine, a dialog or a real G-code generator. SetUp points
 * theApp at a recording protocol, a device and preferences, and replaces the dispatcher's
 * callbacks with ones that log what was asked and hand back prepared answers. Run then sends a
 * request through the dispatcher, which builds toolpaths with the shared builder and passes them
 * to the protocol. What happened is read afterwards from the recorded lists and counters. theApp
 * is shared by the whole process, so TearDown must undo what SetUp did.
 */
#pragma once

// A small project for the job road: a recording G-code protocol, a device,
// a 100 x 100 stock, a page with rectangles, profile operations and a
// builder whose generators record the shapes they were given.

#include "machine/tests/MachineTestSupport.h"

#include "CoreGui/laser/JobSettings.h"
#include "cnc/Cut_Profile.h"
#include "cnc/ProjectOperationsBinding.h"
#include "cnc/ToolKind.h"
#include "cnc/ToolpathWriter.h"
#include "cnc/builder/CutBuilder.h"
#include "cnc/sim/SimMotionLimits.h"
#include "cnc/tests/CutBuildTestSupport.h"
#include "core/CutRegistry.h"
#include "machine/JobDispatcher.h"
#include "project/Project.h"
#include "project/tests/ProjectTestSupport.h"
#include "shapes/PathShape.h"

#include <QHash>
#include <QTemporaryDir>

struct SentJob
{
    QByteArray gcode;
    int second = 0;
    int third = 0;
};

struct Upload
{
    QByteArray data;
    bool shiftOnly = false;
    QByteArray sendName;
};

// The G-code protocols' file type and extensions; GenerateCuts writes output.
class JobProtocol : public RecordingProtocol
{
public:
    QString GetOutputFileTypeName() override { return QStringLiteral("G-code"); }
    QStringList GetOutputFileExtensions() override { return extensions; }
    bool IsCustomGCode() override { return gcodeBased; }
    // The job is logged before the prepared result is returned, so a refused send also leaves an
    // entry in sent.
    int SendJob(const QByteArray& gcode, int second, int third) override
    {
        sent.append({ gcode, second, third });
        return sendResult;
    }
    bool GenerateCuts(const CutBuilder& builder, const JobSettings& s, QByteArray& out, bool toFile) override
    {
        ++generateCalls;
        settings = s;
        savedToFile = toFile;
        builtOperations = int(builder.results.size());
        // Runs while the dispatcher is still inside its generating step, so a hook set here can
        // observe state that is gone once the run returns.
        if (onGenerate) onGenerate();
        out = output;
        return generateResult;
    }
    void ConvertLineEndings(QByteArray& gcode) override
    {
        // Not repeatable on the same data: a second pass would turn "\r\n" into "\r\r\n", so a
        // doubled conversion shows up in the uploaded or saved bytes.
        if (crlf) gcode.replace("\n", "\r\n");
    }
    int UploadLaserFile(QByteArray& data, bool, bool shiftOnly) override
    {
        // The send name is read from the current project at the moment of upload, which shows what
        // a protocol would see then rather than what the test set earlier.
        uploads.append({ data, shiftOnly, theApp.project ? theApp.project->lastSendName : QByteArray() });
        return uploadResult;
    }
    void SetJobTimeEstimate(float seconds) override { estimates.append(seconds); }
    // Without a capLimits hook this returns false and leaves the limits as they came.
    bool CapSimSettings(SimMotionLimits& limits) override { return capLimits && capLimits(limits); }
    bool IsAlarmLocked() override { return alarmLocked; }
    bool DefaultRelativeZOnly() override { return relativeMoves; }
    bool UploadsWholeFile() override { return wholeFile; }
    // A single flag, hasZ, drives both the return value and zValid, so the position is either
    // fully answered or refused. The counter lets a test prove that no query was made.
    bool GetPosition(float& x, float& y, float& z, bool& zValid, float& a, bool& aValid) override
    {
        ++positionQueries;
        x = y = a = 0;
        z = queriedZ;
        zValid = hasZ;
        aValid = false;
        return hasZ;
    }

    // These members are either inputs a test changes or records it reads. The records pile up over
    // several runs in one test, and SetUp does not reset them, so compare against an earlier count
    // or clear them first.
    QStringList extensions { "gc", "g", "gcode", "txt", "nc", "ngc" };
    bool gcodeBased = true;
    QByteArray output = "G0 X0 Y0\nG1 X10\n";
    bool generateResult = true;
    int generateCalls = 0;
    JobSettings settings;
    bool savedToFile = false;
    int builtOperations = 0;
    std::function<void()> onGenerate;
    QList<SentJob> sent;
    int sendResult = 0;
    QList<Upload> uploads;
    int uploadResult = 0;
    bool crlf = true;
    QList<float> estimates;
    std::function<bool(SimMotionLimits&)> capLimits;
    bool alarmLocked = false;
    bool relativeMoves = true;
    bool wholeFile = false;
    int positionQueries = 0;
    float queriedZ = 0;
    bool hasZ = false;
};

struct Prompt
{
    QString kind, title, text;
    bool defaultYes = false;
};

class JobFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        theApp.protocol = &protocol;
        protocol.SetDevice(&device);
        theApp.currentDevice = &device;
        theApp.preferences = &preferences;
        theApp.cutRegistry = &registry;
        // Kept as a copy because tests shrink viewSize, and the work area would otherwise stay
        // changed for later tests.
        savedArea = theApp.workArea;
        theApp.workArea.stockSize = { 100, 100 };
        theApp.workArea.viewSize = { 100, 100 };
        preferences.AutoSaveSeconds = 0;
        project = std::make_unique<Project>();
        project->MakeCurrent();
        binding = std::make_unique<ProjectOperationsBinding>(*project);
        jobs.documentsFolder = folder.path();
        jobs.showCritical = [this](const QString& t, const QString& x) {
            prompts.append({ "critical", t, x });
        };
        jobs.showWarning = [this](const QString& t, const QString& x) {
            prompts.append({ "warning", t, x });
        };
        jobs.askWarning = [this](const QString& t, const QString& x, bool defaultYes) {
            prompts.append({ "ask", t, x, defaultYes });
            generatingAtPrompt.append(jobs.Generating());
            // Answers are used up from the front, one per question. With none left, the prompt's
            // own default is taken, as if the user had just pressed Enter.
            return answers.isEmpty() ? defaultYes : answers.takeFirst();
        };
        jobs.chooseFiles = [this](const FileDialogRequest& request, QWidget*) {
            dialogs.append(request);
            return chosen;
        };
        jobs.keyboardModifiers = [this] { return modifiers; };
        protocol.onGenerate = [this] { generatingAtGenerate = jobs.Generating(); };
        builder.generatorOverrides[OpType_Profile] = [this](const std::shared_ptr<OP_INFO>& info, Shape*) {
            // The assigned shapes are recorded, while the path below comes from workingShapes. A
            // later build of the same operation replaces its entry.
            built[info->operation] = info->shapes;
            ToolpathWriter writer(info.get());
            for (Shape* s : std::as_const(info->workingShapes)) {
                PathShape* path = s->GetPath();
                // Shapes that are not paths, such as a bar code, add no toolpath but still appear
                // in built.
                if (!path) continue;
                writer.BeginPath();
                for (const Vert& v : path->verts()) {
                    writer.vert.x = v.pos.x;
                    writer.vert.y = v.pos.y;
                    writer.vert.z = -1;
                    writer.vert.feed = 10;
                    writer.AddPoint();
                }
            }
        };
    }
    void TearDown() override
    {
        // The binding was made from a reference to the project, so it goes first.
        binding.reset();
        project.reset();
        registry.Clear();
        theApp.project = nullptr;
        theApp.protocol = nullptr;
        theApp.currentDevice = nullptr;
        theApp.preferences = nullptr;
        theApp.cutRegistry = nullptr;
        theApp.workArea = savedArea;
        theApp.runType = 0;
    }

    PathShape* AddRect(float x, float y, float w = 10, float h = 10, int layer = 0)
    {
        PathShape* rect = MakeRect(x, y, w, h);
        rect->SetLayer(&layers[layer]);
        project->AddShape(rect, false);
        return rect;
    }
    Cut_Profile* AddProfile(const QString& name, const QList<Shape*>& shapes)
    {
        auto* op = new Cut_Profile;
        op->name = name;
        op->startDepth = 0;
        op->finalDepth = 3;
        op->passDepth = 1;
        op->feedRate = 20;
        op->spindleSpeed = 12000;
        op->ToolDef.type = ToolKind_EndMill;
        op->ToolDef.diameter = 3.0f;
        registry.AddCut(op);
        // An empty list leaves the operation without shapes, which the tests for layer-bound and
        // empty operations rely on.
        if (!shapes.isEmpty()) registry.AssignShapes(shapes, op);
        return op;
    }
    bool Run(int mode, JobSink* sink = nullptr)
    {
        JobRequest request;
        request.mode = mode;
        request.sink = sink;
        // The builder is the same object for every run in a test, so options set on it can carry
        // over to the next run.
        return jobs.RunJob(&request, &builder);
    }
    QStringList PromptTitles() const
    {
        QStringList titles;
        for (const Prompt& p : prompts)
            titles << p.title;
        return titles;
    }
    void SetDevice(const char* key, const QJsonValue& value)
    {
        device.Settings.insert(QLatin1String(key), value);
    }

    JobProtocol protocol;
    UserDeviceDef device;
    Preferences preferences;
    ScopedLayerTable layers;
    CutRegistry registry;
    std::unique_ptr<Project> project;
    std::unique_ptr<ProjectOperationsBinding> binding;
    WorkArea savedArea;
    QTemporaryDir folder;
    CutBuilder builder;
    JobDispatcher jobs;

    QList<Prompt> prompts;
    QList<bool> answers;
    QList<bool> generatingAtPrompt;
    bool generatingAtGenerate = false;
    QList<FileDialogRequest> dialogs;
    QStringList chosen;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QHash<CutSetting*, QList<Shape*>> built;
};
