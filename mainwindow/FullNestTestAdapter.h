#pragma once

#include "mainwindow/commands/FullNestTestRun.h"

#include <memory>

// The unattended test run's session over the wizard's job and nesting session.
std::unique_ptr<FullNestTestSession> MakeFullNestTestSession();
