#pragma once

class NestingHost;

// Puts the nesting command's runner into the dialog factory under
// DialogNames::Nesting; the main window calls it once at start and outlives
// every run.
void RegisterNestingDialogs(NestingHost& host);

// Takes it out again, before the host goes.
void UnregisterNestingDialogs();
