#include "project/XmlView.h"

#include <QAnyStringView>

#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The text without the white space around it, as QString's conversions see it.
std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && isBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool equalsNoCase(std::string_view s, const char* word)
{
    for (char c : s) {
        if (*word == '\0' || lower(c) != *word) return false;
        ++word;
    }
    return *word == '\0';
}

template<typename T> T fail(bool* ok)
{
    if (ok) *ok = false;
    return T {};
}

} // namespace

int XmlView::toInt(bool* ok) const
{
    std::string_view s = trimmed(view());
    // from_chars takes a minus but no plus; QString's conversion takes both.
    if (s.size() > 1 && s.front() == '+' && s[1] != '-' && s[1] != '+') s.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (s.empty() || error != std::errc() || end != s.data() + s.size()) return fail<int>(ok);
    if (ok) *ok = true;
    return value;
}

double XmlView::toDouble(bool* ok) const
{
    std::string_view s = trimmed(view());
    bool negative = false;
    std::string_view digits = s;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // QString's conversion names the infinities and NaN by three letters
    // only, and a NaN without a sign; from_chars would also take "infinity",
    // "nan(...)" and "-nan".
    if (equalsNoCase(digits, "inf")) {
        if (ok) *ok = true;
        return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    }
    if (equalsNoCase(digits, "nan")) {
        if (digits.size() != s.size()) return fail<double>(ok);
        if (ok) *ok = true;
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (digits.empty() || !((digits.front() >= '0' && digits.front() <= '9') || digits.front() == '.'))
        return fail<double>(ok);
    double value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || end != digits.data() + digits.size()) return fail<double>(ok);
    if (ok) *ok = true;
    return negative ? -value : value;
}

float XmlView::toFloat(bool* ok) const
{
    // Through double, as QString does, so that both round alike.
    bool good = false;
    const double value = toDouble(&good);
    if (!good) return fail<float>(ok);
    if (std::isfinite(value) && std::fabs(value) > double(FLT_MAX)) return fail<float>(ok);
    // A number too small for a float fails, as it does for QString.
    const float narrowed = float(value);
    if (value != 0 && narrowed == 0) return fail<float>(ok);
    if (ok) *ok = true;
    return narrowed;
}

bool XmlView::equals(QStringView other) const
{
    if (other.size() == n) {
        // Names and keywords are ASCII: compare byte by byte while they are.
        qsizetype i = 0;
        for (; i < n; ++i) {
            const char16_t c = other.at(i).unicode();
            if (c >= 0x80 || static_cast<unsigned char>(d[i]) >= 0x80) break;
            if (char16_t(d[i]) != c) return false;
        }
        if (i == n) return true;
    } else if (other.size() > n) {
        // UTF-16 never needs more units than UTF-8 needs bytes.
        return false;
    }
    return QAnyStringView::compare(QUtf8StringView(d, n), other) == 0;
}

bool XmlView::equalsLatin1(QLatin1StringView other) const
{
    bool ascii = true;
    for (char c : other)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (ascii) return view() == std::string_view(other.data(), size_t(other.size()));
    return QAnyStringView::compare(QUtf8StringView(d, n), other) == 0;
}

int XmlView::compare(QStringView other, Qt::CaseSensitivity cs) const
{
    return QAnyStringView::compare(QUtf8StringView(d, n), other, cs);
}
