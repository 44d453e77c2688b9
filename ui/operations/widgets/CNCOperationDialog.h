#pragma once

#include <QDialog>

class CNCOperationWidget;
class CutSetting;

// What the callers of the operation dialog rely on: a page that edits one
// operation, and storing it into an operation of the caller's choice.
class CNCOperationDialog_Interface
{
public:
    virtual ~CNCOperationDialog_Interface() = default;
    virtual void createPage(CutSetting* operation) = 0;
    // Writes the page into operation; a null operation changes nothing.
    virtual void storeToOperation(CutSetting* operation);

    // Null until createPage; a child of the dialog.
    CNCOperationWidget* page = nullptr;
};

// The modal window in which one operation is edited. It never writes into
// the operation by itself: construct, setOperation, exec, and after
// acceptance storeToOperation into the operation, a copy of it or a new one.
class CNCOperationDialog : public QDialog, public CNCOperationDialog_Interface
{
    Q_OBJECT

public:
    explicit CNCOperationDialog(QWidget* parent = nullptr);
    ~CNCOperationDialog() override;

    void createPage(CutSetting* operation) override;
    void setOperation(CutSetting* operation);
    void applyToOperation(CutSetting* operation) { storeToOperation(operation); }

    // The page class of a kind; the base form for kinds without one.
    using PageFactory = CNCOperationWidget* (*)(int kind, QWidget* parent);
    static PageFactory pageFactory;
    static QString titleForKind(int kind);

protected:
    void showEvent(QShowEvent* event) override;
};
