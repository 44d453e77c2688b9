/*
 * Saves the feeder settings as child elements and loads them back, with the distance type stored
 * as a word instead of its number. Write leaves the whole element out for default settings, and
 * Read assigns only the children it recognises, so settings absent from a document keep whatever
 * the object held before.
 */
#include "project/FeederPrefs.h"

#include "project/XmlValues.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// A value outside the enum is written as MANUAL and so comes back as FeederManual.
QString distanceTypeText(int type)
{
    switch (type) {
    case FeederJobHeight:
        return QStringLiteral("JOB_HEIGHT");
    case FeederYLength:
        return QStringLiteral("Y_LENGTH");
    default:
        return QStringLiteral("MANUAL");
    }
}

} // namespace

// Has to test each field that Write emits: a field left out here would be lost whenever it is the
// only one changed.
bool FeederPrefs::IsDefault() const
{
    return !enable && !feedFirst && !feedPause && !feedDelay && distanceType == FeederJobHeight
        && manualDistance == 0.0f && distanceAdjust == 0.0f && repeatCount == 1;
}

void FeederPrefs::Write(QXmlStreamWriter& w) const
{
    if (IsDefault()) return;
    w.writeStartElement(QStringLiteral("AutoFeedPrefs"));
    WriteXmlValue(w, QStringLiteral("Feeder_Enable"), enable);
    WriteXmlValue(w, QStringLiteral("Feeder_FeedFirst"), feedFirst);
    WriteXmlValue(w, QStringLiteral("Feeder_FeedPause"), feedPause);
    WriteXmlValue(w, QStringLiteral("Feeder_FeedDelay"), feedDelay);
    WriteXmlValue(w, QStringLiteral("Feeder_DistanceType"), distanceTypeText(distanceType));
    WriteXmlValue(w, QStringLiteral("Feeder_ManualDistance"), manualDistance, 6);
    WriteXmlValue(w, QStringLiteral("Feeder_DistanceAdjust"), distanceAdjust, 6);
    WriteXmlValue(w, QStringLiteral("Feeder_RepeatCount"), repeatCount);
    w.writeEndElement();
}

void FeederPrefs::Read(QXmlStreamReader& r)
{
    while (r.readNextStartElement()) {
        const QStringView name = r.name();
        if (name == u"Feeder_Enable")
            ReadXmlValueBool(r, enable);
        else if (name == u"Feeder_FeedFirst")
            ReadXmlValueBool(r, feedFirst);
        else if (name == u"Feeder_FeedPause")
            ReadXmlValueBool(r, feedPause);
        else if (name == u"Feeder_FeedDelay")
            ReadXmlValueBool(r, feedDelay);
        else if (name == u"Feeder_DistanceType") {
            QString text;
            ReadXmlValueString(r, text);
            // Matches by substring, so extra characters around the word do no harm. Text with
            // neither word gives FeederManual.
            distanceType = text.contains(u"JOB_HEIGHT") ? FeederJobHeight
                : text.contains(u"Y_LENGTH")            ? FeederYLength
                                                        : FeederManual;
        } else if (name == u"Feeder_ManualDistance")
            ReadXmlValueFloat(r, manualDistance);
        else if (name == u"Feeder_DistanceAdjust")
            ReadXmlValueFloat(r, distanceAdjust);
        else if (name == u"Feeder_RepeatCount")
            ReadXmlValueInt(r, repeatCount);
        // An unknown child leaves the reader on its start tag. Without the skip the next
        // readNextStartElement would step into that child instead of on to its sibling.
        if (r.isStartElement()) r.skipCurrentElement();
    }
}
