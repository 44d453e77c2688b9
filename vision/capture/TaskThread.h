#pragma once

#include <QElapsedTimer>
#include <QThread>

struct TaskJob;

// Runs one TaskJob's work function per start, timed, every exception caught.
class TaskThread : public QThread
{
    Q_OBJECT
public:
    explicit TaskThread(QObject* parent = nullptr);

    // Not owned; set before each start.
    TaskJob* job = nullptr;

signals:
    void resultReady(void* result, bool error, ulong elapsed);

protected:
    void run() override;

private:
    QElapsedTimer clock;
};
