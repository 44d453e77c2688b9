#pragma once

#include "app/widgets/InputHold.h"
#include "cnc/CutBuildReporter.h"

#include <QPointer>

#include <optional>

class QProgressDialog;
class QWidget;

// The application's face of a job build: a modal progress dialog with a
// cancel button and the program's message boxes at the end. From Start to
// Finish the user's input is held off the other windows: the build holds the
// project's operations and shapes while its dialog runs the event loop.
class CutBuildDialogs : public CutBuildReporter
{
public:
    // parent: the main window; null uses the published main window widget.
    explicit CutBuildDialogs(QWidget* parent = nullptr);
    ~CutBuildDialogs();
    CutBuildDialogs(const CutBuildDialogs&) = delete;
    CutBuildDialogs& operator=(const CutBuildDialogs&) = delete;

    void Start(int maximum) override;
    void SetValue(int value) override;
    void SetLabel(const QString& text) override;
    bool WasCanceled() override;
    void Finish() override;

    void ShowCritical(const QString& title, const QString& text) override;
    bool AskCritical(const QString& title, const QString& text) override;
    int AskWarningChoice(const QString& title, const QString& text, const QString& first,
        const QString& second, const QString& third) override;
    bool AskWarningTwoButtons(
        const QString& title, const QString& text, const QString& accept, const QString& reject) override;

    QProgressDialog* dialog() const { return progress; }

private:
    QWidget* parent;
    QPointer<QProgressDialog> progress;
    std::optional<InputHold> hold;
};
