#include "kit/formats/femap/vdm_NeuFile.h"

#include <cstring>

#include "kit/formats/ideas/vdm_File.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

// Reads the next line into the buffer: at most 255 characters (the rest of a longer line
// comes as the next line), its line feeds and carriage returns removed; an empty line is
// kept as one blank of length 0. false at the end of the file.
bool ReadLine(vdm_NeuFile* neu)
{
    // Only the bytes the previous line used need clearing.
    const int used = neu->used;
    neu->split = 0;
    neu->nfields = 0;
    std::FILE* f = neu->file;
    int n = 0, c = EOF;
    if (f) {
        while (n < VDM_NEUFILE_LINE - 1 && (c = getc_unlocked(f)) != EOF) {
            neu->line[n++] = static_cast<char>(c);
            if (c == '\n')
                break;
        }
    }
    if (n < used)
        std::memset(neu->line + n, 0, static_cast<std::size_t>(used - n));
    neu->line[n] = '\0';
    neu->used = n;
    if (n == 0)
        return false;
    int length = n;
    while (length > 0 && neu->line[length - 1] == '\0')
        --length;
    while (length > 0 && (neu->line[length - 1] == '\n' || neu->line[length - 1] == '\r'))
        neu->line[--length] = '\0';
    if (length == 0)
        neu->line[0] = ' ';
    neu->length = length;
    ++neu->linecount;
    return true;
}

// Three blanks, a minus sign and the digit 1 at the start of a line of five characters or
// more ("   -10" counts too).
bool IsDelimiter(const vdm_NeuFile* neu)
{
    return neu->length >= 5 && std::strncmp(neu->line, "   -1", 5) == 0;
}

// Moves to record line n of the current block: 0, or 1 when the block or the file ends
// before it.
int GotoLine(vdm_NeuFile* neu, int n)
{
    if (neu->lineindex < 0)
        return 1;
    while (neu->lineindex < n) {
        // A block of more lines than an int counts ends there (callers add small steps
        // to line numbers).
        if (neu->lineindex >= 0x7fffff00 || !ReadLine(neu)) {
            neu->lineindex = -1;
            return 1;
        }
        ++neu->lineindex;
        if (IsDelimiter(neu)) {
            neu->lineindex = -1;
            return 1;
        }
    }
    return 0;
}

void Split(vdm_NeuFile* neu)
{
    if (neu->split)
        return;
    neu->split = 1;
    const std::size_t used = strnlen(neu->line, VDM_NEUFILE_LINE - 1);
    std::memcpy(neu->copy, neu->line, used);
    neu->copy[used] = '\0';
    int n = 0;
    char* p = neu->copy;
    for (char* c = p; *c; ++c)
        if (*c == ',')
            *c = ' ';
    while (n < VDM_NEUFILE_FIELDS) {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f')
            ++p;
        if (!*p)
            break;
        neu->fields[n++] = p;
        while (*p && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\v' || *p == '\f'))
            ++p;
        if (*p)
            *p++ = '\0';
    }
    neu->nfields = n;
}

const char* Field(vdm_NeuFile* neu, int field)
{
    Split(neu);
    return field >= 0 && field < neu->nfields ? neu->fields[field] : nullptr;
}

} // namespace

int vdm_NeuFieldInt(const char* field)
{
    int value = 0;
    if (field && vdm_UtilScanInts(field, VDM_NEUFILE_LINE, 1, &value) == 1)
        return value;
    return 0;
}

double vdm_NeuFieldDouble(const char* field)
{
    if (!field)
        return 0.0;
    char text[VDM_NEUFILE_LINE];
    int n = 0;
    for (; field[n] && n < VDM_NEUFILE_LINE - 1; ++n)
        text[n] = (field[n] == 'D' || field[n] == 'd') ? 'E' : field[n];
    text[n] = '\0';
    double value = 0.0;
    if (vdm_UtilScanReals(text, VDM_NEUFILE_LINE, 1, &value) == 1)
        return value;
    return 0.0;
}

vdm_NeuFile* vdm_NeuFileBegin()
{
    vdm_NeuFile* neu = static_cast<vdm_NeuFile*>(vsy_Malloc(sizeof(vdm_NeuFile)));
    if (!neu)
        return nullptr;
    std::memset(neu, 0, sizeof *neu);
    neu->lineindex = -1;
    return neu;
}

void vdm_NeuFileEnd(vdm_NeuFile* neu)
{
    if (!neu)
        return;
    vdm_NeuFileClose(neu);
    vsy_Free(neu);
}

void vdm_NeuFileOpen(vdm_NeuFile* neu, const char* path, int* code)
{
    vdm_NeuFileClose(neu);
    neu->file = path ? vsy_FileOpen(path, "rb") : nullptr;
    neu->linecount = 0;
    neu->lineindex = -1;
    *code = neu->file ? 0 : SYS_ERROR_FILE;
}

void vdm_NeuFileClose(vdm_NeuFile* neu)
{
    vdm_FileClose(neu);
    neu->lineindex = -1;
}

void vdm_NeuFileNextBlock(vdm_NeuFile* neu, int* id)
{
    *id = 0;
    neu->lineindex = -1;
    do {
        if (!ReadLine(neu))
            return;
    } while (!IsDelimiter(neu));
    if (!ReadLine(neu))
        return;
    if (IsDelimiter(neu) && !ReadLine(neu))
        return;
    *id = vdm_NeuFieldInt(Field(neu, 0));
    neu->lineindex = 0;
}

int vdm_NeuFileGetInt(vdm_NeuFile* neu, int line, int field, int* value)
{
    if (GotoLine(neu, line))
        return 1;
    *value = vdm_NeuFieldInt(Field(neu, field));
    return 0;
}

int vdm_NeuFileGetDouble(vdm_NeuFile* neu, int line, int field, double* value)
{
    if (GotoLine(neu, line))
        return 1;
    *value = vdm_NeuFieldDouble(Field(neu, field));
    return 0;
}

int vdm_NeuFileGetInts(vdm_NeuFile* neu, int line, int field, int count, int* values)
{
    if (GotoLine(neu, line))
        return 1;
    for (int i = 0; i < count; ++i)
        values[i] = vdm_NeuFieldInt(Field(neu, field + i));
    return 0;
}

int vdm_NeuFileGetDoubles(vdm_NeuFile* neu, int line, int field, int count, double* values)
{
    if (GotoLine(neu, line))
        return 1;
    for (int i = 0; i < count; ++i)
        values[i] = vdm_NeuFieldDouble(Field(neu, field + i));
    return 0;
}

int vdm_NeuFileGetString(vdm_NeuFile* neu, int line, char* text)
{
    if (GotoLine(neu, line))
        return -1;
    std::memset(text, 0, VDM_NEUFILE_TEXT);
    const int length = neu->length;
    const int firstnul = static_cast<int>(strnlen(neu->line, VDM_NEUFILE_LINE));
    bool plain = length > 0 && firstnul == length;
    for (int i = 0; plain && i < length; ++i)
        plain = static_cast<unsigned char>(neu->line[i]) < 128;
    if (plain) {
        std::memcpy(text, neu->line, static_cast<std::size_t>(length < VDM_NEUFILE_TEXT - 1 ? length : VDM_NEUFILE_TEXT - 1));
        return 0;
    }
    // Two-byte text: an odd length rounds up; four-byte units (their third and fourth bytes
    // zero) keep their first two bytes; two zero bytes end it.
    int n = length + (length & 1);
    const unsigned char* src = reinterpret_cast<const unsigned char*>(neu->line);
    const bool wide = n >= 5 && src[2] == 0 && src[3] == 0;
    int out = 0;
    if (wide) {
        for (int i = 0; i + 1 < n && out + 1 < VDM_NEUFILE_TEXT - 1; i += 4) {
            if (src[i] == 0 && src[i + 1] == 0)
                break;
            text[out++] = static_cast<char>(src[i]);
            text[out++] = static_cast<char>(src[i + 1]);
        }
    } else {
        for (int i = 0; i + 1 < n && out + 1 < VDM_NEUFILE_TEXT - 1; i += 2) {
            if (src[i] == 0 && src[i + 1] == 0)
                break;
            text[out++] = static_cast<char>(src[i]);
            text[out++] = static_cast<char>(src[i + 1]);
        }
    }
    return out + 2;
}

std::int64_t vdm_NeuFileTell(vdm_NeuFile* neu)
{
    return vdm_FileTell(neu, nullptr);
}

void vdm_NeuFileSetLine(vdm_NeuFile* neu, int count)
{
    neu->linecount = count;
}

int vdm_NeuFileSeekLine(vdm_NeuFile* neu, std::int64_t position, int linecount, int lineindex)
{
    if (vdm_FileSeek(neu, position) != 0) {
        neu->lineindex = -1;
        return 1;
    }
    neu->linecount = linecount;
    neu->lineindex = lineindex;
    neu->split = 0;
    neu->nfields = 0;
    return 0;
}
