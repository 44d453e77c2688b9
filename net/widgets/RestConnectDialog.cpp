/*
 * Asks whether an application may connect, lists the access it wants and declines by itself when
 * the time runs out. The constructor fills the texts and starts a one-second timer, whose events
 * count down and finally reject. The caller reads the answer from the dialog's result.
 */
#include "net/widgets/RestConnectDialog.h"

#include "core/StartupTables.h"
#include "net/rest/RestCap.h"
#include "net/rest/RestDisplayText.h"
#include "ui_RestConnectDialog.h"

#include <QApplication>
#include <QCoreApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimerEvent>

RestConnectDialog::RestConnectDialog(
    const QString& appName, const QSet<QString>& capabilities, int seconds, QWidget* parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::RestConnectDialog>())
    , remaining(seconds)
{
    ui->setupUi(this);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setModal(true);
    // The name comes from the caller: shown as plain text, so that it cannot
    // restyle the question (the label's text format is plain), and with its
    // line breaks and direction marks escaped, so that it cannot rewrite it.
    ui->labelRequest->setText(tr("%1 is trying to connect to %2 with the following access:")
                                  .arg(RestPrintableName(appName), ProductName));
    QString list = QStringLiteral("<ul style='margin-left: 0; padding-left: 18px;'>");
    // Walks the table and not the requested set, which has no fixed order; a requested name
    // missing from the table gets no line.
    for (const RestCapInfo& info : RestCapTable()) {
        if (!capabilities.contains(QString::fromLatin1(info.wireName))) continue;
        list += QStringLiteral("<li><b>%1</b> &mdash; %2</li>")
                    .arg(QCoreApplication::translate("RestCap", info.label).toHtmlEscaped(),
                        QCoreApplication::translate("RestCap", info.description).toHtmlEscaped());
    }
    list += QStringLiteral("</ul>");
    ui->labelCapabilities->setText(list);

    QPushButton* yes = ui->buttonBox->button(QDialogButtonBox::Yes);
    QPushButton* no = ui->buttonBox->button(QDialogButtonBox::No);
    // Enter must not grant access by accident: Yes loses its auto-default behaviour, and No gets
    // both the default role and the focus.
    yes->setAutoDefault(false);
    no->setDefault(true);
    no->setFocus();
    connect(yes, &QPushButton::clicked, this, &QDialog::accept);
    connect(no, &QPushButton::clicked, this, &QDialog::reject);

    showCountdown();
    countdown.start(1000, this);

    QScreen* screen = parent ? parent->screen() : this->screen();
    // The screen limit wins over the 500 minimum: a screen 600 wide gives 400, while one 1920 wide
    // allows up to 1280.
    const int widest = screen ? screen->availableGeometry().width() * 2 / 3 : 500;
    setMinimumWidth(std::min(std::max(500, sizeHint().width()), widest));
    adjustSize();
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

RestConnectDialog::~RestConnectDialog() = default;

void RestConnectDialog::showCountdown()
{
    ui->labelCountdown->setText(tr("Automatically declining in %1 seconds...").arg(remaining));
}

void RestConnectDialog::timerEvent(QTimerEvent* event)
{
    // Other timers of the dialog are passed on to the base class.
    if (event->timerId() != countdown.timerId()) {
        QDialog::timerEvent(event);
        return;
    }
    // Starting from 3, the label shows 3, 2, 1 and 0, and the dialog rejects at 0, after three
    // ticks. A start value of 0 or less rejects at the first tick.
    --remaining;
    showCountdown();
    if (remaining <= 0) {
        countdown.stop();
        reject();
    }
}
