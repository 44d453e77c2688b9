#pragma once

#include "core/Alignment.h"

#include <QString>

// The rules of the REST import and open commands that need no window.

struct RestImportAnchor
{
    ALIGN_H horizontal = ALIGN_HCENTER;
    ALIGN_V vertical = ALIGN_VCENTER;
};

// "top-left", "top-center", "top-right", "middle-left", "center",
// "middle-right", "bottom-left", "bottom-center", "bottom-right", compared
// case-sensitively; anything else is the centre.
RestImportAnchor RestImportAnchorFor(const QString& origin);

// A client may send any path: only an existing regular file whose extension
// is one of a design file or a project is imported or opened.
bool IsRestImportableFile(const QString& path);
