#include "kit/formats/lsdyna/keyword/vdm_D3DFilCard.h"

#include <charconv>
#include <cstring>
#include <string>

#include "kit/containers/vsy_List.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFile.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFileNames.h"

namespace {

const int kBlockBytes = 65536; // block buffer of each open file
const int kTextCheckBytes = 83;
const char kEncryptedBegin[] = "-----BEGIN PGP MESSAGE-----";
const char kEncryptedEnd[] = "-----END PGP MESSAGE-----";

// ------------------------------------------------------------------ files

vdm_D3DFilCardFile* Top(vdm_D3DFilCard* card)
{
    void* item = nullptr;
    if (card->files)
        vsy_StackTop(card->files, &item);
    return static_cast<vdm_D3DFilCardFile*>(item);
}

void FreeFile(vdm_D3DFilCardFile* f)
{
    if (!f)
        return;
    if (f->file)
        std::fclose(f->file);
    vsy_Free(f->buffer);
    vsy_Free(f);
}

// A record for an opened stream (closed again when memory runs out); null without memory.
vdm_D3DFilCardFile* NewFile(std::FILE* stream, const char* path, int number)
{
    auto* f = static_cast<vdm_D3DFilCardFile*>(vsy_Malloc(sizeof(vdm_D3DFilCardFile)));
    unsigned char* buffer = static_cast<unsigned char*>(vsy_Malloc(kBlockBytes));
    if (!f || !buffer) {
        vsy_Free(f);
        vsy_Free(buffer);
        std::fclose(stream);
        return nullptr;
    }
    *f = vdm_D3DFilCardFile{};
    vsy_StringCopyN(path, f->path, VDM_D3DFILCARD_PATH);
    f->number = number;
    f->file = stream;
    f->buffer = buffer;
    return f;
}

bool Fill(vdm_D3DFilCardFile* f)
{
    if (f->atEnd)
        return false;
    f->base += f->length;
    f->position = 0;
    f->length = static_cast<int>(std::fread(f->buffer, 1, kBlockBytes, f->file));
    if (f->length <= 0) {
        f->length = 0;
        f->atEnd = 1;
        return false;
    }
    return true;
}

// Moves to a file offset: within the block in memory without touching the file.
bool Seek(vdm_D3DFilCardFile* f, std::int64_t offset)
{
    if (offset >= f->base && offset <= f->base + f->length) {
        f->position = static_cast<int>(offset - f->base);
        return true;
    }
    const bool ok = qplatform::streamSeek(f->file, offset, SEEK_SET);
    f->base = offset;
    f->length = 0;
    f->position = 0;
    f->atEnd = ok ? 0 : 1;
    return ok;
}

// One line of the file into the reader's line buffer: its first 255 characters, the line
// feed and the carriage returns before it removed. False when the file has no byte left.
bool ReadFileLine(vdm_D3DFilCard* card, vdm_D3DFilCardFile* f)
{
    f->linestart = f->base + f->position;
    int n = 0;
    int pendingCR = 0;
    bool any = false;
    bool overlong = false;
    char* line = card->line;
    const auto put = [&](char c) {
        if (n < VDM_D3DFILCARD_LINE - 1)
            line[n++] = c;
        else
            overlong = true;
    };
    for (;;) {
        if (f->position >= f->length && !Fill(f))
            break;
        any = true;
        const unsigned char* p = f->buffer + f->position;
        const unsigned char* end = f->buffer + f->length;
        const auto* feed = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const unsigned char* stop = feed ? feed : end;
        for (; p < stop; ++p) {
            if (*p == '\r') {
                ++pendingCR;
                continue;
            }
            for (; pendingCR > 0; --pendingCR)
                put('\r');
            put(static_cast<char>(*p));
        }
        f->position = static_cast<int>(stop - f->buffer) + (feed ? 1 : 0);
        if (feed)
            break;
    }
    line[n] = '\0';
    card->overlong = overlong ? 1 : 0;
    if (any)
        ++f->line;
    return any;
}

bool BeginsWith(const char* line, const char* prefix)
{
    return std::strncmp(line, prefix, std::strlen(prefix)) == 0;
}

// After the first line of an encrypted block (in the line buffer): its lines up to and
// including the end line, or to the end of the file.
void PassEncrypted(vdm_D3DFilCard* card, vdm_D3DFilCardFile* f)
{
    while (ReadFileLine(card, f))
        if (BeginsWith(card->line, kEncryptedEnd))
            break;
    card->line[0] = '\0';
    card->overlong = 0;
}

enum { kNoFile, kEnd, kLine };

// The next line of the deck: an included file that ends gives way to the file that
// included it; an encrypted block is passed over (and its owner told).
int NextLine(vdm_D3DFilCard* card)
{
    for (;;) {
        vdm_D3DFilCardFile* f = Top(card);
        if (!f)
            return kNoFile;
        if (ReadFileLine(card, f)) {
            if (!BeginsWith(card->line, kEncryptedBegin))
                return kLine;
            const int first = f->line;
            PassEncrypted(card, f);
            if (card->notice)
                card->notice(card->noticeowner, f->path, first);
            continue;
        }
        if (card->files->top == 0) {
            card->line[0] = '\0';
            card->overlong = 0;
            return kEnd;
        }
        vsy_StackPop(card->files);
        FreeFile(f);
    }
}

bool BlankLine(const char* line)
{
    for (; *line; ++line)
        if (*line != ' ' && *line != '\t')
            return false;
    return true;
}

// The next line that is no comment line (nor, with skipEmpty, an empty one; nor, with
// skipBlank, one of blanks), in the line buffer; false with the status to give when there is
// none (no file, the deck's end).
bool NextCard(vdm_D3DFilCard* card, bool skipEmpty, bool skipBlank, int* status)
{
    for (;;) {
        const int got = NextLine(card);
        if (got != kLine) {
            *status = got == kNoFile ? VDM_D3DFILCARD_ERROR : VDM_D3DFILCARD_END;
            return false;
        }
        if (card->line[0] != '$' && !(skipEmpty && card->line[0] == '\0') && !(skipBlank && BlankLine(card->line)))
            return true;
    }
}

// The current file goes back to the start of the last line: the next read gives it again.
void StepBack(vdm_D3DFilCard* card)
{
    vdm_D3DFilCardFile* f = Top(card);
    if (!f)
        return;
    Seek(f, f->linestart);
    --f->line;
}

// ------------------------------------------------------------------ fields

char* Text(vdm_D3DFilCard* card, int i)
{
    return card->texts + static_cast<std::size_t>(i) * VDM_D3DFILCARD_TEXT;
}

void ClearField(vdm_D3DFilCard* card, int i)
{
    card->ints[i] = 0;
    card->reals[i] = 0.0;
    Text(card, i)[0] = '\0';
}

bool Blank(char c)
{
    return c == ' ' || c == '\t';
}

bool Digit(char c)
{
    return c >= '0' && c <= '9';
}

// "%d": leading blanks passed over, an optional sign, then digits up to the first character
// that cannot go on. False when no digit stands there or the number leaves the int range.
bool ReadInt(const char* text, int* value)
{
    const char* p = text;
    while (Blank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    if (!Digit(*p))
        return false;
    long long v = 0;
    for (; Digit(*p); ++p) {
        v = 10 * v + (*p - '0');
        if (v > 2147483648LL)
            return false;
    }
    if (negative)
        v = -v;
    if (v > 2147483647LL)
        return false;
    *value = static_cast<int>(v);
    return true;
}

// "%le" after 'D' and 'E' became 'e': leading blanks passed over, an optional sign, then
// the longest decimal number (digits, one '.', an exponent) that stands there. False when
// none does, or when it lies beyond the range of doubles.
bool ReadReal(const char* text, double* value)
{
    char buffer[VDM_D3DFILCARD_TEXT];
    int n = 0;
    const char* p = text;
    while (Blank(*p))
        ++p;
    for (; *p && n < VDM_D3DFILCARD_TEXT - 1; ++p)
        buffer[n++] = (*p == 'D' || *p == 'E') ? 'e' : *p;
    buffer[n] = '\0';
    const char* first = buffer;
    bool negative = false;
    if (*first == '+' || *first == '-')
        negative = *first++ == '-';
    if (!Digit(*first) && !(*first == '.' && Digit(first[1])))
        return false;
    double v = 0.0;
    const auto result = std::from_chars(first, buffer + n, v, std::chars_format::general);
    if (result.ec != std::errc())
        return false;
    *value = negative ? -v : v;
    return true;
}

bool BlankText(const char* text)
{
    for (; *text; ++text)
        if (!Blank(*text))
            return false;
    return true;
}

// The card in the fixed columns of the format; false when a field does not convert.
bool FixedFields(vdm_D3DFilCard* card)
{
    const int length = static_cast<int>(std::strlen(card->line));
    int column = 0;
    bool ok = true;
    card->count = card->nformat;
    for (int i = 0; i < card->nformat; ++i) {
        const int w = card->widths[i];
        char* text = Text(card, i);
        ClearField(card, i);
        if (column < length) {
            const int take = w < length - column ? w : length - column;
            const int keep = take < VDM_D3DFILCARD_TEXT - 1 ? take : VDM_D3DFILCARD_TEXT - 1;
            std::memcpy(text, card->line + column, static_cast<std::size_t>(keep));
            int padded = keep;
            while (padded < w && padded < VDM_D3DFILCARD_TEXT - 1)
                text[padded++] = ' ';
            text[padded] = '\0';
        }
        column += w;
        if (card->types[i] == VDM_D3DFILCARD_TEXTFIELD || text[0] == '\0')
            continue;
        if (card->types[i] == VDM_D3DFILCARD_INT) {
            int v = 0;
            if (!BlankText(text) && !ReadInt(text, &v))
                ok = false;
            card->ints[i] = v;
            card->reals[i] = v;
        } else if (card->types[i] == VDM_D3DFILCARD_REAL) {
            double v = 0.0;
            if (!BlankText(text) && !ReadReal(text, &v))
                ok = false;
            card->reals[i] = v;
            card->ints[i] = (v > -10000000.0 && v < 10000000.0) ? static_cast<int>(v) : 0;
        }
        text[0] = '\0';
    }
    return ok;
}

// The card as comma-separated free fields; false when it holds more fields, or longer
// ones, than the reader has room for, or did not fit the line buffer.
bool FreeFields(vdm_D3DFilCard* card)
{
    int i = 0;
    int n = 0; // characters of field i
    ClearField(card, 0);
    bool ok = card->overlong == 0;
    for (const char* p = card->line; *p; ++p) {
        if (*p == ',') {
            Text(card, i)[n] = '\0';
            if (++i >= VDM_D3DFILCARD_MAXFIELDS) {
                i = VDM_D3DFILCARD_MAXFIELDS - 1;
                ok = false;
                break;
            }
            ClearField(card, i);
            n = 0;
            continue;
        }
        if (*p == ' ')
            continue;
        if (n < VDM_D3DFILCARD_TEXT - 1)
            Text(card, i)[n++] = *p;
        else
            ok = false;
    }
    Text(card, i)[n] = '\0';
    card->count = n > 0 ? i + 1 : i;
    for (int k = 0; k < card->count; ++k) {
        const char* text = Text(card, k);
        if (!*text)
            continue;
        int kind = VSY_NUMBER_TEXT, integer = 0;
        double real = 0.0;
        vsy_StringParseNumber(text, 0, &kind, &integer, &real);
        if (kind == VSY_NUMBER_INTEGER) {
            card->ints[k] = integer;
            card->reals[k] = integer;
        } else if (kind == VSY_NUMBER_REAL) {
            card->ints[k] = 0;
            card->reals[k] = real;
        }
    }
    return ok;
}

// ------------------------------------------------------------------ names

// The name of an included file as it is found from the main deck's folder, into the
// scratch buffer; false when it does not fit.
bool Resolve(vdm_D3DFilCard* card, const char* name)
{
    int relative = 1;
    vsy_PathIsRelative(name, &relative);
    int folder = -1;
    if (relative)
        vsy_PathSplitIndex(card->mainpath, &folder);
    const std::size_t prefix = static_cast<std::size_t>(folder + 1);
    const std::size_t n = std::strlen(name);
    if (prefix + n >= static_cast<std::size_t>(VDM_D3DFILCARD_PATH))
        return false; // no file of the system has a name that long
    std::memcpy(card->scratch, card->mainpath, prefix);
    std::memcpy(card->scratch + prefix, name, n + 1);
    vsy_StringReplaceChar(card->scratch, '\\', '/');
    return true;
}

// Opens the scratch name, or else the entry of its folder that matches its last part with
// the case of letters ignored (the scratch name then holds that entry's name).
std::FILE* OpenFound(vdm_D3DFilCard* card)
{
    char* path = card->scratch;
    if (std::FILE* f = vsy_FileOpen(path, "rb"))
        return f;
    int split = -1;
    vsy_PathSplitIndex(path, &split);
    const std::string folder(path, static_cast<std::size_t>(split + 1));
    std::string found;
    if (!qplatform::findNameNoCaseUtf8(folder.empty() ? "./" : folder.c_str(), path + split + 1, found))
        return nullptr;
    if (folder.size() + found.size() >= static_cast<std::size_t>(VDM_D3DFILCARD_PATH))
        return nullptr;
    std::memcpy(path + split + 1, found.c_str(), found.size() + 1);
    return vsy_FileOpen(path, "rb");
}

bool OnStack(vdm_D3DFilCard* card, const char* path)
{
    for (int k = 0; k <= card->files->top; ++k) {
        const auto* f = static_cast<const vdm_D3DFilCardFile*>(card->files->items[k]);
        if (std::strcmp(f->path, path) == 0 || qplatform::isSameFileUtf8(f->path, path))
            return true;
    }
    return false;
}

} // namespace

// ------------------------------------------------------------------ life cycle

vdm_D3DFilCard* vdm_D3DFilCardBegin()
{
    auto* card = static_cast<vdm_D3DFilCard*>(vsy_Malloc(sizeof(vdm_D3DFilCard)));
    if (!card)
        return nullptr;
    *card = vdm_D3DFilCard{};
    card->mode = VDM_D3DFILCARD_FIELDS;
    card->ints = static_cast<int*>(vsy_MallocArray(VDM_D3DFILCARD_MAXFIELDS, sizeof(int)));
    card->reals = static_cast<double*>(vsy_MallocArray(VDM_D3DFILCARD_MAXFIELDS, sizeof(double)));
    card->texts = static_cast<char*>(vsy_MallocArray(VDM_D3DFILCARD_MAXFIELDS, VDM_D3DFILCARD_TEXT));
    card->scratch = static_cast<char*>(vsy_Malloc(VDM_D3DFILCARD_PATH));
    card->files = vsy_StackBegin();
    if (card->files) {
        // Room for every file that may be open: a push never allocates (nor reports).
        vsy_StackDef(card->files, VDM_D3DFILCARD_MAXDEPTH);
        if (vsy_ObjectError(card->files) != 0 || card->files->length < VDM_D3DFILCARD_MAXDEPTH) {
            vsy_StackEnd(card->files);
            card->files = nullptr;
        }
    }
    if (!card->ints || !card->reals || !card->texts || !card->scratch || !card->files) {
        vdm_D3DFilCardEnd(card);
        return nullptr;
    }
    for (int i = 0; i < VDM_D3DFILCARD_MAXFIELDS; ++i)
        ClearField(card, i);
    return card;
}

void vdm_D3DFilCardEnd(vdm_D3DFilCard* card)
{
    if (!card)
        return;
    if (card->files) {
        vdm_D3DFilCardCloseAll(card);
        vsy_StackEnd(card->files);
    }
    vsy_Free(card->ints);
    vsy_Free(card->reals);
    vsy_Free(card->texts);
    vsy_Free(card->scratch);
    vsy_Free(card);
}

// ------------------------------------------------------------------ files

void vdm_D3DFilCardOpen(vdm_D3DFilCard* card, const char* path, int* ierr)
{
    vdm_D3DFilCardCloseAll(card);
    card->line[0] = '\0';
    card->overlong = 0;
    card->problem[0] = '\0';
    const auto fail = [&](int code, const char* problem) {
        vsy_StringCopyN(problem, card->problem, static_cast<int>(sizeof card->problem));
        *ierr = code;
    };
    if (!path || !*path)
        return fail(SYS_ERROR_FILE, "No file name");
    if (std::strlen(path) >= static_cast<std::size_t>(VDM_D3DFILCARD_PATH))
        return fail(SYS_ERROR_FILE, "File name too long");
    std::FILE* stream = vsy_FileOpen(path, "rb");
    if (!stream) {
        const std::string why = "Cannot read the file: " + qplatform::fileReadProblemUtf8(path);
        return fail(SYS_ERROR_FILE, why.size() > 22 ? why.c_str() : "Cannot read the file");
    }
    int code = 0;
    vdm_FileCheckText(stream, kTextCheckBytes, &code);
    if (code != 0) {
        std::fclose(stream);
        return fail(SYS_ERROR_FORMAT, "Not a text file (or an empty one)");
    }
    vdm_D3DFilCardFile* f = NewFile(stream, path, 1);
    if (!f)
        return fail(SYS_ERROR_MEMORY, "Out of memory");
    // The first line that is neither empty, of blanks nor in an encrypted block decides: a
    // keyword or a comment line.
    bool any = false;
    while ((any = ReadFileLine(card, f))) {
        if (BeginsWith(card->line, kEncryptedBegin))
            PassEncrypted(card, f);
        else if (!BlankLine(card->line))
            break;
    }
    if (!any || (card->line[0] != '*' && card->line[0] != '$')) {
        FreeFile(f);
        card->line[0] = '\0';
        card->overlong = 0;
        return fail(SYS_ERROR_FORMAT, any ? "The first line that is not empty is neither a keyword nor a comment line"
                                          : "The file holds no keyword line");
    }
    Seek(f, 0);
    f->line = 0;
    for (int i = 0; i < VDM_D3DFILCARD_MAXFIELDS; ++i)
        ClearField(card, i);
    card->count = 0;
    card->nextinclude = 1;
    card->started = 0;
    vsy_StringCopyN(path, card->mainpath, VDM_D3DFILCARD_PATH);
    vsy_StackPush(card->files, f);
    *ierr = 0;
}

const char* vdm_D3DFilCardProblem(vdm_D3DFilCard* card)
{
    return card->problem;
}

void vdm_D3DFilCardSetNotice(vdm_D3DFilCard* card, vdm_D3DFilCardNotice notice, void* owner)
{
    card->notice = notice;
    card->noticeowner = owner;
}

void vdm_D3DFilCardInclude(vdm_D3DFilCard* card, const char* name, int* result)
{
    card->scratch[0] = '\0';
    if (!name || !*name || !Top(card)) {
        *result = VDM_D3DFILCARD_NOTFOUND;
        return;
    }
    if (!Resolve(card, name)) {
        *result = VDM_D3DFILCARD_TOOLONG;
        return;
    }
    std::FILE* stream = OpenFound(card);
    if (!stream) {
        *result = VDM_D3DFILCARD_NOTFOUND;
        return;
    }
    if (card->files->top + 1 >= VDM_D3DFILCARD_MAXDEPTH || OnStack(card, card->scratch)) {
        std::fclose(stream);
        *result = VDM_D3DFILCARD_NESTED;
        return;
    }
    vdm_D3DFilCardFile* f = NewFile(stream, card->scratch, card->nextinclude + 1);
    if (!f) {
        *result = VDM_D3DFILCARD_NOMEMORY;
        return;
    }
    ++card->nextinclude;
    vsy_StackPush(card->files, f);
    *result = VDM_D3DFILCARD_OPENED;
}

int vdm_D3DFilCardRewind(vdm_D3DFilCard* card)
{
    if (!card->files || card->files->top < 0)
        return SYS_ERROR_FILE;
    while (card->files->top > 0) {
        vdm_D3DFilCardFile* f = Top(card);
        vsy_StackPop(card->files);
        FreeFile(f);
    }
    vdm_D3DFilCardFile* main = Top(card);
    main->line = 0;
    card->nextinclude = 1;
    card->started = 0;
    card->line[0] = '\0';
    card->overlong = 0;
    return Seek(main, 0) ? 0 : SYS_ERROR_FILE;
}

void vdm_D3DFilCardCloseAll(vdm_D3DFilCard* card)
{
    if (!card->files)
        return;
    while (vdm_D3DFilCardFile* f = Top(card)) {
        vsy_StackPop(card->files);
        FreeFile(f);
    }
}

// ------------------------------------------------------------------ reading

void vdm_D3DFilCardKeyword(vdm_D3DFilCard* card, int* status)
{
    card->count = 0;
    card->mode = VDM_D3DFILCARD_FIELDS;
    if (!NextCard(card, true, card->started == 0, status))
        return;
    if (card->line[0] != '*') {
        *status = VDM_D3DFILCARD_ERROR;
        return;
    }
    card->started = 1;
    int n = 0;
    for (const char* p = card->line + 1; *p && *p != ' ' && *p != '\n' && *p != '\r'; ++p) {
        if (n >= VDM_D3DFILCARD_KEYLEN - 1)
            break;
        const char c = *p;
        card->keyword[n++] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    card->keyword[n] = '\0';
    *status = VDM_D3DFILCARD_KEYWORD;
}

void vdm_D3DFilCardGetKeyword(vdm_D3DFilCard* card, char* keyword)
{
    std::memcpy(keyword, card->keyword, VDM_D3DFILCARD_KEYLEN);
}

void vdm_D3DFilCardRead(vdm_D3DFilCard* card, int mode, int* status)
{
    if (!Top(card)) {
        *status = VDM_D3DFILCARD_ERROR;
        return;
    }
    card->mode = mode;
    ClearField(card, 0);
    card->count = 0;
    if (!NextCard(card, false, false, status))
        return;
    if (card->line[0] == '*') {
        StepBack(card);
        *status = VDM_D3DFILCARD_KEYWORD;
        return;
    }
    if (mode == VDM_D3DFILCARD_WHOLE) {
        card->count = 1;
        *status = VDM_D3DFILCARD_DATA;
        return;
    }
    if (card->line[0] == '\0') {
        *status = VDM_D3DFILCARD_ERROR;
        return;
    }
    const bool ok = std::strchr(card->line, ',') ? FreeFields(card) : FixedFields(card);
    *status = ok ? VDM_D3DFILCARD_DATA : VDM_D3DFILCARD_ERROR;
}

void vdm_D3DFilCardFormat(vdm_D3DFilCard* card, int n, const int* widths, const int* types)
{
    if (n < 0 || n > VDM_D3DFILCARD_MAXFORMAT)
        return;
    card->nformat = n;
    for (int i = 0; i < n; ++i) {
        card->widths[i] = widths[i] > 0 ? widths[i] : 0;
        card->types[i] = types[i];
    }
}

// ------------------------------------------------------------------ results

void vdm_D3DFilCardGetInt(vdm_D3DFilCard* card, int i, int* value)
{
    *value = i >= 0 && i < card->count ? card->ints[i] : 0;
}

void vdm_D3DFilCardGetReal(vdm_D3DFilCard* card, int i, double* value)
{
    *value = i >= 0 && i < card->count ? card->reals[i] : 0.0;
}

void vdm_D3DFilCardGetReals3(vdm_D3DFilCard* card, int i, double values[3])
{
    for (int k = 0; k < 3; ++k)
        vdm_D3DFilCardGetReal(card, i + k, &values[k]);
}

void vdm_D3DFilCardGetText(vdm_D3DFilCard* card, int i, char* text)
{
    text[0] = '\0';
    if (card->mode == VDM_D3DFILCARD_WHOLE) {
        if (i == 0)
            std::memcpy(text, card->line, std::strlen(card->line) + 1);
        return;
    }
    if (i < 0 || i >= card->count)
        return;
    const char* t = Text(card, i);
    while (*t == ' ')
        ++t;
    std::memcpy(text, t, std::strlen(t) + 1);
}

void vdm_D3DFilCardGetCount(vdm_D3DFilCard* card, int* count)
{
    *count = card->count;
}

void vdm_D3DFilCardGetLine(vdm_D3DFilCard* card, int n, char* text)
{
    const int length = static_cast<int>(std::strlen(card->line));
    const int take = (n <= 0 || n > length) ? length : n;
    std::memcpy(text, card->line, static_cast<std::size_t>(take));
    text[take] = '\0';
}

int vdm_D3DFilCardOverlong(vdm_D3DFilCard* card)
{
    return card->overlong;
}

void vdm_D3DFilCardGetFileName(vdm_D3DFilCard* card, char* path)
{
    const vdm_D3DFilCardFile* f = Top(card);
    vsy_StringCopyN(f ? f->path : "", path, VDM_D3DFILCARD_PATH);
}

void vdm_D3DFilCardGetLineNumber(vdm_D3DFilCard* card, int* line)
{
    const vdm_D3DFilCardFile* f = Top(card);
    *line = f ? f->line : 0;
}

int vdm_D3DFilCardDepth(vdm_D3DFilCard* card)
{
    return card->files ? card->files->top + 1 : 0;
}
