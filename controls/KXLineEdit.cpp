/*
 * Feeds three causes, typing, finished editing and setTextChecked, through one validator and
 * reports each verdict in lineEditChanged.
 */
#include "controls/KXLineEdit.h"

KXLineEdit::KXLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    qRegisterMetaType<KXLineEdit::Event>();
    if (parent) parent->setFocusPolicy(Qt::StrongFocus);
    connect(this, &QLineEdit::textEdited, this, &KXLineEdit::onTextEdited);
    connect(this, &QLineEdit::editingFinished, this, &KXLineEdit::onEditingDone);
}

KXLineEdit::~KXLineEdit() = default;

void KXLineEdit::setValidationCallback(Validator callback)
{
    m_validate = std::move(callback);
}

void KXLineEdit::setTextChecked(const QString& value)
{
    if (value == text()) return;
    setText(value);
    // setText does not emit textEdited, so the check is made here, on text() because a length
    // limit or mask may have altered the value.
    if (m_validate) emit lineEditChanged(m_validate(text()), TextSet);
}

void KXLineEdit::onTextEdited(const QString& value)
{
    if (m_validate) emit lineEditChanged(m_validate(value), TextEdited);
}

void KXLineEdit::onEditingDone()
{
    if (m_validate) emit lineEditChanged(m_validate(text()), EditingDone);
}
