/*
 * Opens a dialog for each question and returns at once; the answer comes back through that
 * dialog's finished signal, however it was closed. The open list ties each dialog to its asker, so
 * declineAll() and the destructor can reject pending questions and have them answered along the
 * same path.
 */
#include "net/widgets/RestDialogApprover.h"

#include "net/widgets/RestConnectDialog.h"

#include <QApplication>

#include <memory>

RestDialogApprover::RestDialogApprover(QWidget* window, QObject* parent)
    : QObject(parent)
    , window(window)
{
}

RestDialogApprover::~RestDialogApprover()
{
    // Every open question is answered: no server waits for a dialog that
    // nobody will close.
    const QList<Question> left = open;
    // Runs over a copy, since reject() emits finished at once and that handler removes the entry
    // from open.
    for (const Question& question : left) {
        if (question.dialog) question.dialog->reject();
    }
}

void RestDialogApprover::ask(
    const QObject* asker, const QString& appName, const QSet<QString>& capabilities, Answer answer)
{
    auto* dialog = new RestConnectDialog(appName, capabilities, countdownSeconds, window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    open.append(Question { asker, dialog });
    auto once = std::make_shared<Answer>(std::move(answer));
    connect(dialog, &QDialog::finished, this, [this, dialog, once](int result) {
        open.removeIf([dialog](const Question& question) { return question.dialog == dialog; });
        // Emptied before the call, so a second finished signal finds nothing left to give.
        if (*once) {
            const Answer give = std::move(*once);
            *once = nullptr;
            give(result == QDialog::Accepted);
        }
    });
    dialog->open();
    dialog->raise();
    dialog->activateWindow();
    QApplication::alert(dialog);
}

void RestDialogApprover::declineAll(const QObject* asker)
{
    const QList<Question> asked = open;
    for (const Question& question : asked) {
        if (question.asker == asker && question.dialog) question.dialog->reject();
    }
}
