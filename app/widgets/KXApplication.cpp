#include "app/widgets/KXApplication.h"

#include "app/ProgramPlugins.h"

#include <QFile>
#include <QFileOpenEvent>
#include <QFontDatabase>

KXApplication::KXApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
    // Before any icon exists, so that every icon goes through the program's icon engine.
    AddProgramPluginFolder();
}

KXApplication::~KXApplication()
{
    // The font model belongs to a higher library that creates it on first
    // use and deletes it through its QObject parent, the application.
    fontModel = nullptr;
}

bool KXApplication::event(QEvent* event)
{
    if (event->type() == QEvent::FileOpen) {
        if (m_fileOpen) m_fileOpen(static_cast<QFileOpenEvent*>(event)->file());
        return true;
    }
    return QApplication::event(event);
}

void RefreshFontDatabase()
{
    QFile file(QStringLiteral(":/res/fonts/GarbageFont.ttf"));
    if (!file.open(QIODevice::ReadOnly)) return;
    const QByteArray bytes = file.readAll();
    if (bytes.isEmpty()) return;
    const int id = QFontDatabase::addApplicationFont(bytes);
    if (id >= 0) QFontDatabase::removeApplicationFont(id);
}
