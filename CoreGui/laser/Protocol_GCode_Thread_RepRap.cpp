/*
 * Reads a RepRapFirmware position line and passes user and machine coordinates to the tool model.
 * One pass over the words drives a small state machine that starts in User and moves forward at
 * the words Count, Machine and Bed. User values are found by their axis letter, machine values by
 * their place in the list. Both positions live until the loop ends, because only then is it known
 * whether the line had a machine part.
 */
#include "CoreGui/laser/Protocol_GCode_Thread_RepRap.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "core/AppContext.h"
#include "core/ToolState.h"

void Protocol_GCode_Thread_RepRap::ParseStatus(const QByteArray& line)
{
    if (!line.startsWith("X:")) return;
    enum
    {
        User,
        Counts,
        Machine,
        Ignore
    } mode
        = User;
    AxisPosition user, machine;
    const float s = protocol->ySign;
    int index = 0;
    bool machineComplete = false;
    for (const QByteArray& word : line.split(' ')) {
        if (word.isEmpty()) continue;
        switch (mode) {
        case User:
            if (word == "Count") {
                mode = Counts;
            } else if (word == "Machine") {
                mode = Machine;
                index = 0;
            } else if (word == "Bed") {
                mode = Ignore;
            } else if (word.size() > 2 && word[1] == ':') {
                bool ok = false;
                const float v = word.mid(2).toFloat(&ok);
                // This break leaves the mode switch, so a bad number costs only its own word.
                if (!ok) break;
                switch (word[0]) {
                case 'X':
                    user.x = { v * s, true };
                    break;
                case 'Y':
                    user.y = { v * s, true };
                    break;
                case 'Z':
                    user.z = { v, true };
                    break;
                case 'E':
                    user.u = { v, true };
                    break;
                default:
                    break;
                }
            }
            break;
        // The numbers after Count are not coordinates and are dropped until Machine or Bed
        // appears.
        case Counts:
            if (word == "Machine") {
                mode = Machine;
                index = 0;
            } else if (word == "Bed") {
                mode = Ignore;
            }
            break;
        case Machine: {
            if (word == "Bed") {
                mode = Ignore;
                break;
            }
            bool ok = false;
            const float v = word.toFloat(&ok);
            if (ok) {
                switch (index) {
                case 0:
                    machine.x = { v * s, true };
                    break;
                case 1:
                    machine.y = { v * s, true };
                    break;
                case 2:
                    machine.z = { v, true };
                    break;
                case 3:
                    machine.u = { v, true };
                    break;
                default:
                    break;
                }
            }
            if (index >= 2) machineComplete = true;
            // The index moves on even when a word does not parse, so the numbers after it keep
            // their own axis: in "Machine 1 x 3", 3 is still Z.
            ++index;
            break;
        }
        case Ignore:
            break;
        }
    }
    ToolState& tool = theApp.toolModel.state();
    // Without a machine part the user values serve as both positions.
    if (machineComplete) {
        tool.UpdatePosition(user, 2, this);
        tool.UpdatePosition(machine, 1, this);
    } else {
        tool.UpdateBothPositions(user, this);
    }
}
