// The protocol's messages: queued from any thread, shown on the GUI thread.

#include "mainwindow/MainWindow.h"

#include <QLabel>

void MainWindow::OnProtocolMessage(qint32 code, const QString& text)
{
    // Called from the stream thread too: nothing here may touch a widget.
    messageQueue.Post(code, text);
}
