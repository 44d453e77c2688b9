/*
 * Reads a position line that starts with "X:" and hands its axes to the tool model as both
 * positions at once. Words that are too short or hold no number are skipped. X and Y take ySign; Z
 * and A do not.
 */
#include "CoreGui/laser/Protocol_GCode_Thread_Marlin.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "core/AppContext.h"
#include "core/ToolState.h"

void Protocol_GCode_Thread_Marlin::ParseStatus(const QByteArray& line)
{
    if (!line.startsWith("X:")) return;
    AxisPosition pos;
    const float s = protocol->ySign;
    for (const QByteArray& word : line.split(' ')) {
        if (word.isEmpty()) continue;
        // In "X:10.00 Y:5.00 Count X:800", reading on past Count would replace 10 with 800.
        if (word.size() == 5 && word.toUpper() == "COUNT") break;
        if (word.size() < 3) continue;
        bool ok = false;
        const float v = word.mid(2).toFloat(&ok);
        if (!ok) continue;
        switch (word[0]) {
        case 'X':
            pos.x = { v * s, true };
            break;
        case 'Y':
            pos.y = { v * s, true };
            break;
        case 'Z':
            pos.z = { v, true };
            break;
        case 'A':
            pos.u = { v, true };
            break;
        default:
            break;
        }
    }
    theApp.toolModel.state().UpdateBothPositions(pos, this);
}
