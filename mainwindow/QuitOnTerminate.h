#pragma once

class QObject;

// A termination request (SIGTERM, SIGINT) closes the main window as the user
// would, so the program shuts down in order and saves what it keeps on exit.
void InstallQuitOnTerminate(QObject* parent);
