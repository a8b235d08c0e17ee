/*
 * Reads Marc post files in three forms: formatted text lines, binary streams of 4-byte words, and
 * binary files of framed records that carry their byte count before and after each record.
 * vdm_PostFileOpen tells the form from the first bytes and, for binary files, whether words must
 * be byte-swapped. vdm_PostFileNextBlock then finds each "=beg" block header, and the read and
 * skip calls take that block's fields in order. Text is read a line at a time into a growing
 * buffer with a column cursor, while binary words pass through a word buffer that Refill fills one
 * record piece at a time. Tell and Seek save and return to positions, and every seek, rewind or
 * close drops the buffered state.
 */
#include "kit/formats/marc/vdm_PostFile.h"

#include <charconv>
#include <cstdio>
#include <cstring>

#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_System.h"
#include "platform/os/qpFileInfo.h"

namespace {

const int kRecordFirst = 280; // byte count of the header record that starts a record file

// Reverses the byte order of a word, e.g. 280 (0x00000118) becomes 0x18010000; used for the record
// markers and to test which byte order a record file has.
int Swapped(int value)
{
    const unsigned int u = static_cast<unsigned int>(value);
    return static_cast<int>((u >> 24) | ((u >> 8) & 0xff00u) | ((u << 8) & 0xff0000u) | (u << 24));
}

// The first byte of a word as stored.
char FirstByte(const int& word)
{
    // Binary post files keep one character per word, so text comes from each word's first byte in
    // memory, taken without any byte swap.
    return *reinterpret_cast<const char*>(&word);
}

void EmptyBuffer(vdm_PostFile* pf)
{
    pf->nwords = 0;
    pf->next = 0;
}

// ------------------------------------------------------------------------ text lines

// Reads the next line whole (any length) into the line buffer without its line end;
// false at the end of the file (or when memory runs out). Trailing carriage returns, line
// feeds and nulls are removed; length is the line's length after them.
bool ReadLine(vdm_PostFile* pf, int* length)
{
    int n = 0;
    // A character at a time without the stream's lock: a formatted post file is all lines.
    int c = getc_unlocked(pf->file);
    if (c == EOF)
        return false;
    for (; c != EOF && c != '\n'; c = getc_unlocked(pf->file)) {
        // n + 2 leaves room for this character and for the null written after the loop; the buffer
        // starts at 256 bytes and doubles, and a line past 2^29 bytes fails the read.
        if (n + 2 > pf->linecap) {
            if (pf->linecap > (1 << 29))
                return false;
            const int want = pf->linecap < 256 ? 256 : pf->linecap * 2;
            char* grown = static_cast<char*>(vsy_Realloc(pf->line, static_cast<std::size_t>(want)));
            if (!grown)
                return false;
            pf->line = grown;
            pf->linecap = want;
        }
        pf->line[n++] = static_cast<char>(c);
    }
    // A line feed as the first character skips the loop, so the buffer may still be unallocated
    // here; it is made so that line[0] can hold the null.
    if (!pf->line) {
        pf->line = static_cast<char*>(vsy_Malloc(256));
        if (!pf->line)
            return false;
        pf->linecap = 256;
    }
    while (n > 0 && (pf->line[n - 1] == '\r' || pf->line[n - 1] == '\0'))
        --n;
    pf->line[n] = '\0';
    *length = n;
    return true;
}

// Makes the current line hold the next field: a new line when the column is 0. width: for
// the integers-and-text read, the width a new line is padded with blanks to.
bool NeedLine(vdm_PostFile* pf, int width = 0)
{
    // A nonzero column means fields are still being taken from the current line; Advance sets it
    // back to 0 once a field reaches the line's end.
    if (pf->column != 0)
        return true;
    int length = 0;
    if (!ReadLine(pf, &length))
        return false;
    // Padding makes linelen at least width, so the integers-and-text read, which steps the column
    // by hand, finds all its fields on this line, and its closing Advance lands on linelen and
    // starts a new line next time; e.g. a 10-column line padded to width 30 gets linelen 30.
    if (width > length) {
        if (width + 1 > pf->linecap) {
            char* grown = static_cast<char*>(vsy_Realloc(pf->line, static_cast<std::size_t>(width) + 1));
            if (!grown)
                return false;
            pf->line = grown;
            pf->linecap = width + 1;
        }
        std::memset(pf->line + length, ' ', static_cast<std::size_t>(width - length));
        pf->line[width] = '\0';
        length = width;
    }
    pf->linelen = length;
    return true;
}

void Advance(vdm_PostFile* pf, int columns)
{
    pf->column += columns;
    // E.g. with linelen 30 and the column at 20, a 10-column field moves it to 30, which becomes 0
    // so the next NeedLine reads a fresh line.
    if (pf->column >= pf->linelen)
        pf->column = 0;
}

// The field of `width` columns at the column, blanks past the line's end.
void Field(vdm_PostFile* pf, int width, char* field)
{
    for (int k = 0; k < width; ++k) {
        const int at = pf->column + k;
        // Short lines read as if padded with blanks, so a field cut off by the line end still
        // parses; a field wholly past the end is all blanks and fails ParseInt.
        field[k] = at < pf->linelen ? pf->line[at] : ' ';
    }
    field[width] = '\0';
}

// "%d" on a field: blanks, a sign and digits; false when no digit follows.
bool ParseInt(const char* field, int* value)
{
    const char* p = field;
    while (*p == ' ' || *p == '\t')
        ++p;
    // std::from_chars takes no leading '+', so the sign is handled here; a second sign after it,
    // as in "+-1", is rejected by the check below.
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long v = 0;
    const char* end = p + std::strlen(p);
    const auto result = std::from_chars(p, end, v);
    // result.ptr == p means no digit followed; characters after the digits are ignored, so "12ab"
    // gives 12.
    if (result.ec != std::errc() || result.ptr == p || *p == '-' || *p == '+')
        return false;
    // Negating after the parse lets "-2147483648" through: 2147483648 fits the long long and
    // becomes INT32_MIN, while "2147483648" fails the range check.
    if (negative)
        v = -v;
    if (v < INT32_MIN || v > INT32_MAX)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// "%e" on a field whose 'D' and 'E' exponents were made 'e'.
bool ParseFloat(char* field, float* value)
{
    // The field is changed in place: "1.5D+03" becomes "1.5e+03" and parses as 1500.
    for (char* q = field; *q; ++q)
        if (*q == 'D' || *q == 'd' || *q == 'E')
            *q = 'e';
    const char* p = field;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (*p == '+' || *p == '-')
        return false;
    double v = 0.0;
    const auto result = std::from_chars(p, p + std::strlen(p), v);
    if (result.ec != std::errc() || result.ptr == p)
        return false;
    *value = static_cast<float>(negative ? -v : v);
    return true;
}

// ------------------------------------------------------------------------ binary words

// Refills the word buffer: false when no word can be read.
bool Refill(vdm_PostFile* pf)
{
    EmptyBuffer(pf);
    // A stream has no record framing, so the buffer takes as many whole words as are left, up to
    // VDM_POSTFILE_WORDS; bytes short of a full word are not counted.
    if (pf->kind == VDM_POSTFILE_STREAM) {
        const std::size_t got = std::fread(pf->words, 4, VDM_POSTFILE_WORDS, pf->file);
        pf->nwords = static_cast<int>(got);
        return got > 0;
    }
    // reclen 0 means no record is open, so the next word is the leading byte count of a new
    // record, swapped when the file's byte order differs.
    if (pf->reclen == 0) {
        int count = 0;
        if (std::fread(&count, 4, 1, pf->file) != 1)
            return false;
        if (pf->swap)
            count = Swapped(count);
        // A record of no words, of a negative length or of a length that is no whole number
        // of words cannot be read.
        if (count <= 0 || count % 4 != 0)
            return false;
        pf->reclen = count / 4;
        pf->recread = 0;
    }
    const int left = pf->reclen - pf->recread;
    // A record longer than the buffer is taken in pieces; recread counts its words read so far, so
    // one buffer never holds words of two records.
    const int want = left < VDM_POSTFILE_WORDS ? left : VDM_POSTFILE_WORDS;
    const std::size_t got = std::fread(pf->words, 4, static_cast<std::size_t>(want), pf->file);
    // A short read keeps the words that came and succeeds if any did; the record stays open with
    // recread short of reclen.
    if (static_cast<int>(got) != want) {
        pf->nwords = static_cast<int>(got);
        pf->recread += static_cast<int>(got);
        return got > 0;
    }
    pf->nwords = want;
    pf->recread += want;
    // After a record's last word the trailing count must equal the leading one, e.g. 280 at both
    // ends of a 70-word record; a mismatch or a missing marker reports failure although nwords
    // already counts this piece.
    if (pf->recread == pf->reclen) {
        int trailing = 0;
        if (std::fread(&trailing, 4, 1, pf->file) != 1)
            return false;
        if (pf->swap)
            trailing = Swapped(trailing);
        if (trailing != pf->reclen * 4)
            return false;
        pf->reclen = 0;
        pf->recread = 0;
    }
    return true;
}

// n raw words (as stored) into out; false when the file ends first.
bool Words(vdm_PostFile* pf, std::int64_t n, int* out)
{
    // Refilling as the buffer drains lets a run of n words span records; the words are not
    // swapped, and a null out just discards them.
    while (n > 0) {
        if (pf->next >= pf->nwords && !Refill(pf))
            return false;
        std::int64_t take = pf->nwords - pf->next;
        if (take > n)
            take = n;
        if (out) {
            std::memcpy(out, pf->words + pf->next, static_cast<std::size_t>(take) * 4);
            out += take;
        }
        pf->next += static_cast<int>(take);
        n -= take;
    }
    return true;
}

bool Binary(const vdm_PostFile* pf)
{
    return pf->kind == VDM_POSTFILE_STREAM || pf->kind == VDM_POSTFILE_RECORDS;
}

// The binary header after "=beg": 66 words, the block number in the first bytes of words 1
// to 5, the title in those of words 8 to 65 up to the first ')'.
void BinaryHeader(vdm_PostFile* pf, int* block, char* title, int* status)
{
    // The four words of "=beg" were consumed by vdm_PostFileNextBlock, so indexes here count from
    // the word after 'g'.
    int words[VDM_POSTFILE_HEADERWORDS - 4];
    if (!Words(pf, VDM_POSTFILE_HEADERWORDS - 4, words)) {
        *status = 1;
        return;
    }
    char digits[6];
    // E.g. words 1 to 5 with first bytes '5','0','2','0','0' give block 50200, the block
    // vdm_PostFileOpen looks for.
    for (int k = 0; k < 5; ++k)
        digits[k] = FirstByte(words[1 + k]);
    digits[5] = '\0';
    if (!ParseInt(digits, block)) {
        *block = 0;
        *status = 1;
        return;
    }
    if (title) {
        int n = 0;
        // The title stops at ')' or a null byte and holds at most VDM_POSTFILE_HEADERWORDS - 12
        // characters plus its null, which title must have room for.
        for (int k = 8; k < VDM_POSTFILE_HEADERWORDS - 4; ++k) {
            const char c = FirstByte(words[k]);
            if (c == ')' || c == '\0')
                break;
            title[n++] = c;
        }
        title[n] = '\0';
    }
    *status = 0;
}

void TextHeader(vdm_PostFile* pf, int* block, char* title, int* status)
{
    // Lines before the next "=beg=" line are passed over; the file's end gives status 2, as in the
    // binary search.
    for (;;) {
        int length = 0;
        if (!ReadLine(pf, &length)) {
            *status = 2;
            return;
        }
        if (length >= 5 && std::strncmp(pf->line, "=beg=", 5) == 0) {
            pf->linelen = length;
            break;
        }
    }
    // Column 0 makes the first field read after the header start on the following line, not in the
    // header line.
    pf->column = 0;
    char digits[6] = "";
    const int have = pf->linelen;
    // Columns 5 to 9 hold the block number; columns past the line's end count as blanks, so a bare
    // "=beg=" line fails with status 1.
    for (int k = 0; k < 5; ++k)
        digits[k] = 5 + k < have ? pf->line[5 + k] : ' ';
    digits[5] = '\0';
    if (!ParseInt(digits, block)) {
        *block = 0;
        *status = 1;
        return;
    }
    if (title) {
        int n = 0;
        // The title runs from column 12 to the first ')', the line's end or column 79, at most 68
        // characters.
        for (int k = 12; k < have && k < 80 && pf->line[k] != ')'; ++k)
            title[n++] = pf->line[k];
        title[n] = '\0';
    }
    *status = 0;
}

} // namespace

vdm_PostFile* vdm_PostFileBegin()
{
    // Zeroing leaves no file, no line buffer and an empty word buffer; each read first checks for
    // a null file.
    vdm_PostFile* pf = static_cast<vdm_PostFile*>(vsy_Malloc(sizeof(vdm_PostFile)));
    if (pf)
        std::memset(pf, 0, sizeof *pf);
    return pf;
}

void vdm_PostFileClose(vdm_PostFile* pf)
{
    if (!pf)
        return;
    // The line buffer is kept for the next open; only vdm_PostFileEnd frees it.
    if (pf->file)
        std::fclose(pf->file);
    pf->file = nullptr;
    pf->kind = 0;
    pf->swap = 0;
    pf->column = 0;
    pf->linelen = 0;
    pf->reclen = 0;
    pf->recread = 0;
    EmptyBuffer(pf);
}

void vdm_PostFileEnd(vdm_PostFile* pf)
{
    if (!pf)
        return;
    vdm_PostFileClose(pf);
    vsy_Free(pf->line);
    vsy_Free(pf);
}

void vdm_PostFileOpen(vdm_PostFile* pf, const char* filename, int* status)
{
    // A file already open on pf is closed first, so one vdm_PostFile can be opened again on
    // another file.
    vdm_PostFileClose(pf);
    pf->file = filename ? vsy_FileOpen(filename, "rb") : nullptr;
    if (!pf->file) {
        *status = SYS_ERROR_FILE;
        return;
    }
    pf->size = qplatform::streamLength(pf->file);
    unsigned char first[VDM_POSTFILE_HEADERWORDS] = {};
    const std::size_t got = std::fread(first, 1, sizeof first, pf->file);
    // A formatted file starts with the text "=beg=" itself; fewer than 5 bytes cannot match.
    if (got >= 5 && std::memcmp(first, "=beg=", 5) == 0) {
        pf->kind = VDM_POSTFILE_FORMATTED;
        vdm_PostFileRewind(pf);
        *status = 0;
        return;
    }
    vdm_PostFileRewind(pf);
    int words[VDM_POSTFILE_HEADERWORDS] = {};
    const std::size_t nwords = std::fread(words, 4, VDM_POSTFILE_HEADERWORDS, pf->file);
    // A stream file keeps one character per word, so "=beg" shows in the first bytes of its first
    // four words.
    if (nwords >= 4 && FirstByte(words[0]) == '=' && FirstByte(words[1]) == 'b' && FirstByte(words[2]) == 'e' &&
        FirstByte(words[3]) == 'g') {
        pf->kind = VDM_POSTFILE_STREAM;
        vdm_PostFileRewind(pf);
        int block = 0, code = 0;
        // Blocks are scanned until block 50200, stopping early when no header can be found or
        // read; the 30 words after its header are then taken.
        for (;;) {
            vdm_PostFileNextBlock(pf, &block, nullptr, &code);
            if (code != 0 || block == 50200)
                break;
        }
        int header[30];
        if (code == 0 && Words(pf, 30, header)) {
            // A word at index 8 above 1000 as stored sets swap, so later integer and float reads
            // reverse each word's bytes.
            pf->swap = header[8] > 1000 ? 1 : 0;
            vdm_PostFileRewind(pf);
            *status = 0;
            return;
        }
    } else if (nwords >= 1 && (words[0] == kRecordFirst || Swapped(words[0]) == kRecordFirst)) {
        pf->kind = VDM_POSTFILE_RECORDS;
        pf->swap = words[0] == kRecordFirst ? 0 : 1;
        vdm_PostFileRewind(pf);
        *status = 0;
        return;
    }
    // Files of none of the three forms, or stream files without a readable block 50200, end closed
    // with a format error and kind 0.
    vdm_PostFileClose(pf);
    *status = SYS_ERROR_FORMAT;
}

void vdm_PostFileNextBlock(vdm_PostFile* pf, int* block, char* title, int* status)
{
    *status = 1;
    *block = 0;
    if (title)
        title[0] = '\0';
    if (!pf->file)
        return;
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        TextHeader(pf, block, title, status);
        return;
    }
    // A small recogniser over the first bytes of the words: "=beg".
    int state = 0;
    // Each word's first byte drives the states: any '=' restarts at state 1, so "==beg" still
    // matches, and any other byte out of sequence drops to 0.
    while (state < 4) {
        int word = 0;
        if (!Words(pf, 1, &word)) {
            *status = 2;
            return;
        }
        const char c = FirstByte(word);
        if (c == '=')
            state = 1;
        else if (c == 'b' && state == 1)
            state = 2;
        else if (c == 'e' && state == 2)
            state = 3;
        else if (c == 'g' && state == 3)
            state = 4;
        else
            state = 0;
    }
    BinaryHeader(pf, block, title, status);
}

void vdm_PostFileReadChars(vdm_PostFile* pf, int n, char* text, int* status)
{
    *status = 1;
    // A negative count reads nothing; text must hold n + 1 characters.
    if (n < 0)
        n = 0;
    text[0] = '\0';
    if (!pf->file)
        return;
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        if (!NeedLine(pf))
            return;
        Field(pf, n, text);
        Advance(pf, n);
        *status = 0;
        return;
    }
    for (int k = 0; k < n; ++k) {
        int word = 0;
        // At the file's end text is cut after the characters read and the status stays 1.
        if (!Words(pf, 1, &word)) {
            text[k] = '\0';
            return;
        }
        text[k] = FirstByte(word);
    }
    text[n] = '\0';
    *status = 0;
}

void vdm_PostFileReadInts(vdm_PostFile* pf, int n, int* values, int* status)
{
    *status = 1;
    if (!pf->file)
        return;
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        char field[VDM_POSTFILE_FIELD + 1];
        for (int k = 0; k < n; ++k) {
            if (!NeedLine(pf))
                return;
            Field(pf, VDM_POSTFILE_FIELD, field);
            // With skip set the field is passed over unparsed and values[k] keeps its value; its
            // columns are still consumed.
            if (!pf->skip && !ParseInt(field, values + k))
                return;
            Advance(pf, VDM_POSTFILE_FIELD);
        }
        *status = 0;
        return;
    }
    // Word by word up to a failure, so that what was read stays.
    std::int64_t done = 0;
    while (done < n) {
        if (pf->next >= pf->nwords && !Refill(pf))
            break;
        std::int64_t take = pf->nwords - pf->next;
        if (take > n - done)
            take = n - done;
        // Words are copied raw and only the done words read are swapped afterwards, so a short
        // read keeps its values, with status 1.
        std::memcpy(values + done, pf->words + pf->next, static_cast<std::size_t>(take) * 4);
        pf->next += static_cast<int>(take);
        done += take;
    }
    // With skip set, binary values are left in the file's byte order.
    if (pf->swap && !pf->skip)
        vsy_Swap4(values, done * 4);
    *status = done == n ? 0 : 1;
}

void vdm_PostFileReadFloats(vdm_PostFile* pf, int n, float* values, int* status)
{
    *status = 1;
    if (!pf->file)
        return;
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        char field[VDM_POSTFILE_FIELD + 1];
        for (int k = 0; k < n; ++k) {
            if (!NeedLine(pf))
                return;
            Field(pf, VDM_POSTFILE_FIELD, field);
            if (!ParseFloat(field, values + k))
                return;
            Advance(pf, VDM_POSTFILE_FIELD);
        }
        *status = 0;
        return;
    }
    // Skip is cleared for the call so float words are always swapped when the file needs it; their
    // bits pass through the integer read unchanged.
    const int saved = pf->skip;
    pf->skip = 0;
    vdm_PostFileReadInts(pf, n, reinterpret_cast<int*>(values), status);
    pf->skip = saved;
}

void vdm_PostFileReadIntsChars(vdm_PostFile* pf, int k, int* values, int n, char* text, int* status)
{
    *status = 1;
    text[0] = '\0';
    // Only one or two integers may precede the text; other counts read nothing and report 1.
    if (!pf->file || k < 1 || k > 2 || n < 0)
        return;
    if (pf->kind != VDM_POSTFILE_FORMATTED) {
        // Binary files have no lines, so the integers and the text are simply the next k + n
        // words.
        vdm_PostFileReadInts(pf, k, values, status);
        if (*status == 0)
            vdm_PostFileReadChars(pf, n, text, status);
        return;
    }
    if (!NeedLine(pf, VDM_POSTFILE_FIELD * k + n))
        return;
    char field[VDM_POSTFILE_FIELD + 1];
    for (int i = 0; i < k; ++i) {
        Field(pf, VDM_POSTFILE_FIELD, field);
        // With skip set only the first integer is passed over; a second one is always parsed.
        if (!(pf->skip && i == 0) && !ParseInt(field, values + i))
            return;
        // Stepping the column directly, not with Advance, keeps it from wrapping to 0 before the
        // text is taken from this line.
        pf->column += VDM_POSTFILE_FIELD;
    }
    Field(pf, n, text);
    Advance(pf, n);
    *status = 0;
}

void vdm_PostFileSkip(vdm_PostFile* pf, std::int64_t n, int* status)
{
    *status = 1;
    if (!pf->file || n < 0)
        return;
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        // In text each skipped value is one field of VDM_POSTFILE_FIELD columns, with new lines
        // read as needed; in binary each is one word.
        for (std::int64_t k = 0; k < n; ++k) {
            if (!NeedLine(pf))
                return;
            Advance(pf, VDM_POSTFILE_FIELD);
        }
        *status = 0;
        return;
    }
    *status = Words(pf, n, nullptr) ? 0 : 1;
}

void vdm_PostFileTell(vdm_PostFile* pf, std::int64_t* position)
{
    *position = -1;
    if (!pf->file)
        return;
    // For text this is the stream's position, which already lies past the current line, so fields
    // still pending on that line are not part of it.
    if (pf->kind == VDM_POSTFILE_FORMATTED) {
        *position = qplatform::streamTell(pf->file);
        return;
    }
    // Inside a record (also when its last words were read into the buffer but not yet
    // taken) no position can be told: a seek must land on a record boundary.
    if (pf->kind == VDM_POSTFILE_RECORDS && (pf->reclen != 0 || pf->next < pf->nwords))
        return;
    const std::int64_t at = qplatform::streamTell(pf->file);
    if (at < 0)
        return;
    // The stream is ahead by the buffered words not yet taken: at 4000 with 256 buffered and 100
    // taken, back is 4000 - 4 * 156 = 3376, and seeking there lets the buffer be dropped.
    const std::int64_t back = at - 4 * static_cast<std::int64_t>(pf->nwords - pf->next);
    if (!qplatform::streamSeek(pf->file, back, SEEK_SET))
        return;
    EmptyBuffer(pf);
    pf->column = 0;
    *position = back;
}

void vdm_PostFileSeek(vdm_PostFile* pf, std::int64_t position, int* status)
{
    *status = 1;
    if (!pf->file || position < 0)
        return;
    // For record files the position must lie on a record boundary, since with reclen 0 the next
    // refill reads a leading byte count there.
    if (!qplatform::streamSeek(pf->file, position, SEEK_SET))
        return;
    EmptyBuffer(pf);
    pf->column = 0;
    pf->reclen = 0;
    pf->recread = 0;
    *status = 0;
}

void vdm_PostFileRewind(vdm_PostFile* pf)
{
    int status = 0;
    vdm_PostFileSeek(pf, 0, &status);
}

std::int64_t vdm_PostFileMaxValues(vdm_PostFile* pf)
{
    if (!pf->file)
        return 0;
    const std::int64_t at = qplatform::streamTell(pf->file);
    // A position past the recorded size, or an unknown one, counts as nothing left.
    std::int64_t rest = at < 0 || pf->size < at ? 0 : pf->size - at;
    if (Binary(pf))
        return rest / 4 + (pf->nwords - pf->next);
    // For text the result counts characters: those still in the stream plus the columns left on
    // the current line.
    if (pf->column != 0)
        rest += pf->linelen - pf->column;
    return rest;
}
