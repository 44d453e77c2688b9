// The board's object model: the cache, how replies are merged into it, and
// what is read from it.

#include "CoreGui/laser/Protocol_Flavor_RRF_HTTP.h"

#include "CoreGui/laser/ProtocolMsgCallback.h"
#include "app/UserDeviceDef.h"
#include "cnc/sim/SimMotionLimits.h"
#include "core/AppContext.h"

#include <algorithm>
#include <cmath>

namespace {

// TrackSeqs uses the position in this table as the index into lastSeq and pendingSeq, so the order
// and the count of four must stay in step with its loop and with both arrays.
const char* const SeqNames[] = { "reply", "state", "move", "job" };

QString Text(const QJsonObject& o, const char* name)
{
    return o.value(QLatin1String(name)).toString();
}

// A key that is missing, null or not a JSON number gives the fallback; a number sent as text
// counts as not a number.
double Number(const QJsonObject& o, const char* name, double fallback)
{
    return o.value(QLatin1String(name)).toDouble(fallback);
}

} // namespace

// Merges recursively: objects key by key, arrays through MergeModelArray, and all else replaces
// the stored value. Keys the patch doesn't mention stay. For example, {a:{b:1,c:2}} patched with
// {a:{b:5}} becomes {a:{b:5,c:2}}. A null in the patch overwrites a stored object, so the key
// remains with the value null.
void Protocol_Flavor_RRF_HTTP::MergeModel(QJsonObject& target, const QJsonObject& patch)
{
    for (auto it = patch.constBegin(); it != patch.constEnd(); ++it) {
        const QJsonValue current = target.value(it.key());
        if (it.value().isObject() && current.isObject()) {
            // Qt hands out JSON objects by value, so the merged copy has to be inserted again or
            // the change would be lost.
            QJsonObject merged = current.toObject();
            MergeModel(merged, it.value().toObject());
            target.insert(it.key(), merged);
        } else if (it.value().isArray() && current.isArray()) {
            QJsonArray merged = current.toArray();
            MergeModelArray(merged, it.value().toArray());
            target.insert(it.key(), merged);
        } else {
            target.insert(it.key(), it.value());
        }
    }
}

// The patch decides the length, and elements are matched by index. [{a:1,b:2},{a:7}] patched with
// [{a:3}] becomes [{a:3,b:2}].
void Protocol_Flavor_RRF_HTTP::MergeModelArray(QJsonArray& target, const QJsonArray& patch)
{
    // Padding with null makes every index valid for the loop below. A null is no object, so a new
    // element is taken whole from the patch.
    while (target.size() < patch.size())
        target.append(QJsonValue());
    while (target.size() > patch.size())
        target.removeLast();
    for (qsizetype i = 0; i < patch.size(); ++i) {
        if (patch.at(i).isObject() && target.at(i).isObject()) {
            QJsonObject merged = target.at(i).toObject();
            MergeModel(merged, patch.at(i).toObject());
            target.replace(i, merged);
        } else {
            // Arrays nested directly in an array also end here and are replaced, not merged.
            target.replace(i, patch.at(i));
        }
    }
}

// Adds up how far each board counter has moved since it was last seen. With 5 stored, a reply of 8
// adds 3 to pendingSeq and stores 8. A negative lastSeq means no value is known yet, so the first
// number only sets the starting point.
void Protocol_Flavor_RRF_HTTP::TrackSeqs(const QJsonObject& seqs)
{
    if (seqs.isEmpty()) return;
    for (int i = 0; i < 4; ++i) {
        const int n = seqs.value(QLatin1String(SeqNames[i])).toInt(-1);
        // A counter absent from this reply keeps both its last value and its pending amount.
        if (n == -1) continue;
        if (lastSeq[i] >= 0 && lastSeq[i] != n) pendingSeq[i] += n - lastSeq[i];
        lastSeq[i] = n;
    }
}

void Protocol_Flavor_RRF_HTTP::ReadState(const QJsonObject& s)
{
    // A status that is missing or not a string reads as "unknown", so an older status never
    // lingers.
    const QJsonValue status = s.value(QLatin1String("status"));
    firmwareStatus = status.isString() ? status.toString() : QStringLiteral("unknown");
    laserPwm = Number(s, "laserPwm", -1.0);
    // Three cases matter here: an object is an open box, null means no box, and a missing key
    // leaves the box state as it was.
    const QJsonValue box = s.value(QLatin1String("messageBox"));
    if (box.isObject()) {
        const int seq = box.toObject().value(QLatin1String("seq")).toInt(-1);
        boardMessageBoxSeq = seq;
        // The same box comes back with repeated replies, so it is announced only when its number
        // exceeds the highest one so far: 4 after 3 is emitted, a second 4 is not.
        if (seq > lastMessageBoxSeq) {
            lastMessageBoxSeq = seq;
            emit updateMessageBox(box);
        }
    } else if (box.isNull()) {
        // lastMessageBoxSeq is kept, so a box already announced isn't emitted again after it
        // closes.
        boardMessageBoxSeq = -1;
        emit updateMessageBox(QJsonValue(QJsonValue::Null));
    }
}

void Protocol_Flavor_RRF_HTTP::ReadAxes(const QJsonArray& axes)
{
    if (axes.isEmpty()) return;
    // The workplace number comes from the cached model and not from the argument, so the reply
    // must be merged before this runs.
    const int w = objectModel.value(QLatin1String("move"))
                      .toObject()
                      .value(QLatin1String("workplaceNumber"))
                      .toInt(-1);
    const float sign = float(JobSign());
    AxisPosition machine, work;
    for (const QJsonValue& value : axes) {
        const QJsonObject axis = value.toObject();
        const QString letter = Text(axis, "letter");
        const double m = Number(axis, "machinePosition", 0.0);
        double u = Number(axis, "userPosition", 0.0);
        const QJsonArray offsets = axis.value(QLatin1String("workplaceOffsets")).toArray();
        // The work position is derived from the active workplace: machine position 120 with offset
        // 20 gives 100. The board's userPosition serves only when the workplace number is missing
        // or has no offset.
        if (w >= 0 && w < offsets.size()) u = m - offsets.at(w).toDouble(0.0);
        // Guarantees exactly one character for the at(0) below.
        if (letter.size() != 1) continue;
        AxisPosition::Axis* mAxis = nullptr;
        AxisPosition::Axis* wAxis = nullptr;
        switch (letter.at(0).unicode()) {
        case 'X':
            mAxis = &machine.x;
            wAxis = &work.x;
            break;
        case 'Y':
            mAxis = &machine.y;
            wAxis = &work.y;
            break;
        case 'Z':
            mAxis = &machine.z;
            wAxis = &work.z;
            break;
        case 'U':
            mAxis = &machine.u;
            wAxis = &work.u;
            break;
        default:
            // Continues the axis loop, not the switch, so the null pointers of an unhandled letter
            // are never written through.
            continue;
        }
        *mAxis = { float(m) * sign, true };
        *wAxis = { float(u) * sign, true };
    }
    // Both positions are handed over once the whole array is read, with this object as the source.
    ToolState& tool = theApp.toolModel.state();
    tool.UpdatePosition(machine, OT_MACHINE, this);
    tool.UpdatePosition(work, OT_WORKPIECE, this);
}

void Protocol_Flavor_RRF_HTTP::ReadJob(const QJsonObject& job)
{
    const double size = Number(job.value(QLatin1String("file")).toObject(), "size", 0.0);
    const double position = Number(job, "filePosition", 0.0);
    const double duration = Number(job, "duration", -1.0);
    double left = -1.0;
    // The remaining time stays at -1 when the board sends no estimate; an estimate loses its
    // fraction, so 61.9 becomes 61.
    const QJsonValue timesLeft
        = job.value(QLatin1String("timesLeft")).toObject().value(QLatin1String("file"));
    if (!timesLeft.isUndefined() && !timesLeft.isNull()) left = std::trunc(timesLeft.toDouble(-1.0));
    // A fraction, not a percentage: position 250 in a file of 1000 gives 0.25. With no file the
    // size is 0 and the progress is 0.
    jobProgress = size > 0 ? float(position / size) : 0.0f;
    jobElapsed = float(std::trunc(duration));
    jobRemaining = float(left);
}

// Reads the cached model, so the sections of interest must have been merged first. It posts the
// connection messages, passes the state on to ReadState and compares the axis travel with the
// device profile. Sections that are absent are skipped.
void Protocol_Flavor_RRF_HTTP::ReadStaticModel()
{
    const auto report = [this](int code, const QString& text) {
        if (msgCallback) msgCallback->PostMessage(code, text);
    };
    if (objectModel.contains(QLatin1String("state"))) {
        const QJsonObject s = objectModel.value(QLatin1String("state")).toObject();
        if (objectModel.contains(QLatin1String("network"))) {
            const QJsonObject network = objectModel.value(QLatin1String("network")).toObject();
            report(MsgCode_Ack,
                tr("Connected to '%1' (%2)").arg(Text(network, "name"), Text(network, "hostname")));
        }
        if (objectModel.contains(QLatin1String("boards"))) {
            // Qt returns an undefined value for at(0) on an empty array, which ends in empty texts
            // here.
            const QJsonObject board = objectModel.value(QLatin1String("boards")).toArray().at(0).toObject();
            report(MsgCode_Ack,
                QStringLiteral("%1, %2 %3, %4")
                    .arg(Text(board, "name"), Text(board, "firmwareVersion"), Text(board, "firmwareDate"),
                        Text(s, "machineMode")));
        }
        const QJsonArray volumes = objectModel.value(QLatin1String("volumes")).toArray();
        if (!volumes.isEmpty()) {
            const QJsonObject volume = volumes.at(0).toObject();
            if (volume.value(QLatin1String("mounted")).toBool()) {
                const double free = Number(volume, "freeSpace", 0.0);
                const double capacity = Number(volume, "capacity", 0.0);
                // Bytes are divided by 1024 three times, so 8589934592 is shown as 8.00.
                constexpr double gib = 1024.0 * 1024.0 * 1024.0;
                // An empty card size would make the share meaningless, not infinite.
                const double share = capacity > 0 ? free / capacity * 100.0 : 0.0;
                report(MsgCode_Ack,
                    tr("SD card: %1 GB free of %2 GB (%3%)",
                        "Storage Card byte counters (free and total) and the percentage value")
                        .arg(QString::number(free / gib, 'f', 2), QString::number(capacity / gib, 'f', 2),
                            QString::number(share, 'f', 0)));
            } else {
                report(MsgCode_Error, tr("SD card: not available"));
            }
        }
        const QJsonValue startupError = s.value(QLatin1String("startupError"));
        if (startupError.isObject()) report(MsgCode_Error, Text(startupError.toObject(), "message"));
        // Comes after the messages above, so a message box signal follows the connection report.
        ReadState(s);
    }
    if (!objectModel.contains(QLatin1String("move"))) return;
    bool offsetsNotZero = false;
    double lower[3] = { 0, 0, 0 };
    double upper[3] = { 0, 0, 0 };
    for (const QJsonValue& value :
        objectModel.value(QLatin1String("move")).toObject().value(QLatin1String("axes")).toArray()) {
        const QJsonObject axis = value.toObject();
        const QString letter = Text(axis, "letter");
        if (letter.size() != 1) continue;
        const QJsonArray offsets = axis.value(QLatin1String("workplaceOffsets")).toArray();
        // Only the first workplace, G54, is checked. The tolerance keeps rounding residue from
        // counting as an offset.
        if (!offsets.isEmpty() && QStringLiteral("XYZU").contains(letter)
            && std::fabs(offsets.at(0).toDouble(0.0)) > 0.0001)
            offsetsNotZero = true;
        // Maps X, Y, Z to 0, 1, 2 and U to -1. The length test above matters, since an empty
        // string would be found at 0.
        const int index = QStringLiteral("XYZ").indexOf(letter);
        if (index >= 0) {
            lower[index] = Number(axis, "min", 0.0);
            upper[index] = Number(axis, "max", 0.0);
        }
    }
    if (offsetsNotZero) report(MsgCode_WorkOffset, QStringLiteral("G54 Offset values not 0"));
    const double sizeX = upper[0] - lower[0];
    const double sizeY = upper[1] - lower[1];
    const double sizeZ = upper[2] - lower[2];
    report(MsgCode_Ack,
        tr("Workspace Size X:%1 Y:%2 Z:%3", "Startup message showing machine workspace size")
            .arg(QString::number(sizeX, 'f', 2), QString::number(sizeY, 'f', 2),
                QString::number(sizeZ, 'f', 2)));
    // Without a usable X and Y travel the device profile is left alone.
    if (sizeX > 0.0001 && sizeY > 0.0001 && device) {
        CheckMachineSize(
            float(sizeX), device->Width, float(sizeY), device->Height, float(sizeZ), device->Depth);
        // Set after CheckMachineSize, which therefore receives the depth held until now.
        if (sizeZ > 0.0001) device->Depth = float(sizeZ);
    }
}

// Fills the simulator's limits from the cached axes. X and Y are required; without them it returns
// false and limits is untouched. A missing Z borrows the values of Y.
bool Protocol_Flavor_RRF_HTTP::ReadSimSettings(SimMotionLimits& limits)
{
    if (!objectModel.contains(QLatin1String("move"))) return false;
    QJsonObject axisOf[3];
    bool found[3] = { false, false, false };
    for (const QJsonValue& value :
        objectModel.value(QLatin1String("move")).toObject().value(QLatin1String("axes")).toArray()) {
        const QJsonObject axis = value.toObject();
        const QString letter = Text(axis, "letter");
        const int index = letter.size() == 1 ? QStringLiteral("XYZ").indexOf(letter) : -1;
        // The first axis with a given letter wins; later duplicates are ignored.
        if (index >= 0 && !found[index]) {
            axisOf[index] = axis;
            found[index] = true;
        }
    }
    if (!found[0] || !found[1]) return false;
    SimMotionLimits l;
    // Speeds go from per minute to per second, so 6000 becomes 100. Accelerations below are taken
    // unscaled.
    l.MaxSpeedX = float(Number(axisOf[0], "speed", 0.0) / 60.0);
    l.MaxSpeedY = float(Number(axisOf[1], "speed", 0.0) / 60.0);
    l.MaxSpeedZ = found[2] ? float(Number(axisOf[2], "speed", 0.0) / 60.0) : l.MaxSpeedY;
    l.MaxAccelX = l.ScanAccelX = float(Number(axisOf[0], "acceleration", 0.0));
    l.MaxAccelY = l.ScanAccelY = float(Number(axisOf[1], "acceleration", 0.0));
    l.MaxAccelZ = found[2] ? float(Number(axisOf[2], "acceleration", 0.0)) : l.MaxAccelY;
    // The mean of both axes: 100 and 80 give 90.
    l.RapidSpeed = (l.MaxSpeedX + l.MaxSpeedY) / 2.0f;
    l.FastWhiteScan = skipWhite;
    // The white-skip speed can't exceed what the X axis reports.
    l.FastWhiteScanSpeed = std::min(l.MaxSpeedX, skipWhiteSpeed);
    limits = l;
    return true;
}
