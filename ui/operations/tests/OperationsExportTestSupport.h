#pragma once

#include "OperationsViewTestSupport.h"

#include "app/UserDeviceDef.h"
#include "machine/JobRequest.h"
#include "testsupport/RecordingMessageBoxResponder.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

// Stands in for the job road in sink mode: writes "<name>\n" for every
// operation whose output is on, in list order, and records which operations
// each run had on. A run for an operation named in failFor delivers nothing
// and fails, as a job the pipeline refused.
class FakeJobRunner
{
public:
    bool operator()(JobSink& sink)
    {
        QStringList on;
        QByteArray bytes;
        for (CutSetting* op : registry->Cuts())
            if (op->doOutput) {
                on.append(op->name);
                bytes += op->name.toUtf8() + '\n';
            }
        runs.append(on);
        for (const QString& name : on)
            if (failFor.contains(name)) return false;
        if (sink.begin) sink.begin(bytes.size());
        if (sink.write) sink.write(bytes.constData(), bytes.size());
        if (sink.end) sink.end();
        return true;
    }

    CutRegistry* registry = nullptr;
    QList<QStringList> runs;
    QSet<QString> failFor;
};

// The operations list fixture with a current device, a project file name,
// a settings folder of its own (the presets file lives there), an export
// folder and the message boxes answered.
class OperationsExportTest : public OperationsViewTest
{
protected:
    void SetUp() override
    {
        OperationsViewTest::SetUp();
        ASSERT_TRUE(settings.isValid() && output.isValid());
        savedSettingsDir = theApp.settingsDir;
        theApp.settingsDir = settings.path();
        savedDevice = theApp.currentDevice;
        theApp.currentDevice = &device;
        project->fileName = QStringLiteral("/projects/My Part.qnpj");
        runner.registry = &registry;
        SetMessageBoxResponder(&messages);
    }

    void TearDown() override
    {
        SetMessageBoxResponder(nullptr);
        theApp.currentDevice = savedDevice;
        theApp.settingsDir = savedSettingsDir;
        OperationsViewTest::TearDown();
    }

    // An operation with a tool named tool (tools of one name are one tool).
    Cut_Profile* addOperationWithTool(const QString& name, const QString& tool)
    {
        auto* op = addOperation<Cut_Profile>(name);
        op->ToolDef.name = tool;
        op->ToolDef.UpdateHash();
        return op;
    }

    QString outPath(const QString& relative) const { return output.filePath(relative); }
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Every file under the export folder, relative, sorted.
    QStringList writtenFiles() const
    {
        QStringList files;
        QDir root(output.path());
        std::function<void(const QString&)> walk = [&](const QString& sub) {
            QDir dir(root.filePath(sub));
            for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
                const QString rel = sub.isEmpty() ? info.fileName() : sub + "/" + info.fileName();
                if (info.isDir())
                    walk(rel);
                else
                    files.append(rel);
            }
        };
        walk(QString());
        files.sort();
        return files;
    }
    QList<bool> outputFlags() const
    {
        QList<bool> flags;
        for (CutSetting* op : registry.Cuts())
            flags.append(op->doOutput);
        return flags;
    }

    QTemporaryDir settings;
    QTemporaryDir output;
    UserDeviceDef device;
    FakeJobRunner runner;
    RecordingMessageBoxResponder messages;

private:
    QString savedSettingsDir;
    UserDeviceDef* savedDevice = nullptr;
};
