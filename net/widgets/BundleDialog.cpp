/*
 * Appends title and value rows to a grid and decides how each value may be shown. Every row starts
 * in AddRow, which returns an empty value label; the caller then sets its text format before its
 * text. Mail rows become link rows, and a link row becomes clickable when VendorLinkFor returns a
 * valid target.
 */
#include "net/widgets/BundleDialog.h"

#include "net/bundles/VendorInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

namespace {

QLabel* AddRow(QGridLayout* grid, int maxWidth, const QString& title)
{
    // A new QGridLayout already counts one row, so the first pair goes to row 1.
    const int row = grid->rowCount();
    auto* titleLabel = new QLabel(QStringLiteral("<b>%1:</b>").arg(title.toHtmlEscaped()));
    titleLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(titleLabel, row, 0);
    auto* value = new QLabel;
    value->setMaximumWidth(maxWidth);
    grid->addWidget(value, row, 1);
    return value;
}

} // namespace

void BundleDialog::AddInfoTextRow(
    QGridLayout* grid, int maxWidth, const QString& title, const QString& value, const QString& placeholder)
{
    QLabel* label = AddRow(grid, maxWidth, title);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setText(value.isEmpty() ? placeholder : value);
}

void BundleDialog::AddInfoLinkRow(
    QGridLayout* grid, int maxWidth, const QString& title, const QString& url, const QString& placeholder)
{
    if (url.isEmpty() && placeholder.isEmpty()) return;
    QLabel* label = AddRow(grid, maxWidth, title);
    label->setWordWrap(false);
    if (url.isEmpty()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(placeholder);
        return;
    }
    const VendorLink link = VendorLinkFor(url);
    if (!link.target.isValid()) {
        label->setTextFormat(Qt::PlainText);
        label->setText(url);
        return;
    }
    label->setTextFormat(Qt::RichText);
    // Both values go into one arg call, so a sequence such as %2F in the encoded target is not
    // taken for a place marker.
    label->setText(
        QStringLiteral("<a href=\"%1\">%2</a>")
            .arg(QString::fromLatin1(link.target.toEncoded()).toHtmlEscaped(), link.shown.toHtmlEscaped()));
    label->setTextInteractionFlags(
        Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label->setOpenExternalLinks(true);
}

void BundleDialog::AddInfoMailRow(
    QGridLayout* grid, int maxWidth, const QString& title, const QString& address, const QString& placeholder)
{
    // A bare mailto: would count as an address and hide the placeholder, so an empty address stays
    // empty.
    AddInfoLinkRow(grid, maxWidth, title, address.isEmpty() ? address : QStringLiteral("mailto:") + address,
        placeholder);
}

QWidget* BundleDialog::CenterInRow(QWidget* widget)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addStretch(1);
    layout->addWidget(widget, 0);
    layout->addStretch(1);
    return row;
}
