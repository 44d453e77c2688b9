#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

class Shape;
class TextShape;

// Lays out every text of the trees that is not laid out yet (a group's
// members however deep, walked with a stack of its own), in order, with the
// budget that counts for this thread (ImportBudget::Counting); a text with
// the same inputs as one laid out before takes its outline, and costs the
// characters it shows. Once the budget stops, the text it stopped and every
// text after it are taken out of their groups and discarded, and the groups
// they leave empty go with them. A root itself is never discarded
// here: the caller, who holds it, is told which roots should not stay. An
// allocation that fails while a text is laid out leaves the trees whole.
struct TextLayoutSteps
{
    // Takes a shape out for good; null leaves it out with LeaveOutShape.
    std::function<void(Shape*)> discard;
    // Told before each text how many were laid out of how many.
    std::function<void(qint64 done, qint64 total)> progress;
};
struct TextsLeftOut
{
    qint64 texts = 0;
    // The roots that were texts left out, or lost every member.
    QList<Shape*> roots;
};
TextsLeftOut LayOutTexts(const QList<Shape*>& roots, const TextLayoutSteps& steps = {});

// Lays out a text brought in by itself (a pasted text) within the bounds a
// reading of its characters has (a budget of its own): whole, whole but
// unwelded (its weld would take more work than it may), or not at all (its
// outline would hold more, or take more work: it is then left unfinished,
// for the caller to refuse).
enum class PastedLayout
{
    Whole,
    Unwelded,
    TooCostly,
};
PastedLayout LayOutPastedText(TextShape& text);
