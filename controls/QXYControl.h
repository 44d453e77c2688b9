#pragma once

#include <QWidget>

#include <memory>

class QNumEntry;
class QXYControlChange;
namespace Ui {
class QXYControl;
}

// A compact pair of number fields for an X and a Y value with clickable
// captions and unit postfixes. Only the user's edits reach the listener;
// unchanged values (within 0.0005) are not reported.
class QXYControl : public QWidget
{
    Q_OBJECT

public:
    explicit QXYControl(QWidget* parent = nullptr, QXYControlChange* listener = nullptr);
    ~QXYControl() override;

    void setMinMax(float min, float max, float step, int decimals, int system);
    void setUnits(int mode);
    void setValue(float x, float y, int mode);
    void setAxisValue(float value, bool isY);
    void setLabels(const QString& xCaption, const QString& yCaption);
    void setPostfix(const QString& text);
    QNumEntry* xEntry() const;
    QNumEntry* yEntry() const;

    // Last values reported or set, in millimetres where the fields show inches.
    float xValue() const { return m_xValue; }
    float yValue() const { return m_yValue; }

public slots:
    void XClicked();
    void YClicked();
    void on_sbX_editingFinished();
    void on_sbY_editingFinished();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void reportEdit(QNumEntry* entry, bool isX, float& stored);

    std::unique_ptr<Ui::QXYControl> ui;
    float m_xValue = 0.0f;
    float m_yValue = 0.0f;
    bool m_updating = false;
    bool m_firstShow = true;
    QXYControlChange* m_listener = nullptr;
};
