#pragma once

#include <QString>
#include <QStringList>

// What a build said about one operation. Kept until the operation's result
// is cleared, so a reused result keeps the messages that came with it.
struct OperationMessages
{
    QStringList warnings;
    QStringList errors;
    bool troubleshoot = false; // the troubleshooter can help with this operation

    void Clear()
    {
        warnings.clear();
        errors.clear();
        troubleshoot = false;
    }
};

// Each text is stored once; a repeated text can still set the mark.
void AddOperationWarning(OperationMessages& messages, const QString& text, bool troubleshoot = false);
void AddOperationError(OperationMessages& messages, const QString& text, bool troubleshoot = false);
