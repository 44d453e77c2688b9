#pragma once

#include <QDialog>
#include <QList>
#include <QVariant>

#include <memory>

class AppContext;
class QNumEntry;
class QShowEvent;
class Shape;

namespace Ui {
class NestingDialog;
}

// "Nesting": the mode (Quick Nest or Pack Wise) and the options of one nest
// command over the selection, which holds the parts and the target
// rectangle. Every change is reported at once through nestingPrefChanged and
// stored by the receiver, so Cancel skips the run but keeps the options.
class NestingDialog : public QDialog
{
    Q_OBJECT

public:
    enum NestingPref
    {
        Padding = 0,
        EdgeBuffer = 1,
        LockInner = 2,
        LockRotation = 3,
        MultiPage = 4,
        Mode = 5
    };
    Q_ENUM(NestingPref)

    NestingDialog(AppContext* context, QWidget* parent = nullptr);
    ~NestingDialog() override;

    void loadPreferences();
    // Whether the selection can be nested; tells the user why not.
    static bool validateSelection(const QList<Shape*>& selection);
    // Runs the dialog modally and, when accepted, the chosen nesting.
    void runNesting(const QList<Shape*>& selection);

signals:
    void nestingPrefChanged(NestingDialog::NestingPref which, QVariant value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setDisplayUnits();
    bool showsInches() const;
    float enteredMillimetres(QNumEntry* entry) const;

    AppContext* context;
    std::unique_ptr<Ui::NestingDialog> ui;
};
