#include "net/widgets/BugReportChooser.h"

#include "ui_BugReportChooser.h"

#include "app/UiStyle.h"
#include "core/AppContext.h"
#include "net/Core_Docs.h"

#include <QDesktopServices>
#include <QFile>
#include <QIcon>
#include <QUrl>

namespace {

// The program's own picture when its resources carry one, else the theme's.
QIcon chooserIcon(const char* resource, const char* themeName)
{
    const QString path = QString::fromLatin1(resource);
    if (QFile::exists(path)) return QIcon(path);
    return QIcon::fromTheme(QString::fromLatin1(themeName));
}

} // namespace

BugReportChooser::BugReportChooser(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::BugReportChooser)
{
    ui->setupUi(this);
    ui->lblTitle->setStyleSheet(UiStyle::global().styleSheet(QStringLiteral("SettingLabelHeadMinor")));
    ui->tbbSuggestFeature->setIcon(chooserIcon(":/res/icons/feature-128.png", "help-feedback"));
    ui->tbbTroubleshooting->setIcon(chooserIcon(":/res/icons/question-128.png", "help-contents"));
    ui->tbbReportBug->setIcon(chooserIcon(":/res/icons/bug-128.png", "tools-report-bug"));

    const QSize iconSize = UiStyle::global().iconSizeForStep(6, false);
    int width = 0;
    for (QToolButton* button : { ui->tbbSuggestFeature, ui->tbbTroubleshooting, ui->tbbReportBug }) {
        button->setIconSize(iconSize);
        width = qMax(width, button->sizeHint().width());
    }
    for (QToolButton* button : { ui->tbbSuggestFeature, ui->tbbTroubleshooting, ui->tbbReportBug })
        button->setMinimumWidth(width);

    connect(ui->tbbSuggestFeature, &QToolButton::clicked, this, [this] {
        if (TheDocs) TheDocs->OpenDoc(QStringLiteral("FeatureRequest"));
        emit PageOpened();
    });
    connect(ui->tbbTroubleshooting, &QToolButton::clicked, this, [this] {
        if (TheDocs && !TheDocs->homeAddress().isEmpty())
            QDesktopServices::openUrl(
                QUrl(TheDocs->homeAddress() + QStringLiteral("/latest/Troubleshooting/")));
        emit PageOpened();
    });
    connect(ui->tbbReportBug, &QToolButton::clicked, this, &BugReportChooser::ReportBugChosen);
}

BugReportChooser::~BugReportChooser()
{
    delete ui;
}
