#pragma once

#include <QJsonObject>
#include <QMetaType>

class QXmlStreamReader;
class QXmlStreamWriter;

enum TabType : int
{
    FullRetract = 0,
    PartialRetract = 1,
    Ramp = 2,
};

// Holding-tab settings of an operation, copied by value.
struct CNCTabs
{
    bool enabled = false;
    float size = 5.0f; // millimetres along the cut
    float thickness = 0.0f; // material height a tab keeps
    int tabType = FullRetract;

    static QJsonObject ToJson(const CNCTabs& tabs);
    // Missing members give false and 0 (size too), not the defaults above.
    static CNCTabs FromJson(const QJsonObject& obj);
    // The children of a "Tabs" element; the caller writes the element.
    void WriteXml(QXmlStreamWriter& writer) const;
    // Reader on the "Tabs" start tag; leaves it on the matching end tag.
    void ReadXml(QXmlStreamReader& reader);
    // Registers the meta-type once; later calls reuse it.
    static void RegisterMetaType();

    bool operator==(const CNCTabs& other) const = default;
};

Q_DECLARE_METATYPE(CNCTabs)
