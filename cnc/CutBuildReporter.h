#pragma once

#include <QString>

// Where a job build shows its progress and asks its end-of-build questions.
// The application drives a modal progress dialog and message boxes; tests
// record the calls and answer them.
class CutBuildReporter
{
public:
    virtual void Start(int maximum) = 0;
    virtual void SetValue(int value) = 0;
    virtual void SetLabel(const QString& text) = 0;
    // Also gives the user interface a chance to process pending events.
    virtual bool WasCanceled() = 0;
    virtual void Finish() = 0;

    virtual void ShowCritical(const QString& title, const QString& text) = 0;
    // Yes is the default answer.
    virtual bool AskCritical(const QString& title, const QString& text) = 0;
    // Answers 0 (first), 1 (second, also default and Escape) or 2 (third).
    virtual int AskWarningChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third)
        = 0;
    // True when the first button is taken.
    virtual bool AskWarningTwoButtons(
        const QString& title, const QString& text, const QString& accept, const QString& reject)
        = 0;

protected:
    ~CutBuildReporter() = default;
};
