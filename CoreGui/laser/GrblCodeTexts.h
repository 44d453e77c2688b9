#pragma once

#include <QString>

// What a Grbl 1.1 "error:N" or "ALARM:N" reply means, in English (the callers
// translate it); empty for a code the firmware does not document.
QString GrblErrorText(int code);
QString GrblAlarmText(int code);
