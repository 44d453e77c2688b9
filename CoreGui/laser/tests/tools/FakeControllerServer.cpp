// Serves the test controller on a pseudo-terminal, to try the program by hand
// against a machine that moves, holds, alarms and locks as Grbl 1.1 does.
//
//   fake_controller_server [--link PATH] [--homing] [--soft-limits X,Y,Z]
//                          [--motion-ms N] [--hold-ms N] [--home-ms N]
//                          [--silent-homing] [--reset-wait-ms N]
//
// --silent-homing answers no status query while the homing cycle (--home-ms
// long) runs, as Grbl 1.1h; --reset-wait-ms prints a critical alarm's
// "[MSG:Reset to continue]" that long after its alarm line and loses a reset
// that comes meanwhile.
//
// --soft-limits switches soft limits on ("$20=1") with that travel per axis,
// each from 0 up (as a firmware that sets its origin at the home position).
//
// Prints the terminal's path (and makes PATH a link to it), runs until
// interrupted, then prints what it received: the line count, the lines
// after the last reset, every realtime byte but the status query, the
// unlocks and the alarms. Lines on standard input act on the machine as its
// own switches and faults would: "alarm N", "hold", "start", "door open",
// "door close", "drop-ok N", "garble-ok N", "restart".
#include "FakeController.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {
std::atomic<bool> interrupted { false };

void OnSignal(int)
{
    interrupted = true;
}

void Command(FakeController& fake, const QString& line)
{
    const QStringList words = line.simplified().split(QLatin1Char(' '));
    const QString verb = words.value(0);
    const int n = words.value(1).toInt();
    if (verb == QLatin1String("alarm"))
        fake.RaiseAlarm(n > 0 ? n : 1);
    else if (verb == QLatin1String("hold"))
        fake.PressButton('!');
    else if (verb == QLatin1String("start"))
        fake.PressButton('~');
    else if (verb == QLatin1String("door"))
        fake.SetDoorOpen(words.value(1) != QLatin1String("close"));
    else if (verb == QLatin1String("drop-ok"))
        fake.dropOks = std::max(n, 1);
    else if (verb == QLatin1String("garble-ok"))
        fake.garbleOks = std::max(n, 1);
    else if (verb == QLatin1String("restart"))
        fake.Restart();
    else if (!verb.isEmpty())
        std::fprintf(stderr, "unknown command %s\n", qPrintable(verb));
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
        } else if (a == QLatin1String("--soft-limits")) {
            const QStringList travel = next.split(QLatin1Char(','));
            if (travel.size() != 3) {
                std::fprintf(stderr, "--soft-limits takes X,Y,Z\n");
                return 2;
            }
            fake.originAtHome = true;
            fake.extraSettings << "$20=1"
                               << "$23=7";
            for (int axis = 0; axis < 3; ++axis)
                fake.extraSettings << "$" + QByteArray::number(130 + axis) + "=" + travel[axis].toLatin1();
            ++i;
        } else if (a == QLatin1String("--motion-ms")) {
            fake.motionMs = next.toInt();
            ++i;
        } else if (a == QLatin1String("--hold-ms")) {
            fake.holdMs = next.toInt();
            ++i;
        } else if (a == QLatin1String("--home-ms")) {
            fake.homeMs = next.toInt();
            ++i;
        } else if (a == QLatin1String("--silent-homing")) {
            fake.silentHoming = true;
        } else if (a == QLatin1String("--reset-wait-ms")) {
            fake.resetWaitDelayMs = next.toInt();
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
    // Blocks in its read; the process ends without waiting for it.
    std::thread([&fake] {
        std::string line;
        while (!interrupted && std::getline(std::cin, line))
            Command(fake, QString::fromStdString(line));
    }).detach();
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
    std::printf("$X %d, $H %d, ALARM:3 %d, ALARM:6 %d, resets lost %d, state %s\n", fake.CountLines("$X"),
        fake.CountLines("$H"), fake.AlarmCount(3), fake.AlarmCount(6), fake.DroppedResets(),
        fake.State().constData());
    if (!link.isEmpty()) QFile::remove(link);
    return 0;
}
