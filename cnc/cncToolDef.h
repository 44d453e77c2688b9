#pragma once

#include <QByteArray>

// The identity of a cutting tool as job output compares it: its content hash
// (lower-case hex MD5). The descriptive and numeric fields that feed the hash
// belong to the tool library.
struct cncToolDef {
    QByteArray hash;
};
