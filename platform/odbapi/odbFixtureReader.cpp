// The reader of output-database fixtures (format: README.md in this folder).
//
// A fixture comes from outside: every count is checked against the bytes that are left before
// anything is reserved, every label against the stores it refers to, and every fault ends the
// read with a nex_Exception that names the file, the line and what is wrong.
#include "platform/odbapi/odbRecords_p.h"

#include <charconv>
#include <climits>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>

namespace odbapi {

// The signature that the first line of every fixture must begin with; both looksLikeFixture and
// readFixtureHeader compare the leading bytes against it.
const char* const FIXTURE_SIGNATURE = "QUENDOR-ODB-FIXTURE";

// Accepts a prefix only if it holds the whole signature plus one more byte, and that byte is a
// space or a tab. A null pointer returns false before any byte is read. For example,
// "QUENDOR-ODB-FIXTURE 1" passes, while the bare signature fails because count equals n.
bool looksLikeFixture(const char* firstBytes, std::size_t count)
{
    const std::size_t n = std::strlen(FIXTURE_SIGNATURE);
    // The test count > n guarantees that firstBytes[n] exists before it is read.
    return firstBytes && count > n && std::memcmp(firstBytes, FIXTURE_SIGNATURE, n) == 0 &&
           (firstBytes[n] == ' ' || firstBytes[n] == '\t');
}

namespace detail {

namespace {

// Leading bytes that readFixtureHeader checks before the fixture signature, so that such a file
// gets its own message instead of the generic "not an output database" one.
const char* const REAL_DATABASE_MAGIC = "HKSRD0";

// Separates the words of the first line only; the body's lexer uses isSpace, which also treats
// line breaks, \v and \f as separators.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The separator set for the body and for the byte right after the signature in readFixtureHeader.
bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Texts from the file are quoted in messages only up to a bounded length.
std::string shown(std::string_view text)
{
    // The limit counts bytes, not characters. A 100-byte word is shown as its first 80 bytes
    // followed by "...".
    const std::size_t limit = 80;
    if (text.size() <= limit)
        return std::string(text);
    return std::string(text.substr(0, limit)) + "...";
}

// One leading '+' is dropped because std::from_chars does not accept it. The whole remaining text
// must be consumed, so "12x" fails. A value outside int gives a non-zero ec and fails. A lone "+"
// becomes empty and is refused by the empty() test.
bool parseInt(std::string_view text, int& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value);
    // r.ptr == end rejects trailing characters; the emptiness test applies to the text after the
    // '+' was removed.
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// Same rules as parseInt for float or double. chars_format::general takes both fixed and exponent
// forms. A value out of range for Real, such as 1e39 read as a float, fails through ec.
template <class Real>
bool parseReal(std::string_view text, Real& value)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const std::from_chars_result r = std::from_chars(text.data(), end, value, std::chars_format::general);
    return !text.empty() && r.ec == std::errc() && r.ptr == end;
}

// The token kinds of the body; TOKEN_END is what scan returns once only spaces and comments
// remain.
enum TokenKind
{
    TOKEN_END,
    TOKEN_WORD,
    TOKEN_STRING,
    TOKEN_ATTRIBUTE
};

// One token of the body. word and key are views into the fixture's bytes, so they stay valid only
// while that buffer lives. text owns its characters because escapes inside quotes are decoded.
struct Token
{
    TokenKind kind = TOKEN_END;
    std::string_view word; // a word, or an attribute's value written without quotes
    std::string text;      // a quoted text, or an attribute's value written in quotes
    std::string_view key;  // an attribute's name
    // Chooses whether value() returns text (key="...") or word (key=...).
    bool quoted = false;
    // The line the token starts on; this is the line quoted in error messages.
    std::size_t line = 0;

    // Lets an attribute compare the same whether written type=ABC or type="ABC".
    std::string_view value() const { return quoted ? std::string_view(text) : word; }
};

// Names a token kind for error messages; Lexer::found reaches it only for TOKEN_END, and the final
// return covers a value outside the enumeration.
const char* describe(TokenKind kind)
{
    switch (kind)
    {
    case TOKEN_END:
        return "the end of the file";
    case TOKEN_WORD:
        return "a word";
    case TOKEN_STRING:
        return "a quoted text";
    case TOKEN_ATTRIBUTE:
        return "an attribute";
    }
    return "something else";
}

// Splits the body into tokens with one token of lookahead. It keeps a reference to the path, so
// the path must outlive the lexer, and raw pointers into the bytes. Line counting starts at the
// number given, which is 2 when Parser builds it after the header line.
class Lexer
{
public:
    Lexer(const std::string& path, const char* begin, const char* end, std::size_t line)
        : m_path(path), m_p(begin), m_end(end), m_line(line)
    {
    }

    // Every fault of the body ends here. Being [[noreturn]], it lets callers omit a return after
    // the call.
    [[noreturn]] void fail(std::size_t line, const std::string& message) const
    {
        throw nex_Exception(odb_String(m_path + ": line " + std::to_string(line) + ": " + message));
    }

    // Scans at most once per token: the token stays cached until take() hands it out.
    const Token& peek()
    {
        if (!m_hasPeek)
        {
            m_peek = scan();
            m_hasPeek = true;
        }
        return m_peek;
    }

    // Moves the cached token out and clears m_hasPeek, so the next peek scans afresh instead of
    // reusing the moved-from token.
    Token take()
    {
        peek();
        m_hasPeek = false;
        return std::move(m_peek);
    }

    // The line of the next token.
    std::size_t line() { return peek().line; }

    // Refuses a count of items of `tokensPerItem` tokens each that the rest of the file cannot
    // hold (a token takes at least one byte and a separator).
    void checkCount(long long count, long long tokensPerItem, const char* what, std::size_t line)
    {
        // Runs before any reserve, so a huge declared count fails here instead of allocating. Each
        // token needs at least one byte and one separator, so at most about available/2 tokens
        // remain. Example: 10 bytes left and nothing peeked gives available 12 and a limit of 7
        // tokens, so 2 nodes of 4 tokens (8) are refused.
        if (count < 0)
            fail(line, std::string("a negative ") + what + " count " + std::to_string(count));
        // The +2 slack lets a last token with no separator after it fit: 1 byte left gives 3/2+1 =
        // 2 tokens. A peeked token has already moved m_p past itself, so it is counted back with
        // another 2.
        const long long available = static_cast<long long>(m_end - m_p) + 2 + (m_hasPeek ? 2 : 0);
        // Testing count > INT_MAX first keeps count * tokensPerItem small enough for long long. It
        // also refuses products like length * width in blockArray that would not fit in an int.
        if (count > INT_MAX || count * tokensPerItem > available / 2 + 1)
            fail(line, std::string("the ") + what + " count " + std::to_string(count) +
                           " is more than the rest of the file holds");
    }

    // Takes the next token whatever it is, so a quoted "5" is refused; only a bare word can be a
    // number.
    int readInt(const char* what)
    {
        const Token t = take();
        int value = 0;
        if (t.kind != TOKEN_WORD || !parseInt(t.word, value))
            fail(t.line, std::string("expected ") + what + " (an integer), found " + found(t));
        return value;
    }

    template <class Real>
    Real readReal(const char* what)
    {
        const Token t = take();
        Real value = 0;
        if (t.kind != TOKEN_WORD || !parseReal(t.word, value))
            fail(t.line, std::string("expected ") + what + " (a number), found " + found(t));
        return value;
    }

    // Only a quoted token is accepted, so an unquoted name is refused even if it looks like text.
    std::string readString(const char* what)
    {
        Token t = take();
        if (t.kind != TOKEN_STRING)
            fail(t.line, std::string("expected ") + what + " (a quoted text), found " + found(t));
        return std::move(t.text);
    }

    // Shows the offending token in a message, quoting at most the length that shown() allows.
    static std::string found(const Token& t)
    {
        switch (t.kind)
        {
        case TOKEN_WORD:
            return "\"" + shown(t.word) + "\"";
        case TOKEN_STRING:
            return "the text \"" + shown(t.text) + "\"";
        case TOKEN_ATTRIBUTE:
            return "the attribute " + shown(t.key);
        case TOKEN_END:
            break;
        }
        return describe(t.kind);
    }

private:
    // A '#' starts a comment only where a token could begin; inside a word it is an ordinary byte,
    // because scan's word loop stops only at spaces and quotes. The comment's newline is left for
    // the next pass, so the line count still advances.
    void skipSpaceAndComments()
    {
        while (m_p < m_end)
        {
            const char c = *m_p;
            if (c == '\n')
            {
                ++m_line;
                ++m_p;
            }
            else if (isSpace(c))
                ++m_p;
            else if (c == '#')
            {
                while (m_p < m_end && *m_p != '\n')
                    ++m_p;
            }
            else
                break;
        }
    }

    // A quoted text from the opening quote at m_p; \" and \\ stand for " and \.
    std::string quotedText()
    {
        // The opening line is kept so that an unterminated text is reported where it began, not
        // where the file ended.
        const std::size_t line = m_line;
        ++m_p;
        std::string text;
        while (true)
        {
            if (m_p >= m_end)
                fail(line, "a quoted text is not closed");
            const char c = *m_p++;
            if (c == '"')
                break;
            if (c == '\n' || c == '\r')
                fail(line, "a quoted text is not closed on its line");
            if (c == '\0')
                fail(line, "a NUL byte in a quoted text");
            if (c == '\\' && m_p < m_end && (*m_p == '"' || *m_p == '\\'))
                text.push_back(*m_p++);
            else
                text.push_back(c);
        }
        return text;
    }

    // A run of bytes up to a space or a quote is a word; if it contains '=', it is split at the
    // first '=' into an attribute. For example, a=b=c gives key a and value b=c, and key= gives an
    // empty unquoted value.
    Token scan()
    {
        skipSpaceAndComments();
        Token t;
        t.line = m_line;
        if (m_p >= m_end)
            return t;
        if (*m_p == '"')
        {
            t.kind = TOKEN_STRING;
            t.text = quotedText();
            // Quoted texts are length-checked here as soon as they are scanned, so no caller needs
            // to repeat the check.
            checkLength(t.text, t.line);
            return t;
        }
        const char* start = m_p;
        while (m_p < m_end && !isSpace(*m_p) && *m_p != '"')
        {
            if (*m_p == '\0')
                fail(m_line, "a NUL byte in the file");
            ++m_p;
        }
        const std::string_view word(start, static_cast<std::size_t>(m_p - start));
        const std::size_t equals = word.find('=');
        if (equals == std::string_view::npos)
        {
            // A word that runs straight into a quote, such as abc"d", is refused rather than split
            // into two tokens.
            if (m_p < m_end && *m_p == '"')
                fail(m_line, "a quote inside the word \"" + shown(word) + "\"");
            t.kind = TOKEN_WORD;
            t.word = word;
            return t;
        }
        if (equals == 0)
            fail(m_line, "an attribute without a name: \"" + shown(word) + "\"");
        t.kind = TOKEN_ATTRIBUTE;
        t.key = word.substr(0, equals);
        t.word = word.substr(equals + 1);
        if (m_p < m_end && *m_p == '"')
        {
            // In key=x"y" the bytes x would be lost to the quoted value, so a quote is allowed
            // only right after the '='.
            if (!t.word.empty())
                fail(m_line, "a quote inside the attribute \"" + shown(word) + "\"");
            t.quoted = true;
            t.text = quotedText();
            // After a quoted value the next byte must be a separator or the end, so key="a"b is
            // refused.
            if (m_p < m_end && !isSpace(*m_p))
                fail(m_line, "text right after the quoted value of the attribute " + shown(t.key));
        }
        // A list of component labels is checked label by label.
        if (t.key != "components")
            checkLength(t.value(), t.line);
        return t;
    }

public:
    // Names and texts of a fixture are at most MAX_TEXT_CHARACTERS characters (UTF-8): the
    // converter copies them into every part, set and result they name.
    static constexpr std::size_t MAX_TEXT_CHARACTERS = 255;

    // Most texts pass on their byte size alone. Longer ones are counted in characters: every byte
    // that is not a UTF-8 continuation byte (10xxxxxx) starts a character. So 300 bytes of
    // two-byte characters make 150 characters and pass.
    void checkLength(std::string_view text, std::size_t line) const
    {
        if (text.size() <= MAX_TEXT_CHARACTERS)
            return;
        std::size_t characters = 0;
        for (const char c : text)
            characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        if (characters > MAX_TEXT_CHARACTERS)
            fail(line, "a name or text of " + std::to_string(characters) + " characters, more than the " +
                           std::to_string(MAX_TEXT_CHARACTERS) + " it may have: \"" + shown(text) + "\"");
    }

private:

    // A reference, not a copy: the path string passed to the constructor must stay alive for the
    // lexer's whole life.
    const std::string& m_path;
    const char* m_p;
    const char* m_end;
    std::size_t m_line;
    // True while m_peek holds a token scanned but not yet taken; checkCount uses it too.
    bool m_hasPeek = false;
    Token m_peek;
};

// The attributes of one statement, taken by name; whatever is left over is refused.
class Attributes
{
public:
    // Takes every attribute token that directly follows a statement's leading values, and stops at
    // the first token that is not an attribute. A repeated key is refused at once. Values read
    // after this point come from the lexer, after the attributes.
    Attributes(Lexer& lexer, const char* statement) : m_lexer(lexer), m_statement(statement)
    {
        while (lexer.peek().kind == TOKEN_ATTRIBUTE)
        {
            Token t = lexer.take();
            for (const Token& other : m_tokens)
            {
                if (other.key == t.key)
                    lexer.fail(t.line, "the attribute " + shown(t.key) + " is given twice");
            }
            m_tokens.push_back(std::move(t));
            m_used.push_back(false);
        }
    }

    // Every attribute must have been taken.
    void finish() const
    {
        // Each statement must look up every key it knows, through find or one of the helpers built
        // on it, before calling finish; any key never looked up is reported as unknown.
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
        {
            if (!m_used[i])
                m_lexer.fail(m_tokens[i].line, "unknown attribute " + shown(m_tokens[i].key) + " of " + m_statement);
        }
    }

    // Marks the attribute as taken, so finish accepts it even if the caller then ignores its
    // value.
    const Token* find(const char* key)
    {
        for (std::size_t i = 0; i < m_tokens.size(); ++i)
        {
            if (m_tokens[i].key == key)
            {
                m_used[i] = true;
                return &m_tokens[i];
            }
        }
        return nullptr;
    }

    // Ends the read when the key is absent; on success the returned token lives in m_tokens for as
    // long as this object does.
    const Token& require(const char* key, std::size_t line)
    {
        const Token* t = find(key);
        if (!t)
            m_lexer.fail(line, std::string(m_statement) + " needs the attribute " + key);
        return *t;
    }

    // Returns the fallback only when the key is missing; an empty value such as title="" is
    // returned as an empty string.
    std::string text(const char* key, const std::string& fallback)
    {
        const Token* t = find(key);
        return t ? std::string(t->value()) : fallback;
    }

    // Both bounds are inclusive. For example, nodes=0 against the range 1 to 1000 is refused, and
    // so is any text that parseInt does not accept.
    int integer(const Token& t, int low, int high)
    {
        int value = 0;
        if (!parseInt(t.value(), value) || value < low || value > high)
            m_lexer.fail(t.line, "the attribute " + shown(t.key) + " must be an integer from " + std::to_string(low) +
                                     " to " + std::to_string(high) + ", not \"" + shown(t.value()) + "\"");
        return value;
    }

    int integer(const char* key, int fallback, int low, int high)
    {
        const Token* t = find(key);
        return t ? integer(*t, low, high) : fallback;
    }

    template <class Real>
    Real real(const char* key, Real fallback)
    {
        const Token* t = find(key);
        if (!t)
            return fallback;
        Real value = 0;
        if (!parseReal(t->value(), value))
            m_lexer.fail(t->line, "the attribute " + shown(t->key) + " must be a number, not \"" +
                                      shown(t->value()) + "\"");
        return value;
    }

    // Only the exact words yes and no are accepted; anything else, including "true", ends the read
    // through the noreturn fail.
    bool flag(const char* key, bool fallback)
    {
        const Token* t = find(key);
        if (!t)
            return fallback;
        if (t->value() == "yes")
            return true;
        if (t->value() == "no")
            return false;
        m_lexer.fail(t->line, "the attribute " + shown(t->key) + " must be yes or no, not \"" + shown(t->value()) + "\"");
    }

    // A code given by one of the names (name i stands for code first + i) or by its number,
    // which must be one of the enumeration's: a value outside it is no code of the API.
    int code(const Token& t, const char* const* names, int nameCount, int first = 0)
    {
        // Names are tried before numbers. With the coordinate-system names and first = CARTESIAN,
        // CYLINDRICAL gives CARTESIAN + 1. A number is accepted only from first to first +
        // nameCount - 1.
        for (int i = 0; i < nameCount; ++i)
        {
            if (t.value() == names[i])
                return first + i;
        }
        const int last = first + nameCount - 1;
        int value = 0;
        if (!parseInt(t.value(), value) || value < first || value > last)
            m_lexer.fail(t.line, "the attribute " + shown(t.key) + " must be one of " + names[0] + " ... " +
                                     names[nameCount - 1] + " or its number from " + std::to_string(first) + " to " +
                                     std::to_string(last) + ", not \"" + shown(t.value()) + "\"");
        return value;
    }

private:
    // The lexer that fails for this object, so attribute errors carry the same path and line
    // numbering as other faults.
    Lexer& m_lexer;
    const char* m_statement;
    std::vector<Token> m_tokens;
    // Parallel to m_tokens: entry i records whether attribute i has been looked up.
    std::vector<bool> m_used;
};

// At every call site, code() is given first = 0 for these names, so a name's index in each of
// these arrays is its code.
const char* const DATA_TYPE_NAMES[] = {"BOOLEAN", "INTEGER", "SCALAR", "VECTOR", "MATRIX",
                                       "TENSOR_3D_FULL", "TENSOR_3D_PLANAR", "TENSOR_3D_SURFACE",
                                       "TENSOR_2D_PLANAR", "TENSOR_2D_SURFACE", "QUATERNION_3D",
                                       "QUATERNION_2D", "UNDEFINED_DATATYPE"};
const char* const POSITION_NAMES[] = {"UNDEFINED_POSITION", "NODAL", "ELEMENT_NODAL", "INTEGRATION_POINT",
                                      "CENTROID", "ELEMENT_FACE", "ELEMENT_FACE_INTEGRATION_POINT",
                                      "SURFACE_INTEGRATION_POINT", "WHOLE_ELEMENT", "WHOLE_REGION",
                                      "WHOLE_PART_INSTANCE", "WHOLE_MODEL", "GENERAL_PARTICLE", "SURFACE_FACET",
                                      "SURFACE_NODAL", "NUM_OUTPUT_POSITION"};
const char* const DIMENSION_NAMES[] = {"THREE_D", "TWO_D_PLANAR", "AXISYMMETRIC", "UNKNOWN_DIMENSION"};
const char* const DOMAIN_NAMES[] = {"TIME", "FREQUENCY", "MODAL"};
// Coordinate system types, codes 1 to 3.
const char* const CSYS_TYPE_NAMES[] = {"CARTESIAN", "CYLINDRICAL", "SPHERICAL"};

// Takes the count from the array's type, so a names list and its count cannot drift apart.
template <std::size_t N>
int countOf(const char* const (&)[N])
{
    return static_cast<int>(N);
}

bool isElementPosition(int position)
{
    // Relies on the enumeration's order: every position code from ELEMENT_NODAL through
    // WHOLE_ELEMENT counts as an element position.
    return position >= odb_Enum::ELEMENT_NODAL && position <= odb_Enum::WHOLE_ELEMENT;
}

// A field's location while the field is read.
struct LocationDraft
{
    // Holds the position and section points of a location until closeField turns the drafts into
    // odb_FieldLocation values in the order they were declared.
    int position = odb_Enum::UNDEFINED_POSITION;
    odb_SequenceSectionPoint points;
};

// Reads the statements in file order and keeps pointers to the current entity, material, step,
// frame, field, block and history region. A statement that leaves a field, block or region closes
// it first: it checks the item and enters it into its repository. Model statements must all come
// before the first step.
class Parser
{
public:
    Parser(const std::string& path, const std::string& bytes, const FixtureHeader& header, DatabaseRecord& db)
        : m_lexer(path, bytes.data() + header.bodyStart, bytes.data() + bytes.size(), 2), m_db(db)
    {
        // The root assembly reads the database's internalSetsRead through this pointer, as each
        // instance does once created.
        m_db.assemblyRecord.internalSetsRead = &m_db.internalSetsRead;
    }

    // The two final close calls enter the last field (with its block checked) and the last history
    // region; nothing else would close them at the end of the file.
    void run()
    {
        while (m_lexer.peek().kind != TOKEN_END)
            statement();
        closeField();
        closeRegion();
    }

private:
    [[noreturn]] void fail(std::size_t line, const std::string& message) { m_lexer.fail(line, message); }

    // Array statements add to the current block without closing it. Every other statement runs
    // closeBlock first, so a block is checked as soon as anything else follows it.
    void statement()
    {
        const Token t = m_lexer.take();
        if (t.kind != TOKEN_WORD)
            fail(t.line, "expected a statement, found " + Lexer::found(t));
        const std::string_view k = t.word;
        // Arrays of the current block.
        if (k == "node-labels" || k == "element-labels" || k == "integration-points" || k == "faces" || k == "data" ||
            k == "conjugate-data" || k == "orientations")
            return blockArray(k, t.line);
        closeBlock();
        if (k == "database")
            return database(t.line);
        if (k == "section-category")
            return sectionCategory(t.line);
        if (k == "section-point")
            return sectionPoint(t.line);
        if (k == "instance")
            return instance(t.line);
        if (k == "assembly")
            return assembly(t.line);
        if (k == "nodes")
            return nodes(t.line);
        if (k == "elements")
            return elements(t.line);
        if (k == "element-set" || k == "node-set" || k == "surface")
            return set(k == "element-set" ? ELEMENT_SET : k == "node-set" ? NODE_SET : SURFACE_SET, t.line);
        if (k == "beam-orientation")
            return beamOrientation(t.line);
        if (k == "material-orientation")
            return materialOrientation(t.line);
        if (k == "analytic-surface")
            return analyticSurface(t.line);
        if (k == "section-assignment")
            return sectionAssignment(t.line);
        if (k == "display-body")
            return displayBody(t.line);
        if (k == "datum-csys")
            return datumCsys(t.line);
        if (k == "sector-definition")
            return sectorDefinition(t.line);
        if (k == "material")
            return material(t.line);
        if (k == "elastic" || k == "density" || k == "specific-heat" || k == "conductivity")
            return behaviour(k, t.line);
        if (k == "section")
            return section(t.line);
        if (k == "profile")
            return profile(t.line);
        if (k == "step")
            return step(t.line);
        if (k == "frame")
            return frame(t.line);
        if (k == "field")
            return field(t.line);
        if (k == "location")
            return location(t.line);
        if (k == "block")
            return block(t.line);
        if (k == "history-region")
            return historyRegion(t.line);
        if (k == "history-output")
            return historyOutput(t.line);
        fail(t.line, "unknown statement \"" + shown(k) + "\"");
    }

    // Once a step exists, any model statement is refused; this is what fixes the
    // model-then-results order of a fixture.
    void modelStatement(const char* name, std::size_t line)
    {
        if (!m_db.stepRecords.empty())
            fail(line, std::string(name) + " must come before the first step");
    }

    // At most one database statement per file; a missing version or creation time is passed to
    // odb_JobData as empty text.
    void database(std::size_t line)
    {
        modelStatement("database", line);
        if (m_seenDatabase)
            fail(line, "a second database statement");
        m_seenDatabase = true;
        Attributes a(m_lexer, "database");
        m_db.title = a.text("title", "");
        const std::string version = a.text("version", "");
        const std::string creationTime = a.text("creation-time", "");
        a.finish();
        m_db.jobData = odb_JobData(version, creationTime);
    }

    // An optional second quoted text is the description. Section points that follow are added to
    // this category, because the category's points become the point owner. The record sits on the
    // heap, so that pointer stays valid after the unique_ptr is moved into categoryRecords.
    void sectionCategory(std::size_t line)
    {
        modelStatement("section-category", line);
        auto category = std::make_unique<SectionCategoryRecord>();
        category->name = m_lexer.readString("the section category's name");
        if (m_lexer.peek().kind == TOKEN_STRING)
            category->description = m_lexer.readString("the section category's description");
        if (!Builder::insert(m_db.sectionCategories, category->name, Builder::category(category.get())))
            fail(line, "a second section category \"" + shown(category->name) + "\"");
        m_pointOwner = &category->points;
        m_db.categoryRecords.push_back(std::move(category));
    }

    // Appends to whichever owner the last section-category or location set. A number already used
    // within that owner is refused, though the same number may appear under another owner.
    void sectionPoint(std::size_t line)
    {
        if (!m_pointOwner)
            fail(line, "a section point belongs after a section-category or a location");
        const int number = m_lexer.readInt("the section point's number");
        const std::string description = m_lexer.readString("the section point's description");
        for (int i = 0; i < m_pointOwner->size(); ++i)
        {
            if ((*m_pointOwner)[i].number() == number)
                fail(line, "a second section point " + std::to_string(number));
        }
        Builder::append(*m_pointOwner, odb_SectionPoint(number, description));
    }

    // nodes.entity records the instance's index in instanceRecords; assembly nodes use it in their
    // identity pairs. The name is entered into the repository before the record is stored, so a
    // duplicate fails without storing anything.
    void instance(std::size_t line)
    {
        modelStatement("instance", line);
        auto entity = std::make_unique<EntityRecord>();
        entity->name = m_lexer.readString("the instance's name");
        if (entity->name.empty())
            fail(line, "an instance needs a name");
        Attributes a(m_lexer, "instance");
        if (const Token* space = a.find("space"))
            entity->embeddedSpace = a.code(*space, DIMENSION_NAMES, countOf(DIMENSION_NAMES));
        a.finish();
        entity->mesh = Builder::mesh(&entity->elements);
        entity->internalSetsRead = &m_db.internalSetsRead;
        entity->nodes.entity = static_cast<int>(m_db.instanceRecords.size());
        if (!Builder::insert(m_db.assemblyRecord.instances, entity->name, Builder::instance(entity.get())))
            fail(line, "a second instance \"" + shown(entity->name) + "\"");
        m_entity = entity.get();
        m_pointOwner = nullptr;
        m_db.instanceRecords.push_back(std::move(entity));
    }

    // Later nodes, elements and sets go to the root assembly; the optional quoted text renames it
    // from the default ASSEMBLY.
    void assembly(std::size_t line)
    {
        modelStatement("assembly", line);
        if (m_lexer.peek().kind == TOKEN_STRING)
            m_db.assemblyRecord.name = m_lexer.readString("the assembly's name");
        m_entity = &m_db.assemblyRecord;
        m_pointOwner = nullptr;
    }

    // Like currentEntity, but refuses the root assembly; used for the orientation and
    // analytic-surface statements.
    EntityRecord& currentInstance(const char* statement, std::size_t line)
    {
        modelStatement(statement, line);
        if (!m_entity || m_entity == &m_db.assemblyRecord)
            fail(line, std::string(statement) + " belongs to an instance");
        return *m_entity;
    }

    // The instance or the root assembly that the model statement belongs to.
    EntityRecord& currentEntity(const char* statement, std::size_t line)
    {
        // Model statements that follow go to the entity that the last instance or assembly
        // statement chose.
        modelStatement(statement, line);
        if (!m_entity)
            fail(line, std::string(statement) + " belongs to an instance or to the assembly");
        return *m_entity;
    }

    // Each node is a label and three coordinates, which is why the count is checked at four tokens
    // per node; assembly nodes may add attributes after these. Labels must be positive and unique
    // within the entity. For example, nodes 1 and 5 give labels [1,5] and indexByLabel {1:0, 5:1}.
    void nodes(std::size_t line)
    {
        EntityRecord& entity = currentEntity("nodes", line);
        const bool assembly = &entity == &m_db.assemblyRecord;
        const int count = m_lexer.readInt("the node count");
        m_lexer.checkCount(count, 4, "node", line);
        NodeStore& store = entity.nodes;
        store.labels.reserve(store.labels.size() + count);
        store.coordinates.reserve(store.coordinates.size() + 3 * static_cast<std::size_t>(count));
        if (assembly)
            store.identities.reserve(store.identities.size() + 2 * static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
        {
            const std::size_t nodeLine = m_lexer.line();
            const int label = m_lexer.readInt("a node label");
            if (label < 1)
                fail(nodeLine, "node label " + std::to_string(label) + " is not positive");
            // The position in store order that indexByLabel maps the label to; later sets and
            // elements look nodes up through this map.
            const int index = static_cast<int>(store.labels.size());
            if (!store.indexByLabel.emplace(label, index).second)
                fail(nodeLine, "node " + std::to_string(label) + " is given twice in instance \"" +
                                   shown(entity.name) + "\"");
            store.labels.push_back(label);
            for (int c = 0; c < 3; ++c)
                store.coordinates.push_back(m_lexer.readReal<float>("a node coordinate"));
            if (assembly)
                assemblyNodeIdentity(store, index, nodeLine);
        }
    }

    // A node of the root assembly is its own (-1 and its position), or, with instance="NAME"
    // node=LABEL, the same node as that node of an instance.
    void assemblyNodeIdentity(NodeStore& store, int index, std::size_t line)
    {
        // Each assembly node appends two numbers to identities: -1 and its own index, or the index
        // of an instance and that node's index within it. For example, instance="A" node=7, where
        // A is the second instance and 7 its first node, gives (1, 0).
        Attributes a(m_lexer, "a node of the assembly");
        const Token* instance = a.find("instance");
        const Token* node = a.find("node");
        const int label = node ? a.integer(*node, 1, INT_MAX) : 0;
        a.finish();
        if (!instance && !node)
        {
            store.identities.push_back(-1);
            store.identities.push_back(index);
            return;
        }
        if (!instance || !node)
            fail(line, "a node of the assembly that is an instance's node needs both instance and node");
        const EntityRecord* entity = instanceNamed(std::string(instance->value()), line);
        const auto found = entity->nodes.indexByLabel.find(label);
        if (found == entity->nodes.indexByLabel.end())
            fail(line, "instance \"" + shown(entity->name) + "\" has no node " + std::to_string(label));
        store.identities.push_back(entity->nodes.entity);
        store.identities.push_back(found->second);
    }

    // The element rows follow the attributes: a label, then nodeCount node labels. An instance's
    // elements must name nodes that are already in that instance, so its nodes statements come
    // first. The root assembly's node labels are checked only for being non-negative, and each may
    // be preceded by a quoted instance name.
    void elements(std::size_t line)
    {
        EntityRecord& entity = currentEntity("elements", line);
        const bool assembly = &entity == &m_db.assemblyRecord;
        const int count = m_lexer.readInt("the element count");
        Attributes a(m_lexer, "elements");
        ElementType type;
        type.name = std::string(a.require("type", line).value());
        if (type.name.empty())
            fail(line, "an empty element type name");
        type.geometry = a.integer(a.require("geometry", line), INT_MIN, INT_MAX);
        type.nodeCount = a.integer(a.require("nodes", line), 1, 1000);
        // Without a category attribute, the element type uses the default category that
        // newDatabaseRecord created.
        type.category = m_db.defaultCategory;
        if (const Token* category = a.find("category"))
        {
            const std::string name(category->value());
            if (!m_db.sectionCategories.isMember(name))
                fail(line, "there is no section category \"" + shown(name) + "\"");
            for (const auto& record : m_db.categoryRecords)
            {
                if (record->name == name)
                    type.category = record.get();
            }
        }
        a.finish();
        // Checked only after the attributes, because nodeCount sets the tokens per element: one
        // label plus the node labels.
        m_lexer.checkCount(count, 1 + static_cast<long long>(type.nodeCount), "element", line);

        ElementStore& store = entity.elements;
        const int typeIndex = static_cast<int>(store.types.size());
        store.types.push_back(type);
        // connectivityStart holds offsets into connectivity: a leading 0, then the end of each
        // element. For example, two four-node elements give [0,4,8]. Several elements statements
        // append to the same arrays, each with its own type index.
        if (store.connectivityStart.empty())
            store.connectivityStart.push_back(0);
        // Index 0 of instanceNames stands for the root assembly itself, which is what
        // assemblyNodeInstance returns for a node with no name.
        if (assembly && store.instanceNames.empty())
            store.instanceNames.push_back(std::string()); // the root assembly itself
        store.labels.reserve(store.labels.size() + count);
        store.typeOfElement.reserve(store.typeOfElement.size() + count);
        store.connectivityStart.reserve(store.connectivityStart.size() + count);
        store.connectivity.reserve(store.connectivity.size() + static_cast<std::size_t>(count) * type.nodeCount);
        for (int i = 0; i < count; ++i)
        {
            const std::size_t elementLine = m_lexer.line();
            const int label = m_lexer.readInt("an element label");
            if (label < 1)
                fail(elementLine, "element label " + std::to_string(label) + " is not positive");
            const int index = static_cast<int>(store.labels.size());
            if (!store.indexByLabel.emplace(label, index).second)
                fail(elementLine, "element " + std::to_string(label) + " is given twice in instance \"" +
                                      shown(entity.name) + "\"");
            for (int n = 0; n < type.nodeCount; ++n)
            {
                if (assembly)
                {
                    // nodeInstance runs parallel to connectivity; its entry is pushed before the
                    // label is read because the quoted name comes first.
                    store.nodeInstance.push_back(assemblyNodeInstance(store));
                    const int node = m_lexer.readInt("a node label of an element");
                    if (node < 0)
                        fail(elementLine, "element " + std::to_string(label) + " uses the negative node label " +
                                              std::to_string(node));
                    store.connectivity.push_back(node);
                    continue;
                }
                const int node = m_lexer.readInt("a node label of an element");
                if (!entity.nodes.indexByLabel.count(node))
                    fail(elementLine, "element " + std::to_string(label) + " uses node " + std::to_string(node) +
                                          ", which instance \"" + shown(entity.name) + "\" does not have");
                store.connectivity.push_back(node);
            }
            store.labels.push_back(label);
            store.typeOfElement.push_back(typeIndex);
            store.connectivityStart.push_back(static_cast<std::int64_t>(store.connectivity.size()));
        }
    }

    // The instance of a node of an element of the root assembly: a quoted instance name before
    // the label, or none (a node of the root assembly). Names are kept once each.
    int assemblyNodeInstance(ElementStore& store)
    {
        // The name-to-index map is kept by the parser rather than by the store, so each name
        // appears in instanceNames once. Names are not checked against the instances here. An
        // empty quoted name maps to 0, as if no name had been given.
        if (m_lexer.peek().kind != TOKEN_STRING)
            return 0;
        const std::string name = m_lexer.readString("an instance name");
        const auto found = m_assemblyInstanceNames.find(name);
        if (found != m_assemblyInstanceNames.end())
            return found->second;
        const int index = static_cast<int>(store.instanceNames.size());
        if (!name.empty())
        {
            store.instanceNames.push_back(name);
            m_assemblyInstanceNames.emplace(name, index);
            return index;
        }
        return 0;
    }

    // The positions of labels in an instance's node or element store; for a surface each label
    // is followed by the face code of the element's face (any integer, passed on as it stands).
    SetMembers members(const EntityRecord& entity, SetKind kind, int count, std::size_t line)
    {
        // Surfaces draw their labels from the element store, and each label takes two tokens,
        // label and face. For example, "3 2" is element 3, face 2. The returned indices are
        // positions in the store, not labels.
        const bool surface = kind == SURFACE_SET;
        m_lexer.checkCount(count, surface ? 2 : 1, "set member", line);
        const std::unordered_map<int, int>& index =
            kind == NODE_SET ? entity.nodes.indexByLabel : entity.elements.indexByLabel;
        SetMembers members;
        members.entity = &entity;
        members.indices.reserve(count);
        for (int i = 0; i < count; ++i)
        {
            const std::size_t labelLine = m_lexer.line();
            const int label = m_lexer.readInt("a set member's label");
            const auto found = index.find(label);
            if (found == index.end())
                fail(labelLine, std::string("instance \"") + shown(entity.name) + "\" has no " +
                                    (kind == NODE_SET ? "node " : "element ") + std::to_string(label));
            members.indices.push_back(found->second);
            if (surface)
                Builder::append(members.faces,
                                static_cast<odb_Enum::odb_ElementFaceEnum>(m_lexer.readInt("a face code")));
        }
        return members;
    }

    // An element set of the current instance (internal sets included).
    odb_Set instanceElementSet(EntityRecord& entity, const std::string& name, std::size_t line)
    {
        // Looks in allElementSets, so sets marked internal can also be named by assignments and
        // orientations.
        if (!entity.allElementSets.isMember(name))
            fail(line, "instance \"" + shown(entity.name) + "\" has no element set \"" + shown(name) + "\"");
        return entity.allElementSets[name];
    }

    const EntityRecord* instanceNamed(const std::string& name, std::size_t line)
    {
        // A linear search by name. Every name given in an instance attribute or a set is resolved
        // through it, and an unknown name ends the read.
        for (const auto& record : m_db.instanceRecords)
        {
            if (record->name == name)
                return record.get();
        }
        fail(line, "there is no instance \"" + shown(name) + "\"");
    }

    void set(SetKind kind, std::size_t line)
    {
        // Under an instance, the count is the number of members of that instance. Under the root
        // assembly, it is the number of groups; each group is a quoted instance name (empty for
        // the assembly's own items), a member count, and that many members.
        const char* statement = kind == ELEMENT_SET ? "element-set" : kind == NODE_SET ? "node-set" : "surface";
        modelStatement(statement, line);
        if (!m_entity)
            fail(line, std::string(statement) + " belongs to an instance or to the assembly");
        auto record = std::make_unique<SetRecord>();
        record->kind = kind;
        record->name = m_lexer.readString("the set's name");
        const int count = m_lexer.readInt(m_entity == &m_db.assemblyRecord ? "the set's instance count"
                                                                             : "the set's member count");
        Attributes a(m_lexer, statement);
        record->internal = a.flag("internal", false);
        a.finish();
        if (m_entity != &m_db.assemblyRecord)
        {
            record->members.push_back(this->members(*m_entity, kind, count, line));
            Builder::append(record->instanceNames, odb_String(m_entity->name));
        }
        else
        {
            // Each group takes at least two tokens, its name and its member count.
            m_lexer.checkCount(count, 2, "instance", line);
            for (int i = 0; i < count; ++i)
            {
                const std::size_t groupLine = m_lexer.line();
                const std::string name = m_lexer.readString("an instance name of the set");
                if (record->instanceNames.isMember(odb_String(name)))
                    fail(groupLine, "instance \"" + shown(name) + "\" is named twice in the set");
                // An empty name: the root assembly's own nodes or elements.
                const EntityRecord* entity = name.empty() ? &m_db.assemblyRecord : instanceNamed(name, groupLine);
                record->members.push_back(this->members(*entity, kind, m_lexer.readInt("the member count"), groupLine));
                Builder::append(record->instanceNames, odb_String(name));
            }
        }
        // Every set goes into the all repository, where duplicate names are refused. Only sets not
        // marked internal also go into the visible repository.
        odb_SetRepository& all = kind == ELEMENT_SET ? m_entity->allElementSets
                                 : kind == NODE_SET  ? m_entity->allNodeSets
                                                     : m_entity->allSurfaces;
        odb_SetRepository& visible = kind == ELEMENT_SET ? m_entity->elementSets
                                     : kind == NODE_SET  ? m_entity->nodeSets
                                                         : m_entity->surfaces;
        const odb_Set handle = Builder::set(record.get());
        if (!Builder::insert(all, record->name, handle))
            fail(line, std::string("a second ") + statement + " \"" + shown(record->name) + "\"");
        if (!record->internal)
            Builder::insert(visible, record->name, handle);
        m_entity->sets.push_back(std::move(record));
    }

    // The set must already exist in the entity. The section name is stored as written and is not
    // looked up among the sections.
    void sectionAssignment(std::size_t line)
    {
        EntityRecord& entity = currentEntity("section-assignment", line);
        const std::string setName = m_lexer.readString("the name of the assigned set");
        Attributes a(m_lexer, "section-assignment");
        auto record = std::make_unique<SectionAssignmentRecord>();
        record->sectionName = a.text("section", "");
        a.finish();
        record->region = instanceElementSet(entity, setName, line);
        Builder::append(entity.sectionAssignments, Builder::assignment(record.get()));
        entity.assignmentRecords.push_back(std::move(record));
    }

    // The beam orientation of an element set of the instance: its method, then its vector.
    void beamOrientation(std::size_t line)
    {
        EntityRecord& entity = currentInstance("beam-orientation", line);
        const std::string setName = m_lexer.readString("the name of the oriented set");
        Attributes a(m_lexer, "beam-orientation");
        // The method defaults to 0 and takes any integer; the three vector components follow the
        // attributes as bare numbers.
        const int method = a.integer("method", 0, INT_MIN, INT_MAX);
        a.finish();
        const odb_Set region = instanceElementSet(entity, setName, line);
        float vector[3];
        for (float& value : vector)
            value = m_lexer.readReal<float>("a component of the beam orientation's vector");
        Builder::append(entity.beamOrientations, Builder::beamOrientation(method, vector, region));
    }

    // The material orientation of an element set of the instance: the axis and angle of its
    // turn, then its local coordinate system (origin and the x, y and z axes).
    void materialOrientation(std::size_t line)
    {
        EntityRecord& entity = currentInstance("material-orientation", line);
        const std::string setName = m_lexer.readString("the name of the oriented set");
        Attributes a(m_lexer, "material-orientation");
        // The axis is 0, 1 or 2 and the angle defaults to 0. The twelve reals that follow form an
        // unnamed coordinate system, built the same way as datumCsys builds one.
        const int axis = a.integer("axis", 0, 0, 2);
        const float angle = a.real<float>("angle", 0.0f);
        int type = odb_Enum::CARTESIAN;
        if (const Token* t = a.find("type"))
            type = a.code(*t, CSYS_TYPE_NAMES, countOf(CSYS_TYPE_NAMES), odb_Enum::CARTESIAN);
        a.finish();
        const odb_Set region = instanceElementSet(entity, setName, line);
        float values[12];
        for (float& value : values)
            value = m_lexer.readReal<float>("a coordinate of the material orientation's system");
        Builder::append(entity.materialOrientations,
                        Builder::materialOrientation(region, Builder::datumCsys("", type, values), axis, angle));
    }

    // The analytic surface of the instance: its local coordinate data (nine reals), then its
    // segments, each a type word, a row count and that many (x, y) rows.
    void analyticSurface(std::size_t line)
    {
        // At most one analytic surface per instance. The surface is built from its nine local
        // values before any segment is read, and the segments are appended to it one by one.
        EntityRecord& entity = currentInstance("analytic-surface", line);
        if (entity.hasAnalyticSurface)
            fail(line, "a second analytic surface in instance \"" + shown(entity.name) + "\"");
        const std::string name = m_lexer.readString("the analytic surface's name");
        Attributes a(m_lexer, "analytic-surface");
        const std::string type(a.require("type", line).value());
        const float fillet = a.real<float>("fillet-radius", 0.0f);
        const int segments = a.integer(a.require("segments", line), 0, INT_MAX);
        a.finish();
        odb_SequenceSequenceFloat local;
        for (int r = 0; r < 3; ++r)
        {
            odb_SequenceFloat row;
            for (int k = 0; k < 3; ++k)
                row.append(m_lexer.readReal<float>("a value of the local coordinate data"));
            local.append(row);
        }
        Builder::setAnalyticSurface(entity.analyticSurface, name, type, fillet, local);
        // Each segment takes at least its type word and row count. Each row then takes two reals,
        // so rows is checked at two tokens per row.
        m_lexer.checkCount(segments, 2, "segment", line);
        for (int s = 0; s < segments; ++s)
        {
            const Token t = m_lexer.take();
            if (t.kind != TOKEN_WORD)
                fail(t.line, "expected a segment type (a word), found " + Lexer::found(t));
            const std::string segmentType(t.word);
            const int rows = m_lexer.readInt("the segment's row count");
            m_lexer.checkCount(rows, 2, "segment row", t.line);
            odb_SequenceSequenceFloat data;
            for (int r = 0; r < rows; ++r)
            {
                odb_SequenceFloat row;
                for (int k = 0; k < 2; ++k)
                    row.append(m_lexer.readReal<float>("a coordinate of a segment"));
                data.append(row);
            }
            Builder::appendSegment(entity.analyticSurface, Builder::segment(segmentType, data));
        }
        entity.hasAnalyticSurface = true;
    }

    // A display body; its instance and reference nodes are taken as written (a display body
    // may name an instance that the model lacks).
    void displayBody(std::size_t line)
    {
        // Reference labels default to -1 and their instance names to empty; the value flag
        // defaults to yes. Names share the constraints repository, so a second constraint of the
        // same name is refused.
        modelStatement("display-body", line);
        auto record = std::make_unique<ConstraintRecord>();
        record->name = m_lexer.readString("the display body's name");
        record->subType = std::string(odb_DisplayBody::typeIdentifier().cStr());
        record->displayBody = true;
        Attributes a(m_lexer, "display-body");
        record->instanceName = std::string(a.require("instance", line).value());
        static const char* const labelKeys[3] = {"node1", "node2", "node3"};
        static const char* const instanceKeys[3] = {"node1-instance", "node2-instance", "node3-instance"};
        for (int k = 0; k < 3; ++k)
        {
            record->referenceLabels[k] = a.integer(labelKeys[k], -1, -1, INT_MAX);
            record->referenceInstances[k] = a.text(instanceKeys[k], "");
        }
        record->hasValue = a.flag("value", true);
        a.finish();
        if (!Builder::insert(m_db.constraints, record->name, Builder::constraint(record.get())))
            fail(line, "a second constraint \"" + shown(record->name) + "\"");
        m_db.constraintRecords.push_back(std::move(record));
    }

    // A datum coordinate system of the root assembly: its origin, then its x, y and z axes.
    void datumCsys(std::size_t line)
    {
        // The type defaults to CARTESIAN; the twelve reals that follow the attributes are stored
        // as they stand, and the name must be new among the root assembly's systems.
        modelStatement("datum-csys", line);
        const std::string name = m_lexer.readString("the datum coordinate system's name");
        Attributes a(m_lexer, "datum-csys");
        int type = odb_Enum::CARTESIAN;
        if (const Token* t = a.find("type"))
            type = a.code(*t, CSYS_TYPE_NAMES, countOf(CSYS_TYPE_NAMES), odb_Enum::CARTESIAN);
        a.finish();
        float values[12];
        for (float& value : values)
            value = m_lexer.readReal<float>("a coordinate of the datum coordinate system");
        if (!Builder::insert(m_db.assemblyRecord.datumCsyses, name, Builder::datumCsys(name, type, values)))
            fail(line, "a second datum coordinate system \"" + shown(name) + "\"");
    }

    // The cyclic symmetry of the model: the number of sectors, then two points on the axis.
    void sectorDefinition(std::size_t line)
    {
        // At most one per file. Any integer is taken as the number of sectors, and the six reals
        // that follow are the two points.
        modelStatement("sector-definition", line);
        if (m_seenSector)
            fail(line, "a second sector-definition");
        m_seenSector = true;
        Attributes a(m_lexer, "sector-definition");
        const int sectors = a.integer(a.require("sectors", line), INT_MIN, INT_MAX);
        a.finish();
        float points[6];
        for (float& value : points)
            value = m_lexer.readReal<float>("a coordinate of the symmetry axis");
        m_db.hasSectorDefinition = true;
        Builder::setSectorDefinition(m_db.sectorDefinition, sectors, points);
    }

    // A material of the database; the behaviour statements that follow belong to it.
    void material(std::size_t line)
    {
        // A material takes no attributes: finish refuses any attribute at once. The material stays
        // current for behaviour statements until the next material, and its name must be new.
        modelStatement("material", line);
        auto record = std::make_unique<MaterialRecord>();
        record->name = m_lexer.readString("the material's name");
        Attributes(m_lexer, "material").finish();
        if (!m_materialNames.insert(record->name).second)
            fail(line, "a second material \"" + shown(record->name) + "\"");
        m_material = record.get();
        m_db.materials.push_back(std::move(record));
    }

    // The constants per row of a behaviour's type (0: a type whose width must be given).
    static int behaviourWidth(std::string_view behaviour, std::string_view type)
    {
        // Density and specific heat always have one constant per row. For example, elastic
        // ISOTROPIC gives 2 and conductivity ORTHOTROPIC gives 3. Any other type gives 0, and
        // behaviour then requires a width attribute.
        if (behaviour == "density" || behaviour == "specific-heat")
            return 1;
        static const std::pair<const char*, int> elastic[] = {
            {"ISOTROPIC", 2}, {"ENGINEERING_CONSTANTS", 9}, {"LAMINA", 6}, {"ORTHOTROPIC", 9}, {"ANISOTROPIC", 21}};
        static const std::pair<const char*, int> conductivity[] = {
            {"ISOTROPIC", 1}, {"ORTHOTROPIC", 3}, {"ANISOTROPIC", 6}};
        if (behaviour == "elastic")
        {
            for (const auto& known : elastic)
                if (type == known.first)
                    return known.second;
        }
        else
        {
            for (const auto& known : conductivity)
                if (type == known.first)
                    return known.second;
        }
        return 0;
    }

    // A behaviour of the last material: its type, then its rows of constants (and the
    // temperature when it depends on it).
    void behaviour(std::string_view keyword, std::size_t line)
    {
        // The attributes keep the statement's name for their messages.
        const std::string statement(keyword);
        // A behaviour goes to the last material; each of the four kinds may appear once per
        // material, tracked through its slot.
        modelStatement(statement.c_str(), line);
        if (!m_material)
            fail(line, std::string(keyword) + " belongs to a material");
        const bool typed = keyword == "elastic" || keyword == "conductivity";
        std::unique_ptr<BehaviourRecord>& slot = keyword == "elastic"         ? m_material->elastic
                                                 : keyword == "density"       ? m_material->density
                                                 : keyword == "specific-heat" ? m_material->specificHeat
                                                                              : m_material->conductivity;
        if (slot)
            fail(line, "a second " + std::string(keyword) + " behaviour of material \"" + shown(m_material->name) + "\"");
        auto record = std::make_unique<BehaviourRecord>();
        Attributes a(m_lexer, statement.c_str());
        if (typed)
            record->type = std::string(a.require("type", line).value());
        // A width attribute overrides the type's width. The temperature flag adds one column:
        // elastic ISOTROPIC with temperature=yes and rows=2 reads two rows of three doubles.
        const int rows = a.integer(a.require("rows", line), 0, INT_MAX);
        record->temperatureDependent = a.flag("temperature", false);
        int width = behaviourWidth(keyword, record->type);
        if (const Token* t = a.find("width"))
            width = a.integer(*t, 1, 64);
        else if (width == 0)
            fail(line, std::string(keyword) + " of type " + shown(record->type) + " needs the attribute width");
        a.finish();
        const int columns = width + (record->temperatureDependent ? 1 : 0);
        m_lexer.checkCount(rows, columns, "row", line);
        for (int r = 0; r < rows; ++r)
        {
            odb_SequenceDouble row;
            for (int k = 0; k < columns; ++k)
                row.append(m_lexer.readReal<double>("a value of the behaviour's table"));
            Builder::append(record->table, row);
        }
        // The slot is filled only after every row has been read.
        slot = std::move(record);
    }

    // The attribute names of a section of each kind (besides kind itself).
    static const char* const* sectionAttributes(std::string_view kind)
    {
        // Lists end with nullptr. A key missing from a kind's list is never looked up, so finish
        // refuses it; for example, thickness on a HomogeneousSolid is refused, and an unknown kind
        // accepts no attribute besides kind.
        static const char* const solid[] = {"material", nullptr};
        static const char* const beam[] = {"material", "profile", "points", nullptr};
        static const char* const membrane[] = {"material", "thickness", nullptr};
        static const char* const shell[] = {"material", "thickness", "int-points", "thickness-type", nullptr};
        static const char* const compositeShell[] = {"layers", "symmetric", "thickness-type", nullptr};
        static const char* const compositeSolid[] = {"layers", nullptr};
        static const char* const other[] = {nullptr};
        if (kind == "HomogeneousSolid")
            return solid;
        if (kind == "Beam")
            return beam;
        if (kind == "Membrane")
            return membrane;
        if (kind == "HomogeneousShell")
            return shell;
        if (kind == "CompositeShell")
            return compositeShell;
        if (kind == "CompositeSolid")
            return compositeSolid;
        return other;
    }

    // A section of the database: its kind and values, then a beam's output points or a
    // composite's layers.
    void section(std::size_t line)
    {
        // The kind gets a suffix, so Beam is stored as BeamSection. Shells default to UNIFORM
        // thickness, and a HomogeneousShell defaults to 5 integration points. Beam output points
        // follow the attributes as pairs of reals. Each composite layer is a thickness, an
        // integration-point count, a quoted material and an angle.
        modelStatement("section", line);
        auto record = std::make_unique<SectionRecord>();
        record->name = m_lexer.readString("the section's name");
        Attributes a(m_lexer, "section");
        const std::string kind(a.require("kind", line).value());
        record->kind = kind + "Section";
        int points = 0, layers = 0;
        for (const char* const* key = sectionAttributes(kind); *key; ++key)
        {
            const Token* t = a.find(*key);
            if (!t)
                continue;
            const std::string_view k = t->key;
            // thickness is looked up by the loop but has no branch here; it is read with
            // real<double> after the loop, for the kinds that have it.
            if (k == "material")
                record->material = std::string(t->value());
            else if (k == "profile")
                record->profile = std::string(t->value());
            else if (k == "thickness-type")
                record->thicknessType = std::string(t->value());
            else if (k == "points")
                points = a.integer(*t, 0, INT_MAX);
            else if (k == "layers")
                layers = a.integer(*t, 0, INT_MAX);
            else if (k == "int-points")
                record->numIntPts = a.integer(*t, INT_MIN, INT_MAX);
        }
        if (kind == "Membrane" || kind == "HomogeneousShell")
            record->thickness = a.real<double>("thickness", 0.0);
        if (kind == "CompositeShell")
            record->symmetric = a.flag("symmetric", false);
        if ((kind == "HomogeneousShell" || kind == "CompositeShell") && !a.find("thickness-type"))
            record->thicknessType = "UNIFORM";
        if (kind == "HomogeneousShell" && !a.find("int-points"))
            record->numIntPts = 5;
        a.finish();
        m_lexer.checkCount(points, 2, "output point", line);
        for (int p = 0; p < points; ++p)
        {
            odb_SequenceDouble point;
            for (int k = 0; k < 2; ++k)
                point.append(m_lexer.readReal<double>("a coordinate of an output point"));
            Builder::append(record->outputPoints, point);
        }
        m_lexer.checkCount(layers, 4, "layer", line);
        for (int l = 0; l < layers; ++l)
        {
            const double thickness = m_lexer.readReal<double>("a layer's thickness");
            const int numIntPts = m_lexer.readInt("a layer's integration-point count");
            const std::string material = m_lexer.readString("a layer's material");
            const Token angle = m_lexer.take();
            double value = 0.0;
            // A quoted angle is kept as a name and a bare number as a value; both go into the
            // layer through odb_Union.
            if (angle.kind == TOKEN_STRING)
                Builder::append(record->layup, Builder::layer(thickness, numIntPts, material, odb_Union(angle.text)));
            else if (angle.kind == TOKEN_WORD && parseReal(angle.word, value))
                Builder::append(record->layup, Builder::layer(thickness, numIntPts, material, odb_Union(value)));
            else
                fail(angle.line, "expected a layer's angle (a number or a quoted name), found " + Lexer::found(angle));
        }
        // Uniqueness is checked only after the section's values are read, so a duplicate is
        // reported at the statement's line.
        if (!m_sectionNames.insert(record->name).second)
            fail(line, "a second section \"" + shown(record->name) + "\"");
        m_db.sections.push_back(std::move(record));
    }

    // The dimension names of a profile of each kind.
    static const char* const* profileDimensions(std::string_view kind)
    {
        // Lists end with nullptr and give the accepted dimension keys in order; Arbitrary and
        // unknown kinds accept none.
        static const char* const box[] = {"a", "b", "t1", "t2", "t3", "t4", nullptr};
        static const char* const radiusAndWall[] = {"r", "t", nullptr};
        static const char* const circular[] = {"r", nullptr};
        static const char* const rectangular[] = {"a", "b", nullptr};
        static const char* const trapezoidal[] = {"a", "b", "c", nullptr};
        static const char* const i[] = {"l", "h", "b1", "b2", "t1", "t2", "t3", nullptr};
        static const char* const l[] = {"a", "b", "t1", "t2", nullptr};
        static const char* const t[] = {"b", "h", "l", "tf", "tw", nullptr};
        static const char* const generalized[] = {"area", "i11", "i12", "i22", "j", "gammaO", "gammaW", nullptr};
        static const char* const none[] = {nullptr};
        if (kind == "Box")
            return box;
        if (kind == "Pipe" || kind == "Hexagonal")
            return radiusAndWall;
        if (kind == "Circular")
            return circular;
        if (kind == "Rectangular")
            return rectangular;
        if (kind == "Trapezoidal")
            return trapezoidal;
        if (kind == "I")
            return i;
        if (kind == "L")
            return l;
        if (kind == "T")
            return t;
        if (kind == "Generalized")
            return generalized;
        return none;
    }

    // A beam profile: its kind and dimensions; an arbitrary profile's rows follow.
    void profile(std::size_t line)
    {
        // Dimensions are stored in the list's order, and only those given. Only an Arbitrary
        // profile has rows: the first row has two values and each later row three, so rows=3 reads
        // 8 reals.
        modelStatement("profile", line);
        auto record = std::make_unique<ProfileRecord>();
        record->name = m_lexer.readString("the profile's name");
        Attributes a(m_lexer, "profile");
        const std::string kind(a.require("kind", line).value());
        record->kind = kind + "Profile";
        for (const char* const* key = profileDimensions(kind); *key; ++key)
        {
            if (a.find(*key))
                record->dimensions.emplace_back(*key, a.real<double>(*key, 0.0));
        }
        if (kind == "Box")
            record->uniformThickness = a.flag("uniform-thickness", false);
        const int rows = kind == "Arbitrary" ? a.integer(a.require("rows", line), 0, INT_MAX) : 0;
        a.finish();
        m_lexer.checkCount(rows, 3, "row", line);
        for (int r = 0; r < rows; ++r)
        {
            odb_SequenceDouble row;
            for (int k = 0; k < (r == 0 ? 2 : 3); ++k)
                row.append(m_lexer.readReal<double>("a value of the profile's table"));
            Builder::append(record->table, row);
        }
        if (!m_profileNames.insert(record->name).second)
            fail(line, "a second profile \"" + shown(record->name) + "\"");
        m_db.profiles.push_back(std::move(record));
    }

    // Starting a step closes the open field and history region, and clears the current entity and
    // point owner. Frames must follow, since m_frame is cleared, and from here on modelStatement
    // refuses model statements.
    void step(std::size_t line)
    {
        closeField();
        closeRegion();
        auto record = std::make_unique<StepRecord>();
        record->name = m_lexer.readString("the step's name");
        Attributes a(m_lexer, "step");
        record->description = a.text("description", "");
        record->procedure = a.text("procedure", "");
        if (const Token* domain = a.find("domain"))
            record->domain = a.code(*domain, DOMAIN_NAMES, countOf(DOMAIN_NAMES));
        record->timePeriod = a.real<double>("time-period", 0.0);
        record->totalTime = a.real<double>("total-time", 0.0);
        record->nlgeom = a.flag("nlgeom", false);
        record->defaultDeformedField = a.text("deformed-field", "");
        a.finish();
        if (!Builder::insert(m_db.steps, record->name, Builder::step(record.get())))
            fail(line, "a second step \"" + shown(record->name) + "\"");
        m_entity = nullptr;
        m_pointOwner = nullptr;
        m_step = record.get();
        m_frame = nullptr;
        m_db.stepRecords.push_back(std::move(record));
    }

    void frame(std::size_t line)
    {
        closeField();
        closeRegion();
        if (!m_step)
            fail(line, "a frame belongs to a step");
        auto record = std::make_unique<FrameRecord>();
        Attributes a(m_lexer, "frame");
        // Frames are numbered from 0 within their step. The increment defaults to that number, so
        // the third frame has id 2 and increment 2 unless one is given.
        record->frameId = static_cast<int>(m_step->frameRecords.size());
        record->description = a.text("description", "");
        record->frameValue = a.real<float>("value", 0.0f);
        // A frame inherits the step's domain unless its own domain attribute overrides it.
        record->domain = m_step->domain;
        if (const Token* domain = a.find("domain"))
            record->domain = a.code(*domain, DOMAIN_NAMES, countOf(DOMAIN_NAMES));
        record->incrementNumber = a.integer("increment", record->frameId, INT_MIN, INT_MAX);
        record->frequency = a.real<float>("frequency", 0.0f);
        record->cyclicModeNumber = a.integer("cyclic-mode", -1, INT_MIN, INT_MAX);
        record->imaginary = a.flag("imaginary", false);
        record->loadCase = a.text("load-case", "");
        a.finish();
        Builder::append(m_step->frames, Builder::frame(record.get()));
        m_frame = record.get();
        m_step->frameRecords.push_back(std::move(record));
    }

    // The name must be new among the frame's fields. All fields of the frame are searched, because
    // each record is pushed as soon as it is read.
    void field(std::size_t line)
    {
        closeField();
        closeRegion();
        if (!m_frame)
            fail(line, "a field belongs to a frame");
        auto record = std::make_unique<FieldRecord>();
        record->name = m_lexer.readString("the field's name");
        if (record->name.empty())
            fail(line, "a field needs a name");
        for (const auto& other : m_frame->fieldRecords)
        {
            if (other->name == record->name)
                fail(line, "a second field \"" + shown(record->name) + "\" in the frame");
        }
        Attributes a(m_lexer, "field");
        record->dataType = a.code(a.require("type", line), DATA_TYPE_NAMES, countOf(DATA_TYPE_NAMES));
        record->description = a.text("description", "");
        record->complex = a.flag("complex", false);
        const std::string components = a.text("components", "");
        a.finish();
        // Splits the components text at commas, length-checking each label. "S11,S22" gives two
        // labels, ",a" gives an empty label and "a", and a trailing comma adds no label because
        // the loop stops at the end.
        std::size_t start = 0;
        while (start < components.size())
        {
            std::size_t comma = components.find(',', start);
            if (comma == std::string::npos)
                comma = components.size();
            m_lexer.checkLength(std::string_view(components).substr(start, comma - start), line);
            Builder::append(record->componentLabels, odb_String(components.substr(start, comma - start)));
            start = comma + 1;
        }
        m_field = record.get();
        m_locations.clear();
        m_pointOwner = nullptr;
        m_frame->fieldRecords.push_back(std::move(record));
    }

    // Enters the field that was being read into its frame's repository.
    void closeField()
    {
        // The block is closed first, while m_field still points at its field; closeBlock needs it
        // for the complex check.
        closeBlock();
        if (!m_field)
            return;
        odb_SequenceFieldLocation locations;
        for (const LocationDraft& draft : m_locations)
            Builder::append(locations, odb_FieldLocation(static_cast<odb_Enum::odb_ResultPositionEnum>(draft.position),
                                                         draft.points));
        // The result of insert is ignored, since field() has already refused a repeated name
        // within the frame.
        Builder::insert(m_frame->fieldOutputs, m_field->name, Builder::field(m_field, locations));
        m_field = nullptr;
        m_locations.clear();
        m_pointOwner = nullptr;
    }

    // A position may have only one location per field. Section points that follow are added to
    // this location until a later statement changes the point owner.
    void location(std::size_t line)
    {
        if (!m_field)
            fail(line, "a location belongs to a field");
        Attributes a(m_lexer, "location");
        const int position =
            a.code(a.require("position", line), POSITION_NAMES, countOf(POSITION_NAMES));
        a.finish();
        for (const LocationDraft& other : m_locations)
        {
            if (other.position == position)
                fail(line, "a second location at position " + std::to_string(position));
        }
        m_locations.emplace_back();
        m_locations.back().position = position;
        // The list may grow; the owner is the last location until the next statement that is
        // not a section point.
        m_pointOwner = &m_locations.back().points;
    }

    // An empty instance attribute means the assembly-level instance. The block's values count is
    // its length; the data needs length × width numbers, so that is checked before anything is
    // reserved.
    void block(std::size_t line)
    {
        if (!m_field)
            fail(line, "a block belongs to a field");
        m_pointOwner = nullptr;
        auto record = std::make_unique<BulkBlockRecord>();
        Attributes a(m_lexer, "block");
        record->dataType = m_field->dataType;
        record->position =
            a.code(a.require("position", line), POSITION_NAMES, countOf(POSITION_NAMES));
        const std::string instanceName(a.require("instance", line).value());
        const long long length = a.integer(a.require("values", line), 0, INT_MAX);
        record->width = a.integer(a.require("width", line), 1, 64);
        record->numberOfElements = a.integer("elements", 0, 0, INT_MAX);
        const int sectionPoint = a.integer("section-point", -1, INT_MIN, INT_MAX);
        record->orientationWidth = a.integer("orientation-width", 0, 0, 9);
        const std::string precision = a.text("precision", "single");
        a.finish();
        if (precision == "double")
            record->precision = odb_Enum::DOUBLE_PRECISION;
        else if (precision != "single")
            fail(line, "the precision must be single or double, not \"" + shown(precision) + "\"");
        m_lexer.checkCount(length, record->width, "value", line);
        record->length = static_cast<int>(length);

        if (instanceName.empty())
            record->instance = Builder::instance(&m_db.assemblyLevelInstance);
        else
            record->instance = Builder::instance(instanceNamed(instanceName, line));

        // Element-nodal blocks may also stand for the values that the API extrapolates from a
        // field's integration points.
        bool declared = false;
        // A block needs a matching location, and an ELEMENT_NODAL block may also use an
        // INTEGRATION_POINT location. With a negative section-point, any such location will do.
        // Otherwise the location must list that number: a block at section-point=3 takes point 3
        // of the location.
        for (const LocationDraft& location : m_locations)
        {
            if (location.position != record->position &&
                !(record->position == odb_Enum::ELEMENT_NODAL && location.position == odb_Enum::INTEGRATION_POINT))
                continue;
            if (sectionPoint < 0)
                declared = true;
            for (int i = 0; i < location.points.size(); ++i)
            {
                if (location.points[i].number() == sectionPoint)
                {
                    record->sectionPoint = location.points[i];
                    declared = true;
                }
            }
        }
        if (!declared)
            fail(line, sectionPoint < 0 ? "the field has no location at position " + std::to_string(record->position)
                                        : "the field's location at position " + std::to_string(record->position) +
                                              " has no section point " + std::to_string(sectionPoint));
        // Array statements that follow fill this block until any other statement closes it; the
        // line is kept for the messages of closeBlock.
        m_block = record.get();
        m_blockLine = line;
        m_field->blocks.push_back(std::move(record));
    }

    template <class T>
    void readInts(std::vector<T>& target, long long count, const char* what)
    {
        // Callers run checkCount before this, so the reserve is bounded by what the file can still
        // hold.
        target.reserve(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i)
            target.push_back(static_cast<T>(m_lexer.readInt(what)));
    }

    template <class Real>
    void readReals(std::vector<Real>& target, long long count, const char* what)
    {
        target.reserve(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i)
            target.push_back(m_lexer.readReal<Real>(what));
    }

    // Each array may appear once per block. Labels, integration points and faces take one entry
    // per value, while data and conjugate take length × width, so length 4 and width 6 read 24
    // numbers. The final branch handles orientations, the only array name left.
    void blockArray(std::string_view name, std::size_t line)
    {
        if (!m_block)
            fail(line, "\"" + std::string(name) + "\" belongs to a block");
        BulkBlockRecord& b = *m_block;
        const bool isDouble = b.precision == odb_Enum::DOUBLE_PRECISION;
        const long long n = b.length;
        auto once = [&](bool present) {
            if (present)
                fail(line, "the block has its " + std::string(name) + " already");
        };
        if (name == "node-labels")
        {
            once(!b.nodeLabels.empty());
            m_lexer.checkCount(n, 1, "node label", line);
            readInts(b.nodeLabels, n, "a node label");
        }
        else if (name == "element-labels")
        {
            once(!b.elementLabels.empty());
            m_lexer.checkCount(n, 1, "element label", line);
            readInts(b.elementLabels, n, "an element label");
        }
        else if (name == "integration-points")
        {
            once(!b.integrationPoints.empty());
            m_lexer.checkCount(n, 1, "integration point", line);
            readInts(b.integrationPoints, n, "an integration point number");
        }
        else if (name == "faces")
        {
            once(!b.faces.empty());
            m_lexer.checkCount(n, 1, "face", line);
            readInts(b.faces, n, "a face code");
        }
        else if (name == "data")
        {
            once(!b.data.empty() || !b.dataDouble.empty());
            m_lexer.checkCount(n * b.width, 1, "data value", line);
            if (isDouble)
                readReals(b.dataDouble, n * b.width, "a value");
            else
                readReals(b.data, n * b.width, "a value");
            // The presence flags let closeBlock check that the arrays the block needs were given.
            m_blockHasData = true;
        }
        else if (name == "conjugate-data")
        {
            if (!m_field->complex)
                fail(line, "conjugate-data belongs to a complex field");
            once(!b.conjugate.empty() || !b.conjugateDouble.empty());
            m_lexer.checkCount(n * b.width, 1, "conjugate value", line);
            if (isDouble)
                readReals(b.conjugateDouble, n * b.width, "a conjugate value");
            else
                readReals(b.conjugate, n * b.width, "a conjugate value");
            m_blockHasConjugate = true;
        }
        else
        {
            if (b.orientationWidth == 0)
                fail(line, "orientations need the block's orientation-width");
            once(!b.orientations.empty() || !b.orientationsDouble.empty());
            m_lexer.checkCount(n * b.orientationWidth, 1, "orientation value", line);
            if (isDouble)
                readReals(b.orientationsDouble, n * b.orientationWidth, "an orientation value");
            else
                readReals(b.orientations, n * b.orientationWidth, "an orientation value");
            m_blockHasOrientations = true;
        }
    }

    // Enters the history region that was being read into its step's repository.
    void closeRegion()
    {
        // The history-output statements filled this region. It is entered into its step's
        // repository under the name that was checked for duplicates when it was opened.
        if (!m_region)
            return;
        Builder::insert(m_step->historyRegions, m_regionName, *m_region);
        m_region.reset();
    }

    void historyRegion(std::size_t line)
    {
        closeField();
        closeRegion();
        if (!m_step)
            fail(line, "a history region belongs to a step");
        // Region names must differ only within one step, so the set is emptied whenever a new step
        // is reached.
        if (m_step != m_regionStep) {
            m_regionNames.clear();
            m_regionStep = m_step;
        }
        m_regionName = m_lexer.readString("the history region's name");
        if (!m_regionNames.insert(m_regionName).second)
            fail(line, "a second history region \"" + shown(m_regionName) + "\" in the step");
        Attributes a(m_lexer, "history-region");
        // An empty instance means the assembly-level instance. node, element, integration-point
        // and section-point default to -1 and accept any integer.
        const int position = a.code(a.require("position", line), POSITION_NAMES, countOf(POSITION_NAMES));
        const std::string instanceName = a.text("instance", "");
        const int node = a.integer("node", -1, INT_MIN, INT_MAX);
        const int element = a.integer("element", -1, INT_MIN, INT_MAX);
        const int ip = a.integer("integration-point", -1, INT_MIN, INT_MAX);
        const int sectionPoint = a.integer("section-point", -1, INT_MIN, INT_MAX);
        a.finish();
        const odb_Instance instance = instanceName.empty() ? Builder::instance(&m_db.assemblyLevelInstance)
                                                           : Builder::instance(instanceNamed(instanceName, line));
        m_region = std::make_unique<odb_HistoryRegion>();
        Builder::setHistoryPoint(*m_region, Builder::historyPoint(position, instance, node, element, ip, sectionPoint));
    }

    void historyOutput(std::size_t line)
    {
        if (!m_region)
            fail(line, "a history output belongs to a history region");
        const std::string name = m_lexer.readString("the history output's name");
        if (name.empty())
            fail(line, "a history output needs a name");
        Attributes a(m_lexer, "history-output");
        const std::string description = a.text("description", "");
        // Each point is a time and a value, two reals. With conjugate=yes, a second list of the
        // same length follows, so points=3 reads 6 and then 6 more reals.
        const long long points = a.integer(a.require("points", line), 0, INT_MAX);
        const bool complex = a.flag("conjugate", false);
        a.finish();
        m_lexer.checkCount(points, complex ? 4 : 2, "history point", line);
        std::vector<float> pairs, conjugate;
        readReals(pairs, 2 * points, "a time or value");
        if (complex)
            readReals(conjugate, 2 * points, "a time or conjugate value");
        if (!Builder::insert(Builder::historyOutputs(*m_region), name,
                             Builder::historyOutput(name, description, pairs, conjugate)))
            fail(line, "a second history output \"" + shown(name) + "\" in the region");
    }

    // Checks the block that was being read: the arrays its position needs, and every label
    // against its instance.
    void closeBlock()
    {
        // The block pointer and presence flags are cleared before the checks, so the next block
        // starts clean. Every check applies only when the block has values; a block of length 0
        // needs no arrays.
        if (!m_block)
            return;
        BulkBlockRecord& b = *m_block;
        const std::size_t line = m_blockLine;
        m_block = nullptr;
        const bool hasData = m_blockHasData;
        const bool hasOrientations = m_blockHasOrientations;
        const bool hasConjugate = m_blockHasConjugate;
        m_blockHasConjugate = false;
        m_blockHasData = false;
        m_blockHasOrientations = false;

        if (b.length > 0 && !hasData)
            fail(line, "the block has no data");
        if (b.length > 0 && m_field && m_field->complex && !hasConjugate)
            fail(line, "a block of a complex field needs its conjugate-data");
        if (b.orientationWidth > 0 && b.length > 0 && !hasOrientations)
            fail(line, "the block has an orientation-width but no orientations");
        if (b.position == odb_Enum::NODAL && b.length > 0 && b.nodeLabels.empty())
            fail(line, "a nodal block needs its node-labels");
        if (isElementPosition(b.position) && b.length > 0)
        {
            if (b.elementLabels.empty())
                fail(line, "a block of element values needs its element-labels");
            // The values must divide evenly among the elements. With length 6 and elements 2, each
            // element has 3 values, and the labels must run as [10,10,10,11,11,11]; each label is
            // compared with the first label of its run.
            if (b.numberOfElements <= 0 || b.length % b.numberOfElements != 0)
                fail(line, "the block's values (" + std::to_string(b.length) +
                               ") are not the same number for each of its elements (" +
                               std::to_string(b.numberOfElements) + ")");
            const int perElement = b.length / b.numberOfElements;
            for (int v = 0; v < b.length; ++v)
            {
                if (b.elementLabels[static_cast<std::size_t>(v)] !=
                    b.elementLabels[static_cast<std::size_t>(v - v % perElement)])
                    fail(line, "the values of one element of the block name different element labels");
            }
        }
        else if (b.numberOfElements != 0 && !isElementPosition(b.position))
            fail(line, "only blocks of element values have elements");

        // Blocks of the assembly-level instance are not checked against any node or element store.
        const EntityRecord* entity = Builder::record(b.instance);
        if (entity == &m_db.assemblyLevelInstance)
            return;
        for (int label : b.nodeLabels)
        {
            if (!entity->nodes.indexByLabel.count(label))
                fail(line, "instance \"" + shown(entity->name) + "\" has no node " + std::to_string(label));
        }
        for (int label : b.elementLabels)
        {
            if (!entity->elements.indexByLabel.count(label))
                fail(line, "instance \"" + shown(entity->name) + "\" has no element " + std::to_string(label));
        }
    }

    // Built first and holding pointers into the fixture's bytes, which must stay alive while the
    // parser runs.
    Lexer m_lexer;
    DatabaseRecord& m_db;
    bool m_seenDatabase = false;
    EntityRecord* m_entity = nullptr;
    // Where section-point statements append: the last section category or location, or null when a
    // statement has left them.
    odb_SequenceSectionPoint* m_pointOwner = nullptr;
    StepRecord* m_step = nullptr;
    FrameRecord* m_frame = nullptr;
    FieldRecord* m_field = nullptr;
    std::vector<LocationDraft> m_locations;
    // Maps an instance name to its index in the root assembly's element store instanceNames;
    // filled only by assemblyNodeInstance.
    std::unordered_map<std::string, int> m_assemblyInstanceNames;
    bool m_seenSector = false;
    MaterialRecord* m_material = nullptr;
    std::unordered_set<std::string> m_materialNames;
    std::unordered_set<std::string> m_sectionNames;
    std::unordered_set<std::string> m_profileNames;
    BulkBlockRecord* m_block = nullptr;
    std::size_t m_blockLine = 0;
    bool m_blockHasData = false;
    bool m_blockHasOrientations = false;
    bool m_blockHasConjugate = false;
    std::unique_ptr<odb_HistoryRegion> m_region; // the history region being read
    const StepRecord* m_regionStep = nullptr;
    std::string m_regionName;
    std::unordered_set<std::string> m_regionNames; // of the current step
};

} // namespace

// The magic check comes first, so such a file gets its own message. The signature must be followed
// by whitespace or by the end of the bytes. complete tells whether bytes holds the whole file; if
// it does not, a missing newline means the first line is too long. Words after the version may
// only be upgrade-required, and repeats are allowed.
FixtureHeader readFixtureHeader(const std::string& path, const char* bytes, std::size_t count, bool complete)
{
    const std::size_t signatureLength = std::strlen(FIXTURE_SIGNATURE);
    // The length test comes before memcmp, so input shorter than the magic is never read past its
    // end.
    if (count >= std::strlen(REAL_DATABASE_MAGIC) &&
        std::memcmp(bytes, REAL_DATABASE_MAGIC, std::strlen(REAL_DATABASE_MAGIC)) == 0)
        throw nex_Exception(odb_String(path + " is an output database written by the analysis program. This build "
                                              "has no access to the analysis program's output-database API and reads "
                                              "only output-database fixtures (text files that begin with \"" +
                                              FIXTURE_SIGNATURE + "\")."));
    // A file that is exactly the signature gets past this test, then fails because the line has no
    // version.
    if (count < signatureLength || std::memcmp(bytes, FIXTURE_SIGNATURE, signatureLength) != 0 ||
        (count > signatureLength && !isSpace(bytes[signatureLength])))
        throw nex_Exception(odb_String(path + " is not an output database: its first line does not begin with \"" +
                                       FIXTURE_SIGNATURE + "\"."));

    FixtureHeader header;
    const char* newline = static_cast<const char*>(std::memchr(bytes, '\n', count));
    if (!newline && !complete)
        throw nex_Exception(odb_String(path + ": the first line of the output-database fixture is too long."));
    std::size_t lineLength = newline ? static_cast<std::size_t>(newline - bytes) : count;
    // The body starts just past the newline; a lone header line with no newline has an empty body.
    header.bodyStart = newline ? lineLength + 1 : count;
    // A carriage return before the newline is dropped, so lines that end in CR LF split into the
    // same words.
    if (lineLength > 0 && bytes[lineLength - 1] == '\r')
        --lineLength;
    header.firstLineLength = lineLength;

    std::vector<std::string_view> words;
    const std::string_view line(bytes, lineLength);
    std::size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && isBlank(line[i]))
            ++i;
        const std::size_t start = i;
        while (i < line.size() && !isBlank(line[i]))
            ++i;
        if (i > start)
            words.push_back(line.substr(start, i - start));
    }
    int version = 0;
    if (words.size() < 2 || !parseInt(words[1], version))
        throw nex_Exception(odb_String(path + ": the first line of the output-database fixture has no version."));
    if (version != FIXTURE_VERSION)
        throw nex_Exception(odb_String(path + ": output-database fixtures of version " + std::to_string(version) +
                                       " are not supported (this build reads version " +
                                       std::to_string(FIXTURE_VERSION) + ")."));
    header.version = version;
    for (std::size_t w = 2; w < words.size(); ++w)
    {
        if (words[w] != "upgrade-required")
            throw nex_Exception(odb_String(path + ": unknown word \"" + shown(words[w]) +
                                           "\" on the first line of the output-database fixture."));
        header.upgradeRequired = true;
    }
    return header;
}

// The name is the path after the last slash or backslash, so "dir/run.odb" gives "run.odb". The
// root assembly is named ASSEMBLY. The default section category is owned by categoryRecords, and
// elements statements without a category use it.
std::unique_ptr<DatabaseRecord> newDatabaseRecord(const std::string& path)
{
    auto db = std::make_unique<DatabaseRecord>();
    db->path = path;
    const std::size_t slash = path.find_last_of("/\\");
    db->name = slash == std::string::npos ? path : path.substr(slash + 1);
    db->assemblyRecord.name = "ASSEMBLY";
    db->assemblyRecord.mesh = Builder::mesh(&db->assemblyRecord.elements);
    db->assemblyLevelInstance.mesh = Builder::mesh(&db->assemblyLevelInstance.elements);
    db->rootAssembly = Builder::assembly(&db->assemblyRecord);
    auto defaultCategory = std::make_unique<SectionCategoryRecord>();
    db->defaultCategory = defaultCategory.get();
    db->categoryRecords.push_back(std::move(defaultCategory));
    return db;
}

std::unique_ptr<DatabaseRecord> readFixture(const std::string& path, const std::string& bytes)
{
    // The whole file is in memory, so complete is true and a header with no newline ends at the
    // end of the bytes.
    const FixtureHeader header = readFixtureHeader(path, bytes.data(), bytes.size(), true);
    std::unique_ptr<DatabaseRecord> db = newDatabaseRecord(path);
    db->upgradeRequired = header.upgradeRequired;

    Parser parser(path, bytes, header, *db);
    // A fault throws out of run; the database record, held by a unique_ptr, is destroyed and
    // nothing partial is returned.
    parser.run();
    return db;
}

} // namespace detail
} // namespace odbapi
