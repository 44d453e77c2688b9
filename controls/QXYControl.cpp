#include "controls/QXYControl.h"

#include "controls/QNumEntry.h"
#include "controls/QXYControlChange.h"
#include "ui_QXYControl.h"

#include <QLineEdit>

#include <cmath>

namespace {

// Edits are compared and reported in millimetres while a field shows inches.
float toReported(const QNumEntry* entry, float displayed)
{
    return entry->unitMode() == UnitInches ? displayed * 25.4f : displayed;
}

// What the field shows, as an edit of it would be reported. Storing this
// rather than the number the owner passed keeps the display's rounding (an
// inch field with four decimals rounds by up to 0.00127 mm) from passing for
// an edit when the field is left unchanged.
float shownValue(QNumEntry* entry)
{
    return toReported(entry, entry->valueAsEntered(false));
}

} // namespace

QXYControl::QXYControl(QWidget* parent, QXYControlChange* listener)
    : QWidget(parent)
    , ui(std::make_unique<Ui::QXYControl>())
    , m_listener(listener)
{
    ui->setupUi(this);
    connect(ui->lblX, &ClickableLabel::clicked, this, &QXYControl::XClicked);
    connect(ui->lblXPostfix, &ClickableLabel::clicked, this, &QXYControl::XClicked);
    connect(ui->lblY, &ClickableLabel::clicked, this, &QXYControl::YClicked);
    connect(ui->lblYPostfix, &ClickableLabel::clicked, this, &QXYControl::YClicked);
}

QXYControl::~QXYControl() = default;

void QXYControl::setMinMax(float min, float max, float step, int decimals, int system)
{
    m_updating = true;
    ui->sbX->setMinMax(min, max, step, decimals, system);
    ui->sbY->setMinMax(min, max, step, decimals, system);
    m_updating = false;
}

void QXYControl::setUnits(int mode)
{
    m_updating = true;
    ui->sbX->setUnits(mode);
    ui->sbY->setUnits(mode);
    const QString postfix = mode == UnitMillimetres ? QStringLiteral("mm") : QStringLiteral("in");
    ui->lblXPostfix->setText(postfix);
    ui->lblYPostfix->setText(postfix);
    m_xValue = shownValue(ui->sbX);
    m_yValue = shownValue(ui->sbY);
    m_updating = false;
}

void QXYControl::setValue(float x, float y, int mode)
{
    m_updating = true;
    ui->sbX->setValue(x, mode);
    ui->sbY->setValue(y, mode);
    // Kept in the unit edits are compared in, whatever unit the owner wrote in.
    m_xValue = shownValue(ui->sbX);
    m_yValue = shownValue(ui->sbY);
    m_updating = false;
}

void QXYControl::setAxisValue(float value, bool isY)
{
    m_updating = true;
    QNumEntry* entry = isY ? ui->sbY : ui->sbX;
    entry->setDisplayValue(value);
    (isY ? m_yValue : m_xValue) = shownValue(entry);
    m_updating = false;
}

void QXYControl::setLabels(const QString& xCaption, const QString& yCaption)
{
    ui->lblX->setText(xCaption);
    ui->lblY->setText(yCaption);
}

void QXYControl::setPostfix(const QString& text)
{
    ui->lblXPostfix->setText(text);
    ui->lblYPostfix->setText(text);
}

QNumEntry* QXYControl::xEntry() const
{
    return ui ? ui->sbX : nullptr;
}

QNumEntry* QXYControl::yEntry() const
{
    return ui ? ui->sbY : nullptr;
}

void QXYControl::XClicked()
{
    ui->sbX->setFocus(Qt::MouseFocusReason);
    ui->sbX->selectAll();
}

void QXYControl::YClicked()
{
    ui->sbY->setFocus(Qt::MouseFocusReason);
    ui->sbY->selectAll();
}

void QXYControl::reportEdit(QNumEntry* entry, bool isX, float& stored)
{
    if (m_updating || !m_listener) return;
    const float value = toReported(entry, entry->valueAsEntered(false));
    if (std::fabs(value - stored) > 0.0005f) {
        stored = value;
        m_listener->xyChanged(this, isX, value);
    }
}

void QXYControl::on_sbX_editingFinished()
{
    reportEdit(ui->sbX, true, m_xValue);
}

void QXYControl::on_sbY_editingFinished()
{
    reportEdit(ui->sbY, false, m_yValue);
}

void QXYControl::showEvent(QShowEvent* event)
{
    if (m_firstShow) {
        // Room for "mm" even while the postfix reads "in" or "%".
        const QFontMetrics metrics(font());
        const int width = ui->lblXPostfix->width() - metrics.horizontalAdvance(ui->lblXPostfix->text())
            + metrics.horizontalAdvance(QStringLiteral("mm"));
        ui->lblXPostfix->setMinimumWidth(width);
        ui->lblYPostfix->setMinimumWidth(width);
        m_firstShow = false;
    }
    QWidget::showEvent(event);
}
