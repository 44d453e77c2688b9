#pragma once

namespace Ui {
class MainWindow;
}

// Checks the form's action of the tool mode (ToolMode numbers) and unchecks
// every other tool action; a mode without an action leaves them all
// unchecked.
void CheckToolAction(Ui::MainWindow& ui, int toolMode);
