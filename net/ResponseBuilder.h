#pragma once

#include "net/ApiResponse.h"
#include "net/DescriptorRecords.h"

#include <QJsonObject>

namespace WebAPI {

// Turns an answer into what the caller reads: the raw body and status,
// and for JSON kinds the values the endpoint's extract entries name.
ApiResponse buildResponse(const QString& endpointName, ResponseKind kind, const QList<ExtractEntry>& extract,
    const QByteArray& body, int httpStatus);

// The value at a dotted path ("a.0.b"); invalid when the path leads nowhere.
QVariant extractPath(const QJsonObject& object, const QString& path);

QVariant mapExtractedValue(const QVariant& found, const ExtractEntry& entry);

} // namespace WebAPI
