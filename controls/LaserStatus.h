#pragma once

#include <QFrame>

#include <memory>

namespace Ui {
class LaserStatus;
}

// The one-line machine status at the top of the job panel: what the machine
// does, the elapsed job time with a second time value, the mode tags, and a
// progress bar while a job runs. The job panel calls the setters on every
// tick of the main window's timer, so each compares with what is shown and
// the text is rebuilt only on a change. Entering the busy state (2) disables
// the job panel's controls through the main window; leaving it clears the
// homing flag and enables them again.
class LaserStatus : public QFrame
{
    Q_OBJECT

public:
    explicit LaserStatus(QWidget* parent = nullptr);
    ~LaserStatus() override;

    // 0 disconnected, 1 ready, 2 busy, 3 framing, 4 not responding, 5 moving.
    void setState(int state);
    // Seconds, rounded to whole ones; -1 shows no time. A change of the
    // second value alone is not shown until the elapsed time changes.
    void setTimes(float elapsed, float second);
    // 0 to 1; the bar moves in thousandths.
    void setProgress(float fraction);
    // Print-and-cut on also turns the mirror-output tag off.
    void setPrintAndCut(bool on, bool scaled);
    void setAutoFeed(bool on);
    void setMirrorOutput(bool on);
    // Shown instead of the state's text while not empty.
    void setOverrideText(const QString& text);
    // Rebuilds the line, also to translate it again.
    void refresh();

    static QString stateText(int state);

private:
    std::unique_ptr<Ui::LaserStatus> ui;
    qint32 state = -1;
    QString overrideText;
    qint32 elapsedSeconds = 0;
    qint32 secondSeconds = 0;
    bool printAndCut = false;
    bool printAndCutScaled = false;
    bool autoFeed = false;
    bool mirrorOutput = false;
    bool progressShown = true;
    qint32 shownState = -1;
    qint32 progressValue = 0;
    qint32 shownElapsed = 0;
};
