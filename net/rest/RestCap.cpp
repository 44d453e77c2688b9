/*
 * Keeps the REST capabilities in one static table and answers lookups from it, by enum value or by
 * wire name. The filter for applications and the fixed pendant set are both built on these
 * lookups, so a wire name is spelled only in the table.
 */
#include "net/rest/RestCap.h"

#include <QtGlobal>

const QList<RestCapInfo>& RestCapTable()
{
    // QT_TRANSLATE_NOOP only marks the texts for translation; whoever shows them must still
    // translate them.
    static const QList<RestCapInfo> table {
        { RestCap::State, "state", QT_TRANSLATE_NOOP("RestCap", "State"),
            QT_TRANSLATE_NOOP("RestCap", "View read-only machine and job state."), true },
        { RestCap::Control, "control", QT_TRANSLATE_NOOP("RestCap", "Control"),
            QT_TRANSLATE_NOOP(
                "RestCap", "Move the machine, change override settings, control aux outputs, and run jobs."),
            false },
        { RestCap::Project, "project", QT_TRANSLATE_NOOP("RestCap", "Project"),
            QT_TRANSLATE_NOOP("RestCap", "Read project data (layers, cut settings, material library)."),
            true },
        { RestCap::Upload, "upload", QT_TRANSLATE_NOOP("RestCap", "File upload"),
            QT_TRANSLATE_NOOP(
                "RestCap", "Send files (SVG, project files, images) for import into the project."),
            true },
        { RestCap::ProjectWrite, "project_write", QT_TRANSLATE_NOOP("RestCap", "Project changes"),
            QT_TRANSLATE_NOOP("RestCap", "Change project data (cut settings, operations)."), true },
    };
    return table;
}

// The enum value is used directly as the row index, so the table's rows must stay in the enum's
// order, without gaps.
const RestCapInfo& RestCapInfoOf(RestCap cap)
{
    return RestCapTable().at(int(cap));
}

QString RestCapName(RestCap cap)
{
    return QString::fromLatin1(RestCapInfoOf(cap).wireName);
}

std::optional<RestCap> FindRestCap(const QString& wireName)
{
    for (const RestCapInfo& info : RestCapTable()) {
        if (wireName == QLatin1StringView(info.wireName)) return info.cap;
    }
    return std::nullopt;
}

// Unknown names and those not grantable are dropped silently: "state", "control" and "foo" leave
// only "state". The result may be empty.
QSet<QString> FilterGrantableCaps(const QSet<QString>& names)
{
    QSet<QString> grantable;
    for (const QString& name : names) {
        const std::optional<RestCap> cap = FindRestCap(name);
        if (cap && RestCapInfoOf(*cap).grantable) grantable.insert(name);
    }
    return grantable;
}

const QSet<QString>& PendantCaps()
{
    static const QSet<QString> caps { RestCapName(RestCap::State), RestCapName(RestCap::Control),
        RestCapName(RestCap::Upload) };
    return caps;
}
