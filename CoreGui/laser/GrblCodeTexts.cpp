/*
 * Two stateless lookups from a reply number to its explanation. Errors and alarms are numbered
 * separately: 9 means locked-out G-code in one and a failed search for the limit switch in the
 * other. The caller must therefore choose the function by the reply's prefix, as the number alone
 * does not tell them apart.
 */
#include "CoreGui/laser/GrblCodeTexts.h"

// The meanings of Grbl 1.1's "error:N" and "ALARM:N" replies, after the
// firmware's documented code list. The firmware itself sends only the numbers.
QString GrblErrorText(int code)
{
    // Each case returns directly, so no break is needed and a new code can be added anywhere in
    // the list.
    switch (code) {
    case 1:
        return QStringLiteral("G-code words consist of a letter and a value. Letter was not found.");
    case 2:
        return QStringLiteral("Numeric value format is not valid or missing an expected value.");
    case 3:
        // Plain quotes surround the dollar sign here, but codes 8 and 12 use typographic ones, so
        // one search or comparison does not find all three.
        return QStringLiteral("Grbl '$' system command was not recognized or supported.");
    case 4:
        return QStringLiteral("Negative value received for an expected positive value.");
    case 5:
        // This reply concerns the same setting as code 10: without homing Grbl has no reliable
        // machine position to check soft limits against.
        return QStringLiteral("Homing cycle is not enabled in your Grbl settings.");
    case 6:
        return QStringLiteral("Minimum step pulse time must be greater than 3usec.");
    case 7:
        return QStringLiteral("EEPROM read failed. Reset and restored to default values.");
    case 8:
        // The curly quotes are written as escapes, which keeps the source plain ASCII whatever
        // encoding the compiler assumes. The en dash in code 27 and the apostrophe in code 36 are
        // written the same way.
        return QStringLiteral("Grbl \u2018$\u2019 command cannot be used unless Grbl is IDLE. Ensures smooth "
                              "operation during a job.");
    case 9:
        // Typically follows an alarm: Grbl refuses G-code until it is unlocked or homed, so every
        // further line of a job can bring this same reply.
        return QStringLiteral("G-code locked out during alarm or jog state.");
    case 10:
        return QStringLiteral("Soft limits cannot be enabled without homing also enabled.");
    case 11:
        return QStringLiteral("Max characters per line exceeded. Line was not processed and executed.");
    case 12:
        return QStringLiteral(
            "(Compile Option) Grbl \u2018$\u2019 setting value exceeds the maximum step rate supported.");
    case 13:
        return QStringLiteral("Safety door detected as opened and door state initiated.");
    case 14:
        return QStringLiteral(
            "(Grbl-Mega Only) Build info or startup line exceeded EEPROM line length limit.");
    case 15:
        // Only the jog is refused; unlike a job move beyond the travel, which ends in alarm 2, it
        // does not lock the controller.
        return QStringLiteral("Jog target exceeds machine travel. Command ignored.");
    case 16:
        return QStringLiteral("Jog command with no \u2018=\u2019 or contains prohibited G-code.");
    case 17:
        return QStringLiteral("Laser mode requires PWM output.");
    // Codes 18 and 19 have no case here, so they end in the default branch like any unknown
    // number.
    case 20:
        return QStringLiteral("Unsupported or invalid G-code command found in block.");
    case 21:
        return QStringLiteral("More than one G-code command from same modal group found in block.");
    case 22:
        return QStringLiteral("Feed rate has not yet been set or is undefined.");
    case 23:
        return QStringLiteral("G-code command in block requires an integer value.");
    case 24:
        // Adjacent literals are joined without a separator, so the blank at the end of the first
        // part is needed to keep the words apart.
        return QStringLiteral("Two G-code commands that both require the use of the XYZ axis words were "
                              "detected in the block.");
    case 25:
        return QStringLiteral("A G-code word was repeated in the block.");
    case 26:
        return QStringLiteral("A G-code command implicitly or explicitly requires XYZ axis words in the "
                              "block, but none were detected.");
    case 27:
        return QStringLiteral("N line number value is not within the valid range of 1 \u2013 9,999,999.");
    case 28:
        return QStringLiteral(
            "A G-code command was sent, but is missing some required P or L value words in the line.");
    case 29:
        return QStringLiteral(
            "Grbl supports six work coordinate systems G54-G59. G59.1, G59.2, and G59.3 are not supported.");
    case 30:
        return QStringLiteral("The G53 G-code command requires either a G0 seek or G1 feed motion mode to be "
                              "active. A different motion was active.");
    case 31:
        return QStringLiteral(
            "There are unused axis words in the block and G80 motion mode cancel is active.");
    case 32:
        return QStringLiteral("A G2 or G3 arc was commanded but there are no XYZ axis words in the selected "
                              "plane to trace the arc.");
    case 33:
        return QStringLiteral("The motion command has an invalid target: an arc that cannot be traced, or a "
                              "probe target at the current position.");
    case 34:
        return QStringLiteral("A G2 or G3 arc given by its radius could not be computed. Split the arc into "
                              "halves or quarters, or give it by its offsets.");
    case 35:
        return QStringLiteral(
            "A G2 or G3 arc given by its offsets lacks the I, J or K word of the selected plane.");
    case 36:
        return QStringLiteral(
            "There are unused, leftover G-code words that aren\u2019t used by any command in the block.");
    case 37:
        return QStringLiteral(
            "The G43.1 dynamic tool length offset is not on the configured tool length axis.");
    case 38:
        return QStringLiteral("An invalid tool number sent to the parser");
    // A null string, so both isEmpty and isNull hold for an unknown code, including 0 and negative
    // numbers. A caller can test for this and show the bare number.
    default:
        return QString();
    }
}

// Works like GrblErrorText, with cases for 1 to 9 and no gaps between them.
QString GrblAlarmText(int code)
{
    switch (code) {
    case 1:
        return QStringLiteral("Hard limit triggered. Machine position is likely lost due to sudden and "
                              "immediate halt. Re-homing is highly recommended.");
    case 2:
        // The position survives because Grbl brings the motion to a controlled stop before raising
        // this alarm, unlike the abrupt halt of alarm 1. The text names a button and a panel of
        // the user interface, so it must change when they are renamed.
        return QStringLiteral("G-code motion target exceeds machine travel. Machine position safely "
                              "retained. Alarm may be unlocked (Unlock in the Job Control panel).");
    case 3:
        return QStringLiteral("Reset while in motion. Grbl cannot guarantee position. Lost steps are likely. "
                              "Re-homing is highly recommended.");
    case 4:
        return QStringLiteral(
            "Probe fail. The probe is not in the expected initial state before starting probe cycle, where "
            "G38.2 and G38.3 is not triggered and G38.4 and G38.5 is triggered.");
    case 5:
        return QStringLiteral("Probe fail. Probe did not contact the workpiece within the programmed travel "
                              "for G38.2 and G38.4.");
    case 6:
        return QStringLiteral("Homing fail. Reset during active homing cycle.");
    case 7:
        return QStringLiteral("Homing fail. Safety door was opened during active homing cycle.");
    case 8:
        return QStringLiteral("Homing fail. Cycle failed to clear limit switch when pulling off. Try "
                              "increasing pull-off setting or check wiring.");
    case 9:
        return QStringLiteral("Homing fail. Could not find limit switch within search distance. Defined as "
                              "1.5 * max_travel on search and 5 * pulloff on locate phases.");
    default:
        return QString();
    }
}
