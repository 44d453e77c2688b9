#pragma once

#include <QString>
#include <QStringView>

#include <string_view>

// A piece of UTF-8 text of a document held by XmlPullReader: a name, an
// attribute value or element text, already decoded. It lives as long as the
// reader that gave it.
class XmlView
{
public:
    constexpr XmlView() = default;
    constexpr XmlView(const char* data, qsizetype size)
        : d(data)
        , n(size)
    {
    }

    const char* data() const { return d; }
    qsizetype size() const { return n; }
    bool isEmpty() const { return n == 0; }
    std::string_view view() const { return { d, size_t(n) }; }
    QString toString() const { return QString::fromUtf8(d, n); }

    // The conversions of QString's toInt (base 10), toDouble and toFloat:
    // white space around the number is allowed, anything else fails with 0.
    int toInt(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    float toFloat(bool* ok = nullptr) const;

    // Compares with UTF-16 text, case-insensitively only for ASCII letters
    // when asked; negative, 0 or positive like QStringView::compare.
    int compare(QStringView other, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    friend bool operator==(XmlView a, XmlView b) { return a.view() == b.view(); }
    friend bool operator!=(XmlView a, XmlView b) { return !(a == b); }
    friend bool operator==(XmlView a, QStringView b) { return a.equals(b); }
    friend bool operator!=(XmlView a, QStringView b) { return !a.equals(b); }
    friend bool operator==(XmlView a, const char16_t* b) { return a.equals(QStringView(b)); }
    friend bool operator!=(XmlView a, const char16_t* b) { return !a.equals(QStringView(b)); }
    friend bool operator==(XmlView a, QLatin1StringView b) { return a.equalsLatin1(b); }
    friend bool operator!=(XmlView a, QLatin1StringView b) { return !a.equalsLatin1(b); }

private:
    bool equals(QStringView other) const;
    bool equalsLatin1(QLatin1StringView other) const;

    const char* d = "";
    qsizetype n = 0;
};
