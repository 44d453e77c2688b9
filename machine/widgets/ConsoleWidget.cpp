#include "machine/widgets/ConsoleWidget.h"

#include "machine/widgets/MachineDocksHost.h"
#include "ui_ConsoleWidget.h"

#include "CoreGui/laser/Protocol.h"
#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/Core_Theme.h"
#include "app/GCodeLineToHtml.h"
#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "machine/Core_MachineControl.h"

#include <QAction>
#include <QClipboard>
#include <QCursor>
#include <QEasingCurve>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// A template with one %1, filled with already escaped text.
QString Fill(const QString& pattern, const QString& escaped)
{
    return pattern.contains(QLatin1String("%1")) ? pattern.arg(escaped) : escaped;
}

} // namespace

ConsoleWidget::ConsoleWidget(MachineDocksHost* h, QWidget* parent)
    : QDockWidget(parent)
    , ui(std::make_unique<Ui::ConsoleWidget>())
    , host(h)
    , errorTemplate(QStringLiteral("<span style=\"color:darkred\">%1</span>"))
    , plainTemplate(QStringLiteral("<span style=\"color:black\">%1</span>"))
    , okTemplate(QStringLiteral("<span style=\"color:darkgreen\">%1</span>"))
    , statusTemplate(QStringLiteral("<span style=\"color:grey\">%1</span>"))
{
    ui->setupUi(this);
    setProperty("DockScrollsOwnContents", true);
    ui->teConsole->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("ConsoleBackground")));
    ui->alarmFrame->setMaximumHeight(0);
    ui->alarmFrame->hide();

    alarmAnimation = new QPropertyAnimation(ui->alarmFrame, "maximumHeight", this);
    alarmAnimation->setDuration(400);
    alarmAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    connect(alarmAnimation, &QPropertyAnimation::finished, this, &ConsoleWidget::onAlarmAnimationFinished);
    connect(ui->leConsoleEntry, &QLineEdit::returnPressed, this, &ConsoleWidget::sendConsoleCommand);
    connect(ui->teConsole->verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (followEnd) ui->teConsole->verticalScrollBar()->setValue(max);
    });
}

ConsoleWidget::~ConsoleWidget() = default;

void ConsoleWidget::RefreshTemplates()
{
    UiStyle& style = UiStyle::global();
    Core_Theme* theme = style.theme() ? style.theme() : theApp.theme;
    const qint64 hash = theme ? theme->hash() : 0;
    const float size = style.baseFontSize();
    // A NaN never equals anything, so it always reloads.
    if (templatesLoaded && hash == cachedThemeHash && size == cachedFontSize) return;
    ui->teConsole->setStyleSheet(style.styleSheet(QStringLiteral("ConsoleBackground")));
    const auto load = [&style](const char* role, QString& target) {
        const QString sheet = style.styleSheet(QLatin1String(role));
        if (sheet.contains(QLatin1String("%1"))) target = sheet;
    };
    load("ConsoleTextError", errorTemplate);
    load("ConsoleTextPlain", plainTemplate);
    load("ConsoleTextOK", okTemplate);
    load("ConsoleTextStatus", statusTemplate);
    cachedThemeHash = hash;
    cachedFontSize = size;
    templatesLoaded = true;
}

void ConsoleWidget::appendMessage(const QString& text, int code)
{
    RefreshTemplates();
    QString shown = text;
    if (shown.startsWith(QLatin1String("error:"))) shown.replace(0, 6, QStringLiteral("Error:"));

    QString html;
    switch (code) {
    case MsgCode_Info:
    case MsgCode_Status:
    case MsgCode_PauseRequest:
        html = Fill(plainTemplate, shown.toHtmlEscaped());
        ResetStatusLine();
        break;
    case MsgCode_Error:
    case MsgCode_JobEnded:
    case MsgCode_NotSent:
    case MsgCode_SizeMismatch:
    case MsgCode_WorkOffset:
        html = Fill(errorTemplate, shown.toHtmlEscaped());
        ResetStatusLine();
        break;
    case MsgCode_Ack:
        html = Fill(okTemplate, shown.toHtmlEscaped());
        ResetStatusLine();
        break;
    case MsgCode_CommandEcho:
        // The highlighter escapes the text itself.
        html = GCodeLineToHtml(text, false, false);
        ResetStatusLine();
        break;
    case MsgCode_StatusReport:
        if (isVerbose()) {
            html = Fill(statusTemplate, text.toHtmlEscaped());
            ResetStatusLine();
        } else {
            UpdateStatusLine(sentPart, text);
        }
        break;
    case MsgCode_RealtimeEcho:
        if (!isVerbose() && (sentPart.isEmpty() || sentPart.trimmed() == text.trimmed())) {
            UpdateStatusLine(text, replyPart);
            return;
        }
        html = Fill(plainTemplate, text.toHtmlEscaped());
        ResetStatusLine();
        ui->teConsole->appendHtml(html);
        sentPart = text;
        return;
    default:
        return;
    }
    if (!html.isEmpty()) ui->teConsole->appendHtml(html);
}

void ConsoleWidget::ResetStatusLine()
{
    sentPart.clear();
    replyPart.clear();
}

void ConsoleWidget::UpdateStatusLine(const QString& sent, const QString& reply)
{
    // The parts only grow until the line is reset, so a shorter reply
    // leaves no tail of the previous one behind.
    const auto padded = [](const QString& next, const QString& previous) {
        return next.size() < previous.size() ? next.leftJustified(previous.size(), QLatin1Char(' ')) : next;
    };
    const QString nextSent = padded(sent, sentPart);
    const QString nextReply = padded(reply, replyPart);
    const bool live = !sentPart.isEmpty() || !replyPart.isEmpty();
    QTextDocument* document = ui->teConsole->document();
    if (live && nextSent == sentPart && !replyPart.isEmpty()) {
        // The live line is still the last one (its text may hold the spaces
        // as non-breaking ones).
        const QTextBlock block = document->lastBlock();
        if (block.text().replace(QChar::Nbsp, QLatin1Char(' ')) == sentPart + replyPart) {
            // The same report again changes nothing; a new one replaces the
            // reply's text in its own format, without rebuilding the line.
            if (nextReply == replyPart) return;
            QTextCursor cursor(block);
            cursor.setPosition(block.position() + int(sentPart.size()));
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            const QTextCharFormat format = cursor.charFormat();
            cursor.insertText(nextReply, format);
            replyPart = nextReply;
            return;
        }
    }
    if (live) {
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.select(QTextCursor::BlockUnderCursor);
        cursor.removeSelectedText();
    }
    sentPart = nextSent;
    replyPart = nextReply;

    QString html;
    if (!sentPart.isEmpty()) html += Fill(plainTemplate, sentPart.toHtmlEscaped());
    if (!replyPart.isEmpty()) html += Fill(statusTemplate, replyPart.toHtmlEscaped());
    ui->teConsole->appendHtml(QStringLiteral("<span style=\"white-space:pre\">%1</span>").arg(html));
}

void ConsoleWidget::showAlarm(const QString& codeText, const QString& description, bool isAlarm)
{
    const QPixmap icon(isAlarm ? QStringLiteral(":/res/icons/icoAlertWarning64.png")
                               : QStringLiteral(":/res/icons/icoAlertCritical64.png"));
    if (!icon.isNull())
        ui->alarmIcon->setPixmap(icon.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    ui->alarmCode->setText(codeText);
    ui->alarmDesc->setText(description);
    const bool wasVisible = ui->alarmFrame->isVisible();
    // A new alarm waits for its own alarm state; an error's detail line
    // arriving for an open alarm banner keeps what was seen.
    if (!wasVisible || alarmClosing || (isAlarm && !alarmCard)) alarmStateSeen = false;
    if (!wasVisible || alarmClosing || isAlarm) alarmCard = isAlarm;
    ui->alarmStopHint->setText(alarmCard ? tr("Press Unlock in the job panel, or home the machine, to clear")
                                         : tr("Hit [Stop] button to clear"));

    alarmClosing = false;

    ui->container->setUpdatesEnabled(false);
    ui->alarmFrame->setMaximumHeight(QWIDGETSIZE_MAX);
    if (ui->alarmFrame->isHidden()) ui->alarmFrame->show();
    ui->container->layout()->activate();
    ui->alarmFrame->layout()->activate();
    alarmHeight = ui->alarmFrame->sizeHint().height();
    if (alarmHeight < 1) alarmHeight = 100;
    ui->alarmFrame->setMaximumHeight(wasVisible ? alarmHeight : 0);
    ui->container->layout()->activate();
    ui->container->setUpdatesEnabled(true);

    alarmAnimation->stop();
    if (wasVisible) {
        ui->alarmFrame->setMaximumHeight(alarmHeight);
        return;
    }
    followEnd = true;
    ScrollToEnd();
    alarmAnimation->setStartValue(0);
    alarmAnimation->setEndValue(alarmHeight);
    alarmAnimation->start();
}

void ConsoleWidget::followController(bool connected, bool inAlarm, const QString& advice)
{
    if (alarmClosing || ui->alarmFrame->isHidden()) return;
    // An error card follows the controller only once it saw it locked: an
    // error the lock caused ("error:9") clears with the lock, and says what
    // clears it; any other waits for Stop.
    if (!alarmCard && !inAlarm && !alarmStateSeen) return;
    if (!connected) {
        hideAlarm();
        return;
    }
    if (inAlarm) {
        alarmStateSeen = true;
        if (!advice.isEmpty() && ui->alarmStopHint->text() != advice) ui->alarmStopHint->setText(advice);
    } else if (alarmStateSeen) {
        hideAlarm();
    }
}

bool ConsoleWidget::hideAlarm()
{
    LastDeviceAlarm.clear();
    const bool visible = ui->alarmFrame->isVisible();
    if (!visible || alarmClosing) return visible;
    alarmClosing = true;
    alarmAnimation->stop();
    alarmAnimation->setStartValue(ui->alarmFrame->maximumHeight());
    alarmAnimation->setEndValue(0);
    alarmAnimation->start();
    return true;
}

void ConsoleWidget::onAlarmAnimationFinished()
{
    if (alarmClosing) {
        alarmClosing = false;
        ui->alarmFrame->setMaximumHeight(0);
        ui->alarmFrame->hide();
    } else if (followEnd) {
        ScrollToEnd();
        followEnd = false;
    }
}

void ConsoleWidget::ScrollToEnd()
{
    QScrollBar* bar = ui->teConsole->verticalScrollBar();
    bar->setValue(bar->maximum());
}

bool ConsoleWidget::isVerbose() const
{
    return ui->cbVerbose->isChecked();
}

void ConsoleWidget::SetConsoleEnabled(bool enabled)
{
    ui->container->setEnabled(enabled);
}

void ConsoleWidget::Retranslate()
{
    // The form's texts come back; a banner that is showing keeps its own.
    const QString code = ui->alarmCode->text();
    const QString description = ui->alarmDesc->text();
    const QString hint = ui->alarmStopHint->text();
    ui->retranslateUi(this);
    if (ui->alarmFrame->isVisible()) {
        ui->alarmCode->setText(code);
        ui->alarmDesc->setText(description);
        ui->alarmStopHint->setText(hint);
    }
}

void ConsoleWidget::sendConsoleCommand()
{
    const QString text = ui->leConsoleEntry->text();
    if (host) host->PostProtocolMessage(0, text);
    // Characters outside Latin-1 go out as '?'.
    const QByteArray bytes = text.toLatin1() + '\n';
    Protocol* protocol = theApp.protocol;
    if (!protocol) return;
    ui->leConsoleEntry->clear();
    if (protocol->SendRawCommand(bytes, false)) return;
    // Echoed above, a line refused would pass for one sent.
    QString why;
    if (!protocol->IsConnected())
        why = tr("Not sent: the controller is not connected.");
    else if (!protocol->ControllerAnswered())
        why = tr("Not sent: the controller does not answer. Send it again once it does.");
    // Held, a line would go with every other at the next Resume.
    else if (protocol->IsPaused())
        why = tr("Not sent: the machine is paused. Press Resume (or Stop), then send it again.");
    else if (IsJobStreaming(protocol))
        why = tr("Not sent: a job is running. Send it again once the job has ended.");
    else if (protocol->IsBusy())
        why = tr("Not sent: the controller is busy with a command, or has yet to answer one sent before. "
                 "Send it again once it is idle.");
    // Some flavours write no empty line, by design.
    else if (!text.trimmed().isEmpty())
        why = tr("Not sent: the controller did not take the line. Send it again.");
    if (!why.isEmpty() && host) host->PostProtocolMessage(MsgCode_NotSent, why);
}

void ConsoleWidget::on_cbVerbose_stateChanged(int arg1)
{
    if (host) host->SetConsoleVerbose(arg1 != 0);
}

void ConsoleWidget::ClearConsole()
{
    ui->teConsole->clear();
    ResetStatusLine();
}

void ConsoleWidget::on_teConsole_customContextMenuRequested(const QPoint&)
{
    auto* menu = new QMenu(this);
    QAction* copy = menu->addAction(tr("Copy"));
    copy->setEnabled(ui->teConsole->textCursor().hasSelection());
    connect(copy, &QAction::triggered, ui->teConsole, &QPlainTextEdit::copy);
    connect(
        menu->addAction(tr("Select All")), &QAction::triggered, ui->teConsole, &QPlainTextEdit::selectAll);
    connect(menu->addAction(tr("Clear Console")), &QAction::triggered, this, [this] { ClearConsole(); });
    connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
    menu->popup(QCursor::pos());
}
