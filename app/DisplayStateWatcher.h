#pragma once

#include <QObject>

// Follows the desktop's screen saver over the session bus, where one runs:
// an active screen saver counts as the display being off. Without a session
// bus or a screen-saver service nothing is ever reported.
class DisplayStateWatcher : public QObject
{
    Q_OBJECT
public:
    explicit DisplayStateWatcher(QObject* parent = nullptr);
    bool listening() const { return m_listening; }

signals:
    // 1 on, 0 off.
    void displayStateChanged(int state);

private slots:
    void screenSaverActiveChanged(bool active);

private:
    bool m_listening = false;
};
