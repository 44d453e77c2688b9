#pragma once

#include <QObject>

#include <optional>

class QLineEdit;
class QWidget;

// Opens the on-screen keyboard when a text or number field takes the focus
// right after touch or pen input, and selects the field's text so typing
// replaces it. Watches the application's events and never consumes one.
// On a system without a touch screen it does nothing at all.
class TouchOskFilter : public QObject
{
    Q_OBJECT

public:
    explicit TouchOskFilter(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    bool lastInputWasTouch() const { return m_lastInputWasTouch; }

    // The field a focused widget stands for (a spin box's line edit counts as
    // the spin box), or null when it is not a text or number field.
    static QWidget* fieldFor(QWidget* widget);

protected:
    // Whether any input device of the system is a touch screen.
    virtual bool hasTouchScreen() const;
    virtual bool keyboardVisible() const;
    virtual void showKeyboard();

private:
    void noteInput(QEvent* event);
    void handleFocusIn(QWidget* widget);

    bool m_lastInputWasTouch = false;
    std::optional<bool> m_touchScreen;
};

// Creates the one filter, owned by the application; later calls do nothing.
void InstallTouchOskFilter();
