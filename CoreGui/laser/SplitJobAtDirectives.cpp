#include "CoreGui/laser/SplitJobAtDirectives.h"

QList<QByteArray> SplitJobAtDirectives(const QByteArray& gcode, QList<JobDirective>& directives)
{
    QList<QByteArray> chunks;
    QByteArray current;
    const qsizetype n = gcode.size();
    qsizetype p = 0;
    while (p < n) {
        while (p < n && (gcode[p] == ' ' || gcode[p] == '\t' || gcode[p] == '\n' || gcode[p] == '\r'))
            ++p;
        if (p >= n)
            break;
        qsizetype end = p;
        while (end < n && gcode[end] != '\n' && gcode[end] != '\r')
            ++end;
        const QByteArray line = gcode.mid(p, end - p);
        p = end;
        if (line.startsWith("@P")) {
            chunks.append(current);
            current.clear();
            directives.append(JobDirective{0, line.size() > 3 ? QString::fromUtf8(line.mid(3)) : QString()});
        } else if (line.startsWith("@T")) {
            chunks.append(current);
            current.clear();
            directives.append(JobDirective{1, QStringLiteral("Probe tool")});
        } else {
            current += line;
            current += '\n';
        }
    }
    if (!current.isEmpty())
        chunks.append(current);
    return chunks;
}
