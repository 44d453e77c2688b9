#pragma once

#include "app/widgets/MessageBoxes.h"

#include <QList>
#include <QStringList>

// The titles of the boxes a responder was asked, in order.
inline QStringList MessageTitles(const QList<MessageRequest>& requests)
{
    QStringList list;
    for (const MessageRequest& r : requests)
        list << r.title;
    return list;
}

// Presses the buttons named in replies, one box after another; an unknown or
// missing name takes the box's Escape answer.
class ButtonScriptResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        const QString reply = replies.isEmpty() ? QString() : replies.takeFirst();
        const int index = int(request.buttons.indexOf(reply));
        return index >= 0 ? index : request.escapeIndex;
    }
    QStringList titles() const { return MessageTitles(requests); }
    QList<MessageRequest> requests;
    QStringList replies;
};

// Answers message boxes in turn with the button indexes of replies; Escape
// once it runs out.
class IndexScriptResponder : public MessageBoxResponder
{
public:
    int answer(const MessageRequest& request) override
    {
        requests << request;
        return replies.isEmpty() ? request.escapeIndex : replies.takeFirst();
    }
    QStringList titles() const { return MessageTitles(requests); }
    QList<MessageRequest> requests;
    QList<int> replies;
};
