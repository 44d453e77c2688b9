#pragma once

#include <QKeySequenceEdit>

// A key-sequence field that shows with a themed style whether it has the
// focus ("KeySeqEditActive") or not ("KeySeqEditInactive"). The style goes on
// the edit and on its inner line edit, which Qt does not style through the
// edit's own sheet; an edit whose line edit is not found styles only itself.
class QKeySequenceEditCustom : public QKeySequenceEdit
{
    Q_OBJECT

public:
    explicit QKeySequenceEditCustom(QWidget* parent = nullptr);

    QWidget* innerLineEdit() const { return m_lineEdit; }

protected:
    // Only restyle: the base's own focus handling is deliberately not run.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    // Looks for the inner line edit again and applies the inactive style.
    void initialize();

private:
    void applyStyle(const QString& name);

    QWidget* m_lineEdit = nullptr;
};
