#include "tools/filedialog/FileDialogAnswer.h"

#include "tools/filedialog/FileDialogInstructions.h"

#include <QFile>

int AnswerFileDialog(const QString& instructionPath, const FileDialogShower& show)
{
    QFile in(instructionPath);
    if (instructionPath.isEmpty() || !in.open(QIODevice::ReadOnly)) return FileDialogFileFailed;
    const FileDialogInstructions instructions = FileDialogInstructions::parse(in.readAll());
    in.close();

    const FileDialogChoice choice = show(instructions);
    if (!choice.accepted) return FileDialogCancelled;

    QFile out(instructionPath);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) return FileDialogFileFailed;
    QByteArray text("\xEF\xBB\xBF");
    if (instructions.severalFiles) {
        if (choice.files.isEmpty() || choice.files.first().isEmpty()) return FileDialogNoChoice;
        for (const QString& file : choice.files) {
            if (!file.isEmpty()) text += file.toUtf8() + "\r\n";
        }
    } else {
        text += choice.files.value(0).toUtf8() + "\r\n";
    }
    if (out.write(text) != text.size() || !out.flush()) return FileDialogFileFailed;
    return qMax(choice.filterIndex, 0);
}
