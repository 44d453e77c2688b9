/*
 * Swaps a named style sheet on a key-sequence edit and its inner line edit as the focus comes and
 * goes. initialize finds the line edit once and stores it, and applyStyle then works on both
 * widgets.
 */
#include "controls/QKeySequenceEditCustom.h"

#include "controls/StyleSheetNamed.h"

namespace {

// Depth first, each child's own children before the child itself.
QWidget* findNamedWidget(QObject* parent, const QString& name)
{
    for (QObject* child : parent->children()) {
        if (QWidget* inner = findNamedWidget(child, name)) return inner;
        // The isWidgetType test is what makes the static_cast valid.
        if (child->isWidgetType() && child->objectName() == name) return static_cast<QWidget*>(child);
    }
    return nullptr;
}

} // namespace

QKeySequenceEditCustom::QKeySequenceEditCustom(QWidget* parent)
    : QKeySequenceEdit(parent)
{
    // The base constructor has already created the child widgets, so the search can find the line
    // edit.
    initialize();
}

void QKeySequenceEditCustom::initialize()
{
    m_lineEdit = findNamedWidget(this, QStringLiteral("qt_keysequenceedit_lineedit"));
    if (m_lineEdit) m_lineEdit->setAutoFillBackground(true);
    setAutoFillBackground(true);
    applyStyle(QStringLiteral("KeySeqEditInactive"));
}

void QKeySequenceEditCustom::focusInEvent(QFocusEvent*)
{
    applyStyle(QStringLiteral("KeySeqEditActive"));
}

void QKeySequenceEditCustom::focusOutEvent(QFocusEvent*)
{
    applyStyle(QStringLiteral("KeySeqEditInactive"));
}

void QKeySequenceEditCustom::applyStyle(const QString& name)
{
    // Looked up at each focus change, not cached.
    const QString sheet = StyleSheetNamed(name);
    setStyleSheet(sheet);
    if (m_lineEdit) {
        m_lineEdit->setStyleSheet(sheet);
        m_lineEdit->update();
    }
}
