#pragma once

#include "app/widgets/MessageBoxes.h"

#include <QList>

// Answers every message box without showing it and keeps what was asked.
// A negative reply takes the box's Escape answer.
class RecordingMessageBoxResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        return reply < 0 ? request.escapeIndex : reply;
    }
    QList<MessageRequest> requests;
    int reply = 0;
};
