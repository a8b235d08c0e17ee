// The reader of H3D fixtures (format: README.md in this folder).
//
// A fixture comes from outside: every count is checked against the bytes that are left before
// anything is reserved, every pool and record that a statement names must have been given
// before, and a fault ends the parse with a message that names the file, the line and what is
// wrong.
#include "platform/h3d/h3dFixture_p.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <system_error>

namespace h3dfixture {

namespace {

// The exception that ends a parse. fail() and refill() throw it with a complete message, and only
// parseWith() and readSpan() catch it, handing its text to the caller.
struct Fault
{
    std::string text;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Cuts input quoted in a message to its first 80 characters plus "...", so a message stays short
// however long the token is. For example, a 200-character word is shown as its first 80 characters
// followed by "...".
std::string shown(std::string_view text)
{
    return text.size() <= 80 ? std::string(text) : std::string(text.substr(0, 80)) + "...";
}

// T_END is returned once no text is left, T_WORD is a bare run of characters, T_TEXT is a quoted
// text without its quotes, and T_ATTRIBUTE is name=value.
enum TokenKind { T_END, T_WORD, T_TEXT, T_ATTRIBUTE };

struct Token
{
    TokenKind kind = T_END;
    std::string name;  // an attribute's name
    std::string value; // the word, the text or the attribute's value
    // The line the token starts on, counted after the blanks and comments before it have been
    // skipped.
    int line = 0;
};

// The text of a span read again from the file in windows of whole lines, so that reading a
// block's values needs a window of its text, not all of it: a token never runs past a line
// end, so a window that ends at one holds every token it begins.
struct Window
{
    std::FILE* file = nullptr;
    std::int64_t next = 0; // the file offset of the text after the window
    std::int64_t end = 0;  // and of the span's end
    // The current window's bytes. A span Parser's m_bytes refers to this string, so when refill()
    // replaces its contents, the parser reads the new window in place.
    std::string text;
};

// Each read takes 1048576 bytes at most. refill() then shortens the window to its last line end,
// or appends further reads while no line end has been found.
constexpr std::int64_t kWindowBytes = 1 << 20;

// Statements and their attributes.
struct Statement
{
    std::string keyword;
    int line = 0;
    std::vector<std::string> texts;
    std::map<std::string, std::string> attributes;
    // The attribute names asked for through has(), whether given or not; end() rejects any given
    // attribute missing from this set.
    std::set<std::string> used;
};

class Parser
{
public:
    // Over bytes held in memory: there is no window, so refill() returns false and m_size is the
    // whole length. path and bytes are held by reference and must outlive the parser.
    Parser(const std::string& path, const std::string& bytes, H3DFixture& fixture)
        : m_path(path), m_bytes(bytes), m_fixture(fixture), m_size(static_cast<std::int64_t>(bytes.size()))
    {
    }

    // Over the text of a span, from its line on, read window by window.
    Parser(const std::string& path, Window& window, H3DFixture& fixture, int line)
        : m_path(path), m_bytes(window.text), m_fixture(fixture), m_line(line), m_window(&window),
          m_size(window.end - window.next)
    {
    }

    // peek() only looks at the keyword, so that begin() can read it again as part of the
    // statement. finish() runs once the text is used up.
    void run()
    {
        header();
        for (;;) {
            Token t = peek();
            if (t.kind == T_END)
                break;
            if (t.kind != T_WORD)
                fail(t.line, "a statement keyword expected, found " + describe(t));
            statement();
        }
        finish();
    }

private:
    [[noreturn]] void fail(int line, const std::string& what)
    {
        throw Fault{m_path + ", line " + std::to_string(line) + ": " + what};
    }

    static std::string describe(const Token& t)
    {
        switch (t.kind) {
        case T_END: return "the end of the file";
        case T_WORD: return "\"" + shown(t.value) + "\"";
        case T_TEXT: return "the text \"" + shown(t.value) + "\"";
        default: return "the attribute " + shown(t.name);
        }
    }

    // ------------------------------------------------------------ tokens

    void skipSpace()
    {
        // Passes blanks and counts each '\n' into m_line. A '#' comment is dropped up to its line
        // end, and that '\n' is counted on the next turn. When the window runs out, refill() loads
        // the next one and skipping goes on. The loop stops at the first other character or at the
        // end of the text.
        do {
            while (m_pos < m_bytes.size()) {
                const char c = m_bytes[m_pos];
                if (c == '\n') {
                    ++m_line;
                    ++m_pos;
                } else if (isSpace(c)) {
                    ++m_pos;
                } else if (c == '#') {
                    while (m_pos < m_bytes.size() && m_bytes[m_pos] != '\n')
                        ++m_pos;
                } else {
                    return;
                }
            }
        } while (refill());
    }

    // The next window of a span, once the current one is used up; false at the span's end.
    bool refill()
    {
        // An in-memory parser never refills, and a span parser stops once next reaches end.
        if (!m_window || m_window->next >= m_window->end)
            return false;
        std::string& text = m_window->text;
        // m_base grows by the length of the used window, so that m_base + m_pos stays an offset
        // from the start of the text read.
        m_base += static_cast<std::int64_t>(text.size());
        text.clear();
        m_pos = 0;
        // peek() uses this line to restore m_line when a token is read from a window loaded during
        // the peek.
        m_windowLine = m_line;
        for (;;) {
            // A read never passes the span's end. The last read of a short span is only as long as
            // what is left.
            const std::int64_t want = std::min(kWindowBytes, m_window->end - m_window->next);
            const std::size_t at = text.size();
            text.resize(at + static_cast<std::size_t>(want));
            if (std::fseek(m_window->file, static_cast<long>(m_window->next), SEEK_SET) != 0 ||
                std::fread(&text[at], 1, static_cast<std::size_t>(want), m_window->file) !=
                    static_cast<std::size_t>(want))
                throw Fault{m_path + ": read error"};
            // Checks only the bytes just read, so every byte of a span is checked once. header()
            // does the same for text held in memory.
            if (std::memchr(&text[at], 0, static_cast<std::size_t>(want)))
                fail(1, "the file holds a NUL byte");
            m_window->next += want;
            // The span's last window is kept whole, because the span ends where its values end and
            // nothing follows it.
            if (m_window->next >= m_window->end)
                return true;
            // The part after the last line end waits for the next window; a line longer
            // than a window makes the window longer.
            const std::size_t eol = text.rfind('\n');
            // Example: a full 1048576-byte window whose last '\n' is at index 1048000 gives back
            // 1048576 - 1048000 - 1 = 575 bytes. next moves back by 575, so those bytes begin the
            // next window.
            if (eol != std::string::npos) {
                m_window->next -= static_cast<std::int64_t>(text.size() - eol - 1);
                text.resize(eol + 1);
                return true;
            }
        }
    }

    // Reads up to the closing quote. It fails if the text reaches a line end or the end of the
    // bytes first, and the fault names the line of the opening quote.
    std::string quoted()
    {
        // m_bytes[m_pos] is the opening quote.
        const int line = m_line;
        ++m_pos;
        std::string text;
        for (;;) {
            if (m_pos >= m_bytes.size() || m_bytes[m_pos] == '\n')
                fail(line, "a quoted text is not closed on its line");
            char c = m_bytes[m_pos++];
            if (c == '"')
                break;
            if (c == '\\' && m_pos < m_bytes.size() && (m_bytes[m_pos] == '"' || m_bytes[m_pos] == '\\'))
                c = m_bytes[m_pos++];
            text.push_back(c);
            // The 256th character ends the parse, so a text holds at most 255 characters.
            if (text.size() > 255)
                fail(line, "a quoted text is longer than 255 characters");
        }
        return text;
    }

    // Returns T_END at the end of the text. A quote starts a text; anything else starts a word,
    // which becomes an attribute name when '=' follows it directly.
    Token read()
    {
        skipSpace();
        Token t;
        t.line = m_line;
        if (m_pos >= m_bytes.size())
            return t;
        if (m_bytes[m_pos] == '"') {
            t.kind = T_TEXT;
            t.value = quoted();
            return t;
        }
        const std::size_t start = m_pos;
        // A word stops at a blank, a quote or '=', so abc"x" gives the word abc and then the text
        // x.
        while (m_pos < m_bytes.size() && !isSpace(m_bytes[m_pos]) && m_bytes[m_pos] != '"' && m_bytes[m_pos] != '=')
            ++m_pos;
        std::string word = m_bytes.substr(start, m_pos - start);
        if (m_pos < m_bytes.size() && m_bytes[m_pos] == '=') {
            ++m_pos;
            t.kind = T_ATTRIBUTE;
            t.name = word;
            if (m_pos < m_bytes.size() && m_bytes[m_pos] == '"') {
                t.value = quoted();
            } else {
                // An unquoted value runs until a blank or a quote and may itself hold '=': a=b=c
                // gives the name a and the value b=c.
                const std::size_t v = m_pos;
                while (m_pos < m_bytes.size() && !isSpace(m_bytes[m_pos]) && m_bytes[m_pos] != '"')
                    ++m_pos;
                t.value = m_bytes.substr(v, m_pos - v);
            }
            // A bare "=value" gives an empty name and fails here.
            if (t.name.empty())
                fail(t.line, "an attribute without a name");
            return t;
        }
        if (word.empty())
            fail(t.line, "an unexpected character");
        t.kind = T_WORD;
        t.value = std::move(word);
        return t;
    }

    // Reads the next token and puts the position back, so the next read() returns the same token.
    Token peek()
    {
        const std::size_t pos = m_pos;
        const int line = m_line;
        const std::int64_t base = m_base;
        Token t = read();
        // A new window read on the way holds the token from its start: only blanks were
        // left of the one before.
        m_pos = m_base == base ? pos : 0;
        // The old window's text is gone, so the position cannot go back into it. The line restarts
        // from m_windowLine, which counts every line end of the old window, and read() skips the
        // new window's blanks again from there.
        m_line = m_base == base ? line : m_windowLine;
        return t;
    }

    // Bytes left: every value needs at least one byte.
    void checkCount(std::int64_t count, std::int64_t per, int line, const char* what)
    {
        // A count given as an attribute may be negative; this fails before anything is reserved.
        if (count < 0)
            fail(line, std::string("a negative count of ") + what);
        // The bytes of the text not yet read: the span's or file's length, less the used windows
        // (m_base) and the position in this one.
        const std::int64_t left = m_size - m_base - static_cast<std::int64_t>(m_pos);
        // Each value takes at least per bytes. Example: with per = 3 and 10 bytes left, at most 10
        // / 3 = 3 entries fit, so a count of 4 fails. A per of 0 skips the check.
        if (per > 0 && count > left / per)
            fail(line, std::string("the count of ") + what + " (" + std::to_string(count) +
                           ") is more than the rest of the file can hold");
    }

    // The next token when it is a plain word (what values are), the position past it; else
    // false with only the blanks before it passed, for read() to take it in full.
    bool plainWord(std::string_view& word)
    {
        // A fast path for values that needs no Token and no string copy. It takes the word only
        // when a blank or the end of the bytes follows it. A word followed by '"' or '=', or no
        // word at all (end of text or a quote), is left to read().
        skipSpace();
        const char* b = m_bytes.data();
        const std::size_t n = m_bytes.size();
        std::size_t p = m_pos;
        while (p < n && !isSpace(b[p]) && b[p] != '"' && b[p] != '=')
            ++p;
        // A window ends at a line end or at the span's end, so reaching n here means the word is
        // complete.
        if (p == m_pos || (p < n && !isSpace(b[p])))
            return false;
        // The view points into m_bytes and is valid only until the next refill(); number() parses
        // it at once.
        word = std::string_view(b + m_pos, p - m_pos);
        m_pos = p;
        return true;
    }

    // A number of the kind that parse() reads.
    template <class T, bool (*parse)(std::string_view, T&)>
    T number(const char* what)
    {
        T value = 0;
        std::string_view word;
        if (plainWord(word)) {
            if (!parse(word, value))
                fail(m_line, std::string(what) + " expected, found \"" + shown(word) + "\"");
            return value;
        }
        // The slow path, taken only for what plainWord() declined. It reports a text, an attribute
        // or the end by kind, and still parses a word that a quote directly follows.
        const Token t = read();
        if (t.kind != T_WORD)
            fail(t.line, std::string(what) + " expected, found " + describe(t));
        if (!parse(t.value, value))
            fail(t.line, std::string(what) + " expected, found \"" + shown(t.value) + "\"");
        return value;
    }

    int integer(const char* what) { return number<int, parseInt>(what); }

    float real(const char* what) { return number<float, parseReal>(what); }

    std::string text(const char* what)
    {
        const Token t = read();
        if (t.kind != T_TEXT)
            fail(t.line, std::string(what) + " (a quoted text) expected, found " + describe(t));
        return t.value;
    }

    // Accepts one leading '+', and the whole string must be consumed. "+12" gives 12, while "12x",
    // "" and "3000000000" (out of int range) all fail.
    static bool parseInt(std::string_view s, int& value)
    {
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        const char* end = s.data() + s.size();
        const auto r = std::from_chars(s.data(), end, value);
        return !s.empty() && r.ec == std::errc() && r.ptr == end;
    }

    // The general format takes fixed and exponent forms: "1.5e3" gives 1500. The whole string must
    // be used, as in parseInt().
    static bool parseReal(std::string_view s, float& value)
    {
        if (!s.empty() && s.front() == '+')
            s.remove_prefix(1);
        const char* end = s.data() + s.size();
        const auto r = std::from_chars(s.data(), end, value, std::chars_format::general);
        return !s.empty() && r.ec == std::errc() && r.ptr == end;
    }

    // ------------------------------------------------------------ statements

    void header()
    {
        // A span parser starts with an empty window, so the first line has to be loaded before it
        // can be checked.
        if (m_window && m_bytes.empty())
            refill();
        const std::size_t eol = m_bytes.find('\n');
        std::string first = m_bytes.substr(0, eol == std::string::npos ? m_bytes.size() : eol);
        if (!first.empty() && first.back() == '\r')
            first.pop_back();
        const std::string magic = H3D_FIXTURE_MAGIC;
        // The first line, without a trailing '\r', must start with the magic and have a space or
        // tab directly after it; a line that is only the magic fails.
        if (first.compare(0, magic.size(), magic) != 0 || first.size() <= magic.size() ||
            (first[magic.size()] != ' ' && first[magic.size()] != '\t'))
            throw Fault{m_path + " is not an H3D fixture: this build reads no real H3D files (the H3D reader "
                                 "library is not part of it)"};
        std::string_view version(first);
        version.remove_prefix(magic.size());
        // Blanks on both sides of the version are dropped, so "MAGIC  7 " and "MAGIC\t7" read the
        // same version text.
        while (!version.empty() && (version.front() == ' ' || version.front() == '\t'))
            version.remove_prefix(1);
        while (!version.empty() && (version.back() == ' ' || version.back() == '\t'))
            version.remove_suffix(1);
        int v = 0;
        if (!parseInt(version, v) || v != H3D_FIXTURE_VERSION)
            fail(1, "fixture version \"" + shown(version) + "\" is not supported (version " +
                        std::to_string(H3D_FIXTURE_VERSION) + " is)");
        // A window is checked in refill(), so this scan covers only text held whole in memory.
        if (!m_window && m_bytes.find('\0') != std::string::npos)
            fail(1, "the file holds a NUL byte"); // each window is checked as it is read
        m_pos = eol == std::string::npos ? m_bytes.size() : eol + 1;
        m_line = 2;
    }

    // Reads the keyword (run() has seen that it is a word), then quoted texts, then attributes. A
    // text is taken only while no attribute has come, so a text after an attribute ends the
    // statement and makes run() fail on it. A word or the end also ends the statement.
    Statement begin()
    {
        Statement s;
        const Token k = read();
        s.keyword = k.value;
        s.line = k.line;
        for (;;) {
            const Token t = peek();
            if (t.kind == T_TEXT && s.attributes.empty()) {
                read();
                s.texts.push_back(t.value);
            } else if (t.kind == T_ATTRIBUTE) {
                read();
                // A repeated name fails at once, so each attribute has a single value.
                if (!s.attributes.emplace(t.name, t.value).second)
                    fail(t.line, "the attribute " + shown(t.name) + " is given twice");
            } else {
                break;
            }
        }
        return s;
    }

    // Every attribute given must have been asked for; the texts as many as expected.
    void end(Statement& s, std::size_t texts)
    {
        // Call end() only after every attribute getter: any given attribute that no has() asked
        // for fails. For example, "model" with colour=red fails with "model has no attribute
        // colour".
        if (s.texts.size() != texts)
            fail(s.line, "\"" + s.keyword + "\" takes " + std::to_string(texts) + " quoted text(s), found " +
                             std::to_string(s.texts.size()));
        for (const auto& a : s.attributes)
            if (!s.used.count(a.first))
                fail(s.line, "\"" + s.keyword + "\" has no attribute " + shown(a.first));
    }

    // Marks the name as asked for even when it is absent, which is what end() checks against.
    bool has(Statement& s, const char* name)
    {
        s.used.insert(name);
        return s.attributes.count(name) != 0;
    }

    // Absent gives fallback, or fails when required. Present but not a whole int fails, naming the
    // statement's line.
    int intAttr(Statement& s, const char* name, int fallback, bool required = false)
    {
        if (!has(s, name)) {
            if (required)
                fail(s.line, "\"" + s.keyword + "\" needs the attribute " + name);
            return fallback;
        }
        int value = 0;
        if (!parseInt(s.attributes[name], value))
            fail(s.line, std::string("the attribute ") + name + " takes an integer, found \"" +
                             shown(s.attributes[name]) + "\"");
        return value;
    }

    // Absent gives fallback; a present value must parse whole as a float.
    float realAttr(Statement& s, const char* name, float fallback)
    {
        if (!has(s, name))
            return fallback;
        float value = 0;
        if (!parseReal(s.attributes[name], value))
            fail(s.line, std::string("the attribute ") + name + " takes a number, found \"" +
                             shown(s.attributes[name]) + "\"");
        return value;
    }

    // Returns the raw value without checks, or fallback when the attribute is absent.
    std::string textAttr(Statement& s, const char* name, const std::string& fallback)
    {
        return has(s, name) ? s.attributes[name] : fallback;
    }

    // Absent reads as no. Any value other than exactly yes or no fails, including an empty value.
    bool flagAttr(Statement& s, const char* name)
    {
        if (!has(s, name))
            return false;
        const std::string& v = s.attributes[name];
        if (v == "yes")
            return true;
        if (v == "no")
            return false;
        fail(s.line, std::string("the attribute ") + name + " takes yes or no, found \"" + shown(v) + "\"");
    }

    // A required attribute, checked to be non-negative and to fit the bytes left at per bytes per
    // entry, before any caller reserves for it.
    int count(Statement& s, const char* name, std::int64_t per, const char* what)
    {
        const int n = intAttr(s, name, 0, true);
        checkCount(n, per, s.line, what);
        return n;
    }

    // Ids start at 1: the first string gets 1 and the third gets 3. Equal texts are stored again
    // under new ids.
    int stringId(const std::string& text)
    {
        m_fixture.strings.push_back(text);
        return static_cast<int>(m_fixture.strings.size());
    }

    // The reserve is bounded, because each caller has checked n against the bytes left before
    // this.
    std::vector<int> ints(std::int64_t n, const char* what)
    {
        std::vector<int> v;
        v.reserve(static_cast<std::size_t>(n));
        for (std::int64_t i = 0; i < n; ++i)
            v.push_back(integer(what));
        return v;
    }

    // Dispatches on the keyword. Each handler reads its attributes, calls end(), then reads any
    // values that follow the statement.
    void statement()
    {
        Statement s = begin();
        const std::string& k = s.keyword;
        if (k == "file-info")
            fileInfo(s);
        else if (k == "model")
            model(s);
        else if (k == "assembly")
            assembly(s);
        else if (k == "component")
            component(s);
        else if (k == "system")
            system(s);
        else if (k == "position-pool")
            positionPool(s);
        else if (k == "positions")
            positions(s);
        else if (k == "element-pool")
            elementPool(s);
        else if (k == "elements")
            elements(s);
        else if (k == "entity-set")
            entitySet(s);
        else if (k == "members")
            members(s);
        else if (k == "result-info")
            resultInfo(s);
        else if (k == "datatype")
            datatype(s);
        else if (k == "layers")
            layers(s);
        else if (k == "subcase")
            subcase(s);
        else if (k == "simulation")
            simulation(s);
        else if (k == "dataset-info")
            datasetInfo(s);
        else if (k == "data")
            data(s);
        else if (k == "eroded")
            eroded(s);
        else if (k == "flexbody")
            flexbody(s);
        else if (k == "flex-kind")
            flexKind(s);
        else if (k == "shell-properties")
            props(s, PROP_SHELL);
        else if (k == "solid-properties")
            props(s, PROP_SOLID);
        else if (k == "materials")
            materials(s);
        else
            fail(s.line, "unknown statement \"" + shown(k) + "\"");
    }

    // Allowed at most once. Absent attributes default to an empty creator and source, version 14,
    // models -1 and model value 0.
    void fileInfo(Statement& s)
    {
        if (m_fixture.hasFileInfo)
            fail(s.line, "a second \"file-info\"");
        m_fixture.hasFileInfo = true;
        m_fixture.creator = textAttr(s, "creator", "");
        m_fixture.source = textAttr(s, "source", "");
        m_fixture.version = realAttr(s, "h3d-version", 14.0f);
        m_fixture.numModels = intAttr(s, "models", -1);
        m_fixture.modelValue = intAttr(s, "model-value", 0);
        end(s, 0);
    }

    void model(Statement& s)
    {
        Model m;
        // The name is read before end() checks the text count, hence the guard against an empty
        // list.
        m.name = s.texts.empty() ? std::string() : s.texts[0];
        m.id = intAttr(s, "id", 0, true);
        m.kind = flagAttr(s, "positional") ? 1 : 0;
        m.second = intAttr(s, "value", 0);
        end(s, 1);
        m_fixture.models.push_back(m);
    }

    void assembly(Statement& s)
    {
        Assembly a;
        a.name = s.texts.empty() ? std::string() : s.texts[0];
        a.id = intAttr(s, "id", 0, true);
        a.parent = intAttr(s, "parent", 0);
        end(s, 1);
        m_fixture.assemblies.push_back(a);
    }

    void component(Statement& s)
    {
        Component c;
        c.name = s.texts.empty() ? std::string() : s.texts[0];
        c.id = intAttr(s, "id", 0, true);
        c.pool = intAttr(s, "pool", 0);
        c.assembly = intAttr(s, "assembly", 0);
        end(s, 1);
        m_fixture.components.push_back(c);
    }

    // The numbers after the statement fill origin and then axes, one real per element, in order.
    void system(Statement& s)
    {
        System y;
        y.id = intAttr(s, "id", 0, true);
        y.type = intAttr(s, "type", 0);
        end(s, 0);
        for (float& v : y.origin)
            v = real("a coordinate of the system's origin");
        for (float& v : y.axes)
            v = real("a component of the system's axes");
        m_fixture.systems.push_back(y);
    }

    // count is optional here and defaults to no ids. The duplicate check follows end(), so
    // attribute faults are reported first.
    void positionPool(Statement& s)
    {
        PositionPool p;
        p.id = intAttr(s, "id", 0, true);
        const int n = has(s, "count") ? count(s, "count", 1, "pool ids") : 0;
        end(s, 1);
        if (m_positionPools.count(p.id))
            fail(s.line, "position pool " + std::to_string(p.id) + " is given twice");
        p.nameId = stringId(s.texts[0]);
        p.ids = ints(n, "a position id");
        // Later "positions" and "elements" statements look pools up here by id to get the name id.
        m_positionPools[p.id] = p.nameId;
        m_fixture.positionPools.push_back(std::move(p));
    }

    // subcase is required only together with simulation. Without simulation both outputs keep the
    // values they had.
    void simulationOf(Statement& s, int& simIndex, int& subcaseId)
    {
        if (has(s, "simulation")) {
            simIndex = intAttr(s, "simulation", 0);
            subcaseId = intAttr(s, "subcase", 0, true);
            if (simIndex < 0)
                fail(s.line, "a negative simulation index");
        }
    }

    // Each position takes 3 reals plus an optional id and system, so per is 3 to 5. With ids and
    // systems, a count of 1000 needs at least 5000 bytes left.
    void positions(Statement& s)
    {
        Positions p;
        p.pool = intAttr(s, "pool", 0, true);
        p.step = intAttr(s, "step", 0);
        const bool withIds = flagAttr(s, "ids");
        const bool withSystems = flagAttr(s, "systems");
        const int n = count(s, "count", 3 + (withIds ? 1 : 0) + (withSystems ? 1 : 0), "positions");
        simulationOf(s, p.simIndex, p.subcaseId);
        end(s, 0);
        // The pool must come from an earlier "position-pool", whatever order the file uses
        // otherwise.
        const auto pool = m_positionPools.find(p.pool);
        if (pool == m_positionPools.end())
            fail(s.line, "position pool " + std::to_string(p.pool) + " is not given before");
        p.nameId = pool->second;
        p.count = n;
        p.withIds = withIds;
        p.withSystems = withSystems;
        // Reads the values now and records the span they occupy, so readValues() can read them
        // again from the file later.
        p.span = values([&] { positionValues(p); });
        p.held = true;
        m_fixture.positions.push_back(std::move(p));
    }

public:
    // Per position the order is: id if withIds, then x, y, z, then a system id if withSystems.
    // readValues() calls this over a span as well.
    void positionValues(Positions& p)
    {
        const int n = p.count;
        // Bounded by count, which the statement's parse checked against the bytes left.
        p.x.reserve(n);
        p.y.reserve(n);
        p.z.reserve(n);
        if (p.withIds)
            p.ids.reserve(n);
        if (p.withSystems)
            p.systems.reserve(n);
        for (int i = 0; i < n; ++i) {
            if (p.withIds)
                p.ids.push_back(integer("a position id"));
            p.x.push_back(real("an x coordinate"));
            p.y.push_back(real("a y coordinate"));
            p.z.push_back(real("a z coordinate"));
            if (p.withSystems)
                p.systems.push_back(integer("a system id"));
        }
    }

private:
    // Reads the values of the statement at the current position and gives where they stand.
    template <class Read>
    Span values(Read read)
    {
        // Blanks go first, so span.begin is the first value's byte and span.line its line. Offsets
        // are m_base + m_pos, which for the file parser counts from the start of the file.
        skipSpace();
        Span span;
        span.begin = m_base + static_cast<std::int64_t>(m_pos);
        span.line = m_line;
        read();
        span.end = m_base + static_cast<std::int64_t>(m_pos);
        return span;
    }

    // Ids must be unique. The name goes into the string list, and the id maps to its name id for
    // "elements".
    void elementPool(Statement& s)
    {
        const int id = intAttr(s, "id", 0, true);
        end(s, 1);
        if (m_elementPools.count(id))
            fail(s.line, "element pool " + std::to_string(id) + " is given twice");
        const int nameId = stringId(s.texts[0]);
        m_elementPools[id] = nameId;
        m_fixture.elementPools.emplace_back(id, nameId);
    }

    // Each node count must lie between 0 and 1000 and fit the bytes left at one byte per node id.
    int nodeCount(int line)
    {
        const int n = integer("a node count");
        if (n < 0 || n > 1000)
            fail(line, "a node count of " + std::to_string(n) + " (0 to 1000 are allowed)");
        checkCount(n, 1, line, "node ids");
        return n;
    }

    // kind defaults to fixed. Fixed and variable blocks give config and component once per block;
    // the mixed kinds and list give them per element.
    void elements(Statement& s)
    {
        Elements e;
        e.pool = intAttr(s, "pool", 0, true);
        e.positions = intAttr(s, "positions", 0, true);
        e.step = intAttr(s, "step", 0);
        const std::string kind = textAttr(s, "kind", "fixed");
        if (kind == "fixed")
            e.kind = FIXED;
        else if (kind == "variable")
            e.kind = VARIABLE;
        else if (kind == "mixed")
            e.kind = MIXED;
        else if (kind == "mixed-variable")
            e.kind = MIXED_VARIABLE;
        else if (kind == "list")
            e.kind = LIST;
        else
            fail(s.line, "unknown element block kind \"" + shown(kind) + "\"");
        const bool perBlock = e.kind == FIXED || e.kind == VARIABLE;
        if (perBlock) {
            e.config = intAttr(s, "config", 0, true);
            e.component = intAttr(s, "component", 0);
        }
        int nodes = 0;
        // Only a fixed block names its node count here; the other kinds read one per element.
        if (e.kind == FIXED) {
            nodes = intAttr(s, "nodes", 0, true);
            if (nodes < 0 || nodes > 1000)
                fail(s.line, "nodes=" + std::to_string(nodes) + " (0 to 1000 are allowed)");
        }
        const bool withIds = flagAttr(s, "ids");
        e.count = count(s, "count", 1, "elements");
        simulationOf(s, e.simIndex, e.subcaseId);
        end(s, 0);
        const auto pool = m_elementPools.find(e.pool);
        if (pool == m_elementPools.end())
            fail(s.line, "element pool " + std::to_string(e.pool) + " is not given before");
        if (!m_positionPools.count(e.positions))
            fail(s.line, "position pool " + std::to_string(e.positions) + " is not given before");
        e.nameId = pool->second;
        e.nodesPerElement = nodes;
        // The product is formed in 64 bits: with count 2000000 and nodes 8, at least 16000000
        // bytes must be left.
        if (e.kind == FIXED)
            checkCount(static_cast<std::int64_t>(e.count) * nodes, 1, s.line, "node ids");
        e.withIds = withIds;
        e.span = values([&] { elementValues(e, s.line); });
        e.held = true;
        m_fixture.elements.push_back(std::move(e));
    }

public:
    // line: the statement's, named by faults of its counts.
    void elementValues(Elements& e, int line)
    {
        const bool perBlock = e.kind == FIXED || e.kind == VARIABLE;
        const int nodes = e.nodesPerElement;
        if (e.withIds)
            e.ids.reserve(e.count);
        if (e.kind == FIXED)
            e.nodeIds.reserve(static_cast<std::size_t>(e.count) * nodes);
        for (int i = 0; i < e.count; ++i) {
            if (e.withIds)
                e.ids.push_back(integer("an element id"));
            if (!perBlock) {
                e.configs.push_back(integer("a configuration"));
                e.components.push_back(integer("a component id"));
            }
            int n = nodes;
            // Two counts, corners then extras, each 0 to 1000, so one element holds at most 2000
            // node ids.
            if (e.kind == VARIABLE || e.kind == MIXED_VARIABLE) {
                const int c = nodeCount(line);
                const int x = nodeCount(line);
                e.corners.push_back(c);
                e.extras.push_back(x);
                n = c + x;
            } else if (e.kind != FIXED) {
                n = nodeCount(line);
                e.nodeCounts.push_back(n);
            }
            // Checked before reading, so no element can ask for more node ids than there are bytes
            // left.
            checkCount(n, 1, line, "node ids");
            for (int j = 0; j < n; ++j)
                e.nodeIds.push_back(integer("a node id"));
        }
    }

private:

    // Starts a set that the following "members" statements fill.
    void entitySet(Statement& s)
    {
        EntitySet e;
        e.id = intAttr(s, "id", 0, true);
        end(s, 1);
        e.name = s.texts[0];
        m_fixture.entitySets.push_back(std::move(e));
    }

    // Members always go to the set given last.
    void members(Statement& s)
    {
        if (m_fixture.entitySets.empty())
            fail(s.line, "\"members\" before any \"entity-set\"");
        Members m;
        m.pool = intAttr(s, "pool", 0, true);
        const std::string type = textAttr(s, "type", "");
        // The type is named or given as its number: node or 1, element or 2. Anything else fails,
        // including an absent type.
        if (type == "node" || type == "1")
            m.type = 1;
        else if (type == "element" || type == "2")
            m.type = 2;
        else
            fail(s.line, "a member type of node or element expected, found \"" + shown(type) + "\"");
        m.range = flagAttr(s, "range") ? 1 : 0;
        // A range takes exactly two ids, its first and last, and no count.
        const int n = m.range ? 2 : count(s, "count", 1, "members");
        // has() marks count as asked for, so this specific message comes instead of the general
        // one from end().
        if (m.range && has(s, "count"))
            fail(s.line, "a range takes no count: its first and last ids follow");
        end(s, 0);
        m.ids = ints(n, "a member id");
        m_fixture.entitySets.back().members.push_back(std::move(m));
    }

    // count gives triples: count=4 reads 12 integers.
    void resultInfo(Statement& s)
    {
        ResultInfo r;
        r.kind = intAttr(s, "kind", 0);
        const int n = count(s, "count", 3, "result info values");
        end(s, 1);
        r.name = s.texts[0];
        r.values = ints(static_cast<std::int64_t>(n) * 3, "a result info value");
        m_fixture.resultInfos.push_back(std::move(r));
    }

    // Defaults to nodal. nodal and 0 give 0, elemental and 1 give 1, and any other whole number
    // passes through unchanged.
    int location(Statement& s)
    {
        const std::string l = textAttr(s, "location", "nodal");
        if (l == "nodal" || l == "0")
            return 0;
        if (l == "elemental" || l == "1")
            return 1;
        int v = 0;
        if (!parseInt(l, v))
            fail(s.line, "a location of nodal, elemental or a number expected, found \"" + shown(l) + "\"");
        return v;
    }

    void datatype(Statement& s)
    {
        Datatype d;
        d.id = intAttr(s, "id", 0, true);
        d.type = intAttr(s, "type", 1);
        d.location = location(s);
        d.text = textAttr(s, "text", "");
        end(s, 1);
        d.name = s.texts[0];
        // Later "layers" statements check their datatype against this set; a repeated id is
        // accepted.
        m_datatypes.insert(d.id);
        m_fixture.datatypes.push_back(std::move(d));
    }

    void layers(Statement& s)
    {
        Layers l;
        l.datatype = intAttr(s, "datatype", 0, true);
        l.pool = intAttr(s, "pool", 0, true);
        l.corner = flagAttr(s, "corner") ? 1 : 0;
        l.fourth = intAttr(s, "fourth", 0);
        l.fifth = realAttr(s, "fifth", 0);
        // per is 2 because each name is a quoted text and takes at least its two quotes.
        const int n = count(s, "count", 2, "layer names");
        end(s, 0);
        // Checked after end(), so attribute faults are reported first.
        if (!m_datatypes.count(l.datatype))
            fail(s.line, "datatype " + std::to_string(l.datatype) + " is not given before");
        for (int i = 0; i < n; ++i)
            l.nameIds.push_back(stringId(text("a layer name")));
        m_fixture.layers.push_back(std::move(l));
    }

    void subcase(Statement& s)
    {
        Subcase c;
        c.id = intAttr(s, "id", 0, true);
        c.type = intAttr(s, "type", 1);
        c.nodalType = intAttr(s, "nodal", 1);
        const int n = count(s, "datatypes", 1, "datatype ids");
        end(s, 1);
        c.name = s.texts[0];
        c.datatypes = ints(n, "a datatype id");
        // "simulation" statements check their subcase against this set.
        m_subcases.insert(c.id);
        m_fixture.subcases.push_back(std::move(c));
    }

    void simulation(Statement& s)
    {
        Simulation m;
        m.index = intAttr(s, "index", 0, true);
        m.subcase = intAttr(s, "subcase", 0, true);
        m.value = realAttr(s, "value", 0);
        m.remesh = flagAttr(s, "remesh") ? 1 : 0;
        m.eroded = flagAttr(s, "eroded") ? 1 : 0;
        end(s, 1);
        m.name = s.texts[0];
        if (!m_subcases.count(m.subcase))
            fail(s.line, "subcase " + std::to_string(m.subcase) + " is not given before");
        m_fixture.simulations.push_back(std::move(m));
    }

    // Every id is required; the rest default to 0, except layer, which defaults to -1.
    void datasetInfo(Statement& s)
    {
        DatasetInfo d;
        H3DDatasetInfoRecord& r = d.record;
        r.simIndex = intAttr(s, "simulation", 0, true);
        r.subcaseId = intAttr(s, "subcase", 0, true);
        r.datatypeId = intAttr(s, "datatype", 0, true);
        r.poolId = intAttr(s, "pool", 0, true);
        r.location = intAttr(s, "location", 0);
        r.distinction = intAttr(s, "distinction", 0);
        r.layerIndex = intAttr(s, "layer", -1);
        r.partFilter = intAttr(s, "filter", 0);
        r.first = intAttr(s, "first", 0);
        r.second = intAttr(s, "second", 0);
        r.third = intAttr(s, "third", 0);
        r.fourth = intAttr(s, "fourth", 0);
        r.further1 = intAttr(s, "further1", 0);
        r.further2 = realAttr(s, "further2", 0);
        end(s, 0);
        // The handle values name the info: its position, then two check values.
        r.handle[0] = static_cast<int>(m_fixture.datasetInfos.size()) + 1;
        r.handle[1] = r.datatypeId;
        r.handle[2] = r.simIndex;
        m_fixture.datasetInfos.push_back(std::move(d));
    }

    // Blocks belong to the dataset-info given last and take its pool.
    void data(Statement& s)
    {
        if (m_fixture.datasetInfos.empty())
            fail(s.line, "\"data\" before any \"dataset-info\"");
        DataBlock b;
        b.pool = m_fixture.datasetInfos.back().record.poolId;
        b.columns = intAttr(s, "columns", 1);
        b.rows = intAttr(s, "rows", 1);
        if (b.columns < 1 || b.columns > 64 || b.rows < 1 || b.rows > 1000)
            fail(s.line, "columns 1 to 64 and rows 1 to 1000 are allowed");
        const bool withIds = flagAttr(s, "ids");
        const bool complex = flagAttr(s, "complex");
        const bool systems = flagAttr(s, "systems");
        // Example: 3 rows, 2 columns, complex, with ids gives 3 * 2 * 2 + 1 = 13 bytes per entity
        // at least. The largest per is 1000 * 64 * 2 + 3 = 128003.
        const std::int64_t per = static_cast<std::int64_t>(b.rows) * b.columns * (complex ? 2 : 1) +
                                 (withIds ? 1 : 0) + (systems ? 2 : 0);
        b.count = count(s, "count", per, "data entities");
        end(s, 0);
        b.withIds = withIds;
        b.complex = complex;
        b.systems = systems;
        // The values are read once to check them, then dropped at once. After the parse a block
        // holds only its span until readValues() reads it again.
        b.span = values([&] { dataValues(b); });
        dropValues(b);
        m_fixture.datasetInfos.back().blocks.push_back(std::move(b));
    }

public:
    // Per entity the order is: id if withIds, then system flag and system id if systems, then rows
    // * columns values, then as many second parts if complex.
    void dataValues(DataBlock& b)
    {
        // Formed in 64 bits; count was checked against the bytes left, which bounds the reserve.
        const std::int64_t values = static_cast<std::int64_t>(b.count) * b.rows * b.columns;
        b.first.reserve(static_cast<std::size_t>(values));
        if (b.complex)
            b.second.reserve(static_cast<std::size_t>(values));
        if (b.withIds)
            b.ids.reserve(b.count);
        if (b.systems) {
            b.systemFlags.reserve(b.count);
            b.systemIds.reserve(b.count);
        }
        for (int i = 0; i < b.count; ++i) {
            if (b.withIds)
                b.ids.push_back(integer("an entity id"));
            if (b.systems) {
                b.systemFlags.push_back(integer("a system flag"));
                b.systemIds.push_back(integer("a system id"));
            }
            for (int j = 0; j < b.rows * b.columns; ++j)
                b.first.push_back(real("a value"));
            for (int j = 0; b.complex && j < b.rows * b.columns; ++j)
                b.second.push_back(real("a second part"));
        }
    }

    // After a block's values: only blanks and comments up to the end of its span.
    bool atEnd()
    {
        skipSpace();
        return m_pos >= m_bytes.size();
    }

private:

    void eroded(Statement& s)
    {
        Eroded e;
        e.simIndex = intAttr(s, "simulation", 0, true);
        e.subcaseId = intAttr(s, "subcase", 0, true);
        e.pool = intAttr(s, "pool", 0, true);
        const int n = count(s, "count", 1, "eroded elements");
        end(s, 0);
        // count was checked at one byte per id before ints() reserves.
        e.ids = ints(n, "an element id");
        m_fixture.eroded.push_back(std::move(e));
    }

    void flexbody(Statement& s)
    {
        Flexbody f;
        f.id = intAttr(s, "id", 0, true);
        f.second = intAttr(s, "second", 0);
        f.value1 = realAttr(s, "value1", 0);
        f.value2 = realAttr(s, "value2", 0);
        end(s, 0);
        m_fixture.flexbodies.push_back(std::move(f));
    }

    // Kinds belong to the flexbody given last.
    void flexKind(Statement& s)
    {
        if (m_fixture.flexbodies.empty())
            fail(s.line, "\"flex-kind\" before any \"flexbody\"");
        FlexKind k;
        k.kind = intAttr(s, "kind", 0, true);
        k.extra = intAttr(s, "extra", 0);
        k.width = intAttr(s, "width", 1);
        if (k.width < 1 || k.width > 64)
            fail(s.line, "width 1 to 64 is allowed");
        const bool withIds = flagAttr(s, "ids");
        // Each entity takes width reals plus an optional id, so per is width or width + 1.
        const int n = count(s, "count", k.width + (withIds ? 1 : 0), "flexible-body entities");
        end(s, 0);
        for (int i = 0; i < n; ++i) {
            if (withIds)
                k.ids.push_back(integer("an entity id"));
            for (int j = 0; j < k.width; ++j)
                k.values.push_back(real("a value"));
        }
        m_fixture.flexbodies.back().kinds.push_back(std::move(k));
    }

    // Shell entries hold 4 integers and 6 reals, solid entries 1 and 1. per counts the id and the
    // name as one byte each, so it is 12 for shells and 4 for solids.
    void props(Statement& s, int kind)
    {
        const int ni = kind == PROP_SHELL ? 4 : 1;
        const int nr = kind == PROP_SHELL ? 6 : 1;
        const int n = count(s, "count", 2 + ni + nr, "properties");
        // groups is optional. Each group takes at least a property id, a pool id and an element
        // count, hence 3.
        const int groups = has(s, "groups") ? count(s, "groups", 3, "element groups") : 0;
        end(s, 0);
        PropBlock b;
        for (int i = 0; i < n; ++i) {
            PropEntry e;
            e.id = integer("a property id");
            e.nameId = stringId(text("a property name"));
            for (int j = 0; j < ni; ++j)
                e.ints.push_back(integer("an integer value"));
            for (int j = 0; j < nr; ++j)
                e.reals.push_back(real("a value"));
            b.entries.push_back(std::move(e));
        }
        for (int g = 0; g < groups; ++g) {
            Group group;
            group.prop = integer("a property id");
            group.pool = integer("a pool id");
            const int m = integer("an element count");
            // The element count comes from the values, not an attribute, so it is checked here
            // before ints() reserves.
            checkCount(m, 1, s.line, "group elements");
            group.ids = ints(m, "an element id");
            b.groups.push_back(std::move(group));
        }
        // Blocks are stored in the props slot of their kind, one block per statement.
        m_fixture.props[kind].push_back(std::move(b));
    }

    void materials(Statement& s)
    {
        const int kind = intAttr(s, "kind", 0, true);
        // materialWidth() gives 0 for any kind it does not list, and such a kind ends the parse
        // here.
        const int width = materialWidth(kind);
        if (width == 0)
            fail(s.line, "material kind " + std::to_string(kind) + " (1, 2, 8 or 9 are allowed)");
        const int n = count(s, "count", 2 + width, "materials");
        end(s, 0);
        PropBlock b;
        for (int i = 0; i < n; ++i) {
            PropEntry e;
            e.id = integer("a material id");
            e.nameId = stringId(text("a material name"));
            for (int j = 0; j < width; ++j)
                e.reals.push_back(real("a value"));
            b.entries.push_back(std::move(e));
        }
        // width is non-zero only for 1, 2, 8 and 9, so MAT_9 is reached only for kind 9.
        const int slot = kind == 1 ? MAT_1 : kind == 2 ? MAT_2 : kind == 8 ? MAT_8 : MAT_9;
        m_fixture.props[slot].push_back(std::move(b));
    }

    // At least one "model" is required. The fault names the line the parse ended on.
    void finish()
    {
        if (m_fixture.models.empty())
            fail(m_line, "the fixture has no \"model\"");
    }

    // m_path and m_bytes are references: the caller's strings, or the window's text, must outlive
    // the parser.
    const std::string& m_path;
    const std::string& m_bytes;
    H3DFixture& m_fixture;
    // The index of the next unread byte in m_bytes; refill() resets it to 0.
    std::size_t m_pos = 0;
    int m_line = 1;
    Window* m_window = nullptr;
    std::int64_t m_base = 0; // the offset of m_bytes in the text read
    std::int64_t m_size = 0; // the length of the text read
    int m_windowLine = 0;    // the line at the start of m_bytes
    // Earlier pools, datatypes and subcases are remembered by id, so later statements can check
    // that what they name was given before.
    std::map<int, int> m_positionPools; // pool id -> name id
    std::map<int, int> m_elementPools;
    std::set<int> m_datatypes;
    std::set<int> m_subcases;
};

} // namespace

// The number of reals in each material entry of the given kind; 0 means the kind is not accepted.
int materialWidth(int kind)
{
    switch (kind) {
    case 1: return 10;
    case 2: return 33;
    case 8: return 15;
    case 9: return 23;
    default: return 0;
    }
}

namespace {

// Runs a parser made by make() over a whole fixture; false with the message of its fault.
template <class Make>
bool parseWith(const std::string& path, std::string& message, Make make)
{
    // Only Fault and bad_alloc are caught, and any other exception passes through. Statements read
    // before a fault stay in the fixture, so on false it is only partly filled.
    try {
        make().run();
        return true;
    } catch (const Fault& fault) {
        message = fault.text;
    } catch (const std::bad_alloc&) {
        message = path + ": out of memory";
    }
    return false;
}

} // namespace

// Parses a fixture held whole in memory. Spans are then offsets into bytes.
bool parse(const std::string& path, const std::string& bytes, H3DFixture& fixture, std::string& message)
{
    return parseWith(path, message, [&] { return Parser(path, bytes, fixture); });
}

// Reads the file one window at a time from offset 0 to size, so memory use is bounded by the
// window size and the longest line. Spans come out as file offsets for readValues().
bool parse(const std::string& path, H3DFixture& fixture, std::int64_t size, std::string& message)
{
    Window window;
    window.file = fixture.file;
    window.end = size;
    return parseWith(path, message, [&] { return Parser(path, window, fixture, 1); });
}

namespace {

// Swapping with an empty vector releases the capacity as well, which clear() keeps.
template <class T>
void drop(std::vector<T>& v)
{
    std::vector<T>().swap(v);
}

// Reads the text of a span from the fixture's file and its values with read(parser).
template <class Read>
bool readSpan(H3DFixture& fixture, const Span& span, std::string& message, Read read)
{
    // Any fault over a span means the file no longer matches its parse, so every failure is
    // reported as a change to the file.
    const std::string changed = fixture.path + ": the file changed since it was opened";
    // Without an open file, the span cannot be read again.
    if (!fixture.file) {
        message = changed;
        return false;
    }
    try {
        Window window;
        window.file = fixture.file;
        window.next = span.begin;
        window.end = span.end;
        // Starting at span.line makes faults name the right line of the file.
        Parser parser(fixture.path, window, fixture, span.line);
        read(parser);
        // The values must end exactly where the span ends; extra text fails even when every value
        // read.
        if (!parser.atEnd()) {
            message = changed;
            return false;
        }
        return true;
    } catch (const Fault& fault) {
        message = fault.text + " (the file changed since it was opened)";
    } catch (const std::bad_alloc&) {
        message = fixture.path + ": out of memory";
    }
    return false;
}

} // namespace

// Reads the block's values again from its recorded span, with the counts and flags the block
// already holds.
bool readValues(H3DFixture& fixture, Positions& block, std::string& message)
{
    return readSpan(fixture, block.span, message, [&](Parser& p) { p.positionValues(block); });
}

bool readValues(H3DFixture& fixture, Elements& block, std::string& message)
{
    return readSpan(fixture, block.span, message, [&](Parser& p) { p.elementValues(block, block.span.line); });
}

bool readValues(H3DFixture& fixture, DataBlock& block, std::string& message)
{
    return readSpan(fixture, block.span, message, [&](Parser& p) { p.dataValues(block); });
}

// Frees the storage of every value vector and marks the block as holding no values.
void dropValues(Positions& block)
{
    drop(block.x);
    drop(block.y);
    drop(block.z);
    drop(block.ids);
    drop(block.systems);
    block.held = false;
}

void dropValues(Elements& block)
{
    drop(block.ids);
    drop(block.nodeCounts);
    drop(block.configs);
    drop(block.components);
    drop(block.corners);
    drop(block.extras);
    drop(block.nodeIds);
    block.held = false;
}

// Frees the storage of every value vector of the block, the same way as the parse does after
// checking a block.
void dropValues(DataBlock& block)
{
    drop(block.ids);
    drop(block.first);
    drop(block.second);
    drop(block.systemIds);
    drop(block.systemFlags);
}

} // namespace h3dfixture
