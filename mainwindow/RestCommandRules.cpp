/*
 * Turns the text arguments of REST commands into an alignment pair and a yes or no on a file path,
 * without keeping any state.
 */
#include "mainwindow/RestCommandRules.h"

#include "formats/registry/TranslatorRegistry.h"
#include "mainwindow/ImportExportRules.h"

#include <QFileInfo>

RestImportAnchor RestImportAnchorFor(const QString& origin)
{
    struct Row
    {
        const char16_t* name;
        ALIGN_H horizontal;
        ALIGN_V vertical;
    };
    static const Row rows[] = {
        { u"top-left", ALIGN_LEFT, ALIGN_TOP },
        { u"top-center", ALIGN_HCENTER, ALIGN_TOP },
        { u"top-right", ALIGN_RIGHT, ALIGN_TOP },
        { u"middle-left", ALIGN_LEFT, ALIGN_VCENTER },
        { u"center", ALIGN_HCENTER, ALIGN_VCENTER },
        { u"middle-right", ALIGN_RIGHT, ALIGN_VCENTER },
        { u"bottom-left", ALIGN_LEFT, ALIGN_BOTTOM },
        { u"bottom-center", ALIGN_HCENTER, ALIGN_BOTTOM },
        { u"bottom-right", ALIGN_RIGHT, ALIGN_BOTTOM },
    };
    for (const Row& row : rows)
        if (origin == QStringView(row.name)) return { row.horizontal, row.vertical };
    // An unknown or empty name gets the struct's default members, the same pair as "center".
    return {};
}

bool IsRestImportableFile(const QString& path)
{
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    // A directory exists too, so the second test is what turns it away.
    if (!info.exists() || !info.isFile()) return false;
    // Only the part after the last dot counts, in lower case: "PART.V2.SVG" is looked up as "svg".
    const QString suffix = info.suffix().toLower();
    return !suffix.isEmpty() && (IsImportableFile(suffix) || IsProjectSuffix(suffix));
}
