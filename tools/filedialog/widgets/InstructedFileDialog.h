#pragma once

#include "tools/filedialog/FileDialogAnswer.h"

// Shows the open or save dialog the instructions describe and waits for it.
// The owner window, where it is an X11 window, becomes the dialog's transient
// parent; elsewhere it is ignored.
FileDialogChoice ShowInstructedFileDialog(const FileDialogInstructions& instructions);
