#pragma once

#include <QElapsedTimer>

#include <functional>

// Cancel, asked from inside the long loops of the trochoidal generators that
// write no points (the writers ask through the point budget). The loops ask
// every few hundred turns; the question itself goes out every few
// milliseconds, however often they ask, and a yes is kept.
class CancelPoll
{
public:
    explicit CancelPoll(std::function<bool()> ask);

    bool Cancelled();
    // For the loops: asks on one turn in Every.
    bool Cancelled(qsizetype turn) { return (turn % Every) == 0 && Cancelled(); }

    static constexpr qsizetype Every = 256;

private:
    static constexpr qint64 Milliseconds = 10;

    std::function<bool()> ask;
    QElapsedTimer sinceAsked;
    bool cancelled = false;
};
