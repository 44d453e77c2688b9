#pragma once

#include <QLabel>

// The indicator beside a form field: blank while clear, else a warning or
// critical icon with the message as its tool tip. The three pictures are
// shared by all indicators and exist while at least one indicator does.
class FieldWarning : public QLabel
{
public:
    explicit FieldWarning(QWidget* parent = nullptr);
    ~FieldWarning() override;

    // The checks set the message and the critical flag first, the shown state last.
    void setMessage(const QString& text);
    // Takes effect at the next setShown(true).
    void setCritical(bool critical);
    void setShown(bool show);

    bool isShown() const { return m_state == Shown; }
    bool isCritical() const { return m_critical; }
    QString message() const { return m_message; }

    // Whether the shared pictures currently exist (for their owners' checks).
    static bool sharedPixmapsExist();

private:
    enum State
    {
        Constructing = 0,
        Clear = 1,
        Shown = 2
    };

    QString m_message;
    bool m_critical = false;
    int m_state = Constructing;
};
