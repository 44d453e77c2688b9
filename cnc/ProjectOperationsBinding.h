#pragma once

#include "cnc/CNCProjectSetup.h"

#include <QStringList>

class CutSetting;
class Project;
class QXmlStreamReader;
class QXmlStreamWriter;
struct PageSetup;

// Ties a project to the operations: the CNC setup, the "Operation" elements
// with their shape assignments and the link chains of the project file, and
// the current page's setup reaching the operations. Installs itself into the
// project's hooks and removes itself again; it must not outlive the project.
class ProjectOperationsBinding
{
public:
    explicit ProjectOperationsBinding(Project& project);
    ~ProjectOperationsBinding();
    ProjectOperationsBinding(const ProjectOperationsBinding&) = delete;
    ProjectOperationsBinding& operator=(const ProjectOperationsBinding&) = delete;

    // The CNC setup of the current page.
    CNCProjectSetup cncSetup;

    // The current device's project defaults become the CNC setup and the
    // project's stock, with the device's name; nothing without a device.
    void ApplyDeviceProjectDefaults();

    // The project-wide setup takes the values of the CNC setup given; the
    // current page's own stock values still apply on top of them.
    void SetProjectSetup(const CNCProjectSetup& setup);

    // The binding of the application's project, or null.
    static ProjectOperationsBinding* Current();

    // "ops" of a "LinkedChain": the primary's index in the operation list,
    // then its chain in front of it, nearest first, then behind it; members
    // outside the list are -1.
    static QString ChainText(const CutSetting* primary, const QList<CutSetting*>& operations);
    // Links the operations as one "ops" text says; unusable texts and parts
    // change nothing.
    static void RestoreChain(const QString& ops, const QList<CutSetting*>& operations);

private:
    void WriteSettings(QXmlStreamWriter& writer) const;
    void WriteOperations(QXmlStreamWriter& writer) const;
    bool ReadElement(QXmlStreamReader& reader);
    void BeginRead();
    void FinishRead();
    void ApplyPageSetup(const PageSetup& setup);
    void TakeBaseSetupFromCnc();

    Project& project;
    QStringList chains;
};
