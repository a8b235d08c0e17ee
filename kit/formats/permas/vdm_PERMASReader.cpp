// The statement reader of PERMAS input files: files and their lines, tokens, statements,
// data lines and positions.
#include "kit/formats/permas/vdm_PERMASReader.h"

#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_ZFile.h"

// One open file: its name, its stream read through a block buffer of its own, its
// continuation bits and where reading stands.
struct vdm_PERMASFile
{
    char* name;
    vsy_ZFile* zfile;
    unsigned char* bits; // bit n set: line n (from 1) is a continuation line
    int bitbytes;        // bytes of `bits`; lines beyond them have no bit
    int numlines;
    int line;                // lines read so far
    std::int64_t dataoffset; // after the last statement line read and its continuation lines
    unsigned char* buffer;
    std::int64_t base; // file offset of buffer[0]
    int length;        // bytes in the buffer
    int position;      // next byte
    int atend;         // the stream gave no more bytes
};

namespace {

enum { kBlock = 1 << 16 };

// ------------------------------------------------------------------ growing buffers

bool Grow(char** buffer, std::int64_t* capacity, std::int64_t need)
{
    if (need <= *capacity)
        return true;
    std::int64_t cap = *capacity > 0 ? *capacity : 256;
    while (cap < need)
        cap *= 2;
    void* grown = vsy_Realloc(*buffer, static_cast<std::size_t>(cap));
    if (!grown)
        return false;
    *buffer = static_cast<char*>(grown);
    *capacity = cap;
    return true;
}

// ------------------------------------------------------------------ files

void FreeFile(vdm_PERMASFile* file)
{
    if (!file)
        return;
    if (file->zfile)
        vsy_ZFileEnd(file->zfile);
    vsy_Free(file->bits);
    vsy_Free(file->buffer);
    vsy_Free(file->name);
    vsy_Free(file);
}

void FreeFileObject(void* object)
{
    FreeFile(static_cast<vdm_PERMASFile*>(object));
}

void ResetBuffer(vdm_PERMASFile* file, std::int64_t offset)
{
    file->base = offset;
    file->length = 0;
    file->position = 0;
    file->atend = 0;
}

std::int64_t FileTell(const vdm_PERMASFile* file)
{
    return file->base + file->position;
}

bool FileSeek(vdm_PERMASFile* file, std::int64_t offset, int line)
{
    if (offset < 0 || vsy_ZFileSeek(file->zfile, offset, SEEK_SET) != 0)
        return false;
    ResetBuffer(file, offset);
    file->line = line;
    return true;
}

bool Refill(vdm_PERMASFile* file)
{
    if (file->atend)
        return false;
    file->base += file->length;
    file->position = 0;
    const std::int64_t n = vsy_ZFileRead(file->zfile, kBlock, file->buffer);
    file->length = n > 0 ? static_cast<int>(n) : 0;
    if (file->length == 0)
        file->atend = 1;
    return file->length > 0;
}

// Reads the next physical line of the file whole into the reader's line buffer (without its
// line feed and a carriage return before it; NUL bytes read as blanks). False at the end of
// the file, or when memory runs out (the reader's flag is then set).
bool ReadLine(vdm_PERMASReader* reader, vdm_PERMASFile* file)
{
    reader->linelen = 0;
    bool any = false;
    for (;;) {
        if (file->position >= file->length && !Refill(file))
            break;
        any = true;
        const unsigned char* start = file->buffer + file->position;
        const int available = file->length - file->position;
        const void* newline = std::memchr(start, '\n', static_cast<std::size_t>(available));
        const int take = newline ? static_cast<int>(static_cast<const unsigned char*>(newline) - start) : available;
        if (!Grow(&reader->line, &reader->linecap, reader->linelen + take + 1)) {
            reader->ierr = SYS_ERROR_MEMORY;
            return false;
        }
        std::memcpy(reader->line + reader->linelen, start, static_cast<std::size_t>(take));
        reader->linelen += take;
        file->position += take;
        if (newline) {
            ++file->position;
            break;
        }
    }
    if (!any)
        return false;
    if (reader->linelen > 0 && reader->line[reader->linelen - 1] == '\r')
        --reader->linelen;
    for (std::int64_t i = 0; i < reader->linelen; ++i)
        if (reader->line[i] == '\0')
            reader->line[i] = ' ';
    reader->line[reader->linelen] = '\0';
    ++file->line;
    return true;
}

// The first character of the line that is not a blank.
const char* FirstNonBlank(const char* text)
{
    while (*text == ' ')
        ++text;
    return text;
}

// Reads the file once to mark its continuation lines and count its lines, then rewinds it.
bool ScanFile(vdm_PERMASReader* reader, vdm_PERMASFile* file)
{
    while (ReadLine(reader, file)) {
        if (file->line == INT_MAX)
            return false;
        if (*FirstNonBlank(reader->line) != '&')
            continue;
        const int byte = file->line / 8;
        if (byte >= file->bitbytes) {
            int cap = file->bitbytes > 0 ? file->bitbytes : 1024;
            while (cap <= byte)
                cap = cap > INT_MAX / 2 ? INT_MAX : cap * 2;
            void* grown = vsy_Realloc(file->bits, static_cast<std::size_t>(cap));
            if (!grown)
                return false;
            file->bits = static_cast<unsigned char*>(grown);
            std::memset(file->bits + file->bitbytes, 0, static_cast<std::size_t>(cap - file->bitbytes));
            file->bitbytes = cap;
        }
        file->bits[byte] = static_cast<unsigned char>(file->bits[byte] | (1u << (file->line % 8)));
    }
    if (reader->ierr != 0)
        return false;
    file->numlines = file->line;
    file->dataoffset = 0;
    return FileSeek(file, 0, 0);
}

bool IsContinuation(const vdm_PERMASFile* file, int n)
{
    if (n < 1 || n > file->numlines || n / 8 >= file->bitbytes)
        return false;
    return (file->bits[n / 8] >> (n % 8)) & 1u;
}

vdm_PERMASFile* Current(vdm_PERMASReader* reader)
{
    return reader->numstack > 0 ? reader->stack[reader->numstack - 1] : nullptr;
}

bool OnStack(vdm_PERMASReader* reader, const vdm_PERMASFile* file)
{
    for (int i = 0; i < reader->numstack; ++i)
        if (reader->stack[i] == file)
            return true;
    return false;
}

bool PushFile(vdm_PERMASReader* reader, vdm_PERMASFile* file, int pushed)
{
    if (reader->numstack == reader->stackcap) {
        const int cap = reader->stackcap > 0 ? reader->stackcap * 2 : 8;
        void* stack = vsy_Realloc(reader->stack, sizeof(vdm_PERMASFile*) * static_cast<std::size_t>(cap));
        if (!stack)
            return false;
        reader->stack = static_cast<vdm_PERMASFile**>(stack);
        void* flags = vsy_Realloc(reader->pushed, sizeof(int) * static_cast<std::size_t>(cap));
        if (!flags)
            return false;
        reader->pushed = static_cast<int*>(flags);
        reader->stackcap = cap;
    }
    reader->stack[reader->numstack] = file;
    reader->pushed[reader->numstack] = pushed;
    ++reader->numstack;
    reader->left = 0;
    return true;
}

// Opens a file (or rewinds the open file of that name) and makes it current: 0 or 6.
int OpenFile(vdm_PERMASReader* reader, const char* path)
{
    if (!reader->files) {
        reader->files = vsy_DictionaryBegin();
        if (!reader->files)
            return SYS_ERROR_FILE;
    }
    void* found = nullptr;
    vsy_DictionaryLookup(reader->files, path, &found);
    auto* file = static_cast<vdm_PERMASFile*>(found);
    if (file) {
        // A file that is open on the stack would be rewound under its own reading and read
        // again for ever.
        if (OnStack(reader, file) || !FileSeek(file, 0, 0))
            return SYS_ERROR_FILE;
        file->dataoffset = 0;
        return PushFile(reader, file, 0) ? 0 : SYS_ERROR_FILE;
    }
    file = static_cast<vdm_PERMASFile*>(vsy_Malloc(sizeof(vdm_PERMASFile)));
    if (!file)
        return SYS_ERROR_FILE;
    *file = vdm_PERMASFile{};
    const std::size_t n = std::strlen(path);
    file->name = static_cast<char*>(vsy_Malloc(n + 1));
    file->buffer = static_cast<unsigned char*>(vsy_Malloc(kBlock));
    file->zfile = vsy_ZFileBegin();
    int status = 1;
    if (file->name && file->buffer && file->zfile) {
        std::memcpy(file->name, path, n + 1);
        vsy_ZFileOpen(file->zfile, path, 1, &status);
    }
    if (status != 0 || !ScanFile(reader, file)) {
        FreeFile(file);
        reader->ierr = 0;
        return SYS_ERROR_FILE;
    }
    vsy_DictionaryInsert(reader->files, path, file);
    if (vsy_ObjectError(reader->files) != 0) {
        FreeFile(file);
        return SYS_ERROR_FILE;
    }
    return PushFile(reader, file, 0) ? 0 : SYS_ERROR_FILE;
}

// Leaves an included file at its end: true when reading goes on in the including file.
bool LeaveInclude(vdm_PERMASReader* reader)
{
    if (reader->depth <= 0 || reader->numstack < 2 || reader->pushed[reader->numstack - 1])
        return false;
    --reader->numstack;
    --reader->depth;
    return true;
}

// ------------------------------------------------------------------ tokens

void ClearTokens(vdm_PERMASReader* reader)
{
    reader->tokcount = 0;
    reader->toklen = 0;
}

char Upper(char c)
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Appends the tokens of the text from `start` (see the header). The token being built
// grows in place at the end of the token buffer.
void Tokenise(vdm_PERMASReader* reader, const char* start)
{
    std::int64_t begin = reader->toklen; // where the current token's characters go
    std::int64_t length = 0;
    char quote = 0;
    auto put = [&](char c) {
        if (!Grow(&reader->tokens, &reader->tokcap, begin + length + 2)) {
            reader->ierr = SYS_ERROR_MEMORY;
            return;
        }
        reader->tokens[begin + length++] = c;
    };
    auto finish = [&]() {
        if (length == 0)
            return;
        // The characters already stand at the end of the token buffer.
        if (reader->tokcount == reader->tokstartcap) {
            const int cap = reader->tokstartcap > 0 ? reader->tokstartcap * 2 : 100;
            void* grown = reader->tokstartcap > INT_MAX / 2
                              ? nullptr
                              : vsy_Realloc(reader->tokstart, sizeof(std::int64_t) * static_cast<std::size_t>(cap));
            if (!grown) {
                reader->ierr = SYS_ERROR_MEMORY;
                length = 0;
                return;
            }
            reader->tokstart = static_cast<std::int64_t*>(grown);
            reader->tokstartcap = cap;
        }
        reader->tokstart[reader->tokcount++] = begin;
        reader->tokens[begin + length] = '\0';
        reader->toklen = begin + length + 1;
        begin = reader->toklen;
        length = 0;
    };
    for (const char* p = start; *p != '\0' && *p != '\n' && *p != '\r' && *p != '!'; ++p) {
        const char c = *p;
        if (quote) {
            if (c == quote)
                quote = 0;
            else
                put(c);
            continue;
        }
        if (c == ' ') {
            finish();
        } else if (c == ',' || c == ':' || c == '=') {
            finish();
            put(c);
            finish();
        } else if (c == '"' || c == '\'' || c == '`') {
            quote = c;
        } else {
            put(Upper(c));
        }
        if (reader->ierr != 0)
            return;
    }
    finish();
}

// Reads the continuation lines that follow the current line onto the token list; an
// included file that ends meanwhile is left.
void CollectContinuations(vdm_PERMASReader* reader)
{
    reader->left = 0;
    while (reader->ierr == 0) {
        vdm_PERMASFile* file = Current(reader);
        if (!file)
            return;
        if (file->line >= file->numlines) {
            if (!LeaveInclude(reader))
                return;
            ++reader->left;
            continue;
        }
        if (!IsContinuation(file, file->line + 1) || !ReadLine(reader, file))
            return;
        const char* amp = std::strchr(reader->line, '&');
        Tokenise(reader, amp ? amp + 1 : reader->line);
    }
}

// Parses the statement line in the line buffer (its '$' at `dollar`): the keyword and the
// parameters. Returns the number of parameters, -1 for a line without a keyword.
int ParseStatement(vdm_PERMASReader* reader, const char* dollar)
{
    ClearTokens(reader);
    Tokenise(reader, dollar + 1);
    CollectContinuations(reader);
    if (vdm_PERMASFile* file = Current(reader))
        file->dataoffset = FileTell(file);
    reader->numkey = 0;
    if (reader->tokcount < 1 || reader->ierr != 0)
        return -1;
    const char* first = reader->tokens + reader->tokstart[0];
    const bool twoWords =
        std::strcmp(first, "ENTER") == 0 || std::strcmp(first, "END") == 0 || std::strcmp(first, "EXIT") == 0;
    reader->numkey = twoWords ? 2 : 1;
    if (reader->tokcount < reader->numkey) {
        reader->numkey = 0;
        return -1;
    }
    std::int64_t need = 1;
    for (int k = 0; k < reader->numkey; ++k)
        need += static_cast<std::int64_t>(std::strlen(reader->tokens + reader->tokstart[k]));
    if (!Grow(&reader->keyword, &reader->keycap, need)) {
        reader->ierr = SYS_ERROR_MEMORY;
        return -1;
    }
    reader->keyword[0] = '\0';
    for (int k = 0; k < reader->numkey; ++k) {
        char* text = reader->tokens + reader->tokstart[k];
        for (char* c = text; *c; ++c)
            *c = Upper(*c);
        std::strcat(reader->keyword, text);
    }
    for (int k = reader->numkey; k + 1 < reader->tokcount; ++k)
        if (std::strcmp(reader->tokens + reader->tokstart[k + 1], "=") == 0)
            for (char* c = reader->tokens + reader->tokstart[k]; *c; ++c)
                *c = Upper(*c);
    return reader->tokcount - reader->numkey;
}

} // namespace

// ------------------------------------------------------------------ life cycle

vdm_PERMASReader* vdm_PERMASReaderBegin()
{
    auto* reader = static_cast<vdm_PERMASReader*>(vsy_Malloc(sizeof(vdm_PERMASReader)));
    if (!reader)
        return nullptr;
    *reader = vdm_PERMASReader{};
    reader->tokstart = static_cast<std::int64_t*>(vsy_Malloc(sizeof(std::int64_t) * 100));
    if (!reader->tokstart) {
        vsy_Free(reader);
        return nullptr;
    }
    reader->tokstartcap = 100;
    return reader;
}

void vdm_PERMASReaderEnd(vdm_PERMASReader* reader)
{
    if (!reader)
        return;
    vdm_PERMASReaderCloseAll(reader);
    vsy_Free(reader->line);
    vsy_Free(reader->tokens);
    vsy_Free(reader->tokstart);
    vsy_Free(reader->keyword);
    vsy_Free(reader);
}

void vdm_PERMASReaderCloseAll(vdm_PERMASReader* reader)
{
    if (reader->files) {
        vsy_DictionaryForEach(reader->files, FreeFileObject);
        vsy_DictionaryEnd(reader->files);
        reader->files = nullptr;
    }
    vsy_Free(reader->stack);
    vsy_Free(reader->pushed);
    reader->stack = nullptr;
    reader->pushed = nullptr;
    reader->numstack = reader->stackcap = 0;
    reader->left = 0;
    reader->depth = 0;
    reader->includes = 0;
    reader->pending = 0;
    reader->numkey = 0;
    reader->ierr = 0;
    ClearTokens(reader);
}

// ------------------------------------------------------------------ files

void vdm_PERMASReaderOpen(vdm_PERMASReader* reader, const char* path, int* result)
{
    *result = path && *path ? OpenFile(reader, path) : SYS_ERROR_FILE;
}

void vdm_PERMASReaderInclude(vdm_PERMASReader* reader, const char* path, int* result)
{
    const int left = reader->left;
    if (!path || !*path || reader->depth + left >= VDM_PERMASREADER_MAXDEPTH ||
        reader->includes >= VDM_PERMASREADER_MAXINCLUDES) {
        *result = SYS_ERROR_FILE;
        return;
    }
    // The files that the including statement ended, left while its continuation lines were
    // sought, come back under the new file, at their ends: they are still reading that
    // statement, so including one of them is a cycle like any other (otherwise files that end
    // by including each other would be read in turn for ever).
    reader->numstack += left;
    reader->depth += left;
    reader->left = 0;
    *result = OpenFile(reader, path);
    if (*result == 0) {
        ++reader->depth;
        ++reader->includes;
    } else {
        reader->numstack -= left;
        reader->depth -= left;
        reader->left = left;
    }
}

// ------------------------------------------------------------------ statements and data

void vdm_PERMASReaderNextStatement(vdm_PERMASReader* reader, const char** keyword, int* count)
{
    if (reader->pending) {
        reader->pending = 0;
        if (reader->pendingcount >= 0) {
            *keyword = reader->keyword;
            *count = reader->pendingcount;
            return;
        }
    }
    for (;;) {
        vdm_PERMASFile* file = Current(reader);
        if (!file || reader->ierr != 0)
            break;
        if (!ReadLine(reader, file)) {
            if (reader->ierr == 0 && LeaveInclude(reader))
                continue;
            break;
        }
        const char* first = FirstNonBlank(reader->line);
        if (*first != '$')
            continue;
        const int n = ParseStatement(reader, first);
        if (n >= 0) {
            *keyword = reader->keyword;
            *count = n;
            return;
        }
    }
    ClearTokens(reader);
    reader->numkey = 0;
    *keyword = "";
    *count = -1;
}

void vdm_PERMASReaderNextData(vdm_PERMASReader* reader, int* count)
{
    *count = 0;
    if (reader->pending)
        return;
    for (;;) {
        vdm_PERMASFile* file = Current(reader);
        if (!file || reader->ierr != 0)
            return;
        if (!ReadLine(reader, file)) {
            if (reader->ierr == 0 && LeaveInclude(reader))
                continue;
            return;
        }
        const char* first = FirstNonBlank(reader->line);
        if (*first == '\0' || *first == '!')
            continue;
        if (*first == '$') {
            reader->pendingcount = ParseStatement(reader, first);
            reader->pending = 1;
            return;
        }
        ClearTokens(reader);
        reader->numkey = 0;
        Tokenise(reader, first);
        CollectContinuations(reader);
        // A line of nothing but empty quotes holds no token: it does not end the block.
        if (reader->tokcount > 0) {
            *count = reader->tokcount;
            return;
        }
    }
}

const char* vdm_PERMASReaderTokenText(vdm_PERMASReader* reader, int k)
{
    const int slot = reader->numkey + k - 1;
    if (k < 1 || slot >= reader->tokcount)
        return "";
    return reader->tokens + reader->tokstart[slot];
}

void vdm_PERMASReaderToken(vdm_PERMASReader* reader, int k, char* text)
{
    const char* token = vdm_PERMASReaderTokenText(reader, k);
    std::size_t n = std::strlen(token);
    if (n > VDM_PERMASREADER_TOKEN - 1)
        n = VDM_PERMASREADER_TOKEN - 1;
    std::memcpy(text, token, n);
    text[n] = '\0';
}

// ------------------------------------------------------------------ positions

void vdm_PERMASReaderTell(vdm_PERMASReader* reader, const char** filename, std::int64_t* offset, int* line)
{
    const vdm_PERMASFile* file = Current(reader);
    *filename = file ? file->name : "";
    *offset = file ? file->dataoffset : 0;
    *line = file ? file->line : 0;
}

int vdm_PERMASReaderPush(vdm_PERMASReader* reader, const char* filename)
{
    void* found = nullptr;
    if (reader->files && filename)
        vsy_DictionaryLookup(reader->files, filename, &found);
    if (!found)
        return 1;
    return PushFile(reader, static_cast<vdm_PERMASFile*>(found), 1) ? 0 : 1;
}

int vdm_PERMASReaderSeek(vdm_PERMASReader* reader, int line, std::int64_t offset)
{
    vdm_PERMASFile* file = Current(reader);
    return file && FileSeek(file, offset, line) ? 0 : 1;
}

void vdm_PERMASReaderPop(vdm_PERMASReader* reader)
{
    if (reader->numstack > 1)
        --reader->numstack;
    reader->left = 0;
    reader->pending = 0;
}

void vdm_PERMASReaderRewind(vdm_PERMASReader* reader)
{
    if (vdm_PERMASFile* file = Current(reader)) {
        FileSeek(file, 0, 0);
        file->dataoffset = 0;
    }
    reader->pending = 0;
    ClearTokens(reader);
    reader->numkey = 0;
}

int vdm_PERMASReaderIsContinuation(vdm_PERMASReader* reader, int n)
{
    const vdm_PERMASFile* file = Current(reader);
    return file && IsContinuation(file, n) ? 1 : 0;
}

int vdm_PERMASReaderNumLines(vdm_PERMASReader* reader)
{
    const vdm_PERMASFile* file = Current(reader);
    return file ? file->numlines : 0;
}
