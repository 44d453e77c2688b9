/*
 * Strips XML text down to its markup, piece by piece. Add copies tag characters into one growing
 * buffer and skips text, comments and CDATA as it passes them. The parser state lives in members
 * between calls, so a piece may end anywhere, even inside "<!-" or a quoted value. Emit and
 * StartTag write without checking for room, so they depend on the size Add reserves first.
 * CheckTagLength is the one place that cuts the document, and after a cut Add takes nothing more.
 */
#include "formats/mesh/XmlMarkupFilter.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// What ends a run of plain characters in a tag outside its values: white
// space, quotes, brackets and the tag's end.
struct SpecialTable
{
    bool special[256] = {};
    constexpr SpecialTable()
    {
        for (const unsigned char c : { ' ', '\t', '\r', '\n', '"', '\'', '[', ']', '>' })
            special[c] = true;
    }
};
constexpr SpecialTable Specials;

} // namespace

void XmlMarkupFilter::Emit(char c)
{
    if (IsSpace(c)) {
        // Looking at the last byte written, rather than the last byte read, folds a run of blanks
        // even when it is split between two pieces.
        if (used > 0 && buffer[used - 1] == ' ') return;
        c = ' ';
    }
    buffer[used++] = c;
}

void XmlMarkupFilter::CheckTagLength()
{
    // On a cut the partial tag is dropped as well, so the output ends after the last complete tag
    // or line end before it.
    if (used - tagStart <= maxTag) return;
    used = tagStart;
    cut = true;
}

void XmlMarkupFilter::StartTag(const char* opening, qsizetype length)
{
    tagStart = used;
    markup = {};
    std::memcpy(buffer + used, opening, size_t(length));
    used += length;
}

bool XmlMarkupFilter::Add(QByteArrayView piece)
{
    const char* p = piece.data();
    const char* const end = p + piece.size();
    // Room for the whole piece, a line end and an opening held over, grown
    // as a list grows so that many small pieces cost no more than one.
    const qsizetype need = used + piece.size() + 8;
    if (out.size() < need) out.resize(std::max(need, 2 * out.size()));
    // Fetched again in each call, because the resize may have moved the bytes.
    buffer = out.data();
    while (p < end && !cut) {
        switch (state) {
        case State::Text: {
            const void* lt = std::memchr(p, '<', size_t(end - p));
            const char* stop = lt ? static_cast<const char*>(lt) : end;
            if (!textHadLineEnd && std::memchr(p, '\n', size_t(stop - p))) textHadLineEnd = true;
            p = stop;
            if (!lt) break;
            // Nothing is written before the first tag, since an empty output is how the Open state
            // knows that an instruction stands first.
            if (textHadLineEnd && used > 0) buffer[used++] = '\n';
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
                keepInstruction = used == 0;
                if (keepInstruction) StartTag("<?", 2);
                run = 0;
                state = State::Instruction;
            } else {
                StartTag("<", 1);
                state = State::Tag;
                // Hands the character back, so that the Tag state sees it and a quote, bracket or
                // ">" there still counts.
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
                // Two or more dashes may precede the end, so "--->" closes too. The count starts
                // at zero after the opening, so the dashes of "<!-->" do not close the comment
                // they open.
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
                // The count starts after "<![", so the name and second bracket of the opening are
                // skipped like content, and "]]>" ends it.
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
                if (keepInstruction) {
                    Emit(*p);
                    CheckTagLength();
                }
                // Tests the character before this one, so run is updated only afterwards. "<?>"
                // does not end, as the opening's own question mark is not counted.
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
                // Plain characters go across in one piece; a value up to its quote.
                const char* plain = p;
                if (markup.quote) {
                    const void* close = std::memchr(p, markup.quote, size_t(end - p));
                    p = close ? static_cast<const char*>(close) : end;
                } else {
                    // The cast matters where char is signed: bytes of UTF-8 from 0x80 up would
                    // otherwise index before the table.
                    while (p < end && !Specials.special[static_cast<unsigned char>(*p)])
                        ++p;
                }
                std::memcpy(buffer + used, plain, size_t(p - plain));
                used += p - plain;
                CheckTagLength();
                if (p == end || cut) break;
                const char c = *p++;
                // The closing quote goes in as it is. This must be decided before Feed, which may
                // change the quote state.
                if (markup.quote)
                    buffer[used++] = c;
                else
                    Emit(c);
                if (markup.Feed(c)) {
                    state = State::Text;
                    break;
                }
            }
            break;
        }
    }
    return !cut;
}
