/*
 * Takes machine and work positions out of a Smoothie status report and passes each to the tool
 * model, then runs the origin check. Fields are split by the Grbl class's StatusFields, so the
 * pipe form and the older comma form both work. The state name at the front is not read here.
 */
#include "CoreGui/laser/Protocol_GCode_Thread_Smoothie.h"

#include "CoreGui/laser/Protocol_GCode_Base.h"
#include "CoreGui/laser/Protocol_GCode_Thread_Grbl.h"
#include "core/AppContext.h"
#include "core/ToolState.h"

void Protocol_GCode_Thread_Smoothie::ParseStatus(const QByteArray& line)
{
    QString text = QString::fromLatin1(line);
    if (text.startsWith(QLatin1Char('<'))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char('>'))) text.chop(1);
    const float s = protocol->ySign;
    AxisPosition pos;
    for (const QString& f : Protocol_GCode_Thread_Grbl::StatusFields(text)) {
        int kind = 0;
        if (f.startsWith(QLatin1String("mpos:"), Qt::CaseInsensitive))
            kind = 1;
        else if (f.startsWith(QLatin1String("wpos:"), Qt::CaseInsensitive))
            kind = 2;
        else
            continue;
        // Both accepted prefixes are five characters long, so mid(5) leaves only the numbers.
        QStringList values = f.mid(5).split(QLatin1Char(','));
        if (values.size() < 2) return;
        for (int i = 0; i < 4 && i < values.size(); ++i) {
            QString v = values[i];
            if (v.startsWith(QLatin1Char(',')))
                v.remove(0, 1);
            else if (v.endsWith(QLatin1Char('>')))
                v.chop(1);
            bool ok = false;
            const float value = v.toFloat(&ok);
            if (!ok) continue;
            // With ySign at -1, "MPos:1,2,3" gives X -1, Y -2 and Z 3. Values after the fourth are
            // ignored.
            switch (i) {
            case 0:
                pos.x = { value * s, true };
                break;
            case 1:
                pos.y = { value * s, true };
                break;
            case 2:
                pos.z = { value, true };
                break;
            default:
                pos.u = { value, true };
                break;
            }
        }
        theApp.toolModel.state().UpdatePosition(pos, kind, this);
    }
    // The check runs here without first testing for an idle state, unlike in the Grbl thread.
    bool report = true;
    DetectOriginFromPosition(report);
}
