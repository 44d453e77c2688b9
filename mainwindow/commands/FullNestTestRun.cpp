/*
 * Carries an unattended nesting run from the command line to the program's end.
 * FindFullNestTestSwitch cuts the argument list at the switch, and StartFullNestTest parses the
 * rest, lays the options over the job's own settings and starts the session. A single-shot timer
 * then calls Finish, which stops the workers, checks the layout, writes the key-test file when a
 * part key was given, and frees everything before it calls quit. The two halves share one context,
 * whose empty session pointer marks a run that is already finished.
 */
#include "mainwindow/commands/FullNestTestRun.h"

#include "project/Project.h"
#include "project/ProjectPage.h"
#include "shapes/Shape.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTimer>

#include <algorithm>

// The run's diagnostic lines, for work on the nesting engine: off in the
// program, turned on by building with QM_FULLNEST_TEST_DIAGNOSTICS=1.
#ifndef QM_FULLNEST_TEST_DIAGNOSTICS
#define QM_FULLNEST_TEST_DIAGNOSTICS 0
#endif

namespace {

// Tested with if constexpr outside templates, so the diagnostic lines are still compiled and
// type-checked when they are switched off.
constexpr bool Diagnostics = QM_FULLNEST_TEST_DIAGNOSTICS != 0;
// Upper limit of the part key's layer in both the job settings and the finishing step: a given 40
// becomes 29.
constexpr int HighestCutLayer = 29;

int ReadInt(const QString& value)
{
    // Base 10 is fixed, so "0x10" is unreadable. An unreadable value gives 0 and not the -1 of an
    // absent option, so "--fullnest-cluster=abc" turns clustering off.
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    return ok ? n : 0;
}

double ReadDouble(const QString& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : 0.0;
}

// What the two timers carry from the start to the finishing step.
struct FullNestTestContext
{
    // Owned here from the start on; empty once Finish has run.
    std::unique_ptr<FullNestTestSession> session;
    int insertSeconds = 0;
    // -1 means no part key, and then Finish neither applies the result nor writes a file;
    // otherwise 0 to 29.
    int partKeyLayer = -1;
};

QList<Shape*> TopLevelShapes(const Project* project)
{
    // Page order, with a group as one entry, since its children are not walked. The pointers still
    // belong to the page. No project or no page gives an empty list.
    QList<Shape*> shapes;
    const ProjectPage* page = project ? project->CurrentPage() : nullptr;
    if (!page) return shapes;
    for (MinNode* node = page->shapes.head; node; node = node->next)
        shapes.append(static_cast<Shape*>(node));
    return shapes;
}

int TopLevelCount(const ProjectPage* page)
{
    int count = 0;
    for (MinNode* node = page ? page->shapes.head : nullptr; node; node = node->next)
        ++count;
    return count;
}

void Finish(FullNestTestContext& context, Project* project, const std::function<void(int)>& quit)
{
    // A second call ends here, without calling quit again.
    if (!context.session) return;
    FullNestTestSession& session = *context.session;
    QElapsedTimer watch;
    watch.start();
    // The workers are joined before the layout is checked and applied, so nothing changes it
    // meanwhile.
    session.Stop();
    if constexpr (Diagnostics) qDebug() << "FullNest: TIMING stop" << watch.elapsed() << "ms";
    session.CheckLayout();
    if (context.insertSeconds > 0) session.RunInsertTest(context.insertSeconds);

    // The project is needed as well as the key, because the path below is built from it.
    if (context.partKeyLayer >= 0 && project) {
        QString error;
        if (!session.ApplyResult(error, 0)) {
            if constexpr (Diagnostics) qDebug() << "FullNest: TEST apply failed:" << error;
        }
        for (int i = 0; i < project->PageCount(); ++i) {
            if constexpr (Diagnostics)
                qDebug().noquote() << "FullNest: TEST page" << i + 1 << project->PageName(i) << "-"
                                   << TopLevelCount(project->Page(i)) << "shapes";
        }
        const QString path = FullNestKeyTestPath(*project);
        QFile file(path);
        bool written = false;
        // Truncate replaces the file of an earlier run. A file that cannot be opened leaves
        // written false, and the run still goes on to its end.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) written = project->Write(&file);
        file.close();
        if constexpr (Diagnostics) qDebug() << "FullNest: TEST wrote" << path << written;
    }

    watch.restart();
    session.Reset();
    session.DeleteJob();
    // The reference session refers to nothing from here on; only the context's plain values are
    // read below.
    context.session.reset();
    if constexpr (Diagnostics) qDebug() << "FullNest: TIMING delete session" << watch.elapsed() << "ms";
    if constexpr (Diagnostics) qDebug() << "FullNest: TEST done";
    if (quit) quit(context.partKeyLayer >= 0 ? 1000 : 0);
}

} // namespace

FullNestTestOptions ParseFullNestTestArguments(const QStringList& arguments)
{
    FullNestTestOptions o;
    struct Option
    {
        const char* prefix;
        int* integer;
        double* decimal;
    };
    // Each row sets exactly one of the two pointers, which picks the reader below. They point into
    // o, so the table must not outlive it.
    const Option table[] = {
        { "--fullnest-cluster=", &o.cluster, nullptr },
        { "--fullnest-rotation=", nullptr, &o.rotation },
        { "--fullnest-trim=", &o.trim, nullptr },
        { "--fullnest-batch=", &o.batch, nullptr },
        { "--fullnest-insert=", &o.insert, nullptr },
        { "--fullnest-nearby=", &o.nearby, nullptr },
        { "--fullnest-separate=", &o.separate, nullptr },
        { "--fullnest-progressive=", &o.progressive, nullptr },
        { "--fullnest-density=", &o.density, nullptr },
        { "--fullnest-slots=", &o.closeSlots, nullptr },
        { "--fullnest-multipage=", &o.multipage, nullptr },
        { "--fullnest-advance=", &o.advance, nullptr },
        { "--fullnest-advance-stall=", nullptr, &o.advanceStall },
        { "--fullnest-allsheets=", &o.allSheets, nullptr },
        { "--fullnest-partkey=", &o.partKey, nullptr },
    };
    for (const QString& argument : arguments) {
        for (const Option& option : table) {
            // The prefixes end in "=", so at most one row fits an argument:
            // "--fullnest-advance-stall=2" has a "-" where "--fullnest-advance=" needs its "=".
            if (!argument.startsWith(QLatin1String(option.prefix), Qt::CaseSensitive)) continue;
            const QString value = argument.mid(argument.indexOf(QLatin1Char('=')) + 1);
            if (option.integer)
                *option.integer = ReadInt(value);
            else
                *option.decimal = ReadDouble(value);
            break;
        }
    }
    return o;
}

double FullNestTestJobSettings::SeparatorShare(double engineDefault) const
{
    // 0 is an override of its own and gives 0.0; 40 gives 0.4, and 250 is cut to 1.0.
    if (separate < 0) return engineDefault;
    return double(std::min(separate, 100)) / 100.0;
}

void ApplyFullNestTestOptions(const FullNestTestOptions& o, FullNestTestJobSettings& s)
{
    // 0 turns clustering off with one thread, 8 turns it on with eight, and a negative number
    // leaves both settings as the job had them.
    if (o.cluster == 0) {
        s.clustering = false;
        s.clusterThreads = 1;
    } else if (o.cluster > 0) {
        s.clustering = true;
        s.clusterThreads = o.cluster;
    }
    if (o.rotation >= 0.0) s.rotation = o.rotation;
    // A density outside 0 to 5 is ignored, not clamped: 7 keeps the job's density.
    if (o.density >= 0 && o.density <= 5) s.density = o.density;
    // Pairs each option with the address of its setting, so a further engine override needs only
    // one more pair. The allSheets option goes to allSheetsOverride and leaves the allSheets
    // setting alone.
    for (auto [given, kept] :
        { std::pair { o.trim, &s.trim }, std::pair { o.batch, &s.batch }, std::pair { o.nearby, &s.nearby },
            std::pair { o.separate, &s.separate }, std::pair { o.progressive, &s.progressive },
            std::pair { o.closeSlots, &s.closeSlots }, std::pair { o.allSheets, &s.allSheetsOverride } })
        if (given >= 0) *kept = given;
    // Copied without a test: an absent option stores its 0.0 over the job's value.
    s.advanceStall = o.advanceStall;
    if (o.multipage >= 0) s.multiPage = o.multipage != 0;
    if (o.advance >= 0) s.autoAdvance = o.advance;
    if (o.partKey >= 0) {
        s.partKey = true;
        s.keyLayer = std::clamp(o.partKey, 0, HighestCutLayer);
    }
}

QString FullNestKeyTestPath(const Project& project)
{
    // A project saved as "/a/b.kxpj2" gives the folder "/a".
    const QString folder
        = project.fileName.isEmpty() ? QDir::currentPath() : QFileInfo(project.fileName).absolutePath();
    return QDir(folder).filePath(QStringLiteral("FullNestKeyTest.kxpj2"));
}

void StartFullNestTest(QObject* owner, std::function<Project*()> project, int seconds,
    const QStringList& arguments, std::unique_ptr<FullNestTestSession> session,
    std::function<void(int delayMs)> quit)
{
    // Tested before the arguments or the project are touched. The warning does not depend on the
    // diagnostics switch.
    if (!session) {
        qWarning() << "FullNest: the nesting engine is not available; the test run ends.";
        if (quit) quit(0);
        return;
    }
    const FullNestTestOptions options = ParseFullNestTestArguments(arguments);
    const QList<Shape*> shapes = TopLevelShapes(project ? project() : nullptr);
    if constexpr (Diagnostics) qDebug() << "FullNest: TEST -" << shapes.size() << "shapes," << seconds << "s";

    // Shared, because this function returns while the timer is still pending; the lambda's copy
    // keeps the session alive until then.
    auto context = std::make_shared<FullNestTestContext>();
    context->session = std::move(session);
    context->insertSeconds = options.insert;
    context->partKeyLayer = options.partKey >= 0 ? std::clamp(options.partKey, 0, HighestCutLayer) : -1;
    FullNestTestSession& run = *context->session;
    run.CreateJob(shapes);
    // Read, change and write back, so options that were not given keep what CreateJob loaded.
    FullNestTestJobSettings settings = run.JobSettings();
    ApplyFullNestTestOptions(options, settings);
    run.SetJobSettings(settings);
    run.ComputeGeometry();
    run.PickLargestAsContainer();

    QString error;
    // A failed preparation takes the same finishing step, so the session is freed and quit is
    // called on this path too.
    if (!run.Prepare(error)) {
        if constexpr (Diagnostics) qDebug() << "FullNest: TEST could not prepare:" << error;
        Finish(*context, project ? project() : nullptr, quit);
        return;
    }
    run.Start(owner);
    // The project is asked for again when the timer fires, as another may be current by then. If
    // owner is destroyed earlier, the lambda does not run. With 0 seconds it runs once control is
    // back in the event loop.
    QTimer::singleShot(std::max(seconds, 0) * 1000, owner,
        [context, project, quit] { Finish(*context, project ? project() : nullptr, quit); });
}

bool FindFullNestTestSwitch(const QStringList& arguments, int& seconds, QStringList& remaining)
{
    const QLatin1String name("--fullnest-test=");
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // The first switch wins, and options before it are lost to the run: "--fullnest-trim=2
        // --fullnest-test=30 --fullnest-batch=4" gives 30 seconds and only the batch option.
        if (!arguments[i].startsWith(name)) continue;
        seconds = std::max(ReadInt(arguments[i].mid(name.size())), 0);
        remaining = arguments.mid(i + 1);
        return true;
    }
    // Both outputs keep the caller's values.
    return false;
}
