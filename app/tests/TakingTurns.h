#pragma once

#include "app/SafeFileWriter.h"

#include <condition_variable>
#include <mutex>

// Two saves of one file, each on a thread of its own, that take turns piece
// by piece: once a piece of its content is in its temporary file, a writer
// waits until the other has written as many pieces or has ended. So the two
// overlap however the machine schedules them, and a save that ends early
// (one shut out) never keeps the other waiting.
class TakingTurns
{
public:
    // On the writer's thread, before its save: its pieces count as who's.
    void join(int who)
    {
        SafeFileWriter::setPieceObserver([this, who] { wrote(who); });
    }
    // On the writer's thread, once its save returned.
    void leave(int who)
    {
        SafeFileWriter::setPieceObserver(nullptr);
        const std::lock_guard<std::mutex> hold(mutex);
        ended[who] = true;
        changed.notify_all();
    }
    // Until who has a piece in its temporary file, or has ended.
    void awaitFirstPiece(int who)
    {
        std::unique_lock<std::mutex> hold(mutex);
        changed.wait(hold, [&] { return pieces[who] > 0 || ended[who]; });
    }
    int piecesOf(int who)
    {
        const std::lock_guard<std::mutex> hold(mutex);
        return pieces[who];
    }

private:
    void wrote(int who)
    {
        std::unique_lock<std::mutex> hold(mutex);
        ++pieces[who];
        changed.notify_all();
        const int other = 1 - who;
        changed.wait(hold, [&] { return ended[other] || pieces[other] >= pieces[who]; });
    }

    std::mutex mutex;
    std::condition_variable changed;
    int pieces[2] = { 0, 0 };
    bool ended[2] = { false, false };
};
