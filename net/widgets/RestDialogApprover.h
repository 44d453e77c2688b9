#pragma once

#include "net/rest/RestConnectApprover.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

class RestConnectDialog;

// Puts each connection request to the user as a RestConnectDialog over the
// window, without blocking: the answer comes when the dialog closes.
class RestDialogApprover : public QObject, public RestConnectApprover
{
    Q_OBJECT
public:
    explicit RestDialogApprover(QWidget* window, QObject* parent = nullptr);
    ~RestDialogApprover() override;

    void ask(const QObject* asker, const QString& appName, const QSet<QString>& capabilities,
        Answer answer) override;
    void declineAll(const QObject* asker) override;

    // The dialog's countdown.
    int countdownSeconds = 30;

private:
    struct Question
    {
        const QObject* asker;
        QPointer<RestConnectDialog> dialog;
    };
    QPointer<QWidget> window;
    QList<Question> open;
};
