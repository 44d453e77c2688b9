#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class RestExtensionsWidget;
}

// The settings row of the local REST API: network access to the application
// API, the list of authorised applications and the API documentation. It only
// shows and collects the value; the row stores it on OK and restarts the
// servers when apply reports a change.
class RestExtensionsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit RestExtensionsWidget(QWidget* parent = nullptr);
    ~RestExtensionsWidget() override;

    // Texts again, then the box from "RestAllowNetwork" (unchecked without
    // preferences).
    void refresh();
    // Stores the box in "RestAllowNetwork"; true when that changed. False
    // without preferences.
    bool apply();

private slots:
    void on_pbViewDocs_clicked();

private:
    void manageAuthorizations();

    std::unique_ptr<Ui::RestExtensionsWidget> ui;
};
