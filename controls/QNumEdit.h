#pragma once

#include <QFrame>

#include <memory>

class KXSpinBox;
class QNumEditChange;
namespace Ui {
class QNumEdit;
}

// A labelled number field of the tool bars; the listener hears only the
// user's edits that end with a text other than the one last written.
class QNumEdit : public QFrame
{
    Q_OBJECT

public:
    explicit QNumEdit(QWidget* parent = nullptr, QNumEditChange* listener = nullptr);
    ~QNumEdit() override;

    void setDecimals(int decimals);
    void setRange(float min, float max);
    void setLabel(const QString& text);
    void setValue(float value);
    KXSpinBox* spinBox() const;

public slots:
    void on_sbValue_valueChanged(double value);
    void on_sbValue_editingFinished();

private:
    std::unique_ptr<Ui::QNumEdit> ui;
    QNumEditChange* m_listener = nullptr;
    QString m_cachedText;
    bool m_updating = false;
};
