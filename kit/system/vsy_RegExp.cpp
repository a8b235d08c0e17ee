/*
 * Matches texts against patterns by one of two engines, chosen by the stdlib parameter. By default
 * a shell-style pattern is translated into an anchored expression and compiled into a byte program
 * in the record. Each instruction there is an opcode followed by its operand (a character, a group
 * number or a 16-byte set), and a closure wraps one single-character instruction followed by END.
 * vsy_RegExp_Exec runs the program by backtracking and records group bounds in the record;
 * closures memoise failed positions, and a step budget ends runaway matches. With stdlib set, the
 * pattern becomes an ECMAScript std::regex that must match the whole text. Compile must come
 * before Match.
 */
#include "kit/system/vsy_RegExp.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <regex>

#include "kit/system/vsy_Error.h"

namespace {

// Instructions a match may run before it gives up (a pathological expression with group
// references, or a memo that could not be allocated); ordinary matches stay far below.
constexpr long long kStepBudget = 100000000;
// Failure memo bits kept on the stack; larger memos are allocated.
constexpr int kMemoWords = 1024;

bool IsWordChar(unsigned char c)
{
    // Only the low seven bits are tested, so a byte such as 0xC1 counts as 'A'.
    c &= 0x7f;
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool InSet(const unsigned char* set, unsigned char c)
{
    c &= 0x7f;
    // The set is 16 bytes, one bit per 7-bit character: byte c >> 3, bit c & 7. Example: 'A' (65)
    // is bit 1 of byte 8.
    return (set[c >> 3] & (1u << (c & 7))) != 0;
}

void vsy_RegExp_SetBit(vsy_RegExp* regexp, int c)
{
    c &= 0x7f;
    // Sets the bit in the scratch set with the same layout InSet reads, so the set can be copied
    // into a CCL or NCL instruction unchanged.
    regexp->classbits[c >> 3] = static_cast<unsigned char>(regexp->classbits[c >> 3] | (1u << (c & 7)));
}

void vsy_RegExp_Fail(vsy_RegExp* regexp, const char* what, int opcode)
{
    // Marks the record's flag and reports the offending opcode in octal; the matcher then treats
    // the match as failed.
    regexp->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf("vsy_RegExp_Fail", SYS_ERROR_OPERATION, "%s [opcode %o]", what, static_cast<unsigned>(opcode));
}

// Bytes of the instruction at pc (a closure with its repeated instruction and END);
// 0 for an unknown opcode.
int InstructionSize(const unsigned char* pc)
{
    switch (*pc) {
    case VSY_RE_END:
    case VSY_RE_ANY:
    case VSY_RE_BOL:
    case VSY_RE_EOL:
    case VSY_RE_BOW:
    case VSY_RE_EOW:
        return 1;
    case VSY_RE_CHR:
    case VSY_RE_BOT:
    case VSY_RE_EOT:
    case VSY_RE_REF:
        return 2;
    case VSY_RE_CCL:
    case VSY_RE_NCL:
        return 17;
    case VSY_RE_CLO: {
        // A closure's size is its repeated instruction plus the CLO byte and the trailing END.
        // Example: CLO CHR 'a' END is 2 + 2 = 4 bytes; an unknown inner opcode makes the whole
        // size 0.
        const int inner = InstructionSize(pc + 1);
        return inner > 0 ? inner + 2 : 0;
    }
    default:
        return 0;
    }
}

// Compiles a regular expression into the program; false when it does not compile.
bool CompileProgram(vsy_RegExp* regexp, const char* pattern)
{
    unsigned char* prog = regexp->program;
    int mp = 0;       // next free byte
    int lp = 0;       // start of the instruction being compiled
    int sp = -1;      // start of the previous instruction
    int open = 0;     // groups open (on the tag stack)
    int nextgroup = 1;
    int closures = 0;
    int references = 0;
    // Every emit checks room against VSY_REGEXP_PROGRAM first, so an over-long expression fails to
    // compile instead of writing past the program.
    const auto room = [&](int n) { return mp + n <= VSY_REGEXP_PROGRAM; };
    const auto emit1 = [&](int op) {
        if (!room(1))
            return false;
        prog[mp++] = static_cast<unsigned char>(op);
        return true;
    };
    const auto emit2 = [&](int op, int operand) {
        if (!room(2))
            return false;
        prog[mp++] = static_cast<unsigned char>(op);
        prog[mp++] = static_cast<unsigned char>(operand);
        return true;
    };

    for (const char* p = pattern; *p; ++p) {
        lp = mp;
        const unsigned char c = static_cast<unsigned char>(*p);
        bool ok = true;
        switch (c) {
        case '.':
            ok = emit1(VSY_RE_ANY);
            break;
        case '^':
            // '^' anchors only as the first character; anywhere else it is a literal, and '$'
            // likewise anchors only as the last.
            ok = p == pattern ? emit1(VSY_RE_BOL) : emit2(VSY_RE_CHR, c);
            break;
        case '$':
            ok = p[1] == '\0' ? emit1(VSY_RE_EOL) : emit2(VSY_RE_CHR, c);
            break;
        case '[': {
            // Room for the opcode and the 16-byte set is checked before the class is parsed.
            if (!room(17))
                return false;
            int op = VSY_RE_CCL;
            ++p;
            if (*p == '^') {
                op = VSY_RE_NCL;
                ++p;
            }
            std::memset(regexp->classbits, 0, sizeof regexp->classbits);
            // A '-' or ']' right after the opening (or after '^') is a member, not a range or the
            // end. Example: "[]a]" holds ']' and 'a'.
            if (*p == '-')
                vsy_RegExp_SetBit(regexp, static_cast<unsigned char>(*p++));
            if (*p == ']')
                vsy_RegExp_SetBit(regexp, static_cast<unsigned char>(*p++));
            while (*p && *p != ']') {
                if (*p == '-' && p[1] && p[1] != ']') {
                    ++p;
                    // The character before '-' is already in the set, so the range starts one
                    // above it. Example: "a-c" sets 'a', then 'b' and 'c' here.
                    int from = static_cast<unsigned char>(p[-2]) + 1;
                    const int to = static_cast<unsigned char>(*p++);
                    while (from <= to)
                        vsy_RegExp_SetBit(regexp, from++);
                } else {
                    vsy_RegExp_SetBit(regexp, static_cast<unsigned char>(*p++));
                }
            }
            if (!*p)
                return false; // no closing "]"
            prog[mp++] = static_cast<unsigned char>(op);
            std::memcpy(prog + mp, regexp->classbits, 16);
            mp += 16;
            // classbits is only scratch during compilation; clearing it keeps one class from
            // leaking into the next.
            std::memset(regexp->classbits, 0, sizeof regexp->classbits);
            break;
        }
        case '*':
        case '+': {
            if (p == pattern)
                return false;
            // A repetition applies to the previous instruction, whose start sp recorded.
            lp = sp;
            if (prog[lp] == VSY_RE_CLO)
                break; // a repetition of a repetition adds nothing
            switch (prog[lp]) {
            case VSY_RE_BOL:
            case VSY_RE_BOT:
            case VSY_RE_EOT:
            case VSY_RE_BOW:
            case VSY_RE_EOW:
            case VSY_RE_REF:
                return false;
            default:
                break;
            }
            // Example: "a+" first becomes CHR a CHR a, then the copy is wrapped, giving CHR a CLO
            // CHR a END.
            if (c == '+') { // one or more: the instruction once, then zero or more
                const int n = mp - lp;
                if (!room(n))
                    return false;
                std::memcpy(prog + mp, prog + lp, static_cast<std::size_t>(n));
                lp = mp;
                mp += n;
            }
            if (!room(2))
                return false;
            // Shifts the repeated instruction up one byte so CLO can precede it; END is appended
            // after it, and room(2) covered both bytes.
            std::memmove(prog + lp + 1, prog + lp, static_cast<std::size_t>(mp - lp));
            prog[lp] = VSY_RE_CLO;
            ++mp;
            prog[mp++] = VSY_RE_END;
            ++closures;
            break;
        }
        case '\\': {
            const unsigned char e = static_cast<unsigned char>(p[1]);
            if (e == '\0') { // a backslash at the end stands for itself
                ok = emit2(VSY_RE_CHR, c);
                break;
            }
            ++p;
            if (e == '(') {
                // Groups are numbered from 1 because vsy_RegExp_Exec uses index 0 for the whole
                // match.
                if (nextgroup >= VSY_REGEXP_GROUPS)
                    return false;
                // The tag stack lets each "\)" close the innermost group still open, whatever its
                // number.
                regexp->tagstack[open++] = nextgroup;
                ok = emit2(VSY_RE_BOT, nextgroup++);
            } else if (e == ')') {
                if (open == 0 || prog[sp] == VSY_RE_BOT)
                    return false; // nothing open, or an empty group
                ok = emit2(VSY_RE_EOT, regexp->tagstack[--open]);
            } else if (e == '<') {
                ok = emit1(VSY_RE_BOW);
            } else if (e == '>') {
                // "\<" directly followed by "\>" would demand an empty word, so it is refused.
                if (sp >= 0 && prog[sp] == VSY_RE_BOW)
                    return false;
                ok = emit1(VSY_RE_EOW);
            } else if (e >= '1' && e <= '9') {
                const int n = e - '0';
                // A reference must name a group that has been opened and closed earlier in the
                // expression.
                if (n >= nextgroup)
                    return false; // not opened yet
                for (int i = 0; i < open; ++i)
                    if (regexp->tagstack[i] == n)
                        return false; // still open
                ok = emit2(VSY_RE_REF, n);
                ++references;
            } else {
                // Any other escaped character is a literal, e.g. "\." matches only '.'.
                ok = emit2(VSY_RE_CHR, e);
            }
            break;
        }
        default:
            ok = emit2(VSY_RE_CHR, c);
            break;
        }
        if (!ok)
            return false;
        sp = lp;
    }
    // An unclosed group makes the whole expression fail; otherwise the program is terminated with
    // END.
    if (open > 0 || !emit1(VSY_RE_END))
        return false;
    regexp->closures = closures;
    regexp->references = references;
    return true;
}

// One run of the program: the text, the failure memo of the closures and the step count.
// The memo is set up only when a closure first fails to continue, so that matches that
// never give characters back pay nothing for it.
struct Matcher
{
    vsy_RegExp* regexp;
    const char* text;
    std::uint64_t* stackWords;     // kMemoWords words on the caller's stack
    short* ordinals;               // VSY_REGEXP_PROGRAM entries on the caller's stack
    std::uint64_t* heapWords;      // a larger memo, freed by the caller
    std::int64_t positions;        // text length + 1
    // A set bit at closure * positions + offset means the rest of the program already failed from
    // that text offset after that closure.
    std::uint64_t* memo;           // bit (closure * positions + position): the rest failed
    bool memoTried;
    long long steps;
    bool aborted;
};

// Sets the memo up; false when it cannot be used (group references, or no room).
bool InitMemo(Matcher& m)
{
    // The setup is tried at most once per run; later calls only report whether a memo exists.
    if (m.memoTried)
        return m.memo != nullptr;
    m.memoTried = true;
    const vsy_RegExp* re = m.regexp;
    // A reference makes the rest of the program depend on where the groups were.
    if (re->references > 0 || re->closures == 0)
        return false;
    m.positions = static_cast<std::int64_t>(std::strlen(m.text)) + 1;
    // One bit per closure and text offset. Example: a 9-byte text gives 10 positions; with 3
    // closures that is 30 bits, or 1 word.
    const std::int64_t words = (m.positions * re->closures + 63) / 64;
    // Up to 1024 words (65,536 bits) fit the stack array and up to 2^18 words are allocated;
    // anything larger, or a failed allocation, leaves the memo off.
    if (words <= kMemoWords)
        m.memo = m.stackWords;
    else if (words <= (std::int64_t{1} << 18))
        m.memo = m.heapWords = static_cast<std::uint64_t*>(vsy_MallocArray(words, sizeof(std::uint64_t)));
    if (!m.memo)
        return false;
    std::memset(m.memo, 0, static_cast<std::size_t>(words) * sizeof(std::uint64_t));
    short next = 0;
    // Numbers the closures in program order, storing each ordinal at its CLO byte's offset; this
    // is the only place ordinals is written.
    for (int pc = 0; pc < VSY_REGEXP_PROGRAM && re->program[pc] != VSY_RE_END;) {
        const int size = InstructionSize(re->program + pc);
        if (size == 0)
            break;
        if (re->program[pc] == VSY_RE_CLO)
            m.ordinals[pc] = next++;
        pc += size;
    }
    return true;
}

const char* vsy_RegExp_MatchHere(Matcher& m, const char* lp, const unsigned char* ap);

bool SingleMatch(const unsigned char* ap, const char* lp)
{
    const unsigned char c = static_cast<unsigned char>(*lp);
    // The terminator never matches, so a closure's scan stops at the end of the text.
    if (c == '\0')
        return false;
    switch (*ap) {
    case VSY_RE_CHR:
        return c == ap[1];
    case VSY_RE_ANY:
        return true;
    case VSY_RE_CCL:
        return InSet(ap + 1, c);
    case VSY_RE_NCL:
        return !InSet(ap + 1, c);
    default:
        return false;
    }
}

const char* MatchClosure(Matcher& m, const char* lp, const unsigned char* clo)
{
    const unsigned char* rep = clo + 1;
    const char* start = lp;
    int size = 0;
    switch (*rep) {
    case VSY_RE_ANY:
        // '.' matches every remaining character, so the scan jumps straight to the end.
        lp += std::strlen(lp);
        size = 1;
        break;
    case VSY_RE_CHR:
        while (SingleMatch(rep, lp))
            ++lp;
        size = 2;
        break;
    case VSY_RE_CCL:
    case VSY_RE_NCL:
        while (SingleMatch(rep, lp))
            ++lp;
        size = 17;
        break;
    default:
        vsy_RegExp_Fail(m.regexp, "closure: bad dfa.", *rep);
        return nullptr;
    }
    // rep + size is the closure's END, so one byte further is the first instruction after it.
    const unsigned char* rest = rep + size + 1; // past the closure's END
    const std::ptrdiff_t pc = clo - m.regexp->program;
    // The longest repetition first, giving back one character at a time.
    for (std::ptrdiff_t k = lp - start; k >= 0; --k) {
        const char* at = start + k;
        std::int64_t bit = -1;
        if (m.memo) {
            // Skips an offset from which the rest is known to fail.
            bit = m.ordinals[pc] * m.positions + (at - m.text);
            if (m.memo[bit >> 6] & (std::uint64_t{1} << (bit & 63)))
                continue;
        }
        if (const char* e = vsy_RegExp_MatchHere(m, at, rest))
            return e;
        if (m.aborted)
            return nullptr;
        // The memo is set up only after the first failure, so a match that succeeds at once never
        // allocates.
        if (bit < 0 && InitMemo(m))
            bit = m.ordinals[pc] * m.positions + (at - m.text);
        if (bit >= 0)
            m.memo[bit >> 6] |= std::uint64_t{1} << (bit & 63);
    }
    return nullptr;
}

const char* vsy_RegExp_MatchHere(Matcher& m, const char* lp, const unsigned char* ap)
{
    vsy_RegExp* regexp = m.regexp;
    for (;;) {
        // Every instruction, including those run inside closures, counts toward the budget; once
        // it is exceeded the run stops and reports no match.
        if (++m.steps > kStepBudget) {
            m.aborted = true;
            return nullptr;
        }
        const unsigned char op = *ap;
        switch (op) {
        case VSY_RE_END:
            // END returns where the match ended; the caller takes the match to end there.
            return lp;
        case VSY_RE_CHR:
            if (*lp == '\0' || static_cast<unsigned char>(*lp) != ap[1])
                return nullptr;
            ++lp;
            ap += 2;
            break;
        case VSY_RE_ANY:
            if (*lp == '\0')
                return nullptr;
            ++lp;
            ++ap;
            break;
        case VSY_RE_CCL:
        case VSY_RE_NCL:
            if (!SingleMatch(ap, lp))
                return nullptr;
            ++lp;
            ap += 17;
            break;
        case VSY_RE_BOL:
            if (lp != m.text)
                return nullptr;
            ++ap;
            break;
        case VSY_RE_EOL:
            if (*lp)
                return nullptr;
            ++ap;
            break;
        case VSY_RE_BOT:
            // Group bounds are pointers into the text; a later backtrack through the same group
            // overwrites them.
            regexp->groupstart[ap[1]] = lp;
            ap += 2;
            break;
        case VSY_RE_EOT:
            regexp->groupend[ap[1]] = lp;
            ap += 2;
            break;
        case VSY_RE_BOW:
            // A word begins here when the character before is not a word character (or this is the
            // text's start) and the current one is.
            if ((lp != m.text && IsWordChar(static_cast<unsigned char>(lp[-1])))
                || !IsWordChar(static_cast<unsigned char>(*lp)))
                return nullptr;
            ++ap;
            break;
        case VSY_RE_EOW:
            if (lp == m.text || !IsWordChar(static_cast<unsigned char>(lp[-1]))
                || IsWordChar(static_cast<unsigned char>(*lp)))
                return nullptr;
            ++ap;
            break;
        case VSY_RE_REF: {
            const char* bp = regexp->groupstart[ap[1]];
            const char* ep = regexp->groupend[ap[1]];
            // A group that has not been bounded yet cannot be matched, so the attempt fails.
            if (!bp || !ep)
                return nullptr;
            // The terminator differs from any byte inside the group, so the comparison stops at
            // the end of the text.
            while (bp < ep && *bp == *lp) {
                ++bp;
                ++lp;
            }
            if (bp < ep)
                return nullptr;
            ap += 2;
            break;
        }
        case VSY_RE_CLO:
            // A closure matches the rest of the program itself, so its result is the result of
            // this whole call.
            return MatchClosure(m, lp, ap);
        default:
            vsy_RegExp_Fail(regexp, "re_exec: bad dfa.", op);
            return nullptr;
        }
    }
}

void TranslateAndCompile(vsy_RegExp* regexp, const char* pattern)
{
    char expr[VSY_REGEXP_TEXT];
    std::size_t n = 0;
    bool fits = true;
    const auto put = [&](char c) {
        // One byte is kept for the terminator. Once a character does not fit, fits turns false and
        // the loop stops.
        if (n + 1 >= sizeof expr)
            fits = false;
        else
            expr[n++] = c;
    };
    // Shell-style translation, anchored at both ends. Example: "a?.txt" becomes "^a.\.txt$", and
    // "*.dat" becomes "^.*\.dat$"; '(' and ')' become a class's brackets.
    put('^');
    for (const char* p = pattern; *p && fits; ++p) {
        const char c = *p;
        switch (c) {
        case '*':
            put('.');
            put('*');
            break;
        case '?':
            put('.');
            break;
        case '(':
            put('[');
            break;
        case ')':
            put(']');
            break;
        case '.':
        case '{':
        case '}':
            put('\\');
            put(c);
            break;
        case '[':
        case ']':
            if (!regexp->brackets)
                put('\\');
            put(c);
            break;
        default:
            put(c);
            break;
        }
    }
    put('$');
    if (!fits) { // beyond the translated text's limit: nothing matches
        regexp->compiled = 0;
        return;
    }
    expr[n] = '\0';
    vsy_RegExp_Compile(regexp, expr);
}

void DropStdRegex(vsy_RegExp* regexp)
{
    // delete of a null pointer does nothing, so this can be called before any std::regex exists.
    delete static_cast<std::regex*>(regexp->stdregex);
    regexp->stdregex = nullptr;
}

void CompileStd(vsy_RegExp* regexp, const char* pattern)
{
    DropStdRegex(regexp);
    regexp->compiled = 0;
    const std::size_t length = std::strlen(pattern);
    if (length >= sizeof regexp->stdpattern)
        return; // a cut expression would match other texts: refused
    std::memcpy(regexp->stdpattern, pattern, length + 1);
    try {
        // The regex is built from the stored copy of the pattern.
        regexp->stdregex = new std::regex(regexp->stdpattern, std::regex::ECMAScript);
        regexp->compiled = 1;
    } catch (...) {
        // A pattern the grammar refuses (or no memory): nothing matches.
        regexp->stdregex = nullptr;
    }
}

int vsy_RegExp_StdMatch(vsy_RegExp* regexp, const char* text)
{
    if (!regexp->compiled || !regexp->stdregex)
        return 0;
    try {
        // regex_match needs the whole text to match, not a part of it.
        return std::regex_match(text, *static_cast<std::regex*>(regexp->stdregex)) ? 1 : 0;
    } catch (...) {
        return 0; // the engine's complexity or stack limits
    }
}

} // namespace

vsy_RegExp* vsy_RegExpBegin()
{
    // A failed allocation reaches Construct as null, which reports it; the null is returned.
    vsy_RegExp* regexp = static_cast<vsy_RegExp*>(vsy_Malloc(sizeof(vsy_RegExp)));
    vsy_RegExp_Construct(regexp);
    return regexp;
}

void vsy_RegExp_Construct(vsy_RegExp* regexp)
{
    if (!regexp) {
        vsy_ErrorReport("RegExp", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    // Zeroing leaves the record uncompiled, with no std::regex, and with brackets and stdlib both
    // 0.
    std::memset(static_cast<void*>(regexp), 0, sizeof *regexp);
}

void vsy_RegExp_Destruct(vsy_RegExp* regexp)
{
    // Only the std::regex lives outside the record; the program and sets are inside it.
    DropStdRegex(regexp);
    regexp->compiled = 0;
}

void vsy_RegExpEnd(vsy_RegExp* regexp)
{
    if (!regexp)
        return;
    vsy_RegExp_Destruct(regexp);
    vsy_Free(regexp);
}

void vsy_RegExpSetParami(vsy_RegExp* regexp, int type, int value)
{
    // Only types 1 (brackets) and 3 (stdlib) are accepted; any other type sets SYS_ERROR_ENUM.
    if (type == 1) {
        regexp->brackets = value;
    } else if (type == 3) {
        regexp->stdlib = value;
    } else {
        regexp->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vsy_RegExpSetParami", SYS_ERROR_ENUM, "type= %d", type);
    }
}

void vsy_RegExpCompile(vsy_RegExp* regexp, const char* pattern)
{
    if (!pattern || !*pattern)
        return; // an empty pattern keeps the previous program
    // stdlib must be set before compiling; it also decides which engine vsy_RegExpMatch uses.
    if (regexp->stdlib) {
        CompileStd(regexp, pattern);
        return;
    }
    // Groups and the tag stack are cleared so no bound from an earlier expression survives.
    for (int i = 0; i < VSY_REGEXP_GROUPS; ++i) {
        regexp->groupstart[i] = nullptr;
        regexp->groupend[i] = nullptr;
        regexp->tagstack[i] = 0;
    }
    std::memset(regexp->classbits, 0, sizeof regexp->classbits);
    TranslateAndCompile(regexp, pattern);
}

void vsy_RegExp_Compile(vsy_RegExp* regexp, const char* expression)
{
    if (!expression || !*expression)
        return;
    // Dropping the std::regex is required: vsy_RegExp_Exec refuses to run while one is present.
    DropStdRegex(regexp);
    regexp->compiled = 0;
    regexp->closures = 0;
    regexp->references = 0;
    if (CompileProgram(regexp, expression))
        regexp->compiled = 1;
}

int vsy_RegExp_Exec(vsy_RegExp* regexp, const char* text)
{
    // Matches nothing when the last compile failed or produced a std::regex.
    if (!regexp->compiled || regexp->stdregex)
        return 0;
    regexp->textstart = text;
    for (int i = 0; i < VSY_REGEXP_GROUPS; ++i) {
        regexp->groupstart[i] = nullptr;
        regexp->groupend[i] = nullptr;
    }

    std::uint64_t stackWords[kMemoWords];
    // Only entries at CLO offsets are ever set or read.
    short ordinals[VSY_REGEXP_PROGRAM];
    Matcher m{regexp, text, stackWords, ordinals, nullptr, 0, nullptr, false, 0, false};

    const unsigned char* ap = regexp->program;
    const char* lp = text;
    const char* ep = nullptr;
    // An anchored program gets exactly one attempt, at the start of the text.
    if (*ap == VSY_RE_BOL) {
        ep = vsy_RegExp_MatchHere(m, lp, ap);
    } else {
        // A leading literal lets the scan skip to its first occurrence before trying.
        if (*ap == VSY_RE_CHR) { // start where its character first stands
            while (*lp && *lp != static_cast<char>(ap[1]))
                ++lp;
        }
        // An aborted run stops trying later start positions.
        while (*lp && !m.aborted) {
            ep = vsy_RegExp_MatchHere(m, lp, ap);
            if (ep)
                break;
            ++lp;
        }
    }
    // Frees a heap memo if InitMemo made one; vsy_Free ignores null.
    vsy_Free(m.heapWords);
    if (!ep)
        return 0;
    // Group 0 records the whole match, from the start position that succeeded to the end that
    // MatchHere returned.
    regexp->groupstart[0] = lp;
    regexp->groupend[0] = ep;
    return 1;
}

void vsy_RegExpMatch(vsy_RegExp* regexp, const char* text, int* flag)
{
    // Uses the engine the current stdlib value names. If that differs from the engine used at
    // compile time, both matchers return 0.
    if (regexp->stdlib)
        *flag = vsy_RegExp_StdMatch(regexp, text);
    else
        *flag = vsy_RegExp_Exec(regexp, text);
}
