#pragma once

#include <QSet>
#include <QString>

#include <functional>

class QObject;

// Asks the user whether an application may connect to the REST interface.
// GUI thread only. The question must not block: ask shows it and returns, and
// the answer comes later, exactly once, on the GUI thread.
class RestConnectApprover
{
public:
    using Answer = std::function<void(bool allowed)>;

    virtual ~RestConnectApprover();

    // asker: the manager whose server asks; it can decline its questions.
    virtual void ask(
        const QObject* asker, const QString& appName, const QSet<QString>& capabilities, Answer answer)
        = 0;
    // Declines every open question of the asker at once.
    virtual void declineAll(const QObject* asker) = 0;
};
