#pragma once

#include "app/widgets/MessageBoxes.h"

#include <QHash>
#include <QList>
#include <QString>

// Answers every message box without showing it and keeps what was asked.
// A negative reply takes the box's Escape answer; a box whose title has a
// reply of its own takes that one.
class RecordingMessageBoxResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        const int chosen = byTitle.value(request.title, reply);
        return chosen < 0 ? request.escapeIndex : chosen;
    }
    QList<MessageRequest> requests;
    int reply = 0;
    QHash<QString, int> byTitle;
};
