// Serves the test controller on a pseudo-terminal, to try the program by hand
// against a machine that moves, holds, alarms and locks as Grbl 1.1 does.
//
//   fake_controller_server [--link PATH] [--homing] [--motion-ms N] [--hold-ms N]
//
// Prints the terminal's path (and makes PATH a link to it), runs until
// interrupted, then prints what it received: the line count, the lines
// after the last reset, every realtime byte but the status query, the
// unlocks and the alarms.
#include "FakeController.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> interrupted { false };

void OnSignal(int)
{
    interrupted = true;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    FakeController fake;
    fake.motionMs = 60;
    fake.holdMs = 800;
    fake.homeMs = 2000;
    QString link;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString next = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--link")) {
            link = next;
            ++i;
        } else if (a == QLatin1String("--homing")) {
            fake.extraSettings.append("$22=1");
        } else if (a == QLatin1String("--motion-ms")) {
            fake.motionMs = next.toInt();
            ++i;
        } else if (a == QLatin1String("--hold-ms")) {
            fake.holdMs = next.toInt();
            ++i;
        } else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(a));
            return 2;
        }
    }
    const QString path = fake.OpenPty();
    if (path.isEmpty()) {
        std::fprintf(stderr, "no pseudo-terminal\n");
        return 1;
    }
    if (!link.isEmpty()) {
        QFile::remove(link);
        if (!QFile::link(path, link)) {
            std::fprintf(stderr, "cannot link %s\n", qPrintable(link));
            return 1;
        }
    }
    std::printf("%s\n", qPrintable(path));
    std::fflush(stdout);
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    QByteArray shownState;
    while (!interrupted) {
        QThread::msleep(100);
        const QByteArray state = fake.State();
        if (state != shownState) {
            std::printf("state %s after %d lines\n", state.constData(), fake.LineCount());
            std::fflush(stdout);
            shownState = state;
        }
    }
    const QList<QByteArray> lines = fake.Lines();
    std::printf("lines %lld, %d after the last reset:\n", qlonglong(lines.size()), fake.LinesSinceReset());
    for (const QByteArray& line : lines.mid(lines.size() - fake.LinesSinceReset()))
        std::printf("  %s\n", line.constData());
    std::printf("realtime %s\n", fake.RealtimeSequence().toHex(' ').constData());
    std::printf("$X %d, ALARM:3 %d, ALARM:6 %d, state %s\n", fake.CountLines("$X"), fake.AlarmCount(3),
        fake.AlarmCount(6), fake.State().constData());
    if (!link.isEmpty()) QFile::remove(link);
    return 0;
}
