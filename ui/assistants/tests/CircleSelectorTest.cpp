// The circle selector over a page of circles and near-circles: the exact
// and range comparisons, what is never taken, and the device settings.
#include "ui/assistants/CircleSelector.h"

#include "AssistantTestSupport.h"

#include "app/UserDeviceDef.h"
#include "controls/QNumEntry.h"
#include "core/AppContext.h"
#include "shapes/GroupShape.h"
#include "shapes/parametric/EllipseShape.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

namespace {

class CircleSelectorTest : public AssistantFixture
{
protected:
    void TearDown() override
    {
        dialog.reset();
        theApp.currentDevice = nullptr;
        AssistantFixture::TearDown();
    }
    EllipseShape* AddCircle(float diameter, float x = 0, int layer = 0)
    {
        return AddEllipse(diameter, diameter, x, layer);
    }
    EllipseShape* AddEllipse(float w, float h, float x = 0, int layer = 0)
    {
        auto* e = new EllipseShape;
        e->Rx = w / 2;
        e->Ry = h / 2;
        e->Transform = Matrix2(Point2(x, 0));
        Add(e, layer);
        return e;
    }
    void Open()
    {
        dialog = std::make_unique<CircleSelector>(host);
        dialog->previousSelection = window.selection.shapes;
        dialog->show();
    }
    template<class T> T* Child(const char* name) const { return dialog->findChild<T*>(QLatin1String(name)); }
    void Type(const char* name, const QString& text)
    {
        auto* entry = Child<QNumEntry>(name);
        entry->lineEdit()->setText(text);
        emit entry->editingFinished();
    }

    std::unique_ptr<CircleSelector> dialog;
};

} // namespace

TEST_F(CircleSelectorTest, ExactAndRangeComparisons)
{
    EllipseShape* low = AddCircle(4.9995f, 0);
    EllipseShape* high = AddCircle(5.0005f, 20);
    EllipseShape* off = AddCircle(5.002f, 40);
    EllipseShape* mid = AddCircle(7.5f, 60);
    EllipseShape* top = AddCircle(10.0005f, 80);
    EllipseShape* over = AddCircle(10.01f, 100);
    Open();
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ low, high }));
    EXPECT_EQ(Child<QLabel>("lblMin")->text(), QStringLiteral("Diameter"));
    EXPECT_FALSE(Child<QNumEntry>("numMax")->isEnabled());

    Child<QRadioButton>("rbRange")->click();
    EXPECT_EQ(dialog->Matches(), QList<Shape*>({ low, high, off, mid, top }));
    EXPECT_EQ(window.selection.shapes, dialog->Matches());
    EXPECT_EQ(Child<QLabel>("lblMin")->text(), QStringLiteral("Min Diameter"));
    EXPECT_TRUE(Child<QNumEntry>("numMax")->isEnabled());

    Type("numMax", QStringLiteral("11"));
    EXPECT_EQ(dialog->Matches().size(), 6);
    EXPECT_TRUE(dialog->Matches().contains(over));
}

TEST_F(CircleSelectorTest, OnlyVisibleUnlockedTrueCirclesAndThoseInGroups)
{
    EllipseShape* rotated = AddCircle(5.0f, 0);
    Matrix2 turned(Point2(0, 0));
    turned.Rotate(0.7f);
    rotated->Transform = turned;
    rotated->InvalidateAll();
    EllipseShape* locked = AddCircle(5.0f, 20);
    locked->SetFlag(Shape::Locked, true);
    layers[3].hide = true;
    AddCircle(5.0f, 40, 3);
    AddEllipse(5.0f, 4.0f, 60);
    auto* group = new GroupShape;
    Add(group);
    auto* inner = new EllipseShape;
    inner->Rx = inner->Ry = 2.5f;
    inner->SetLayer(&layers[0]);
    group->AddChild(inner, true);
    Open();
    EXPECT_EQ(dialog->Matches(), QList<Shape*>({ rotated, inner }));
    EXPECT_EQ(dialog->GroupedMatches(), QList<Shape*> { inner });
}

TEST_F(CircleSelectorTest, DeviceSettingsReadAtStartAndWrittenOnOkOnly)
{
    AddCircle(6.0f);
    // Without a device: the defaults, nothing stored.
    Open();
    EXPECT_NEAR(Child<QNumEntry>("numMin")->value(UnitMillimetres, false), 5.0, 1e-4);
    EXPECT_NEAR(Child<QNumEntry>("numMax")->value(UnitMillimetres, false), 10.0, 1e-4);
    EXPECT_TRUE(Child<QRadioButton>("rbExact")->isChecked());
    EXPECT_TRUE(dialog->Matches().isEmpty());
    dialog->accept();

    UserDeviceDef device;
    device.Settings.insert(QStringLiteral("CircleSelect_Min"), 6.0);
    device.Settings.insert(QStringLiteral("CircleSelect_Max"), 8.0);
    device.Settings.insert(QStringLiteral("CircleSelect_Exact"), false);
    theApp.currentDevice = &device;
    Open();
    EXPECT_TRUE(Child<QRadioButton>("rbRange")->isChecked());
    EXPECT_EQ(dialog->Matches().size(), 1);
    Type("numMin", QStringLiteral("2"));
    Child<QRadioButton>("rbExact")->click();
    EXPECT_DOUBLE_EQ(device.Settings.value(QStringLiteral("CircleSelect_Min")).toDouble(), 6.0);
    dialog->reject();
    EXPECT_FALSE(device.Settings.value(QStringLiteral("CircleSelect_Exact")).toBool(true));

    Open();
    Type("numMin", QStringLiteral("2"));
    Child<QRadioButton>("rbExact")->click();
    dialog->accept();
    EXPECT_DOUBLE_EQ(device.Settings.value(QStringLiteral("CircleSelect_Min")).toDouble(), 2.0);
    EXPECT_TRUE(device.Settings.value(QStringLiteral("CircleSelect_Exact")).toBool(false));
}

TEST_F(CircleSelectorTest, EveryShowSelectsTheMatchesOfThePageAsItIsThen)
{
    EllipseShape* first = AddCircle(5.0f, 0);
    Open();
    EXPECT_EQ(window.selection.shapes, QList<Shape*> { first });
    dialog->hide();
    // The page changed while the dialog was away, and the selection with it.
    EllipseShape* second = AddCircle(5.0f, 20);
    window.selection.shapes.clear();
    dialog->show();
    EXPECT_EQ(window.selection.shapes, QList<Shape*>({ first, second }));
}
