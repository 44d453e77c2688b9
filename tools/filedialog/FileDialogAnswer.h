#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class FileDialogInstructions;

// The exit status of KXFileDialog: the chosen filter (0 or more) or one of these.
enum FileDialogExit
{
    FileDialogCancelled = -1, // the file is left as it was
    FileDialogFileFailed = -2, // reading the instructions or writing the answer failed
    FileDialogNoChoice = -3, // several files allowed and none came back; the file is emptied
};

// What the dialog gave back.
struct FileDialogChoice
{
    bool accepted = false;
    QStringList files; // full paths
    int filterIndex = 0; // the filter in use when it closed, from 0
};

using FileDialogShower = std::function<FileDialogChoice(const FileDialogInstructions&)>;

// The whole run of KXFileDialog but the dialog itself: reads the instruction
// file, shows the dialog through show and writes the chosen paths over the
// same file (UTF-8 with a byte-order mark, CR LF line ends). Returns the exit status.
int AnswerFileDialog(const QString& instructionPath, const FileDialogShower& show);
