/*
 * Wraps a labelled spin box and reports finished user edits to a listener. The setters raise
 * m_updating around their changes, and on_sbValue_editingFinished stays silent while it is set.
 */
#include "controls/QNumEdit.h"

#include "controls/KXSpinBox.h"
#include "controls/QNumEditChange.h"
#include "ui_QNumEdit.h"

QNumEdit::QNumEdit(QWidget* parent, QNumEditChange* listener)
    : QFrame(parent)
    , ui(std::make_unique<Ui::QNumEdit>())
    , m_listener(listener)
{
    m_updating = true;
    ui->setupUi(this);
    m_updating = false;
}

// Defined here because unique_ptr needs the complete Ui::QNumEdit to delete it.
QNumEdit::~QNumEdit() = default;

KXSpinBox* QNumEdit::spinBox() const
{
    return ui->sbValue;
}

void QNumEdit::setDecimals(int decimals)
{
    m_updating = true;
    ui->sbValue->setDecimals(decimals);
    m_updating = false;
}

void QNumEdit::setRange(float min, float max)
{
    m_updating = true;
    ui->sbValue->setRange(min, max);
    m_updating = false;
}

void QNumEdit::setLabel(const QString& text)
{
    ui->lblName->setText(text);
}

void QNumEdit::setValue(float value)
{
    // Compared as float, since the spin box's double rarely equals a float such as 0.1f exactly.
    if (value == static_cast<float>(ui->sbValue->value())) return;
    m_updating = true;
    ui->sbValue->setValue(value);
    m_cachedText = ui->sbValue->text();
    m_updating = false;
}

void QNumEdit::on_sbValue_valueChanged(double) { }

void QNumEdit::on_sbValue_editingFinished()
{
    if (m_updating || !m_listener) return;
    // Leaving the field with the text setValue wrote is not an edit.
    if (ui->sbValue->text() == m_cachedText) return;
    m_listener->valueChanged(this, static_cast<float>(ui->sbValue->value()));
}
