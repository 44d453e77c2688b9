#pragma once

#include "CoreGui/laser/Protocol_GCode_Base.h"

#include <QByteArray>
#include <QList>

// Cuts a job at its "@P" (pause with a message) and "@T" (tool probe) lines:
// chunk i is followed by directive i; a rest after the last directive is the
// last chunk.
QList<QByteArray> SplitJobAtDirectives(const QByteArray& gcode, QList<JobDirective>& directives);
