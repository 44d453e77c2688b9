#pragma once

#include <QString>
#include <QUrl>

class cncToolDef;
class cncToolLibrary;

// The rules behind the tool library dialog's editor, kept apart from the
// widgets: dimension rules that keep dependent values consistent, the
// validation that marks what is still inconsistent, the feeds-and-speeds
// figures, the stepover pair and the texts of the tool tree.
namespace ToolEditorRules {

// The editor's geometry values, all lengths in the one unit the fields show.
// Angles in degrees. R is the corner, tip or round-over radius.
struct Dimensions
{
    int kind = 0;
    double D = 0.0; // diameter
    double L = 0.0; // flute length
    double A = 0.0; // included angle
    double R = 0.0; // radius
    double TD = 0.0; // tip diameter
    double TL = 0.0; // tip length
};

// Each rule changes only the values its kind depends on; a rule that follows
// another runs it itself, as the editor expects.
void fluteLengthFromAngle(Dimensions& d);
void fluteLengthFromTipDiameter(Dimensions& d);
void fluteLengthFromTipRadius(Dimensions& d);
void angleFromFluteLength(Dimensions& d);
void constrainRadius(Dimensions& d);
void constrainTipLength(Dimensions& d);
void constrainTipDiameter(Dimensions& d);

// Whether each of the five dimensions is consistent, in the order of the editor's
// validity marks.
struct Validity
{
    bool diameter = true;
    bool fluteLength = true;
    bool radius = true;
    bool tipLength = true;
    bool tipDiameter = true;

    bool allValid() const { return diameter && fluteLength && radius && tipLength && tipDiameter; }
};

// Lengths of the tool in millimetres; lengthDecimals is the number of
// decimals the flute length field shows in the tool's unit system.
Validity validate(const cncToolDef& tool, int lengthDecimals);

// a and b rounded to p decimals (half away from zero) differ by less than
// 10^(q - p); q is 1 for a metric tool and 2 for an imperial one.
bool equalAtPrecision(double a, double b, int p, int q);

// The chip load and feed per revolution texts. spindle in RPM; feed and
// plunge in the tool's speed unit, which is per second when perSecond and
// whose length unit is lengthUnit ("mm" or "in"). An empty text leaves the
// shown text as it is.
struct FeedTexts
{
    QString chipLoad;
    QString feedPerRevolution;
};
FeedTexts feedTexts(int kind, double spindle, double feed, double plunge, int flutes, bool perSecond,
    const QString& lengthUnit);

// Stepover rules, in millimetres: the stepover entered (at most the
// diameter) and its percentage of the diameter, and the stepover of a
// percentage.
struct Stepover
{
    double stepover = 0.0;
    double percent = 0.0;
};
Stepover stepoverFromEntered(double stepover, double diameter);
double stepoverFromPercent(double percent, double diameter);

// The tree text of a tool, or with forSorting its sort key without the guid
// (kind, metric before imperial, diameter in millimetres, angle, name).
QString toolItemText(const cncToolDef& tool, bool forSorting);

// "<name> (copy)", else "<name> (copy n)" with n from 0 for the first free
// name; after 1000 numbered names the last is given, free or not.
QString uniqueCategoryCopyName(const cncToolLibrary& library, const QString& name);

// The page a tool's data-sheet address opens: "https://" is put in front of a text
// without it; only an https address with a host is opened, so a text that
// merely mentions "https://" opens nothing. Empty when there is nothing to open.
QUrl specUrl(const QString& text);

} // namespace ToolEditorRules
