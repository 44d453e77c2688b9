#pragma once

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "core/Matrix2.h"
#include "core/Point2.h"
#include "core/Rect2.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

class QRegularExpression;

// What the main window's job services compute without a window: the
// file-name counter of the send mode, the tool-offset rule for bounds, the
// G-code list search, the print-and-cut output transform and the protocol
// message queue.

// The last run of decimal digits of text counted on by one, keeping its
// width with leading zeros ("cut009" gives "cut010"). A carry grows the run
// ("job9.nc" gives "job10.nc"), so the counter never comes back to a name it
// gave before. Text without digits, or whose run does not fit a 32-bit
// integer, comes back unchanged.
QByteArray IncrementTrailingNumber(const QByteArray& text);

// Bounds as the tool centre sees them: a drill reduces them to their centre,
// a positive offset grows every side, a negative one shrinks them and stops
// at the centre on an axis too small for it. Offset 0 changes nothing.
void AdjustBoundsForOffset(Rect2& bounds, float offset, bool isDrill);

// The first of count rows after current (before it, backwards) whose text
// the expression matches anywhere, wrapping round, the current row last.
// Without a current row (negative) the search starts at the first row
// forwards and at the last backwards. -1 when nothing matches.
int FindMatchingRow(int count, int current, bool forward, const QRegularExpression& expression,
    const std::function<QString(int row)>& textOf);

// The output transform that lays the design onto the machine by two
// targets: designFirst goes to machineFirst plus offset and the direction
// designFirst to designSecond turns onto machineFirst to machineSecond;
// scaled also stretches the design by the ratio of the two distances.
Matrix2 PrintAndCutTransform(const Point2& designFirst, const Point2& designSecond,
    const Point2& machineFirst, const Point2& machineSecond, bool scaled, const Point2& offset);

// A message as it is queued: trailing white space removed.
QString TrimTrailingSpace(const QString& text);

// Messages the protocol and its stream thread hand over from any thread,
// kept in arrival order until the GUI thread takes them.
class ProtocolMessageQueue : public ProtocolMsgCallback
{
public:
    struct Entry
    {
        QString text;
        qint32 code = 0;

        bool operator==(const Entry&) const = default;
    };

    // Any thread.
    void Post(qint32 code, const QString& text);
    void PostMessage(int code, const QString& text) override { Post(code, text); }
    // Everything queued so far, oldest first; the queue is empty afterwards.
    QList<Entry> TakeAll();
    // The oldest entry out of the queue; false when it is empty.
    bool TakeFirst(Entry& entry);

private:
    QMutex mutex;
    QList<Entry> entries;
};
