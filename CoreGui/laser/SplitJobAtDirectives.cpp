#include "CoreGui/laser/SplitJobAtDirectives.h"

QList<QByteArray> SplitJobAtDirectives(const QByteArray& gcode, QList<JobDirective>& directives)
{
    // Every line but the directives stays, blank ones included, so that a
    // line keeps its number in the job: chunk i starts after the lines of the
    // chunks before it and one line per directive.
    QList<QByteArray> chunks;
    QByteArray current;
    const qsizetype n = gcode.size();
    qsizetype p = 0;
    while (p < n) {
        qsizetype end = p;
        while (end < n && gcode[end] != '\n' && gcode[end] != '\r')
            ++end;
        qsizetype start = p;
        while (start < end && (gcode[start] == ' ' || gcode[start] == '\t'))
            ++start;
        const QByteArray line = gcode.mid(start, end - start);
        // LF, CR LF and a lone CR each end one line.
        p = end < n && gcode[end] == '\r' && end + 1 < n && gcode[end + 1] == '\n' ? end + 2 : end + 1;
        if (line.startsWith("@P")) {
            chunks.append(current);
            current.clear();
            directives.append(
                JobDirective { 0, line.size() > 3 ? QString::fromUtf8(line.mid(3)) : QString() });
        } else if (line.startsWith("@T")) {
            chunks.append(current);
            current.clear();
            directives.append(JobDirective { 1, QStringLiteral("Probe tool") });
        } else {
            current += line;
            current += '\n';
        }
    }
    // Blank lines after the last directive are no chunk of their own.
    if (!current.trimmed().isEmpty()) chunks.append(current);
    return chunks;
}
