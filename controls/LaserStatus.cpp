#include "controls/LaserStatus.h"

#include "controls/MainWindowPanelHost.h"
#include "controls/ReadoutSlot.h"
#include "ui_LaserStatus.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

QString tag(const char* text, const char* disambiguation)
{
    return QCoreApplication::translate("laserstatus", text, disambiguation);
}

// "m:ss" below an hour, else "h:mm:ss".
QString clockText(qint32 seconds)
{
    const qint32 h = seconds / 3600;
    const qint32 m = seconds / 60 - 60 * h;
    const qint32 s = seconds % 60;
    const QChar zero(u'0');
    if (h < 1) return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, zero);
    return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, zero).arg(s, 2, 10, zero);
}

} // namespace

LaserStatus::LaserStatus(QWidget* parent)
    : QFrame(parent)
    , ui(std::make_unique<Ui::LaserStatus>())
{
    ui->setupUi(this);
    // The elapsed time changes the line each second: it lays out its own
    // slot, not the window.
    new ReadoutSlot(ui->lblStatus, ui->lblStatus->parentWidget());
    // Filled with the window's colour, which is what lies under it: a new
    // value of the bar or a new elapsed time repaints from this frame, not
    // from the panel and the window behind it as well.
    setAutoFillBackground(true);
}

LaserStatus::~LaserStatus() = default;

QString LaserStatus::stateText(int state)
{
    switch (state) {
    case 0:
        return tag("Disconnected", "laser is not connected");
    case 1:
        return tag("Ready", "laser is connected and idle");
    case 2:
        return tag("Busy", "laser is busy or working");
    case 3:
        return tag("Framing", "laser is moving in a frame around the job");
    case 4:
        return tag("Not Responding", "link is up but the laser is not answering");
    case 5:
        return tag("Moving", "an external axis is moving into position");
    default:
        return tag("Unknown", "laser status is unknown");
    }
}

void LaserStatus::setState(int newState)
{
    if (newState == shownState) return;
    state = newState;
    refresh();
}

void LaserStatus::setTimes(float elapsed, float second)
{
    const auto elapsedRounded = static_cast<qint32>(std::lround(elapsed));
    if (elapsedRounded == shownElapsed) return;
    elapsedSeconds = elapsedRounded;
    secondSeconds = static_cast<qint32>(std::lround(second));
    refresh();
}

void LaserStatus::setProgress(float fraction)
{
    // A fraction outside 0 to 1 (or none at all) would not fit the bar.
    const float bounded = std::isfinite(fraction) ? std::clamp(fraction, 0.0f, 1.0f) : 0.0f;
    const auto value = static_cast<qint32>(bounded * 1000.0f);
    if (value == progressValue) return;
    ui->progressBar->setValue(value);
    progressValue = value;
}

void LaserStatus::setPrintAndCut(bool on, bool scaled)
{
    if (on == printAndCut && scaled == printAndCutScaled) return;
    printAndCut = on;
    printAndCutScaled = scaled;
    if (on) mirrorOutput = false;
    refresh();
}

void LaserStatus::setAutoFeed(bool on)
{
    if (on == autoFeed) return;
    autoFeed = on;
    refresh();
}

void LaserStatus::setMirrorOutput(bool on)
{
    if (on == mirrorOutput) return;
    mirrorOutput = on;
    refresh();
}

void LaserStatus::setOverrideText(const QString& text)
{
    if (text == overrideText) return;
    overrideText = text;
    refresh();
}

void LaserStatus::refresh()
{
    QString text = stateText(state);

    MainWindowPanelHost* host = MainWindowPanelHost::instance();
    if (state == 2) {
        if (!progressShown) {
            ui->progressBar->show();
            progressShown = true;
            if (host) host->EnableJobControls(false);
        }
    } else if (progressShown) {
        ui->progressBar->hide();
        progressShown = false;
        if (host) {
            // Cleared first: while it is set the main window keeps the controls as they are.
            host->setJobPanelHoming(false);
            host->EnableJobControls(true);
        }
    }

    if (!overrideText.isEmpty()) text = overrideText;

    QString line = text;
    if (elapsedSeconds != -1) {
        line = QStringLiteral("%1 : %2").arg(text, clockText(elapsedSeconds));
        if (secondSeconds != -1)
            line += QStringLiteral(" (%1%2)").arg(
                secondSeconds < 0 ? QStringLiteral("-") : QString(), clockText(std::abs(secondSeconds)));
    }

    const QString gap = QStringLiteral("    ");
    if (printAndCut && elapsedSeconds == -1) {
        line += gap + tag("(Print & Cut)", "print and cut mode is enabled");
        if (!printAndCutScaled)
            line += QLatin1Char(' ') + tag("(Unscaled)", "print and cut scaling is disabled");
    }
    if (mirrorOutput && elapsedSeconds == -1)
        line += gap + tag("(Mirror output)", "Mirrored output enabled for rotary");
    if (autoFeed) line += gap + tag("(Auto Feed)", "automatic feed mode is enabled");

    ui->lblStatus->setText(line);
    shownState = state;
    shownElapsed = elapsedSeconds;
}
