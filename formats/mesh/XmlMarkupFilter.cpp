#include "formats/mesh/XmlMarkupFilter.h"

#include <cstring>
#include <utility>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What ends a run of plain characters in a tag: white space and the quote
// inside a value; outside also quotes, brackets and the tag's end.
bool IsSpecial(char c, char quote)
{
    if (IsSpace(c)) return true;
    if (quote) return c == quote;
    return c == '"' || c == '\'' || c == '[' || c == ']' || c == '>';
}

} // namespace

void XmlMarkupFilter::Emit(char c)
{
    if (IsSpace(c)) {
        if (!out.isEmpty() && out.back() == ' ') return;
        c = ' ';
    }
    out.append(c);
    if (out.size() - tagStart > maxTag) {
        out.truncate(tagStart);
        cut = true;
    }
}

void XmlMarkupFilter::Append(const char* text, qsizetype length)
{
    out.append(text, length);
    if (out.size() - tagStart > maxTag) {
        out.truncate(tagStart);
        cut = true;
    }
}

void XmlMarkupFilter::StartTag(const char* opening, qsizetype length)
{
    tagStart = out.size();
    quote = 0;
    brackets = 0;
    out.append(opening, length);
}

bool XmlMarkupFilter::Add(QByteArrayView piece)
{
    const char* p = piece.data();
    const char* const end = p + piece.size();
    while (p < end && !cut) {
        switch (state) {
        case State::Text: {
            const void* lt = std::memchr(p, '<', size_t(end - p));
            const char* stop = lt ? static_cast<const char*>(lt) : end;
            if (!textHadLineEnd && std::memchr(p, '\n', size_t(stop - p))) textHadLineEnd = true;
            p = stop;
            if (!lt) break;
            if (textHadLineEnd && !out.isEmpty()) out.append('\n');
            textHadLineEnd = false;
            state = State::Open;
            ++p;
            break;
        }
        case State::Open: {
            const char c = *p++;
            if (c == '!') {
                state = State::Bang;
            } else if (c == '?') {
                // Only the declaration, which stands first, says anything.
                keepInstruction = out.isEmpty();
                if (keepInstruction) StartTag("<?", 2);
                run = 0;
                state = State::Instruction;
            } else {
                StartTag("<", 1);
                state = State::Tag;
                --p;
            }
            break;
        }
        case State::Bang: {
            const char c = *p++;
            if (c == '-') {
                state = State::BangDash;
            } else if (c == '[') {
                run = 0;
                state = State::CData;
            } else {
                StartTag("<!", 2);
                state = State::Tag;
                --p;
            }
            break;
        }
        case State::BangDash: {
            const char c = *p++;
            if (c == '-') {
                run = 0;
                state = State::Comment;
            } else {
                // Not a comment after all: the reader says what is wrong.
                StartTag("<!-", 3);
                state = State::Tag;
                --p;
            }
            break;
        }
        case State::Comment:
            for (; p < end; ++p) {
                if (*p == '>' && run >= 2) {
                    ++p;
                    state = State::Text;
                    break;
                }
                run = *p == '-' ? run + 1 : 0;
            }
            break;
        case State::CData:
            for (; p < end; ++p) {
                if (*p == '>' && run >= 2) {
                    ++p;
                    state = State::Text;
                    break;
                }
                run = *p == ']' ? run + 1 : 0;
            }
            break;
        case State::Instruction:
            for (; p < end && !cut; ++p) {
                if (keepInstruction) Emit(*p);
                if (*p == '>' && run == 1) {
                    ++p;
                    state = State::Text;
                    break;
                }
                run = *p == '?' ? 1 : 0;
            }
            break;
        case State::Tag:
            while (p < end && !cut) {
                // Plain characters go across in one piece.
                const char* plain = p;
                while (p < end && !IsSpecial(*p, quote))
                    ++p;
                if (p > plain) Append(plain, p - plain);
                if (p == end || cut) break;
                const char c = *p++;
                Emit(c);
                if (quote) {
                    if (c == quote) quote = 0;
                } else if (c == '"' || c == '\'') {
                    quote = c;
                } else if (c == '[') {
                    ++brackets;
                } else if (c == ']') {
                    --brackets;
                } else if (c == '>' && brackets <= 0) {
                    state = State::Text;
                    break;
                }
            }
            break;
        }
    }
    return !cut;
}
