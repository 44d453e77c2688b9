#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The inline images of a content read straight from its bytes, without the
// toolkit's tokens and objects, wherever the reading is certain to end where
// the toolkit's would: a page of a million of them reads each in a few
// scans of its bytes. Wherever it is not (a stray delimiter in the
// dictionary, samples whose end the toolkit's search for EI might put
// elsewhere, the content's end), the caller leaves the image to the
// toolkit's tokenizer, which reads it as it always did.

struct PdfInlineScan
{
    // The dictionary's tokens as written, each followed by one blank: what
    // tells one dictionary from another.
    std::string text;
    // The tokens read, ID among them.
    size_t tokens = 0;
    // The samples: from after the one character that ends ID to the EI
    // that ends them.
    size_t dataBegin = 0;
    size_t dataEnd = 0;
};

// Reads the inline image whose dictionary begins at `at` (just past BI):
// false when the toolkit is to read it, scan then meaningless. The EI after
// the samples is at scan.dataEnd.
bool ScanPdfInlineImage(std::string_view content, size_t at, PdfInlineScan& scan);

// Where the samples that begin at `begin` end: the EI at which the toolkit's
// tokenizer ends them (the first EI that stands as a word and has ten
// plausible tokens after it). npos when deciding that would take an escaped
// name, the content's end, or the toolkit's fallbacks (no EI that passes,
// or one right at the start).
size_t PdfInlineImageEnd(std::string_view content, size_t begin);

// One key or value of an inline image's dictionary, as written.
struct PdfInlineEntry
{
    enum Kind : uint8_t
    {
        Name,
        Integer,
        Real,
        Boolean,
        Null,
    };
    Kind kind = Null;
    // The token itself (a name with its slash), a view into the text.
    std::string_view text;
    long long integer = 0;
};

// The keys and values of a dictionary's text (as PdfInlineScan writes it,
// or the toolkit's tokens likewise) when every key is a name and every
// value a name, a number, a boolean or null, as nearly every inline image
// has them: false for any other, whose text the toolkit's parser reads.
bool ReadPdfInlineEntries(std::string_view text, std::vector<PdfInlineEntry>& entries);
