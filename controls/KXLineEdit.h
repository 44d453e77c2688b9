#pragma once

#include <QLineEdit>

#include <functional>

// A line edit that checks its text through an optional callback and reports
// the verdict with what caused the check. Without a callback it never reports.
class KXLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    enum Event
    {
        TextEdited = 0,
        EditingDone = 1,
        TextSet = 2
    };
    Q_ENUM(Event)

    using Validator = std::function<bool(const QString&)>;

    explicit KXLineEdit(QWidget* parent = nullptr);
    ~KXLineEdit() override;

    // An empty function clears the callback.
    void setValidationCallback(Validator callback);
    // Sets the text from the program and checks it (nothing when unchanged).
    void setTextChecked(const QString& text);

signals:
    void lineEditChanged(bool valid, KXLineEdit::Event event);

public slots:
    void onTextEdited(const QString& text);
    void onEditingDone();

private:
    Validator m_validate;
};
