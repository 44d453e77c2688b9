#pragma once

#include <QString>

// What the console and the macros dock ask of the window that holds them;
// the main window sits above this library and implements it.
class MachineDocksHost
{
public:
    virtual ~MachineDocksHost() = default;

    // Queues a message as the protocol posts its own (ProtocolMsgCallback):
    // the window's next tick shows it in the console, in queue order.
    virtual void PostProtocolMessage(int code, const QString& text) = 0;
    // The console's "Show all" switch: the current protocol reports the
    // G-code lines and bytes it sends while on.
    virtual void SetConsoleVerbose(bool on) = 0;
};
