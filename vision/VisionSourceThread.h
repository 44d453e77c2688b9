#pragma once

class QThread;

// Ends a source's worker thread after its devices have gone: the workers'
// queued destruction runs first, then the thread quits and is waited for
// without a time limit, and is deleted.
void finishSourceThread(QThread* thread);
