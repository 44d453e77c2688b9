#pragma once

#include <QCoreApplication>
#include <QString>

class QAction;
class QLabel;
class QStatusBar;

// What the print-and-cut alignment shows: the two commands that align the
// output to the targets, and the command whose picture says it is on.
struct PrintAndCutActions
{
    QAction* alignScaled = nullptr;
    QAction* alignUnscaled = nullptr;
    QAction* printAndCut = nullptr;
};

// The status bar's messages: the tools' highlighted message in the status
// label, and the indicator of the special output modes the device has on.
class StatusMessages
{
    // The texts keep the window's translation context.
    Q_DECLARE_TR_FUNCTIONS(MainWindow)

public:
    StatusMessages(QStatusBar& bar, QLabel& status, QLabel& modes, const PrintAndCutActions& printAndCut)
        : bar(bar)
        , status(status)
        , modes(modes)
        , printAndCut(printAndCut)
    {
    }

    // A short message of a tool; highlight draws attention to it.
    void ShowHighlit(const QString& text, bool highlight);
    // Only a tool's own message goes; a status text of the device stays.
    void ClearHighlit();
    bool HighlitShown() const { return highlitShown; }

    // Rotary, split marking and cylinder correction as the current protocol
    // reports them, and print and cut while the output is aligned to the
    // targets.
    void UpdateModeIndicators();

private:
    QStatusBar& bar;
    QLabel& status;
    QLabel& modes;
    PrintAndCutActions printAndCut;
    bool highlitShown = false;
};
