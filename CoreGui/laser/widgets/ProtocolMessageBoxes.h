#pragma once

#include <QString>

class Protocol_GCode_Custom;
class QWidget;

// A Yes/No question with No as the default, as the protocols ask it.
bool AskProtocolYesNo(QWidget* parent, const QString& title, const QString& text);

// The protocol's questions (a job its flavour cannot stream with tool probes,
// a finish position outside the work area) go to message boxes over parent.
void UseMessageBoxes(Protocol_GCode_Custom& protocol, QWidget* parent);
