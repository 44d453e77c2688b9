#include "formats/pdf/PdfInlineImage.h"

namespace {

// The toolkit's classes of characters: white space (NUL and vertical tab
// among it) and the delimiters that end a token.
bool Space(char c)
{
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\v' || c == '\0';
}

bool Delimiter(char c)
{
    return Space(c) || std::string_view("()<>[]{}/%").find(c) != std::string_view::npos;
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

bool HexDigit(char c)
{
    return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// One token as the toolkit's tokenizer reads it from a place: a token, a
// bad one (which the toolkit reads as far as end), or the content's end
// before a token is whole.
struct Lexeme
{
    enum Kind : uint8_t
    {
        Token,
        Bad,
        End,
    };
    Kind kind = End;
    size_t begin = 0;
    size_t end = 0;
};

Lexeme NextToken(std::string_view s, size_t p)
{
    // White space and comments stand between tokens.
    for (;;) {
        while (p < s.size() && Space(s[p]))
            ++p;
        if (p >= s.size()) return {};
        if (s[p] != '%') break;
        while (p < s.size() && s[p] != '\r' && s[p] != '\n')
            ++p;
    }
    const size_t begin = p;
    switch (s[p]) {
    case '[':
    case ']':
    case '{':
    case '}':
        return { Lexeme::Token, begin, begin + 1 };
    case ')':
        return { Lexeme::Bad, begin, begin + 1 };
    case '(': {
        // Parentheses nest; a backslash takes the character after it.
        int depth = 1;
        for (++p; p < s.size(); ++p) {
            if (s[p] == '\\')
                ++p;
            else if (s[p] == '(')
                ++depth;
            else if (s[p] == ')' && --depth == 0)
                return { Lexeme::Token, begin, p + 1 };
        }
        return {};
    }
    case '<':
        if (p + 1 >= s.size()) return {};
        if (s[p + 1] == '<') return { Lexeme::Token, begin, begin + 2 };
        // A hexadecimal string ends at its >; anything but digits and white
        // space ends it as a bad token.
        for (++p; p < s.size(); ++p) {
            if (s[p] == '>') return { Lexeme::Token, begin, p + 1 };
            if (!HexDigit(s[p]) && !Space(s[p])) return { Lexeme::Bad, begin, p + 1 };
        }
        return {};
    case '>':
        if (p + 1 >= s.size()) return {};
        if (s[p + 1] == '>') return { Lexeme::Token, begin, begin + 2 };
        return { Lexeme::Bad, begin, begin + 1 };
    default:
        // Names and everything else run to a delimiter; one the content's
        // end cuts is the toolkit's to finish.
        for (++p; p < s.size() && !Delimiter(s[p]); ++p) { }
        if (p >= s.size()) return {};
        return { Lexeme::Token, begin, p };
    }
}

enum class Check : uint8_t
{
    Good,
    Bad,
    Unsure,
};

// What the toolkit makes of the ten tokens after a candidate EI, which ends
// the samples unless one of them could not stand in content: a bad token,
// or a word that mixes letters with other characters or holds a control or
// non-ASCII byte. at moves past the tokens read (past the bad one, where the
// toolkit goes on looking). Escaped names and the content's end are left to
// the toolkit.
Check CheckAfter(std::string_view s, size_t& at)
{
    size_t p = at;
    for (int token = 0; token < 10; ++token) {
        const Lexeme t = NextToken(s, p);
        if (t.kind == Lexeme::End) return Check::Unsure;
        if (t.kind == Lexeme::Bad) {
            at = t.end;
            return Check::Bad;
        }
        const char c = s[t.begin];
        if (c == '/') {
            for (size_t i = t.begin; i < t.end; ++i)
                if (s[i] == '#') return Check::Unsure;
        } else if (!Delimiter(c)) {
            // A number holds digits, signs and points only: a token with a
            // letter, a control or a non-ASCII byte is a word.
            bool letter = false;
            bool other = false;
            for (size_t i = t.begin; i < t.end; ++i) {
                const char ch = s[i];
                if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || ch == '*') {
                    letter = true;
                } else if (static_cast<signed char>(ch) < 32) {
                    at = t.end;
                    return Check::Bad;
                } else {
                    other = true;
                }
            }
            if (letter && other) {
                at = t.end;
                return Check::Bad;
            }
        }
        p = t.end;
    }
    at = p;
    return Check::Good;
}

bool IntegerText(std::string_view t, long long& value)
{
    const bool negative = t.size() > 1 && t[0] == '-';
    const std::string_view digits = t.substr(negative ? 1 : 0);
    // Eighteen digits stay inside a long long.
    if (digits.empty() || digits.size() > 18) return false;
    long long v = 0;
    for (const char c : digits) {
        if (!Digit(c)) return false;
        v = v * 10 + (c - '0');
    }
    value = negative ? -v : v;
    return true;
}

bool RealText(std::string_view t)
{
    bool point = false;
    bool digit = false;
    for (size_t i = t.size() > 1 && t[0] == '-' ? 1 : 0; i < t.size(); ++i) {
        if (Digit(t[i])) {
            digit = true;
        } else if (t[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return point && digit;
}

} // namespace

size_t PdfInlineImageEnd(std::string_view s, size_t begin)
{
    size_t from = begin;
    while (from < s.size()) {
        // The next EI that reads as the word: a delimiter, or the end, after
        // it (what comes before does not matter).
        size_t ei = s.find("EI", from);
        while (ei != std::string_view::npos && ei + 2 < s.size() && !Delimiter(s[ei + 2]))
            ei = s.find("EI", ei + 1);
        if (ei == std::string_view::npos) return std::string_view::npos;
        size_t after = ei + 2;
        switch (CheckAfter(s, after)) {
        case Check::Good:
            return ei > begin ? ei : std::string_view::npos;
        case Check::Unsure:
            return std::string_view::npos;
        case Check::Bad:
            from = after;
            break;
        }
    }
    return std::string_view::npos;
}

bool ScanPdfInlineImage(std::string_view s, size_t at, PdfInlineScan& scan)
{
    scan.text.clear();
    scan.tokens = 0;
    // More tokens than any image's dictionary: the toolkit reads such a one.
    constexpr size_t MostTokens = 256;
    // ID inside a dictionary of the dictionary does not end it.
    int depth = 0;
    size_t p = at;
    while (scan.tokens < MostTokens) {
        const Lexeme t = NextToken(s, p);
        if (t.kind != Lexeme::Token) return false;
        const std::string_view token = s.substr(t.begin, t.end - t.begin);
        ++scan.tokens;
        if (token == "<<") {
            ++depth;
        } else if (token == ">>") {
            --depth;
        } else if (token == "ID" && depth <= 0) {
            // The one character after ID ends it; the samples follow.
            scan.dataBegin = t.end + 1;
            scan.dataEnd = PdfInlineImageEnd(s, scan.dataBegin);
            return scan.dataEnd != std::string_view::npos;
        }
        scan.text += token;
        scan.text += ' ';
        p = t.end;
    }
    return false;
}

bool ReadPdfInlineEntries(std::string_view text, std::vector<PdfInlineEntry>& entries)
{
    entries.clear();
    size_t p = 0;
    while (p < text.size()) {
        if (Space(text[p])) {
            ++p;
            continue;
        }
        size_t end = p;
        while (end < text.size() && !Space(text[end]))
            ++end;
        PdfInlineEntry entry;
        entry.text = text.substr(p, end - p);
        p = end;
        const std::string_view token = entry.text;
        const bool key = entries.size() % 2 == 0;
        if (token.size() > 1 && token[0] == '/') {
            // An escaped name, or one that holds a delimiter, is the
            // parser's to read.
            for (const char c : token.substr(1))
                if (c == '#' || Delimiter(c)) return false;
            entry.kind = PdfInlineEntry::Name;
        } else if (key) {
            return false;
        } else if (token == "true" || token == "false") {
            entry.kind = PdfInlineEntry::Boolean;
        } else if (token == "null") {
            entry.kind = PdfInlineEntry::Null;
        } else if (IntegerText(token, entry.integer)) {
            entry.kind = PdfInlineEntry::Integer;
        } else if (RealText(token)) {
            entry.kind = PdfInlineEntry::Real;
        } else {
            return false;
        }
        entries.push_back(entry);
    }
    return entries.size() % 2 == 0;
}
