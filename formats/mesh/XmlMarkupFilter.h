#pragma once

#include "project/XmlMarkupEnd.h"

#include <QByteArray>
#include <QByteArrayView>

#include <utility>

// The markup of an XML document in UTF-8 (or ASCII), fed piece by piece,
// without what a reader of elements and attributes never looks at: text
// between elements, comments, CDATA sections and processing instructions
// other than the declaration are dropped, and every run of white space
// between a tag's names and values becomes one blank (values stay as they
// are). Each dropped text run that held a line end leaves one, so that a
// document of one element a line keeps its line numbers.
//
// An XML reader keeps a whole text, comment or attribute as one token, in
// UTF-16: a part of a few hundred kilobytes that inflates to hundreds of
// megabytes of blanks would otherwise take gigabytes. A tag longer than the
// limit ends the text before it, as if the document were cut there.
class XmlMarkupFilter
{
public:
    explicit XmlMarkupFilter(qsizetype maxTag)
        : maxTag(maxTag)
    {
    }

    // False once a tag passed the limit: nothing more is taken.
    bool Add(QByteArrayView piece);
    bool Cut() const { return cut; }
    QByteArray Take()
    {
        out.truncate(used);
        out.squeeze();
        used = 0;
        return std::exchange(out, {});
    }

private:
    enum class State
    {
        Text,
        Open, // after "<"
        Bang, // after "<!"
        BangDash, // after "<!-"
        Comment,
        CData,
        Instruction,
        Tag
    };
    // One character of a tag outside its values, white space folded,
    // written at used; then
    // the start of a tag. Add makes the room first: a piece never gives
    // more than itself and an opening held over from the piece before.
    void Emit(char c);
    void StartTag(const char* opening, qsizetype length);
    void CheckTagLength();

    QByteArray out;
    // How much of out holds the text; the rest is room while Add runs,
    // written through buffer.
    qsizetype used = 0;
    char* buffer = nullptr;
    qsizetype maxTag;
    State state = State::Text;
    // Where the current tag starts in out, and where it ends.
    qsizetype tagStart = 0;
    XmlMarkupEnd markup;
    // Dashes, closing brackets or a question mark just seen, for the ends
    // of comments, CDATA sections and instructions.
    int run = 0;
    bool keepInstruction = false;
    bool textHadLineEnd = false;
    bool cut = false;
};
