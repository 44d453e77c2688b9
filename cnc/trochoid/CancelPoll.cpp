/*
 * Answers at once when already cancelled or without a callback; otherwise a restarted timer spaces
 * the questions.
 */
#include "cnc/trochoid/CancelPoll.h"

CancelPoll::CancelPoll(std::function<bool()> askIn)
    : ask(std::move(askIn))
{
}

bool CancelPoll::Cancelled()
{
    if (cancelled || !ask) return cancelled;
    if (sinceAsked.isValid() && sinceAsked.elapsed() < Milliseconds) return false;
    sinceAsked.start();
    cancelled = ask();
    return cancelled;
}
