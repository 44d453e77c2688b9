#pragma once

#include <QDialog>
#include <QList>

class FullNestWizard;
class QDialogButtonBox;
class QPushButton;
class Shape;

// "Nest Wizard": the nesting wizard with its Back, Stop Nesting and Next
// buttons. Cancel and Apply both keep the options and the window's place; only
// Apply changes the project, in one undo step.
class FullNestWizardDialog : public QDialog
{
    Q_OBJECT

public:
    FullNestWizardDialog(
        const QList<Shape*>& selection, bool mirrorX, bool mirrorY, QWidget* parent = nullptr);

    FullNestWizard* wizard() const { return m_wizard; }

public slots:
    void reject() override;
    void updateButtons();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void storeGeometry();
    void restoreStoredGeometry();

    FullNestWizard* m_wizard = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    QPushButton* m_back = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_next = nullptr;
    bool m_firstShow = true;
};
