/*
 * Reads a keyword-driven input deck one logical line at a time. Each open file goes through a
 * fixed block buffer, and a stack of level records suspends the including file while an included
 * one is read. An optional data file is read before the deck's next line. Keyword lines become a
 * keyword plus named parameters. Data lines become comma-separated fields, one raw text, or
 * expression tokens. Each read fills the shared slot array and count that the accessors then
 * report, and fields may name parameters from a dictionary whose records live in blocks that never
 * move. The calls go: Begin, then Open, then ReadKeyword or NextKeyword and ReadData in turns,
 * then Close and End.
 */
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"

#include <charconv>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/maths/vsy_Calc.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFileInfo.h"
#include "platform/os/qpFormat.h"

// Expression tokens and parameters carry the calculator's value kinds.
static_assert(int{VDM_ABAINP_TOK_INT} == int{VSY_CALC_INTEGER} && int{VDM_ABAINP_TOK_REAL} == int{VSY_CALC_REAL} &&
                  int{VDM_ABAINP_TOK_NAME} == int{VSY_CALC_TEXT},
              "token kinds of the deck reader and the calculator differ");

namespace {

// The deck stream and the data stream each own one buffer of this size, and StreamFill reads at
// most this many bytes per call.
const int kStreamBytes = 65536; // block buffer of each open file
// The starting number of include level records; GrowLevels doubles it whenever the stack needs
// more.
const int kFirstLevels = 10;    // include stack at the start
const int kFirstParams = 100;   // parameter records at the start
const int kTextCheckBytes = 83; // bytes that must look like text before a deck is read
// vdm_ABAInpDefParam refuses to add another parameter record block once this many blocks exist.
const int kMaxBlocks = 32;

// Return codes of ReadPhysical: no deck open, end of the root deck, or a line in the buffer.
enum { kNoFile = -1, kEndOfInput = 0, kGotLine = 1 };

// Tests ASCII letters only and does not depend on the locale.
bool IsLetter(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

// Uppercases ASCII letters only; every other byte, including non-ASCII letters, keeps its value.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// ---------------------------------------------------------------------------------------
// Files through block buffers

void StreamReset(vdm_ABAInpStream* s, std::FILE* file, std::int64_t base)
{
    // base is the file offset of buffer[0]. A length of 0 makes the next StreamLine call fill the
    // buffer before it reads.
    s->file = file;
    s->base = base;
    s->length = 0;
    s->position = 0;
    s->atEnd = 0;
}

// The next block of the file; false at its end.
bool StreamFill(vdm_ABAInpStream* s)
{
    // Once atEnd is set it stays set until StreamReset, so later reads do not call fread again
    // after the end.
    if (s->atEnd || !s->file)
        return false;
    // Advancing base by the previous block's length keeps base equal to the file offset of
    // buffer[0].
    s->base += s->length;
    s->position = 0;
    s->length = static_cast<int>(std::fread(s->buffer, 1, kStreamBytes, s->file));
    if (s->length <= 0) {
        s->length = 0;
        s->atEnd = 1;
        return false;
    }
    return true;
}

// Moves to a file offset: inside the block in memory without touching the file.
bool StreamSeek(vdm_ABAInpStream* s, std::int64_t offset)
{
    // An offset equal to base + length is allowed and leaves position at length, so the next read
    // refills from there. Example: base 65536, length 65536, offset 100000 gives position 34464.
    if (offset >= s->base && offset <= s->base + s->length) {
        s->position = static_cast<int>(offset - s->base);
        return true;
    }
    // Outside the block the file itself is sought and the buffer emptied with base set to the
    // offset. If the seek fails, atEnd stops any further reads.
    if (!qplatform::streamSeek(s->file, offset, SEEK_SET)) {
        StreamReset(s, s->file, offset);
        s->atEnd = 1;
        return false;
    }
    StreamReset(s, s->file, offset);
    return true;
}

// One physical line into the reader's line buffer, leading blanks and tabs skipped, the line
// feed and the carriage returns before it removed. A line longer than the buffer, or one that
// holds a zero byte (which would cut it short), is read to its end and marked as refused.
// False when the file has no byte left.
bool StreamLine(vdm_ABAInp* inp, vdm_ABAInpStream* s)
{
    // Records the offset of the line's first byte, before leading blanks are skipped, so StepBack
    // can return to it.
    inp->lineStart = s->base + s->position;
    int n = 0;
    // Carriage returns are held back until a byte other than CR follows. Those just before the
    // line feed or the end of file are dropped, and inner ones are kept: "ab\r\r\n" gives "ab",
    // while "a\rb\n" gives "a\rb".
    int pendingCR = 0;
    bool leading = true;
    bool any = false;
    bool refused = false;
    char* line = inp->line;
    // One byte is kept for the terminator. Once the buffer is full, further bytes only set
    // refused, and the rest of the line is still consumed so the next read starts on the next
    // line.
    auto put = [&](char c) {
        if (n < VDM_ABAINP_LINE - 1 && c != '\0')
            line[n++] = c;
        else
            refused = true;
    };
    for (;;) {
        if (s->position >= s->length) {
            if (!StreamFill(s))
                break;
            // Counts every block read from any file, data and included files too; a block read
            // again after a seek counts again.
            inp->bytesRead += s->length;
        }
        // A block with bytes makes the call a line. A file that ends in a line feed therefore
        // returns false on the next call, and a last line without a line feed is still returned.
        any = true;
        const unsigned char* p = s->buffer + s->position;
        const unsigned char* end = s->buffer + s->length;
        // The line feed is searched for only in the current block. A line that crosses blocks
        // carries on in the next pass, keeping the leading-blank state and the held carriage
        // returns.
        const auto* feed = static_cast<const unsigned char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        const unsigned char* stop = feed ? feed : end;
        for (; p < stop; ++p) {
            const char c = static_cast<char>(*p);
            if (leading && (c == ' ' || c == '\t'))
                continue;
            leading = false;
            if (c == '\r') {
                ++pendingCR;
                continue;
            }
            for (; pendingCR > 0; --pendingCR)
                put('\r');
            put(c);
        }
        // Moves past the line feed, so the next call starts on the following line.
        s->position = static_cast<int>(stop - s->buffer) + (feed ? 1 : 0);
        if (feed)
            break;
    }
    line[n] = '\0';
    inp->lineLength = n;
    inp->lineRefused = refused ? 1 : 0;
    return any;
}

void CloseStream(vdm_ABAInpStream* s)
{
    if (s->file)
        std::fclose(s->file);
    StreamReset(s, nullptr, 0);
}

// The name buffers follow `capacity` level records in the same block, each VDM_ABAINP_PATH bytes
// long. The result depends on capacity, so GrowLevels must move the names when capacity changes.
char* LevelName(vdm_ABAInp* inp, int level)
{
    return reinterpret_cast<char*>(inp->levels + inp->capacity) + static_cast<std::size_t>(level) * VDM_ABAINP_PATH;
}

// Back to the including file after an included one ended.
void PopInclude(vdm_ABAInp* inp)
{
    // The included file is closed first. Its slot in the stack is one below the old depth.
    CloseStream(&inp->deck);
    --inp->depth;
    const vdm_ABAInpLevel& level = inp->levels[inp->depth];
    // The suspended file's own position is ahead of the point it was read to, because its last
    // block was buffered. The empty stream at base 0 therefore makes StreamSeek seek the file to
    // the saved logical offset.
    StreamReset(&inp->deck, level.file, 0);
    if (!StreamSeek(&inp->deck, level.position))
        inp->ierr = SYS_ERROR_FILE;
    // Line numbering carries on from the include line of the file that is read again.
    inp->deckLine = level.line;
    std::memcpy(inp->deckName, LevelName(inp, inp->depth), VDM_ABAINP_PATH);
}

// The next physical line of the deck, the data file ending into the deck and an included
// file into the file that included it.
int ReadPhysical(vdm_ABAInp* inp)
{
    for (;;) {
        // While a data file is current, lines come from it. At its end it is closed and reading
        // falls back to the deck on the same call.
        if (inp->dataCurrent) {
            if (StreamLine(inp, &inp->data)) {
                ++inp->dataLine;
                return kGotLine;
            }
            CloseStream(&inp->data);
            inp->dataCurrent = 0;
            continue;
        }
        if (!inp->deck.file)
            return kNoFile;
        if (StreamLine(inp, &inp->deck)) {
            ++inp->deckLine;
            return kGotLine;
        }
        // At the end of the root deck the line buffer is cleared, so the line accessors see an
        // empty line.
        if (inp->depth == 0) {
            inp->lineLength = 0;
            inp->line[0] = '\0';
            return kEndOfInput;
        }
        // An included file ended. Reading goes on in its includer, and several nested includes
        // that end together are popped one per pass.
        PopInclude(inp);
    }
}

// Sets the file of the last line back to that line's start: the next read gives it again.
void StepBack(vdm_ABAInp* inp)
{
    // Uses the lineStart that StreamLine recorded and the stream picked by dataCurrent. The offset
    // is usually inside the buffered block, so the file is not touched.
    vdm_ABAInpStream* s = inp->dataCurrent ? &inp->data : &inp->deck;
    if (!StreamSeek(s, inp->lineStart))
        inp->ierr = SYS_ERROR_FILE;
    // The counter goes down so that reading the line again gives it the same number.
    if (inp->dataCurrent)
        --inp->dataLine;
    else
        --inp->deckLine;
}

bool HasFile(const vdm_ABAInp* inp)
{
    return inp->deck.file != nullptr || inp->dataCurrent;
}

// The next physical line that is no comment ("**"). 0 when there is one; otherwise the
// status to give: no current file, end of the deck, or (with blankEnds) a blank line.
int NextLine(vdm_ABAInp* inp, bool blankEnds)
{
    // Comment lines are skipped whatever follows "**". With blankEnds false, a blank line comes
    // back as a line of length 0.
    for (;;) {
        const int got = ReadPhysical(inp);
        if (got == kNoFile)
            return VDM_ABAINP_ERROR;
        if (got == kEndOfInput)
            return VDM_ABAINP_END;
        if (blankEnds && inp->lineLength == 0)
            return VDM_ABAINP_BLANK;
        // Leading blanks were already stripped, so "  ** note" is a comment too, but a single "*"
        // is not.
        if (!(inp->line[0] == '*' && inp->line[1] == '*'))
            return 0;
    }
}

void ClearSlot(vdm_ABAInpSlot* slot)
{
    slot->reference = 0;
    slot->integer = 0;
    slot->type = 0;
    slot->real = 0.0;
    slot->unresolved = 0;
    slot->quoted = 0;
    slot->text[0] = '\0';
    slot->name[0] = '\0';
}

// ---------------------------------------------------------------------------------------
// Files named in the deck

// The file name a deck line gives, as the analysis would find it from the root deck's
// folder, into inp->scratch; false when it does not fit.
bool ResolveName(vdm_ABAInp* inp, const char* name)
{
    // Names that are not relative keep `folder` at -1, and so get no prefix at all.
    int relative = 1;
    vsy_PathIsRelative(name, &relative);
    int folder = -1;
    if (relative)
        vsy_PathSplitIndex(inp->rootName, &folder);
    // Keeps folder + 1 bytes of the root deck's name. A split index of 6, as for the separator in
    // "runs/a/m.inp", keeps "runs/a/" and appends the name.
    const std::size_t prefix = static_cast<std::size_t>(folder + 1);
    const std::size_t n = std::strlen(name);
    // Uses >= so the terminator also fits.
    if (prefix + n >= static_cast<std::size_t>(VDM_ABAINP_PATH))
        return false;
    std::memcpy(inp->scratch, inp->rootName, prefix);
    std::memcpy(inp->scratch + prefix, name, n + 1);
    // Runs after the join, so backslashes in both the root folder and the name become forward
    // slashes.
    vsy_StringReplaceChar(inp->scratch, '\\', '/');
    return true;
}

// Opens inp->scratch, or else the entry of its folder that matches its name with the case
// of letters ignored (inp->scratch then holds that entry's name).
std::FILE* OpenNamed(vdm_ABAInp* inp)
{
    return vsy_FileOpenAnyCase(inp->scratch, VDM_ABAINP_PATH, "rb");
}

bool GrowLevels(vdm_ABAInp* inp)
{
    // Levels and their name buffers live in one block: the records, then the names.
    const int capacity = inp->capacity * 2;
    // The byte count is computed in 64 bits so that capacity times (record size plus path length)
    // does not overflow an int.
    const std::int64_t bytes = static_cast<std::int64_t>(capacity) *
                               static_cast<std::int64_t>(sizeof(vdm_ABAInpLevel) + VDM_ABAINP_PATH);
    auto* block = static_cast<vdm_ABAInpLevel*>(vsy_MallocArray(bytes, 1));
    if (!block)
        return false;
    // Only the first `depth` records and names are in use, so only those are copied.
    std::memcpy(block, inp->levels, sizeof(vdm_ABAInpLevel) * static_cast<std::size_t>(inp->depth));
    char* names = reinterpret_cast<char*>(block + capacity);
    // LevelName still uses the old capacity here, so the names are read from their old place and
    // written after the new, larger set of records.
    std::memcpy(names, LevelName(inp, 0), static_cast<std::size_t>(inp->depth) * VDM_ABAINP_PATH);
    vsy_Free(inp->levels);
    inp->levels = block;
    inp->capacity = capacity;
    return true;
}

// Suspends the deck file and reads the named file in its place.
void PushInclude(vdm_ABAInp* inp, const char* name)
{
    // Includes are silently ignored while a data file is open or current.
    if (inp->dataCurrent || inp->data.file)
        return;
    if (inp->depth >= VDM_ABAINP_MAXDEPTH) {
        inp->ierr = SYS_ERROR_FORMAT;
        return;
    }
    // Grows the stack before the record at index depth is written.
    if (inp->depth + 1 >= inp->capacity && !GrowLevels(inp)) {
        inp->ierr = SYS_ERROR_MEMORY;
        return;
    }
    // A name too long to resolve or a file that cannot be opened is an error only in strict mode
    // (on after Begin, set by SetParami type 4); otherwise the include is skipped.
    std::FILE* f = ResolveName(inp, name) ? OpenNamed(inp) : nullptr;
    if (!f) {
        if (inp->strict)
            inp->ierr = SYS_ERROR_FILE;
        return;
    }
    int code = 0;
    vdm_FileCheckText(f, kTextCheckBytes, &code);
    if (code != 0) {
        std::fclose(f); // not a deck: passed over, the including file goes on
        return;
    }
    // Saves the includer's FILE, its logical offset base + position (not the FILE's own position),
    // its line number and its name. PopInclude restores them.
    vdm_ABAInpLevel& level = inp->levels[inp->depth];
    level.file = inp->deck.file;
    level.position = inp->deck.base + inp->deck.position;
    level.line = inp->deckLine;
    std::memcpy(LevelName(inp, inp->depth), inp->deckName, VDM_ABAINP_PATH);
    ++inp->depth;
    StreamReset(&inp->deck, f, 0);
    inp->deckLine = 0;
    // scratch may hold the entry name OpenNamed found with another letter case, so the file name
    // accessors show the real name.
    vsy_StringCopyN(inp->scratch, inp->deckName, VDM_ABAINP_PATH);
}

// The parameters of an "INCLUDE" line: each one whose name begins with "I" names a file.
void Include(vdm_ABAInp* inp)
{
    // Stops at the first error. Parameter names were uppercased by ParseKeyword, so "input="
    // passes, and only the first letter is checked.
    const int n = inp->count;
    for (int i = 0; i < n && inp->ierr == 0; ++i) {
        const vdm_ABAInpSlot& slot = inp->slots[i];
        if (slot.name[0] != 'I') {
            inp->ierr = SYS_ERROR_FORMAT;
            continue;
        }
        PushInclude(inp, slot.text);
    }
}

// ---------------------------------------------------------------------------------------
// Parameters

vdm_ABAInpParamRec* FindParam(vdm_ABAInp* inp, const char* name)
{
    // Null when no parameter of that name has been defined.
    void* value = nullptr;
    vsy_DictionaryLookup(inp->names, name, &value);
    return static_cast<vdm_ABAInpParamRec*>(value);
}

// False when the text does not fit VDM_ABAINP_TEXT, leaving the target unchanged.
bool CopyText(char* to, const char* text)
{
    const std::size_t n = std::strlen(text);
    if (n >= static_cast<std::size_t>(VDM_ABAINP_TEXT))
        return false;
    std::memcpy(to, text, n + 1);
    return true;
}

// Puts parameter values in place of the references among the fields ('<name>'). False when a
// text value does not fit a field.
bool SubstParams(vdm_ABAInp* inp)
{
    // Only text fields can be references. A field "<thick>" with thick an integer 3 becomes type
    // INTEGER with integer 3 and real 3.0. A text parameter replaces the field's text without the
    // brackets, and the type stays text.
    for (int i = 0; i < inp->count; ++i) {
        vdm_ABAInpSlot& slot = inp->slots[i];
        if (slot.type != VDM_ABAINP_TEXTFIELD)
            continue;
        const std::size_t n = std::strlen(slot.text);
        // Text fields that are not a whole "<name>" take unresolved from the reference flag. Plain
        // text therefore gets 0, and a '<' field that was not closed gets 1.
        if (n < 2 || slot.text[0] != '<' || slot.text[n - 1] != '>') {
            slot.unresolved = slot.reference; // a '<' field left open
            continue;
        }
        char name[VDM_ABAINP_TEXT];
        std::memcpy(name, slot.text + 1, n - 2);
        name[n - 2] = '\0';
        const vdm_ABAInpParamRec* p = FindParam(inp, name);
        if (!p) {
            // An unknown name keeps its "<name>" text and is marked unresolved.
            slot.unresolved = 1;
            continue;
        }
        if (p->kind == VDM_ABAINP_TOK_INT) {
            slot.type = VDM_ABAINP_INTEGER;
            slot.integer = p->integer;
            slot.real = p->integer;
        } else if (p->kind == VDM_ABAINP_TOK_REAL) {
            slot.type = VDM_ABAINP_REAL;
            slot.integer = 0;
            slot.real = p->real;
        } else if (!CopyText(slot.text, p->text))
            return false;
    }
    return true;
}

// The field type of a text by the kit's number classifier.
void Classify(vdm_ABAInpSlot* slot)
{
    // Clears the numeric values first, so that empty and text fields report 0 and 0.0.
    slot->integer = 0;
    slot->real = 0.0;
    if (slot->text[0] == '\0') {
        slot->type = VDM_ABAINP_EMPTY;
        return;
    }
    // A field that began with '<' is never parsed as a number.
    if (slot->reference) {
        slot->type = VDM_ABAINP_TEXTFIELD;
        return;
    }
    int kind = VSY_NUMBER_TEXT;
    vsy_StringParseNumber(slot->text, 0, &kind, &slot->integer, &slot->real);
    // Integers and reals keep the classifier's kind as their field type.
    slot->type = kind;
    if (kind != VSY_NUMBER_INTEGER && kind != VSY_NUMBER_REAL) {
        slot->type = VDM_ABAINP_TEXTFIELD;
        slot->integer = 0;
        slot->real = 0.0;
    }
}

// ---------------------------------------------------------------------------------------
// Keyword lines

int Fail(vdm_ABAInp* inp)
{
    // Clearing the count makes the accessors report no fields after an error.
    inp->count = 0;
    return VDM_ABAINP_ERROR;
}

// The keyword line whose first physical line (beginning "*") is in the line buffer, with
// its continuation lines.
int ParseKeyword(vdm_ABAInp* inp)
{
    enum { Keyword, Name, Value } state = Keyword;
    inp->mode = 0;
    inp->count = 0;
    int keywordLength = 0;
    inp->keyword[0] = '\0';
    vdm_ABAInpSlot* slot = nullptr;
    int nameLength = 0, valueLength = 0;
    bool keepCase = false;
    bool quotedValue = false;
    // Parsing starts just after the leading '*'.
    const char* p = inp->line + 1;
    auto endParam = [&]() -> bool {
        if (nameLength == 0)
            return false;
        slot->name[nameLength] = '\0';
        slot->text[valueLength] = '\0';
        Classify(slot);
        return true;
    };
    auto startParam = [&]() -> bool {
        if (inp->count >= VDM_ABAINP_MAXFIELDS)
            return false;
        slot = &inp->slots[inp->count++];
        ClearSlot(slot);
        nameLength = valueLength = 0;
        quotedValue = false;
        return true;
    };
    for (;;) {
        if (inp->lineRefused)
            return Fail(inp);
        bool quoted = false;
        for (; *p; ++p) {
            // Outside quotes a tab counts as a blank.
            char c = *p == '\t' ? ' ' : *p;
            if (state == Keyword) {
                // Blanks are ignored in the keyword, so "*ELEMENT OUTPUT" gives the keyword
                // "ELEMENTOUTPUT".
                if (IsLetter(static_cast<unsigned char>(c)) || c == '-') {
                    if (keywordLength >= VDM_ABAINP_TEXT - 1)
                        return Fail(inp);
                    inp->keyword[keywordLength++] = Upper(c);
                    inp->keyword[keywordLength] = '\0';
                } else if (c == ',') {
                    if (!startParam())
                        return Fail(inp);
                    state = Name;
                } else if (c != ' ')
                    return Fail(inp);
            } else if (state == Name) {
                if (IsLetter(static_cast<unsigned char>(c)) || c == '-') {
                    if (nameLength >= VDM_ABAINP_TEXT - 1)
                        return Fail(inp);
                    slot->name[nameLength++] = Upper(c);
                } else if (c == ',') {
                    if (!endParam() || !startParam())
                        return Fail(inp);
                } else if (c == '=') {
                    if (nameLength == 0)
                        return Fail(inp);
                    // Values of parameters whose name begins "INP" keep their case, while all
                    // other values are uppercased.
                    keepCase = nameLength >= 3 && std::strncmp(slot->name, "INP", 3) == 0;
                    state = Value;
                } else if (c != ' ')
                    return Fail(inp);
            } else if (quoted) {
                // Inside quotes every character, including ',' and blanks, is stored raw. quoted
                // is reset for each physical line, so a quote never spans lines.
                if (c == '"')
                    quoted = false;
                else {
                    if (valueLength >= VDM_ABAINP_TEXT - 1)
                        return Fail(inp);
                    slot->text[valueLength++] = *p; // a tab in quotes stays a tab
                }
            } else if (c == '"') {
                quoted = true;
                quotedValue = true;
            } else if (c == ',') {
                if (!endParam() || !startParam())
                    return Fail(inp);
                state = Name;
            } else if (c != ' ') {
                if (valueLength >= VDM_ABAINP_TEXT - 1)
                    return Fail(inp);
                slot->text[valueLength++] = keepCase ? c : Upper(c);
            }
        }
        // A line that ends before the item it began (after ",", "=" or a bare "*")
        // continues on the next line.
        const bool empty = state == Keyword ? keywordLength == 0
                           : state == Name  ? nameLength == 0
                                            : valueLength == 0 && !quotedValue;
        // Only an item left empty continues: a keyword with no letters, a name not yet begun after
        // ',', or a value after '=' with nothing stored and no quotes. "*NODE, NSET=" continues;
        // "*NODE, NSET=ALL" ends here.
        if (!empty)
            break;
        // A blank line or the end of the deck during a continuation ends the keyword with that
        // status and no fields.
        if (const int ended = NextLine(inp, true)) {
            inp->count = 0;
            return ended;
        }
        // Continuation lines are read from their first character, since they have no leading '*'.
        p = inp->line;
    }
    if (state != Keyword && !endParam())
        return Fail(inp);
    // References are replaced only after every parameter has been classified.
    if (!SubstParams(inp))
        return Fail(inp);
    return VDM_ABAINP_KEYWORD;
}

// ---------------------------------------------------------------------------------------
// Data lines

// Splits the line into fields (modes 0 to 2).
int SplitFields(vdm_ABAInp* inp)
{
    // Blanks are dropped. A field whose first character is a letter keeps joining what follows, so
    // "AB C" gives "ABC", while in a field that starts otherwise a blank between characters is an
    // error.
    enum { None, NameField, ValueField };
    inp->count = 0;
    int field = 0;
    int length = 0;
    int kind = None;
    bool started = false;   // a character other than a blank was met in this field
    bool afterBlank = false; // a value field had a blank after its stored characters
    bool quoted = false, reference = false;
    bool anyStored = false;
    int commas = 0;
    bool endsWithComma = false;
    vdm_ABAInpSlot* slot = &inp->slots[0];
    ClearSlot(slot);
    // Fails when the slot limit has been passed or the field is full, which leaves room for the
    // terminator.
    auto store = [&](char c) -> bool {
        if (field >= VDM_ABAINP_MAXFIELDS || length >= VDM_ABAINP_TEXT - 1)
            return false;
        slot->text[length++] = c;
        anyStored = true;
        return true;
    };
    for (const char* p = inp->line; *p; ++p) {
        const char raw = *p;
        // A reference keeps every character raw, blanks, commas and case too, up to and including
        // '>'.
        if (reference) {
            if (!store(raw))
                return Fail(inp);
            reference = raw != '>';
            continue;
        }
        // Quote characters are not stored, and the text between them keeps its case and commas.
        if (quoted) {
            if (raw == '"')
                quoted = false;
            else if (!store(raw))
                return Fail(inp);
            continue;
        }
        const char c = raw == '\t' ? ' ' : raw;
        if (c == ' ') {
            if (kind == ValueField && length > 0)
                afterBlank = true;
            continue;
        }
        endsWithComma = c == ',';
        if (c == ',') {
            if (field >= VDM_ABAINP_MAXFIELDS)
                return Fail(inp);
            slot->text[length] = '\0';
            ++field;
            ++commas;
            length = 0;
            kind = None;
            started = afterBlank = false;
            // When the comma reaches the field limit, the slot stays on the last field, and any
            // further character then fails.
            if (field < VDM_ABAINP_MAXFIELDS) {
                slot = &inp->slots[field];
                ClearSlot(slot);
            }
            continue;
        }
        if (afterBlank)
            return Fail(inp); // '1 2': two values in one field
        if (field >= VDM_ABAINP_MAXFIELDS)
            return Fail(inp);
        if (kind == None)
            kind = IsLetter(static_cast<unsigned char>(c)) ? NameField : ValueField;
        if (c == '"') {
            quoted = true;
        } else if (c == '<') {
            // '<' starts a reference only at the beginning of a field.
            if (started)
                return Fail(inp);
            slot->reference = 1;
            reference = true;
            if (!store(c))
                return Fail(inp);
        } else {
            const auto u = static_cast<unsigned char>(c);
            // Outside quotes and references, only printable ASCII is accepted.
            if (u < 32 || u > 126)
                return Fail(inp);
            if (!store(Upper(c)))
                return Fail(inp);
        }
        started = true;
    }
    if (field < VDM_ABAINP_MAXFIELDS)
        slot->text[length] = '\0';
    // The last field goes when it is empty; a line without a stored character has none.
    inp->count = !anyStored ? 0 : length > 0 ? field + 1 : field;
    for (int i = 0; i < inp->count; ++i)
        Classify(&inp->slots[i]);
    if (!SubstParams(inp))
        return Fail(inp);
    // In continued mode, a line ending with ',' reports MORE and sets continued. A lone "," has
    // one comma and nothing stored, so it is plain data with no fields.
    if (inp->mode == VDM_ABAINP_CONTINUED && endsWithComma && (commas > 1 || anyStored)) {
        inp->continued = 1;
        return VDM_ABAINP_MORE;
    }
    return VDM_ABAINP_DATA;
}

// ---------------------------------------------------------------------------------------
// Expression lines

struct ExprState
{
    // pending is the token being collected; digits is the phase reached inside a number.
    enum Pending { Nothing, Number, Name, String } pending = Nothing;
    enum Digits { Whole, Fraction, ExpLetter, ExpSign, ExpDigits } digits = Whole;
    char text[VDM_ABAINP_TEXT];
    int length = 0;
    // True at the start of a line's expression and after '(' and '='; false after a number, a name
    // or any other operator.
    bool operand = true; // an operand is expected: "+" and "-" are signs
    bool failed = false;
};

// Fails when the slot limit is reached or the text does not fit.
bool AddToken(vdm_ABAInp* inp, int kind, const char* text, int integer, double real, bool quoted)
{
    if (inp->count >= VDM_ABAINP_MAXFIELDS)
        return false;
    vdm_ABAInpSlot& slot = inp->slots[inp->count++];
    ClearSlot(&slot);
    slot.type = kind;
    slot.integer = integer;
    slot.real = real;
    slot.quoted = quoted ? 1 : 0;
    return CopyText(slot.text, text);
}

// Turns the pending number, name or string into a token.
bool ExprFlush(vdm_ABAInp* inp, ExprState& e)
{
    e.text[e.length] = '\0';
    const ExprState::Pending pending = e.pending;
    // The pending item is cleared before it is parsed, so a failure does not leave it pending.
    e.pending = ExprState::Nothing;
    e.length = 0;
    if (pending == ExprState::Nothing)
        return true;
    e.operand = false;
    if (pending != ExprState::Number)
        return AddToken(inp, VDM_ABAINP_TOK_NAME, e.text, 0, 0.0, pending == ExprState::String);
    // A number that ends in its exponent letter or sign, such as "1e" or "1e+", fails.
    if (e.digits == ExprState::ExpLetter || e.digits == ExprState::ExpSign)
        return false;
    const char* end = e.text + std::strlen(e.text);
    if (e.digits == ExprState::Whole) {
        int value = 0;
        // from_chars fails on values beyond int, so "99999999999" fails rather than wrapping.
        const std::from_chars_result r = std::from_chars(e.text, end, value);
        if (r.ec != std::errc() || r.ptr != end)
            return false;
        // An integer token also carries its value as a real.
        return AddToken(inp, VDM_ABAINP_TOK_INT, e.text, value, value, false);
    }
    char* stop = nullptr;
    // The classic locale is used, so '.' is always the decimal point.
    const double value = qplatform::parseDoubleClassic(e.text, &stop);
    if (stop != end)
        return false;
    return AddToken(inp, VDM_ABAINP_TOK_REAL, e.text, 0, value, false);
}

bool ExprAppend(ExprState& e, char c)
{
    if (e.length >= VDM_ABAINP_TEXT - 1)
        return false;
    e.text[e.length++] = c;
    return true;
}

bool IsNameEnd(char c)
{
    return c == ' ' || c == '\t' || c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == '=';
}

// Tokenises the line in the line buffer; true when it ends with "\" (the expression goes on
// on the next line).
bool ExprLine(vdm_ABAInp* inp, ExprState& e)
{
    bool more = false;
    for (const char* p = inp->line; *p && !e.failed; ++p) {
        const char c = *p;
        // Either quote character closes a string, whichever one opened it.
        if (e.pending == ExprState::String) {
            if (c == '\'' || c == '"')
                e.failed = !ExprFlush(inp, e);
            else
                e.failed = !ExprAppend(e, c);
            continue;
        }
        // '#' ends the line's tokens, as a comment, but only outside strings.
        if (c == '#' || c == '\n' || c == '\r')
            break;
        // A backslash continues the expression on the next line, and the rest of this line is
        // ignored.
        if (c == '\\') {
            more = true;
            break;
        }
        if (c == '\'' || c == '"') {
            // A quote directly after a name or number fails the line.
            if (e.pending != ExprState::Nothing) {
                e.failed = true;
                break;
            }
            e.pending = ExprState::String;
            continue;
        }
        if (e.pending == ExprState::Name) {
            if (!IsNameEnd(c)) {
                e.failed = !ExprAppend(e, c);
                continue;
            }
            if (!ExprFlush(inp, e)) {
                e.failed = true;
                break;
            }
        } else if (e.pending == ExprState::Number) {
            if (IsDigit(static_cast<unsigned char>(c))) {
                // An exponent without a sign gets '+', so "2E5" is stored as "2e+5".
                if (e.digits == ExprState::ExpLetter)
                    e.failed = !ExprAppend(e, '+');
                if (e.digits >= ExprState::ExpLetter)
                    e.digits = ExprState::ExpDigits;
                e.failed = e.failed || !ExprAppend(e, c);
                continue;
            }
            if (c == '.') {
                if (e.digits != ExprState::Whole) {
                    e.failed = true; // a second ".", or one in the exponent
                    break;
                }
                e.digits = ExprState::Fraction;
                e.failed = !ExprAppend(e, c);
                continue;
            }
            if (c == 'E' || c == 'e') {
                if (e.digits != ExprState::Whole && e.digits != ExprState::Fraction) {
                    e.failed = true;
                    break;
                }
                e.digits = ExprState::ExpLetter;
                e.failed = !ExprAppend(e, 'e');
                continue;
            }
            if ((c == '+' || c == '-') && e.digits == ExprState::ExpLetter) {
                e.digits = ExprState::ExpSign;
                e.failed = !ExprAppend(e, c);
                continue;
            }
            if (!(c == '+' || c == '-' || c == '*' || c == '/' || c == '(' || c == ')' || c == '='))
                continue; // blanks, "," and anything else inside a number: '1 000' is 1000
            if (!ExprFlush(inp, e)) {
                e.failed = true;
                break;
            }
        }
        // Nothing pending.
        if (IsDigit(static_cast<unsigned char>(c)) || c == '.') {
            e.pending = ExprState::Number;
            e.digits = c == '.' ? ExprState::Fraction : ExprState::Whole;
            e.failed = !ExprAppend(e, c);
            continue;
        }
        if (IsLetter(static_cast<unsigned char>(c)) || c == '_') {
            e.pending = ExprState::Name;
            e.failed = !ExprAppend(e, c);
            continue;
        }
        int kind = 0;
        bool operandNext = false;
        switch (c) {
        case '+':
            kind = e.operand ? VDM_ABAINP_TOK_PLUS1 : VDM_ABAINP_TOK_PLUS;
            break;
        case '-':
            kind = e.operand ? VDM_ABAINP_TOK_MINUS1 : VDM_ABAINP_TOK_MINUS;
            break;
        case '*':
            // "**" becomes the power token only when the previous token is '*' and the two stars
            // touch on one line. "2* *3" gives two multiplication tokens.
            if (inp->count > 0 && inp->slots[inp->count - 1].type == VDM_ABAINP_TOK_MUL && p > inp->line &&
                p[-1] == '*') {
                inp->slots[inp->count - 1].type = VDM_ABAINP_TOK_POW;
                std::memcpy(inp->slots[inp->count - 1].text, "**", 3);
                e.operand = false;
                continue;
            }
            kind = VDM_ABAINP_TOK_MUL;
            break;
        case '/':
            kind = VDM_ABAINP_TOK_DIV;
            break;
        case '(':
            kind = VDM_ABAINP_TOK_OPEN;
            operandNext = true;
            break;
        case ')':
            kind = VDM_ABAINP_TOK_CLOSE;
            break;
        case '=':
            // '=' is kept as a name token with text "=", and an operand is expected after it.
            kind = VDM_ABAINP_TOK_NAME;
            operandNext = true;
            break;
        default:
            continue; // blanks, tabs and other characters between tokens
        }
        const char text[2] = {c, '\0'};
        if (!AddToken(inp, kind, text, 0, 0.0, false)) {
            e.failed = true;
            break;
        }
        e.operand = operandNext;
    }
    // A number, name or string still pending at the end of the line is flushed, so none spans
    // lines, not even a string left open.
    if (!e.failed && !ExprFlush(inp, e))
        e.failed = true;
    return more;
}

// Puts parameter values in place of the names among the tokens after the first (the name
// being defined). Strings stay as written.
bool SubstExpr(vdm_ABAInp* inp)
{
    // Starts at 1 to keep the defined name. Names with no parameter stay name tokens.
    for (int i = 1; i < inp->count; ++i) {
        vdm_ABAInpSlot& slot = inp->slots[i];
        if (slot.type != VDM_ABAINP_TOK_NAME || slot.quoted)
            continue;
        const vdm_ABAInpParamRec* p = FindParam(inp, slot.text);
        if (!p)
            continue;
        // Parameter kinds are token kinds, since vdm_ABAInpDefParam accepts only TOK_INT, TOK_REAL
        // and TOK_NAME.
        slot.type = p->kind;
        slot.integer = p->kind == VDM_ABAINP_TOK_INT ? p->integer : 0;
        slot.real = p->kind == VDM_ABAINP_TOK_INT ? p->integer : p->kind == VDM_ABAINP_TOK_REAL ? p->real : 0.0;
        if (p->kind == VDM_ABAINP_TOK_NAME && !CopyText(slot.text, p->text))
            return false;
    }
    return true;
}

// The tokens of an expression, from the line in the buffer and the lines that continue it.
int ReadExpr(vdm_ABAInp* inp)
{
    inp->count = 0;
    ExprState e;
    // Follow-on lines come from ReadPhysical, so "**" and blank lines are tokenised like any
    // other. The end of input just stops with the tokens gathered so far.
    while (ExprLine(inp, e) && !e.failed) {
        const int got = ReadPhysical(inp);
        if (got != kGotLine)
            break;
        if (inp->lineRefused)
            return Fail(inp);
    }
    if (e.failed || !SubstExpr(inp))
        return Fail(inp);
    return VDM_ABAINP_DATA;
}

// "*INCLUDE" followed by a blank or "," (any case).
bool IsIncludeLine(const char* line)
{
    // A bare "*INCLUDE" with nothing after it is not an include line.
    return vsy_StringNCaseEqual(line + 1, "INCLUDE", 7) && (line[8] == ' ' || line[8] == '\t' || line[8] == ',');
}

// An "*INCLUDE" line met among data lines: its file is read in their place. False when the
// line cannot be read or the include fails.
bool SpliceInclude(vdm_ABAInp* inp)
{
    char keyword[VDM_ABAINP_TEXT];
    // ParseKeyword overwrites the keyword and mode, so both are saved. The data lines of the
    // included file are then split as the caller asked.
    std::memcpy(keyword, inp->keyword, VDM_ABAINP_TEXT);
    const int mode = inp->mode;
    const int status = ParseKeyword(inp);
    if (status == VDM_ABAINP_KEYWORD)
        Include(inp);
    std::memcpy(inp->keyword, keyword, VDM_ABAINP_TEXT);
    inp->mode = mode;
    inp->count = 0;
    return status == VDM_ABAINP_KEYWORD && inp->ierr == 0;
}

// Frees everything the reader owns except the record.
void FreeBuffers(vdm_ABAInp* inp)
{
    // The level names sit in the levels block, and the three other paths sit in the deckName
    // block.
    vsy_Free(inp->deck.buffer);
    vsy_Free(inp->data.buffer);
    vsy_Free(inp->line);
    vsy_Free(inp->slots);
    vsy_Free(inp->keyword);
    vsy_Free(inp->levels);
    vsy_Free(inp->deckName);
    for (int b = 0; b < inp->nblocks; ++b)
        vsy_Free(inp->blocks[b]);
    if (inp->names)
        vsy_DictionaryEnd(inp->names);
}

void CloseFiles(vdm_ABAInp* inp)
{
    CloseStream(&inp->data);
    inp->dataCurrent = 0;
    CloseStream(&inp->deck);
    // Each suspended includer's file is closed, leaving depth at 0.
    for (; inp->depth > 0; --inp->depth)
        if (inp->levels[inp->depth - 1].file)
            std::fclose(inp->levels[inp->depth - 1].file);
}

} // namespace

// ---------------------------------------------------------------------------------------

vdm_ABAInp* vdm_ABAInpBegin()
{
    auto* inp = static_cast<vdm_ABAInp*>(vsy_Malloc(sizeof(vdm_ABAInp)));
    if (!inp)
        return nullptr;
    // Zeroing gives null pointers and zero counts before anything is allocated.
    std::memset(inp, 0, sizeof *inp);
    // Strict by default: an include that cannot be opened is an error.
    inp->strict = 1;
    inp->capacity = kFirstLevels;
    inp->deck.buffer = static_cast<unsigned char*>(vsy_Malloc(kStreamBytes));
    inp->data.buffer = static_cast<unsigned char*>(vsy_Malloc(kStreamBytes));
    inp->line = static_cast<char*>(vsy_Malloc(VDM_ABAINP_LINE));
    inp->slots = static_cast<vdm_ABAInpSlot*>(vsy_MallocArray(VDM_ABAINP_MAXFIELDS, sizeof(vdm_ABAInpSlot)));
    inp->keyword = static_cast<char*>(vsy_Malloc(VDM_ABAINP_TEXT));
    inp->levels = static_cast<vdm_ABAInpLevel*>(
        vsy_MallocArray(kFirstLevels, sizeof(vdm_ABAInpLevel) + VDM_ABAINP_PATH));
    // The four file names in one block.
    inp->deckName = static_cast<char*>(vsy_MallocArray(4, VDM_ABAINP_PATH));
    inp->blocks[0] = static_cast<vdm_ABAInpParamRec*>(vsy_MallocArray(kFirstParams, sizeof(vdm_ABAInpParamRec)));
    inp->nblocks = 1;
    inp->paramCapacity = kFirstParams;
    inp->names = vsy_DictionaryBegin();
    if (inp->names) {
        // The dictionary is sized for the first block of parameter records.
        vsy_DictionaryDef(inp->names, kFirstParams);
        if (vsy_ObjectError(inp->names) != 0) {
            vsy_DictionaryEnd(inp->names);
            inp->names = nullptr;
        }
    }
    if (!inp->deck.buffer || !inp->data.buffer || !inp->line || !inp->slots || !inp->keyword || !inp->levels ||
        !inp->deckName || !inp->blocks[0] || !inp->names) {
        FreeBuffers(inp);
        vsy_Free(inp);
        return nullptr;
    }
    // rootName, dataName and scratch are carved out of the deckName block in that order, so each
    // is VDM_ABAINP_PATH bytes.
    inp->rootName = inp->deckName + VDM_ABAINP_PATH;
    inp->dataName = inp->rootName + VDM_ABAINP_PATH;
    inp->scratch = inp->dataName + VDM_ABAINP_PATH;
    inp->deckName[0] = inp->rootName[0] = inp->dataName[0] = inp->scratch[0] = '\0';
    inp->line[0] = '\0';
    inp->keyword[0] = '\0';
    for (int i = 0; i < VDM_ABAINP_MAXFIELDS; ++i)
        ClearSlot(&inp->slots[i]);
    return inp;
}

void vdm_ABAInpEnd(vdm_ABAInp* inp)
{
    if (!inp)
        return;
    CloseFiles(inp);
    FreeBuffers(inp);
    vsy_Free(inp);
}

void vdm_ABAInpOpen(vdm_ABAInp* inp, const char* path, int* status)
{
    // Closes any deck, includes and data file still open. Parameters and rootName are kept.
    CloseFiles(inp);
    inp->count = 0;
    inp->mode = 0;
    inp->continued = 0;
    if (!path || std::strlen(path) >= static_cast<std::size_t>(VDM_ABAINP_PATH)) {
        inp->ierr = SYS_ERROR_FILE;
        *status = SYS_ERROR_FILE;
        return;
    }
    std::FILE* f = vsy_FileOpen(path, "rb");
    if (!f) {
        inp->ierr = SYS_ERROR_FILE;
        *status = SYS_ERROR_FILE;
        return;
    }
    int code = 0;
    vdm_FileCheckText(f, kTextCheckBytes, &code);
    // A file that does not look like text gives a format status, and ierr is not set.
    if (code != 0) {
        std::fclose(f);
        *status = SYS_ERROR_FORMAT;
        return;
    }
    StreamReset(&inp->deck, f, 0);
    inp->deckLine = 0;
    inp->bytesRead = 0;
    std::memcpy(inp->deckName, path, std::strlen(path) + 1);
    // rootName is set only while it is empty. Another deck opened without Close still resolves
    // names from the first deck's folder.
    if (inp->rootName[0] == '\0')
        std::memcpy(inp->rootName, path, std::strlen(path) + 1);
    for (int i = 0; i < VDM_ABAINP_MAXFIELDS; ++i)
        ClearSlot(&inp->slots[i]);
    inp->line[0] = '\0';
    inp->lineLength = 0;
    *status = 0;
}

void vdm_ABAInpClose(vdm_ABAInp* inp)
{
    CloseFiles(inp);
    inp->rootName[0] = '\0';
}

void vdm_ABAInpSetParami(vdm_ABAInp* inp, int type, int value)
{
    // Only type 4 is recognised; other types are ignored.
    if (type == 4)
        inp->strict = value;
}

void vdm_ABAInpRewind(vdm_ABAInp* inp)
{
    // Drops the data file and pops every include, closing each included file, before seeking the
    // root deck to 0. Parameters and bytesRead are kept.
    CloseStream(&inp->data);
    inp->dataCurrent = 0;
    while (inp->depth > 0)
        PopInclude(inp);
    if (!inp->deck.file)
        return;
    if (!StreamSeek(&inp->deck, 0))
        inp->ierr = SYS_ERROR_FILE;
    inp->deckLine = 0;
    inp->count = 0;
}

std::int64_t vdm_ABAInpBytesRead(vdm_ABAInp* inp)
{
    return inp->bytesRead;
}

void vdm_ABAInpOpenData(vdm_ABAInp* inp, const char* path, int* status)
{
    *status = 1;
    // Status stays 1 when a data file is already open, the path is missing or too long, or the
    // file cannot be opened. Unlike includes, the file is not checked for text.
    if (inp->data.file || !path || !ResolveName(inp, path))
        return;
    std::FILE* f = OpenNamed(inp);
    if (!f)
        return;
    StreamReset(&inp->data, f, 0);
    inp->dataCurrent = 1;
    inp->dataLine = 0;
    // scratch may hold the entry name found with another letter case.
    vsy_StringCopyN(inp->scratch, inp->dataName, VDM_ABAINP_PATH);
    *status = 0;
}

void vdm_ABAInpReadKeyword(vdm_ABAInp* inp, int* status)
{
    inp->mode = 0;
    inp->count = 0;
    if (!HasFile(inp)) {
        *status = VDM_ABAINP_ERROR;
        return;
    }
    // Blank lines end the search here, and the status becomes BLANK.
    if (const int ended = NextLine(inp, true)) {
        *status = ended;
        return;
    }
    *status = inp->line[0] == '*' ? ParseKeyword(inp) : VDM_ABAINP_ERROR;
}

void vdm_ABAInpNextKeyword(vdm_ABAInp* inp, int* status)
{
    for (;;) {
        vdm_ABAInpReadKeyword(inp, status);
        // Keywords are uppercased, so "*include" is followed too. The first keyword that is not
        // INCLUDE is returned, or the first include error stops.
        if (*status != VDM_ABAINP_KEYWORD || std::strcmp(inp->keyword, "INCLUDE") != 0)
            return;
        Include(inp);
        if (inp->ierr != 0)
            return;
    }
}

void vdm_ABAInpReadData(vdm_ABAInp* inp, int mode, int* status)
{
    inp->mode = mode;
    inp->count = 0;
    inp->continued = 0;
    ClearSlot(&inp->slots[0]);
    if (!HasFile(inp)) {
        *status = VDM_ABAINP_ERROR;
        return;
    }
    for (;;) {
        // Blank lines are not ends here; they reach the splitter and give data with no fields.
        if (const int ended = NextLine(inp, false)) {
            *status = ended;
            return;
        }
        const char* line = inp->line;
        if (line[0] == '*') {
            if (IsIncludeLine(line)) {
                if (SpliceInclude(inp))
                    continue;
                *status = VDM_ABAINP_ERROR;
                return;
            }
            // The keyword line is pushed back so that the next ReadKeyword reads it.
            StepBack(inp);
            *status = VDM_ABAINP_KEYWORD;
            return;
        }
        break;
    }
    // A refused line is consumed and gives an error with no fields.
    if (inp->lineRefused) {
        *status = Fail(inp);
        return;
    }
    if (mode == VDM_ABAINP_RAW) {
        // Raw mode gives the whole line, with its leading blanks already stripped, as one text
        // field.
        std::memcpy(inp->slots[0].text, inp->line, static_cast<std::size_t>(inp->lineLength) + 1);
        inp->slots[0].type = VDM_ABAINP_TEXTFIELD;
        inp->count = 1;
        *status = VDM_ABAINP_DATA;
        return;
    }
    if (mode == VDM_ABAINP_EXPR) {
        *status = ReadExpr(inp);
        return;
    }
    *status = SplitFields(inp);
}

// ---------------------------------------------------------------------------------------
// Results of the last line

namespace {

const vdm_ABAInpSlot* SlotAt(vdm_ABAInp* inp, int i)
{
    // An index out of range gives null, and the accessors then return 0, 0.0 or "".
    return (i >= 0 && i < inp->count) ? &inp->slots[i] : nullptr;
}

} // namespace

int vdm_ABAInpNumFields(vdm_ABAInp* inp)
{
    return inp->count;
}

int vdm_ABAInpFieldType(vdm_ABAInp* inp, int i)
{
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    return s ? s->type : 0;
}

const char* vdm_ABAInpFieldText(vdm_ABAInp* inp, int i)
{
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    return s ? s->text : "";
}

int vdm_ABAInpFieldInt(vdm_ABAInp* inp, int i)
{
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    return s ? s->integer : 0;
}

double vdm_ABAInpFieldReal(vdm_ABAInp* inp, int i)
{
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    return s ? s->real : 0.0;
}

void vdm_ABAInpFieldPoint(vdm_ABAInp* inp, int i, double point[3])
{
    // Reads three consecutive fields, with 0.0 for any that are missing.
    for (int k = 0; k < 3; ++k)
        point[k] = vdm_ABAInpFieldReal(inp, i + k);
}

int vdm_ABAInpFieldUnresolved(vdm_ABAInp* inp, int i)
{
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    return s ? s->unresolved : 0;
}

void vdm_ABAInpParam(vdm_ABAInp* inp, int i, const char** name, int* type)
{
    // Parameters share the slots with fields; the parameter name is in slot->name.
    const vdm_ABAInpSlot* s = SlotAt(inp, i);
    *name = s ? s->name : "";
    *type = s ? s->type : 0;
}

const char* vdm_ABAInpParamText(vdm_ABAInp* inp, int i)
{
    return vdm_ABAInpFieldText(inp, i);
}

int vdm_ABAInpParamInt(vdm_ABAInp* inp, int i)
{
    return vdm_ABAInpFieldInt(inp, i);
}

double vdm_ABAInpParamReal(vdm_ABAInp* inp, int i)
{
    return vdm_ABAInpFieldReal(inp, i);
}

const char* vdm_ABAInpKeyword(vdm_ABAInp* inp)
{
    return inp->keyword;
}

const char* vdm_ABAInpLineText(vdm_ABAInp* inp)
{
    return inp->line;
}

const char* vdm_ABAInpFileName(vdm_ABAInp* inp)
{
    // The data file while it is being read, else the deck or included file currently read.
    return inp->dataCurrent ? inp->dataName : inp->deckName;
}

void vdm_ABAInpLineNumber(vdm_ABAInp* inp, int selector, int* line)
{
    // Only selector 1 writes *line; other selectors leave it unchanged.
    if (selector == 1)
        *line = inp->dataCurrent ? inp->dataLine : inp->deckLine;
}

// ---------------------------------------------------------------------------------------
// Parameters

void vdm_ABAInpDefParam(vdm_ABAInp* inp, const char* name, int kind, int integer, double real, const char* text)
{
    if (!text)
        text = "";
    // The text must fit VDM_ABAINP_PARAMTEXT. When it is substituted into a field it must also fit
    // VDM_ABAINP_TEXT, or that line fails.
    if (!name || name[0] == '\0' || std::strlen(name) >= static_cast<std::size_t>(VDM_ABAINP_TEXT) ||
        std::strlen(text) >= static_cast<std::size_t>(VDM_ABAINP_PARAMTEXT) ||
        (kind != VDM_ABAINP_TOK_INT && kind != VDM_ABAINP_TOK_REAL && kind != VDM_ABAINP_TOK_NAME)) {
        inp->ierr = SYS_ERROR_VALUE;
        return;
    }
    // Defining a name again overwrites its record in place and may change its kind.
    vdm_ABAInpParamRec* p = FindParam(inp, name);
    if (!p) {
        if (inp->nparams >= inp->paramCapacity) {
            // A new block for the records that follow; the records made stay where they are.
            if (inp->nblocks >= kMaxBlocks || inp->paramCapacity > 0x3FFFFFFF) {
                inp->ierr = SYS_ERROR_MEMORY;
                return;
            }
            auto* block = static_cast<vdm_ABAInpParamRec*>(
                vsy_MallocArray(inp->paramCapacity, sizeof(vdm_ABAInpParamRec)));
            if (!block) {
                inp->ierr = SYS_ERROR_MEMORY;
                return;
            }
            inp->blocks[inp->nblocks++] = block;
            inp->paramCapacity *= 2;
        }
        // Block 0 holds the first 100 records, block b > 0 the 100 * 2^(b-1) after them.
        const int b = inp->nblocks - 1;
        // When count 100 reaches capacity 100, block 1 gets 100 records starting at 100 and
        // capacity becomes 200. At 200, block 2 gets 200 records starting at 100 << 1 = 200.
        const int blockStart = b == 0 ? 0 : kFirstParams << (b - 1);
        p = &inp->blocks[b][inp->nparams - blockStart];
        // Records never move, so the pointers held by the dictionary stay valid. The count goes up
        // only after the insert succeeds.
        vsy_DictionaryInsert(inp->names, name, p);
        if (vsy_ObjectError(inp->names) != 0) {
            inp->ierr = SYS_ERROR_MEMORY;
            return;
        }
        ++inp->nparams;
    }
    p->kind = kind;
    // Values of the other kinds are zeroed, so an old value does not survive a change of kind.
    p->integer = kind == VDM_ABAINP_TOK_INT ? integer : 0;
    p->real = kind == VDM_ABAINP_TOK_REAL ? real : 0.0;
    p->text[0] = '\0';
    if (kind == VDM_ABAINP_TOK_NAME)
        std::memcpy(p->text, text, std::strlen(text) + 1);
}
