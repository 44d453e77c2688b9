/*
 * Computes small job results purely from the values passed in, apart from the message queue, which
 * keeps state between calls. The functions work independently, except that Post trims each text
 * before queueing it. One mutex guards the queue's list, so posting and taking may happen on
 * different threads.
 */
#include "mainwindow/JobHelpers.h"

#include <QMutexLocker>
#include <QRegularExpression>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <utility>

// Two backward scans bracket the last digit run: in "part2-07.nc" they stop around "07", which
// becomes "08", while the 2 stays.
QByteArray IncrementTrailingNumber(const QByteArray& text)
{
    qsizetype end = text.size();
    while (end > 0 && !std::isdigit(static_cast<unsigned char>(text.at(end - 1))))
        --end;
    if (end == 0) return text;
    qsizetype start = end;
    while (start > 0 && std::isdigit(static_cast<unsigned char>(text.at(start - 1))))
        --start;
    const QByteArray run = text.mid(start, end - start);
    bool ok = false;
    const qint64 value = run.toLongLong(&ok);
    if (!ok || value > std::numeric_limits<qint32>::max()) return text;
    QByteArray next = QByteArray::number(value + 1);
    if (next.size() < run.size()) next.prepend(QByteArray(run.size() - next.size(), '0'));
    QByteArray result = text;
    result.replace(start, run.size(), next);
    return result;
}

void AdjustBoundsForOffset(Rect2& bounds, float offset, bool isDrill)
{
    if (offset == 0.0f) return;
    const Point2 centre(bounds.x + bounds.width * 0.5f, bounds.y + bounds.height * 0.5f);
    if (isDrill) {
        bounds = Rect2::FromPoint(centre);
        return;
    }
    if (offset > 0.0f) {
        bounds.Inflate(offset);
        return;
    }
    const float c = -offset;
    const float hw = bounds.width * 0.5f;
    const float hh = bounds.height * 0.5f;
    // Strict on both axes, so this plain shrink leaves some width and height. Bounds of 10 by 4
    // with offset -3 fail on height (3 against 2) and collapse below to 4 by 0 about the centre.
    if (c < hw && c < hh) {
        bounds.Inflate(offset);
        return;
    }
    const float nhw = std::max(hw - c, 0.0f);
    const float nhh = std::max(hh - c, 0.0f);
    bounds = Rect2::FromCoords(centre.x - nhw, centre.y - nhh, centre.x + nhw, centre.y + nhh);
}

int FindMatchingRow(int count, int current, bool forward, const QRegularExpression& expression,
    const std::function<QString(int row)>& textOf)
{
    if (count <= 0 || !expression.isValid()) return -1;
    const int step = forward ? 1 : -1;
    const int start = current >= 0 ? current : (forward ? -1 : count);
    for (int i = 1; i <= count; ++i) {
        // The remainder keeps the sign of a negative sum, so count is added before the second one:
        // backwards from row 0 of 5, -1 becomes 4.
        const int row = (count + (start + step * i) % count) % count;
        if (expression.match(textOf(row)).hasMatch()) return row;
    }
    return -1;
}

Matrix2 PrintAndCutTransform(const Point2& designFirst, const Point2& designSecond,
    const Point2& machineFirst, const Point2& machineSecond, bool scaled, const Point2& offset)
{
    const Point2 v = designSecond - designFirst;
    const Point2 w = machineSecond - machineFirst;
    const float a1 = std::atan2(v.y, v.x);
    const float a2 = std::atan2(w.y, w.x);
    Matrix2 a(Point2(-designFirst.x, -designFirst.y));
    Matrix2 b;
    b.Rotate(a1 - a2);
    if (scaled) {
        const float lv = v.Length();
        const float lw = w.Length();
        // Coinciding design targets give no length to divide by, so the scale is then left out.
        if (lv > 0.0f) a.ScaleAll(lw / lv);
    }
    Matrix2 t = Matrix2::Multiply(a, b);
    // The two moves add up to machineFirst plus offset.
    t.Translate(designFirst);
    t.Translate(Point2(machineFirst.x - designFirst.x + offset.x, machineFirst.y - designFirst.y + offset.y));
    return t;
}

QString TrimTrailingSpace(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

void ProtocolMessageQueue::Post(qint32 code, const QString& text)
{
    Entry entry { TrimTrailingSpace(text), code };
    const QMutexLocker lock(&mutex);
    entries.append(std::move(entry));
}

QList<ProtocolMessageQueue::Entry> ProtocolMessageQueue::TakeAll()
{
    const QMutexLocker lock(&mutex);
    // Swapping the list out under the lock puts a message posted meanwhile in this batch or the
    // next, never both.
    return std::exchange(entries, {});
}

bool ProtocolMessageQueue::TakeFirst(Entry& entry)
{
    const QMutexLocker lock(&mutex);
    if (entries.isEmpty()) return false;
    entry = entries.takeFirst();
    return true;
}
