/*
 * Adds a text to an operation's warnings or errors unless that list already holds the same text.
 * The troubleshoot mark is raised but not lowered here.
 */
#include "cnc/OperationMessages.h"

namespace {
void AddOnce(QStringList& list, const QString& text)
{
    if (!list.contains(text)) list.append(text);
}
} // namespace

void AddOperationWarning(OperationMessages& messages, const QString& text, bool troubleshoot)
{
    AddOnce(messages.warnings, text);
    if (troubleshoot) messages.troubleshoot = true;
}

void AddOperationError(OperationMessages& messages, const QString& text, bool troubleshoot)
{
    AddOnce(messages.errors, text);
    if (troubleshoot) messages.troubleshoot = true;
}
