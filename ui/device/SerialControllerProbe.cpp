/*
 * Finds out which laser controller answers on a serial port and appends a record of it to the
 * caller's list. ProbeSerialPort opens the port, listens for a greeting and hands the open
 * connection to the Grbl or the Smoothie handshake; without a greeting, the kind of probe decides.
 * The handshake asks for identity first and settings or configuration second, then sets the found
 * flag. Every wait goes through the replaceable sleep and nowMs functions, and the order of
 * commands and pauses matters because late replies would otherwise be read as answers to the next
 * command.
 */
#include "ui/device/SerialControllerProbe.h"

#include "CoreGui/laser/Connection_Serial_Async.h"
#include "app/DebugLog.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMap>
#include <QThread>
#include <QtDebug>

namespace {

// A character of a reply line, or fallback past its end: short or garbled
// banners must not read outside the line.
char At(const QByteArray& line, qsizetype index, char fallback = '0')
{
    // Only the upper end is checked, so index must not be negative. With the default fallback, a
    // missing digit reads as 0 once '0' is subtracted.
    return index < line.size() ? line.at(index) : fallback;
}

// The text between a bracketed tag such as "[MODEL:" and the line's last character.
QByteArray TagText(const QByteArray& line, qsizetype prefixLength)
{
    // Trimming comes before the chop, so that the chop removes the closing bracket and not a
    // trailing blank: "[OPT:V,15,128]" with prefix 5 gives "V,15,128".
    QByteArray text = line.mid(prefixLength).trimmed();
    text.chop(1);
    return text;
}

QString Flag(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

bool VersionAtLeast11f(int major, int minor, char letter)
{
    // 1.1e fails, 1.1f and 1.1h pass, and 1.2 passes with any letter. A missing letter arrives as
    // a blank, which sorts before 'f', so a bare 1.1 fails.
    return major > 1 || (major == 1 && minor > 1) || (major == 1 && minor == 1 && letter >= 'f');
}

QString OrturModel(const QByteArray& text)
{
    // Longer names first: the first prefix that matches names the model.
    static const char* const models[][2] = {
        { "Ortur Laser Master 3", "Ortur LM3" },
        { "Ortur Laser Master 2 Pro", "Ortur LM2 Pro" },
        { "Ortur Laser Master 2", "Ortur LM2" },
        { "Ortur Aufero", "Ortur Aufero" },
        { "Ortur", "Ortur" },
    };
    for (const auto& m : models) {
        if (text.startsWith(m[0])) return QString::fromLatin1(m[1]);
    }
    return QString();
}

QJsonArray XToolReverseIntervals(const QString& model)
{
    struct Entry
    {
        float lineShift;
        float speed;
    };
    QList<Entry> entries;
    if (model == QLatin1String("xTool D1"))
        entries = { { 0.08f, 50 }, { 0.15f, 100 } };
    else if (model == QLatin1String("xTool D1Pro"))
        entries = { { 0.06f, 50 }, { 0.1f, 100 }, { 0.08f, 200 }, { 0.08f, 300 }, { 0.1f, 400 } };
    // A model without a table of its own gives an empty array.
    QJsonArray array;
    for (const Entry& e : entries)
        array.append(QJsonObject { { QStringLiteral("LineShift"), double(e.lineShift) },
            { QStringLiteral("Speed"), double(e.speed) } });
    return array;
}

} // namespace

// Installs the real port, pause and clock. They are plain function members, so a caller can
// replace them after construction and run a probe without hardware or waiting.
SerialControllerProbe::SerialControllerProbe()
{
    makeConnection = [](const QString& portName) -> std::unique_ptr<Connection_Serial> {
        auto connection = std::make_unique<Connection_Serial_Async>();
        connection->SetTargetPort(portName);
        return connection;
    };
    sleep = [](int ms) { QThread::msleep(ulong(ms)); };
    nowMs = [] {
        // One clock for all probes, started at its first use. Only differences between two
        // readings mean anything.
        static QElapsedTimer clock = [] {
            QElapsedTimer t;
            t.start();
            return t;
        }();
        return clock.elapsed();
    };
}

SerialControllerProbe::~SerialControllerProbe() = default;

void SerialControllerProbe::Log(const QString& line) const
{
    // A log function that has been set takes the line in place of the debug output, whatever
    // DebugLogEnabled says.
    if (log)
        log(line);
    else if (DebugLogEnabled)
        qDebug().noquote() << line;
}

bool SerialControllerProbe::IsReadable(const QByteArray& line)
{
    for (const char c : line) {
        // Plain char may be signed, which would make bytes from 0x80 up negative, hence the cast.
        // A wrong baud rate typically shows up as such bytes. A tab also counts as unreadable, and
        // an empty line as readable.
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 || u > 0x7E) && c != '\r' && c != '\n') return false;
    }
    return true;
}

std::unique_ptr<Connection_Serial> SerialControllerProbe::Open(
    const QString& portName, int baud, bool flow, bool dtr)
{
    std::unique_ptr<Connection_Serial> connection = makeConnection(portName);
    if (!connection) return nullptr;
    // These are only set here; the port itself is opened by the caller's Connect, so they have to
    // be in place before that.
    connection->baudRate = baud;
    connection->useHardwareFlow = flow;
    connection->enableDTR = dtr;
    return connection;
}

bool SerialControllerProbe::ReadLine(Connection_Serial& connection, QByteArray& line, int timeoutMs)
{
    QByteArray raw;
    if (!connection.ReadLine(raw, timeoutMs)) {
        // Cleared so that a caller cannot evaluate the previous line again after a timeout. A
        // blank line is a success with empty text, which callers have to skip.
        line.clear();
        return false;
    }
    line = raw.trimmed();
    return true;
}

void SerialControllerProbe::Send(Connection_Serial& connection, const QByteArray& text)
{
    connection.Send(text.constData(), int(text.size()));
}

// Runs one attempt on one port and answers whether a controller was added to found. The connection
// lives only within this call and is closed on each way out.
bool SerialControllerProbe::ProbeSerialPort(
    QList<DiscoveredDevice>& found, const QString& portName, ProbeKind kind, int progressValue)
{
    const bool flow = kind == ProbeKind::Smoothie;
    // Kept as a variable because the retry below may raise it; the Grbl handshake stores the final
    // value in the record as needsDtr.
    bool dtr = kind == ProbeKind::Smoothie || kind == ProbeKind::Gerbil;
    const bool fast = kind == ProbeKind::Gerbil || kind == ProbeKind::XTool;
    const int baud = fast ? 230400 : 115200;
    if (fast)
        Log(QStringLiteral("attempting connection... 230400, %1 DTR setting: %2")
                .arg(kind == ProbeKind::XTool ? QStringLiteral("XTool") : QStringLiteral("Gerbil"),
                    Flag(dtr)));
    else
        Log(QStringLiteral("attempting connection... 115200, DTR setting: %1").arg(Flag(dtr)));

    std::unique_ptr<Connection_Serial> connection = Open(portName, baud, flow, dtr);
    if (!connection) return false;
    bool up = connection->Connect(ConnectTimeoutMs);
    if (!up && (kind == ProbeKind::Generic || kind == ProbeKind::Ch340)) {
        // Some boards only answer once DTR is asserted.
        connection->Disconnect();
        // The first connection has to let go of the port before a second one can open it.
        connection.reset();
        sleep(50);
        dtr = true;
        Log(QStringLiteral("attempting connection... 115200, DTR setting: %1").arg(Flag(dtr)));
        connection = Open(portName, 115200, false, true);
        up = connection && connection->Connect(ConnectTimeoutMs);
    }
    if (!up) {
        if (connection) connection->Disconnect();
        connection.reset();
        sleep(50);
        return false;
    }

    bool foundFlag = false;
    // The handshakes use the connection by reference, so it must stay open until they return.
    // Progress is reported just before the slow part begins.
    const auto handshake = [&](auto&& run) {
        if (setProgress) setProgress(progressValue);
        run();
    };
    const auto smoothie
        = [&] { handshake([&] { ProbeSmoothieController(found, *connection, portName, foundFlag); }); };
    const auto grbl = [&](int major, int minor, char letter, ProbeKind k) {
        handshake([&] {
            ProbeGrblController(found, *connection, major, minor, letter, portName, k, dtr, foundFlag);
        });
    };

    const qint64 start = nowMs();
    Log(QStringLiteral("opener"));
    bool decided = false;
    QByteArray line;
    while (!decided) {
        // Ends on a silent read or when the time is up. Blank lines and unknown text do not end
        // the wait, since a greeting may follow boot messages.
        if (nowMs() - start >= BannerMs || !ReadLine(*connection, line, BannerMs)) break;
        if (line.isEmpty()) continue;
        Log(QString::fromLatin1(line));
        if (line == "Smoothie") {
            smoothie();
            decided = true;
        } else if (line.startsWith("Grbl ")) {
            // In "Grbl 1.1f" the major digit is at 5, the minor at 7 and the letter at 8. A
            // greeting overrides the kind the scan chose, so the handshake continues as Ch340.
            grbl(At(line, 5) - '0', At(line, 7) - '0', At(line, 8, ' '), ProbeKind::Ch340);
            decided = true;
        } else if (line.startsWith("GrblHAL ")) {
            // The longer name shifts the positions by three: 8, 10 and 11.
            grbl(At(line, 8) - '0', At(line, 10) - '0', At(line, 11, ' '), ProbeKind::Ch340);
            decided = true;
        }
    }
    if (!decided) {
        switch (kind) {
        case ProbeKind::Smoothie:
            smoothie();
            break;
        case ProbeKind::ILaser:
        case ProbeKind::XTool:
            // Claims version 1.1f, as no greeting gave one; a lower version would make the
            // handshake file the board under the old firmware.
            grbl(1, 1, 'f', kind);
            break;
        default:
            // Version 0.0 starts the handshake as old firmware until a [VER: or machine line shows
            // otherwise.
            grbl(0, 0, ' ', kind);
            break;
        }
    }

    QByteArray rest;
    connection->Receive(rest);
    connection->Disconnect();
    connection.reset();
    sleep(50);
    return foundFlag;
}

// Identifies the board, reads its settings with "$$" and appends a record. Returning early leaves
// foundFlag false, which tells the caller that nothing usable answered.
void SerialControllerProbe::ProbeGrblController(QList<DiscoveredDevice>& found, Connection_Serial& connection,
    int major, int minor, char letter, const QString& portName, ProbeKind kind, bool dtr, bool& foundFlag)
{
    // Cleared by later replies but not set again, so one good version line is enough.
    bool old = major < 1;
    int blocks = 0;
    int rxBuffer = 0;
    bool xtool = false;
    bool iLaser = false;
    bool mks = false;
    QString model;
    bool readable = false;
    QByteArray line;

    // Reads into the shared line until totalMs has passed, onLine answers false or, with
    // stopOnTimeout, a single read of eachMs stays silent. Blank lines do not reach onLine.
    const auto readFor
        = [&](int totalMs, int eachMs, bool stopOnTimeout, const std::function<bool()>& onLine) {
              const qint64 start = nowMs();
              while (nowMs() - start < totalMs) {
                  if (!ReadLine(connection, line, eachMs)) {
                      if (stopOnTimeout) return;
                      continue;
                  }
                  if (line.isEmpty()) continue;
                  Log(QString::fromLatin1(line));
                  if (!onLine()) return;
              }
          };

    if (kind == ProbeKind::XTool) {
        Send(connection, "M17\nM100\n");
        sleep(50);
        readFor(700, 200, false, [&] {
            if (IsReadable(line)) readable = true;
            if (line.startsWith("M100 xTool")) {
                Log(QStringLiteral("XTool M100 response"));
                xtool = true;
                readable = true;
                // "M100 xTool D1Pro" leaves "xTool D1Pro", the spelling XToolReverseIntervals
                // compares with.
                model = QString::fromLatin1(line.mid(5).trimmed());
                blocks = 32;
                rxBuffer = 512;
            }
            return true;
        });
        Send(connection, "$i\r\n");
        sleep(50);
        // Nothing in this answer is used; it is read away so that it does not mix with the "$$"
        // listing. The huge limit means that in practice 200 ms of silence ends the loop.
        readFor(1000000, 200, true, [] { return true; });
        if (!readable) return;
    } else {
        // An empty command makes a Grbl answer "ok", which shows that it is listening.
        Send(connection, "\n");
        Log(QStringLiteral("Wait for initial response..."));
        bool sawOk = false;
        readFor(1000, 200, true, [&] {
            sawOk = line == "ok";
            return !sawOk;
        });
        // Drains whatever follows the "ok", so that the next reads belong to "$i".
        if (sawOk) readFor(1000000, 200, true, [] { return true; });

        Send(connection, "$i\n");
        sleep(50);
        Log(QStringLiteral("$i response"));
        readFor(1000, 200, true, [&] {
            if (IsReadable(line)) readable = true;
            if (line.startsWith("[OPT:")) {
                readable = true;
                const QList<QByteArray> fields = TagText(line, 5).split(',');
                // "[OPT:V,15,128]" gives 15 blocks and a receive buffer of 128 bytes. With fewer
                // than three fields both stay 0, and a newer firmware is then turned down further
                // below.
                if (fields.size() > 2) {
                    blocks = fields[1].toInt();
                    rxBuffer = fields[2].toInt();
                }
            } else if (line.startsWith("[VER:")) {
                readable = true;
                kind = ProbeKind::Ch340;
                // In "[VER:1.1h" the digits are at 5 and 7 and the letter at 8. These values
                // replace those from the greeting.
                major = At(line, 5) - '0';
                minor = At(line, 7) - '0';
                letter = At(line, 8, ' ');
                if (VersionAtLeast11f(major, minor, letter)) old = false;
            } else if (line.startsWith("[MODEL:")) {
                const QString name = OrturModel(TagText(line, 7));
                if (!name.isEmpty()) model = name;
            } else if (line.startsWith("[BUILD:")) {
                if (TagText(line, 7).startsWith("Ortur")) model = QStringLiteral("Ortur");
            } else if (line.startsWith("[MSG:Using machine:")) {
                // The prefix "[MSG:Using machine:" is 19 characters long, so the name has to
                // follow it; a missing name gives -1.
                if (line.indexOf("MKS DLC32") >= 19) {
                    mks = true;
                    old = false;
                }
            } else if (line.startsWith("Grbl-iLaser")) {
                kind = ProbeKind::ILaser;
                iLaser = true;
            }
            return true;
        });
        if (!readable) return;

        // Asked only when nothing has named the board yet, as it costs extra time and switches the
        // controller's mode.
        if (!iLaser && !mks && model.isEmpty()) {
            // Check mode on and off again: only an iLaser board names itself in the answer.
            Send(connection, "$c\n");
            sleep(50);
            Send(connection, "$c\n");
            sleep(50);
            readFor(1500, 200, true, [&] {
                if (line.startsWith("Grbl-iLaser")) {
                    kind = ProbeKind::ILaser;
                    iLaser = true;
                }
                return true;
            });
        }
    }

    // A [VER: line read after the iLaser one would have set the kind back to Ch340.
    if (iLaser) kind = ProbeKind::ILaser;
    if (major == 1 && minor == 1 && mks) {
        // Fixed sizes for this board, replacing any it reported; being above 0, they also pass the
        // buffer test below.
        blocks = 32;
        rxBuffer = 128;
    }
    sleep(100);
    Log(QStringLiteral("$$ response"));
    const qint64 sent = nowMs();
    Send(connection, "$$\n");
    sleep(50);
    // Gives the controller one full second from the sending to build its listing: after 50 ms,
    // another 950 are waited. The loop below then has until two seconds after the sending.
    if (const qint64 waited = nowMs() - sent; waited < 1000) sleep(int(1000 - waited));
    QMap<int, float> values;
    while (nowMs() - sent < 2000) {
        if (!ReadLine(connection, line, 200)) break;
        if (line.isEmpty()) continue;
        Log(QString::fromLatin1(line));
        // For an xTool an "ok" does not end the listing; there only silence or the time limit
        // does.
        if (!xtool && line == "ok") break;
        if (!line.startsWith('$') || !line.contains('=')) continue;
        const QList<QByteArray> parts = line.mid(1).split('=');
        // "$130=400.000" splits into 130 and 400. A line with a second '=' is dropped.
        if (parts.size() != 2) continue;
        QByteArray value = parts[1];
        // The verbose listing follows the value with its description.
        if (const qsizetype cut = value.indexOf(" ("); cut > 0) value.truncate(cut);
        values.insert(parts[0].toInt(), value.trimmed().toFloat());
    }
    const auto get = [&](int key, float fallback) { return values.value(key, fallback); };

    DiscoveredDevice d;
    d.portName = portName;
    // $130 and $131 are Grbl's travel lengths for X and Y. Without them an xTool gets 432 x 406
    // and any other board a token 10 x 10.
    d.workWidth = get(130, xtool ? 432.0f : 10.0f);
    d.workHeight = get(131, xtool ? 406.0f : 10.0f);
    d.maxSpindle = int(get(30, 255));
    d.statusReport = int(get(10, 0));
    d.laserMode = int(get(32, -1));
    d.connectionType = 0;
    d.baudRate = 115200;
    d.needsDtr = dtr;
    d.homingEnabled = int(get(22, 1)) != 0;
    const float maxRateX = get(110, 12000);
    const float maxRateY = get(111, 12000);
    const float maxRateZ = get(112, 6000);
    // The fallback rate of 12000 itself counts as slow, so a controller that reports no rates does
    // too. Both axes must exceed 12000 to be called fast.
    d.slowAxes = maxRateX <= 12000 || maxRateY <= 12000;

    if (!(old || (blocks > 0 && rxBuffer > 0) || xtool))
        return; // it answered, but not as a Grbl this program drives

    // The order of these branches matters: old firmware wins over any kind or model, and a kind
    // wins over an Ortur model name.
    if (old) {
        d.controllerName = QStringLiteral("GRBL-M3 (1.1e or earlier)");
    } else if (kind == ProbeKind::XTool) {
        d.controllerName = QStringLiteral("GRBL");
        d.displayName = model;
        d.homingEnabled = true;
        d.needsDtr = true;
        d.slowAxes = true;
        // The rate this kind was probed at, in place of the 115200 set above.
        d.baudRate = 230400;
        d.profileJson = QJsonObject {
            { QStringLiteral("EnableProcessOffset"), true },
            { QStringLiteral("ProcessOffsetX"), -16 },
            { QStringLiteral("ProcessOffsetY"), 0 },
            { QStringLiteral("MirrorX"), false },
            { QStringLiteral("MirrorY"), true },
            { QStringLiteral("ReverseIntervals"), XToolReverseIntervals(model) },
            { QStringLiteral("ReverseIntervalCompensation"), true },
            { QStringLiteral("Settings"),
                QJsonObject { { QStringLiteral("StartGCode"), QStringLiteral("M106 S0") },
                    { QStringLiteral("LaserFire_Enable"), true },
                    { QStringLiteral("LaserFrame_Enable"), false },
                    { QStringLiteral("LaserFire_Power"), 10 } } },
        };
    } else if (kind == ProbeKind::Gerbil) {
        d.controllerName = QStringLiteral("Gerbil-STM");
        d.baudRate = 0;
    } else if (kind == ProbeKind::ILaser) {
        d.controllerName = QStringLiteral("iLaser");
        d.homingEnabled = true;
        d.baudRate = 0;
    } else if (model.startsWith(QLatin1String("Ortur"))) {
        d.controllerName = QStringLiteral("GRBL");
        d.displayName = model;
        d.homingEnabled = true;
        d.slowAxes = true;
        d.profileJson = QJsonObject {
            { QStringLiteral("Settings"),
                QJsonObject { { QStringLiteral("LaserFire_Enable"), true },
                    { QStringLiteral("LaserFrame_Enable"), true },
                    { QStringLiteral("LaserFire_Power"), 2 } } },
            { QStringLiteral("MirrorX"), false },
            { QStringLiteral("MirrorY"), false },
        };
    } else {
        d.controllerName = QStringLiteral("GRBL");
        d.displayName = model;
    }

    // Grbl gives its rates per minute and the limits are per second: 12000 becomes 200.
    d.motionLimits.MaxSpeedX = maxRateX / 60.0f;
    d.motionLimits.MaxSpeedY = maxRateY / 60.0f;
    d.motionLimits.MaxSpeedZ = maxRateZ / 60.0f;
    // The mean of both axes: 200 and 100 give 150.
    d.motionLimits.RapidSpeed = (d.motionLimits.MaxSpeedX + d.motionLimits.MaxSpeedY) / 2.0f;
    // Both X and Y are needed; with only one of them the limits keep their defaults. A missing Z
    // then counts as 0.
    if (values.contains(120) && values.contains(121)) {
        d.motionLimits.MaxAccelX = d.motionLimits.ScanAccelX = values.value(120);
        d.motionLimits.MaxAccelY = d.motionLimits.ScanAccelY = values.value(121);
        d.motionLimits.MaxAccelZ = d.motionLimits.ScanAccelZ = values.value(122, 0.0f);
    }
    if (d.displayName.isEmpty()) d.displayName = d.controllerName;
    found.append(d);
    foundFlag = true;
}

// Asks for the status and then for the configuration file, and appends a record whatever comes
// back; the replies only refine its name and size.
void SerialControllerProbe::ProbeSmoothieController(
    QList<DiscoveredDevice>& found, Connection_Serial& connection, const QString& portName, bool& foundFlag)
{
    QByteArray line;
    sleep(50);
    Log(QStringLiteral("? response"));
    Send(connection, "?\n");
    sleep(50);
    QByteArray machineType;
    qint64 start = nowMs();
    while (nowMs() - start < 1000 && ReadLine(connection, line, 200)) {
        if (line.isEmpty()) continue;
        Log(QString::fromLatin1(line));
        // Without the brackets the first and last fields compare cleanly: "<Idle|MTYP:EPRO>"
        // yields the type "EPRO".
        if (line.startsWith('<')) line.remove(0, 1);
        if (line.endsWith('>')) line.chop(1);
        for (const QByteArray& part : line.split('|')) {
            if (part.startsWith("MTYP:")) machineType = part.mid(5);
        }
    }

    sleep(50);
    Log(QStringLiteral("cat sd/config.txt response"));
    Send(connection, "cat sd/config.txt");
    Send(connection, "\n");
    sleep(50);
    // The size kept when the configuration names no limits, the same token 10 x 10 as for a Grbl.
    float width = 10.0f;
    float height = 10.0f;
    start = nowMs();
    while (nowMs() - start < 3000 && ReadLine(connection, line, 100)) {
        // Comments go first, so that "alpha_max 400 # width" still splits into exactly two parts.
        if (const qsizetype hash = line.indexOf('#'); hash >= 0) line.truncate(hash);
        line = line.trimmed();
        if (line.isEmpty()) continue;
        Log(QString::fromLatin1(line));
        line.replace('\t', ' ');
        // The blank at the end keeps out longer keys such as alpha_max_rate; tabs were turned into
        // blanks for the same reason.
        const bool alpha = line.startsWith("alpha_max ");
        if (!alpha && !line.startsWith("beta_max ")) continue;
        QList<QByteArray> parts;
        for (const QByteArray& part : line.split(' ')) {
            // Drops the empty parts that runs of blanks leave, so that aligned columns also give
            // key and value.
            if (parts.isEmpty() || !part.isEmpty()) parts.append(part);
        }
        if (parts.size() != 2) continue;
        (alpha ? width : height) = parts[1].toFloat();
    }

    DiscoveredDevice d;
    if (machineType == "EPRO") {
        d.controllerName = d.displayName = QStringLiteral("Rureredi Pro");
        // This machine has a fixed size; whatever the configuration said is ignored.
        d.workWidth = 510.0f;
        d.workHeight = 320.0f;
    } else {
        d.controllerName = d.displayName = QStringLiteral("Smoothieware");
        d.workWidth = width;
        d.workHeight = height;
    }
    d.portName = portName;
    d.connectionType = 0;
    // 0 leaves the baud rate out of the new profile's settings, so the profile's own stays.
    d.baudRate = 0;
    found.append(d);
    foundFlag = true;
}
