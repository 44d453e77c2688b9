#include "app/TextUtils.h"

#include <QStringList>

namespace {

// Compares two runs of number characters by value without converting them,
// so runs of any length work. A number character without a decimal value
// counts as 0.
int digitOf(QChar c)
{
    return qMax(c.digitValue(), 0);
}

int compareNumberRuns(QStringView a, QStringView b)
{
    auto significant = [](QStringView run) {
        qsizetype first = 0;
        while (first < run.size() && digitOf(run.at(first)) == 0)
            ++first;
        return run.mid(first);
    };
    const QStringView da = significant(a);
    const QStringView db = significant(b);
    if (da.size() != db.size()) return da.size() < db.size() ? -1 : 1;
    for (qsizetype k = 0; k < da.size(); ++k) {
        const int x = digitOf(da.at(k)), y = digitOf(db.at(k));
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

} // namespace

int NaturalCompare(const QString& a, const QString& b, bool localeAware)
{
    qsizetype i = 0, j = 0;
    const qsizetype na = a.size(), nb = b.size();
    while (i < na && j < nb) {
        if (a.at(i).isNumber() && b.at(j).isNumber()) {
            qsizetype m = 1, n = 1;
            while (i + m < na && a.at(i + m).isNumber())
                ++m;
            while (j + n < nb && b.at(j + n).isNumber())
                ++n;
            const int byValue = compareNumberRuns(QStringView(a).mid(i, m), QStringView(b).mid(j, n));
            if (byValue != 0) return byValue;
            if (m != n) return m > n ? -1 : 1;
            i += m;
            j += n;
            continue;
        }
        qsizetype len = 1;
        while (i + len < na && j + len < nb && !(a.at(i + len).isNumber() && b.at(j + len).isNumber()))
            ++len;
        const QString sa = a.mid(i, len).toUpper();
        const QString sb = b.mid(j, len).toUpper();
        const int result = localeAware ? QString::localeAwareCompare(sa, sb) : QString::compare(sa, sb);
        if (result != 0) return result;
        i += len;
        j += len;
    }
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

int CompareVersions(const QString& a, const QString& b)
{
    if (a == b) return 0;
    const QStringList pa = a.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList pb = b.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (pa.size() != 3 || pb.size() != 3) return -2;
    for (int k = 0; k < 3; ++k) {
        const int x = pa.at(k).toInt();
        const int y = pb.at(k).toInt();
        if (x != y) return x > y ? 1 : -1;
    }
    return 0;
}
