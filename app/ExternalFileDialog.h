#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// What a file chooser asks for.
enum FileDialogMode
{
    OpenFile = 0,
    OpenFiles = 1,
    SaveFile = 2
};

struct FileDialogRequest
{
    qint64 parentWindowId = 0;
    FileDialogMode mode = OpenFile;
    QString title;
    QStringList filters; // Qt name filters: "Text (*.txt *.log)"
    int filterIndex = 0;
    QString folder;
    QString proposedName;
    QString defaultSuffix; // without dot
};

// The outcome of handing a dialog to the KXFileDialog helper program.
struct ExternalDialogOutcome
{
    bool failed = false; // not launched or not answered: show Qt's dialog instead
    QStringList paths; // chosen absolute paths, "/" separated; empty when cancelled
    int filterIndex = -1; // filter in use, or -1 when cancelled
};

// The patterns of a name filter joined by ";": "SVG (*.svg *.svgz)" gives "*.svg;*.svgz".
QString FileDialogFilterPatterns(const QString& filter);

// The instruction file the helper program reads.
QByteArray BuildFileDialogInstructions(const FileDialogRequest& request);

// The answered instruction file: one path a line. False when the helper left it unanswered.
bool ReadFileDialogAnswer(const QByteArray& text, QStringList* paths);

// Gives a chosen save name the extension the filter or the default suffix calls for.
QString CompleteSaveName(
    const QString& name, const QStringList& filters, int filterIndex, const QString& defaultSuffix);

// The helper program beside the executable.
QString ExternalFileDialogProgram();

// Writes the instruction file, runs the helper and reads its answer, keeping
// the event loop running while it waits.
ExternalDialogOutcome LaunchExternalFileDialog(const QString& program, const FileDialogRequest& request);
