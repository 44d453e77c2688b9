#pragma once

// Keeps the computer from sleeping while a job streams to a machine, through
// the desktop's inhibit service when the session has one; without it nothing
// happens. Called with false when a job starts and with true when it ends; a
// second start without an end in between inhibits once.
void SetJobPowerMode(bool finished);

// True while this process holds a sleep inhibition.
bool JobPowerInhibited();

// The timer resolution of the platform is fine already; kept so that start-up
// and shutdown have one place for it.
void LoadTimerFunctions();
void UnloadTimerFunctions();
