#include "tools/filedialog/FileDialogAnswer.h"
#include "tools/filedialog/widgets/InstructedFileDialog.h"

#include <QApplication>

namespace {

void silent(QtMsgType, const QMessageLogContext&, const QString&) { }

} // namespace

// KXFileDialog path-of-instruction-file: shows the dialog the file describes
// and answers through the same file and the exit status. The caller reads
// nothing else, so nothing is written to the console.
int main(int argc, char** argv)
{
    qInstallMessageHandler(silent);
    QApplication app(argc, argv);
    return AnswerFileDialog(QCoreApplication::arguments().value(1), ShowInstructedFileDialog);
}
