#pragma once

#include <QString>
#include <QUrl>

// The links of the vendor menu come from the device bundle, so only web
// pages and mail are opened: a "file:" or custom-scheme link could start a
// program. A link without a scheme is a web address.

// The URL to open for a link text; invalid for empty text and for a scheme
// other than http, https or mailto.
QUrl VendorLinkUrl(const QString& text);
// The mail URL for a support address; invalid for an empty address.
QUrl SupportEmailUrl(const QString& address);
// Opens the link in the desktop's browser or mail program; a refused link is
// logged and dropped. False when nothing was opened.
bool OpenVendorLink(const QString& text);
bool OpenSupportEmail(const QString& address);
