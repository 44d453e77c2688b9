#pragma once

#include <QApplication>

#include <functional>

class FontStandardItemModel;

// The program's application object: opens the files the desktop hands it.
class KXApplication : public QApplication
{
    Q_OBJECT
public:
    using FileOpenHandler = std::function<void(const QString& path)>;

    KXApplication(int& argc, char** argv);
    ~KXApplication() override;

    // The main window installs its opener; a request before that is consumed
    // without effect.
    void setFileOpenHandler(FileOpenHandler handler) { m_fileOpen = std::move(handler); }

    FontStandardItemModel* fontModel = nullptr;

signals:
    void fontDatabaseChanged();

protected:
    bool event(QEvent* event) override;

private:
    FileOpenHandler m_fileOpen;
};

// Makes Qt reread the installed fonts by adding and removing a font once.
void RefreshFontDatabase();
