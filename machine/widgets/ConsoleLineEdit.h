#pragma once

#include <QLineEdit>
#include <QStringList>

// The console's entry line: Return keeps the typed line in a history that Up
// and Down walk through, newest first.
class ConsoleLineEdit : public QLineEdit
{
    Q_OBJECT
public:
    explicit ConsoleLineEdit(QWidget* parent = nullptr);

    // Newest first; never more than MaxHistory lines.
    const QStringList& History() const { return history; }
    static constexpr int MaxHistory = 33;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowHistoryLine();

    QStringList history;
    int historyPos = -1;
};
