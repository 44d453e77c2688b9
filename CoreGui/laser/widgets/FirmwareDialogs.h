#pragma once

class QWidget;

// The networked flavours' firmware message boxes and their target file-name
// question (the registered "GetTargetFilenameDialog") over parent; the main
// window installs them once.
void UseFirmwareDialogs(QWidget* parent);
