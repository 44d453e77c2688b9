// The port scan's order, probe kinds and progress, with the probe replaced.
#include "ui/device/SerialPortScan.h"

#include <gtest/gtest.h>

namespace {

// Checks which ports the scan probes, in what order, with which kind and at what progress, without
// opening any device. Port() builds a candidate from a name and optional USB ids. RunScan()
// replaces the scan's hooks with recorders, runs it once and returns the record as a ScanRun. The
// replaced probe finds a device only for the name and kind pairs it is given, which is how a test
// steers the scan past or into a second try.
SerialPortCandidate Port(const char* name, quint16 vendor = 0, quint16 product = 0)
{
    SerialPortCandidate p;
    p.name = QString::fromLatin1(name);
    p.location = QStringLiteral("/dev/") + p.name;
    p.vendorId = vendor;
    p.productId = product;
    return p;
}

// Entries of probes and progressAtProbe with the same index belong to the same probe call. A range
// still at -1, -1 means that setRange was never called.
struct ScanRun
{
    QList<std::pair<QString, ProbeKind>> probes;
    QList<int> progressAtProbe;
    QList<int> values;
    std::pair<int, int> range { -1, -1 };
    QStringList log;
    QList<DiscoveredDevice> found;
};

// finds: the ports whose probe (of that kind) appends a record.
ScanRun RunScan(const QList<SerialPortCandidate>& ports, const QStringList& excluded,
    const QList<std::pair<QString, ProbeKind>>& finds = {})
{
    ScanRun run;
    SerialPortScan scan;
    scan.listPorts = [&] { return ports; };
    scan.excludedPorts = [&] { return excluded; };
    scan.sleep = [](int) {};
    scan.log = [&](const QString& line) { run.log.append(line); };
    scan.setRange = [&](int lo, int hi) { run.range = { lo, hi }; };
    scan.setValue = [&](int v) { run.values.append(v); };
    scan.probe = [&](QList<DiscoveredDevice>& found, const QString& name, ProbeKind kind, int progress) {
        run.probes.append({ name, kind });
        run.progressAtProbe.append(progress);
        // Name and kind must both match, so a port can fail as one kind and be found as another.
        if (!finds.contains(std::pair { name, kind })) return false;
        DiscoveredDevice d;
        d.portName = name;
        found.append(d);
        return true;
    };
    run.found.append(DiscoveredDevice()); // the scan starts from an empty list
    scan.Run(run.found);
    return run;
}

} // namespace

TEST(SerialPortScan, TwoUnknownPortsRunTheProgressThroughEight)
{
    const ScanRun run = RunScan({ Port("ttyUSB0"), Port("ttyACM0", 0x1234, 0x5678) }, {});
    // Two ports give an upper end of 8, and three give 10 in the exclusion test below: each
    // further port adds 2.
    EXPECT_EQ(run.range, std::make_pair(0, 8));
    // The probes run at 1 and 2, and the last value reported is 3, short of the range's end.
    EXPECT_EQ(run.values, (QList<int> { 0, 0, 1, 2, 3 }));
    EXPECT_EQ(run.progressAtProbe, (QList<int> { 1, 2 }));
    ASSERT_EQ(run.probes.size(), 2);
    EXPECT_EQ(run.probes[0], std::make_pair(QString("ttyUSB0"), ProbeKind::Generic));
    EXPECT_EQ(run.probes[1], std::make_pair(QString("ttyACM0"), ProbeKind::Generic));
    EXPECT_TRUE(run.found.isEmpty());
}

TEST(SerialPortScan, UsbIdsChooseTheProbeKind)
{
    // The expected kinds in the order tried, and the log line that the ids must produce; a null
    // note means that no line is checked.
    struct Case
    {
        quint16 vendor, product;
        QList<ProbeKind> probes; // when the first finds nothing
        const char* note;
    };
    // Vendor alone does not decide: 0x1A86 with product 0x7523 is tried as Ch340 and then XTool,
    // but with 0x5523 once as Generic.
    const Case cases[] = {
        { 0x1A86, 0x7523, { ProbeKind::Ch340, ProbeKind::XTool }, nullptr },
        { 0x0403, 0x6001, { ProbeKind::Generic }, "FTDI: Probable Ruida / TopWisdom (possibly GRBL)" },
        { 0x1D50, 0x6015, { ProbeKind::Smoothie }, "Smoothieware / Rureredi 2" },
        { 0x0483, 0x5740, { ProbeKind::Gerbil }, "STM32: Probably Gerbil-STM" },
        { 0xFFFF, 0x0005, { ProbeKind::Generic }, "Atmega: Probably GRBL, could be LPC" },
        { 0x2341, 0x0043, { ProbeKind::Generic }, "Uno: Probably GRBL" },
        { 0x1A86, 0x5523, { ProbeKind::Generic }, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        // No finds are passed, so every probe fails and the scan goes through all the kinds it has
        // for these ids.
        const ScanRun run = RunScan({ Port("ttyUSB3", c.vendor, c.product) }, {});
        QList<ProbeKind> kinds;
        for (const auto& p : run.probes)
            kinds.append(p.second);
        EXPECT_EQ(kinds, c.probes);
        if (c.note) {
            EXPECT_TRUE(run.log.contains(QString::fromLatin1(c.note)));
        }
        // Both tries of a bridge chip show the same progress.
        for (const int progress : run.progressAtProbe)
            EXPECT_EQ(progress, 1);
    }
    // A bridge chip that answers the first probe is not tried as an xTool.
    const ScanRun run = RunScan({ Port("ttyUSB3", 0x1A86, 0x7523) }, {}, { { "ttyUSB3", ProbeKind::Ch340 } });
    EXPECT_EQ(run.probes.size(), 1);
    EXPECT_EQ(run.found.size(), 1);
}

TEST(SerialPortScan, ExcludedAndForeignPortsAreNeitherLoggedNorProbed)
{
    const ScanRun run
        = RunScan({ Port("ttyUSB0"), Port("ttyUSB1"), Port("rfcomm0"), Port("ttyACM0") }, { "ttyUSB1" });
    ASSERT_EQ(run.probes.size(), 2);
    EXPECT_EQ(run.probes[0].first, QString("ttyUSB0"));
    EXPECT_EQ(run.probes[1].first, QString("ttyACM0"));
    // The foreign port still counts in the range; the excluded one does not.
    EXPECT_EQ(run.range, std::make_pair(0, 10));
    // The skipped rfcomm0 sits between the two probed ports, yet ttyACM0 gets 2: only probed ports
    // move the progress on.
    EXPECT_EQ(run.progressAtProbe, (QList<int> { 1, 2 }));
    EXPECT_EQ(run.values, (QList<int> { 0, 0, 1, 2, 3 }));
    for (const QString& line : run.log) {
        EXPECT_FALSE(line.contains("ttyUSB1")) << qPrintable(line);
        EXPECT_FALSE(line.contains("rfcomm0")) << qPrintable(line);
    }
    // Port() sets no product text, hence the two spaces. The line also shows that the log was
    // filled, so the absences checked above mean something.
    EXPECT_TRUE(run.log.contains("Product:  on ttyACM0"));
}
