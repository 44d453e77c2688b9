#pragma once

// Where markup ends that may hold quoted texts with '>' in them and, in a
// document type declaration, an internal subset in brackets with markup of
// its own: fed one character at a time, so that a reader can feed it across
// the pieces it reads.
struct XmlMarkupEnd
{
    // The quote character while inside a quoted text, else 0.
    char quote = 0;
    int brackets = 0;

    // True at the '>' that ends the markup.
    bool Feed(char c)
    {
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++brackets;
        } else if (c == ']') {
            --brackets;
        } else if (c == '>' && brackets <= 0) {
            return true;
        }
        return false;
    }
};
