#pragma once
// Wildcard patterns over names, as dataset libraries and datasets search their names:
//
//   "*" any run of characters, "?" one character, "(" ... ")" one character of a set
//   ("(12)", "(a-c)", "(^0)" any character but 0), "." and braces literal; "[" and "]"
//   literal too unless parameter 1 makes them set brackets as well. Every other character
//   stands for itself, and "+", "^", "$" and the backslash keep their regular-expression
//   meaning below. A pattern matches a text only as a whole, case-sensitively.
//
// A pattern is translated into an anchored regular expression ("D*.N" -> "^D.*\.N$") and
// compiled once into a small byte-code program (at most 1024 bytes) that a backtracking
// matcher runs against many texts without allocating. The matcher remembers where the rest
// of a pattern failed after a repetition, so that patterns with many "*" stay linear in
// the text rather than exponential. Regular expressions of the program:
//
//   .  any character        [set] [^set] with ranges a-z    ^ at the start, $ at the end
//   x* zero or more, x+ one or more (x a character, "." or a set)
//   \( \) a group (at most nine)   \1..\9 the text of a group again   \< \> word edges
//
// Parameter 3 switches to the standard library's ECMAScript engine instead: the pattern is
// then a regular expression of that grammar, used unchanged, compiled once and matched
// against the whole text.
//
// A pattern that does not compile reports nothing: every match gives 0 until a pattern
// compiles. An empty pattern keeps the previous program.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.

enum {
    VSY_REGEXP_PROGRAM = 1024, // bytes of a compiled program
    VSY_REGEXP_TEXT = 1024,    // translated expressions and standard patterns: 1023 characters
    VSY_REGEXP_GROUPS = 10     // group 0 (the whole match) and groups 1..9
};

// Opcodes of the program.
enum {
    VSY_RE_END = 0, // end of the program: success
    VSY_RE_CHR = 1, // one character (operand: the character)
    VSY_RE_ANY = 2, // any character but the end of the text
    VSY_RE_CCL = 3, // a character of the set (operand: 16-byte bit set of codes 0..127)
    VSY_RE_NCL = 4, // a character not in the set, not the end of the text
    VSY_RE_BOL = 5, // the start of the text
    VSY_RE_EOL = 6, // the end of the text
    VSY_RE_BOT = 7, // opens group n (operand: n)
    VSY_RE_EOT = 8, // closes group n
    VSY_RE_BOW = 9, // the start of a word (digits, letters and "_")
    VSY_RE_EOW = 10, // the end of a word
    VSY_RE_REF = 11, // the text of group n again
    VSY_RE_CLO = 12  // as many repetitions as fit of the next CHR, ANY, CCL or NCL, then END
};

struct vsy_RegExp
{
    int ierr;
    int brackets;      // parameter 1: "[" and "]" of a pattern are set brackets too
    int tagstack[VSY_REGEXP_GROUPS];
    unsigned char program[VSY_REGEXP_PROGRAM];
    int compiled;      // 1 after a successful compilation
    char stdpattern[VSY_REGEXP_TEXT];
    unsigned char classbits[16];
    const char* textstart;
    const char* groupstart[VSY_REGEXP_GROUPS];
    const char* groupend[VSY_REGEXP_GROUPS];
    int stdlib;        // parameter 3: the standard library's ECMAScript engine
    int closures;      // CLO instructions of the program
    int references;    // REF instructions of the program
    void* stdregex;    // the compiled standard expression (owned)
};

vsy_RegExp* vsy_RegExpBegin();
void vsy_RegExp_Construct(vsy_RegExp* regexp);
void vsy_RegExp_Destruct(vsy_RegExp* regexp);
void vsy_RegExpEnd(vsy_RegExp* regexp);
// Type 1: brackets (value non-zero); type 3: standard-library mode. Set before compiling.
void vsy_RegExpSetParami(vsy_RegExp* regexp, int type, int value);
// Compiles a wildcard pattern (or, in standard-library mode, an ECMAScript expression).
void vsy_RegExpCompile(vsy_RegExp* regexp, const char* pattern);
// flag 1 when the whole text matches the compiled pattern, 0 otherwise.
void vsy_RegExpMatch(vsy_RegExp* regexp, const char* text, int* flag);

// Internal, open for tests: compiles a regular expression of the own engine as it stands
// (no translation, no anchors added); searches a text with the program and returns 1 when
// some part of it matches (group 0 then spans the match).
void vsy_RegExp_Compile(vsy_RegExp* regexp, const char* expression);
int vsy_RegExp_Exec(vsy_RegExp* regexp, const char* text);
