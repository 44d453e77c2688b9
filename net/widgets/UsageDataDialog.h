#pragma once

#include <QDialog>

class QJsonModel;
namespace Ui {
class UsageDataDialog;
}

// "Usage Data": the usage report exactly as it would be sent, the switch
// that allows sending, and the commands to copy it or delete the events.
class UsageDataDialog : public QDialog
{
    Q_OBJECT

public:
    explicit UsageDataDialog(QWidget* parent = nullptr);
    ~UsageDataDialog() override;

    QJsonModel* model() const { return jsonModel; }
    // Shows the store's report again.
    void Fill();
    void CopyJson();
    // Asks first; only Yes deletes the events.
    void ClearCollectedData();

    // What happens to the data: kept without a usage service, always sent by
    // a pre-release build that must report, else as the switch says.
    static QString Explanation(const QString& switchText, bool hasService, bool mandatory, bool sending);

private:
    void ShowExplanation();

    Ui::UsageDataDialog* ui;
    QJsonModel* jsonModel;
};

// Runs the viewer modally over the parent.
void ShowUsageDataDialog(QWidget* parent);
