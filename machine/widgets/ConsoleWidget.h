#pragma once

#include <QDockWidget>
#include <QString>

#include <memory>

class MachineDocksHost;
class QPoint;
class QPropertyAnimation;

namespace Ui {
class ConsoleWidget;
}

// The "Console" dock: the traffic and messages of the current protocol, an
// entry line whose lines go to the controller as raw commands, and a banner
// that slides open when the controller reports an alarm or an error. The
// user closes an error's banner (the job panel's Stop button); an alarm's
// folds once the controller is out of its alarm (the user unlocked or homed
// it, or reset it at the machine) or the link is gone. GUI thread only.
class ConsoleWidget : public QDockWidget
{
    Q_OBJECT
public:
    // host may be null: typed lines are then neither echoed nor sent.
    explicit ConsoleWidget(MachineDocksHost* host, QWidget* parent = nullptr);
    ~ConsoleWidget() override;

    // One queued protocol message, by its ProtocolMsgCallback code.
    void appendMessage(const QString& text, int code);
    // Opens the banner, or only updates its texts while it is open.
    void showAlarm(const QString& codeText, const QString& description, bool isAlarm);
    // Clears the pending device alarm and folds the banner away; whether
    // the banner was visible.
    bool hideAlarm();
    // The window's tick: the controller's state as the protocol reports it,
    // and the job panel's advice about its lock. An alarm's banner, and an
    // error's banner shown while the controller is locked, shows the advice,
    // and folds once the alarm state it saw has ended or the link is down.
    void followController(bool connected, bool inAlarm, const QString& advice);
    bool isVerbose() const;
    // The view, the banner, the switch and the entry line as one block.
    void SetConsoleEnabled(bool enabled);
    void Retranslate();
    // The banner is folding away.
    bool IsAlarmClosing() const { return alarmClosing; }

public slots:
    void sendConsoleCommand();

private slots:
    void on_cbVerbose_stateChanged(int arg1);
    void on_teConsole_customContextMenuRequested(const QPoint& pos);
    void onAlarmAnimationFinished();

private:
    void RefreshTemplates();
    void ResetStatusLine();
    // Rewrites the one live line at the end of the view.
    void UpdateStatusLine(const QString& sent, const QString& reply);
    void ClearConsole();
    void ScrollToEnd();

    std::unique_ptr<Ui::ConsoleWidget> ui;
    MachineDocksHost* host = nullptr;
    QPropertyAnimation* alarmAnimation = nullptr;
    int alarmHeight = 0;
    bool alarmClosing = false;
    bool followEnd = false;
    // The banner shows an alarm (not an error), and the controller was seen
    // in its alarm state since the banner opened.
    bool alarmCard = false;
    bool alarmStateSeen = false;

    QString errorTemplate;
    QString plainTemplate;
    QString okTemplate;
    QString statusTemplate;
    bool templatesLoaded = false;
    qint64 cachedThemeHash = 0;
    float cachedFontSize = 0.0f;

    QString sentPart;
    QString replyPart;
};
