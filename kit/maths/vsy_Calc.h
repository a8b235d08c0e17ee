#pragma once
// vsy_Calc: evaluates one arithmetic expression that a format library has split into
// tokens (numbers, texts, operators, parentheses, functions), as input decks define
// parameters by expressions over earlier ones. Infix tokens are converted to postfix order
// by precedence, then evaluated on a value stack with promotion integer < real < text.
//
// Token codes (operands, precedence; functions and unary operators are prefix tokens that
// bind to their own argument, so 2 * sqrt(4) is 4.0 and - -3 is 3):
//   1 "(", 2 ")", 3 unary +, 4 unary - (precedence 5), 5 + (texts: concatenation),
//   6 -, (2), 7 /, 8 * (3), 9 power (4; left to right, and a unary sign binds tighter:
//   -2**2 is 4), 10 integer, 11 real, 12 text values, 13 abs, 14 acos, 15 asin, 16 atan,
//   17 cos, 18 log, 19 log10, 20 pow (two arguments: left, then right), 21 sin, 22 sqrt,
//   23 tan, 24 int, 25 float, 26 str, 27 accepted and passed over.
// An operation works in the highest type of its operands, raised for the functions 14 to
// 23 and 25 to real, 24 to integer at least, 26 to text; integers become texts with "%d",
// reals with "%e" (C locale: str of 2.5 is "2.500000e+00"). Integer arithmetic truncates;
// what does not fit an int (division by zero, INT_MIN / -1, overflow of +, -, *, unary
// minus, abs and power, int of a real beyond the int range) is an illegal operation, as is
// anything but +, unary + and str on texts. Angles are radians; reals follow IEEE.
// Expressions and texts have no length limit.
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
struct vsy_List;
struct vsy_Stack;

enum {
    VSY_CALC_INTEGER = 10,
    VSY_CALC_REAL = 11,
    VSY_CALC_TEXT = 12
};

struct vsy_CalcToken
{
    int code;
    int ivalue;
    double dvalue;
    char* text;   // code 12: the text (owned, kept for reuse between expressions)
    int textsize; // bytes allocated for the text
};

struct vsy_Calc
{
    int ierr;
    int mode;      // 1 infix (the default), 2 postfix
    int numtokens;
    int last;      // list index of the last token, -1 when none
    int state;     // 0 fine, 1 unbalanced parentheses, 2 missing operand, 3 operation not defined
    vsy_List* slots;   // the token records, reused by later expressions
    vsy_List* tokens;  // the expression's tokens as given
    vsy_List* postfix; // the tokens in postfix order
    vsy_Stack* stack;  // operators while converting, then values
};

vsy_Calc* vsy_CalcBegin();
void vsy_Calc_Construct(vsy_Calc* calc);
void vsy_Calc_Destruct(vsy_Calc* calc);
void vsy_CalcEnd(vsy_Calc* calc);
// Mode 1 (infix) or 2 (postfix); otherwise SYS_ERROR_ENUM "type= %d".
void vsy_CalcDef(vsy_Calc* calc, int mode);
// Forgets the tokens, the postfix order, the values and the evaluation state; call before
// each expression.
void vsy_CalcClear(vsy_Calc* calc);
// Appends a token: the integer is used for code 10, the real for 11, the text (null: empty)
// for 12. Codes outside 1..27: SYS_ERROR_ENUM "type= %d".
void vsy_CalcSetToken(vsy_Calc* calc, int code, int ivalue, double dvalue, const char* text);
// Ends the expression: converts it to postfix (mode 1) and evaluates it. A failure is
// SYS_ERROR_COMPUTE "Illegal operation" (the state says why until the next Clear).
void vsy_CalcTerm(vsy_Calc* calc);
// The type (10, 11, 12) of the result; SYS_ERROR_COMPUTE "Illegal operation" when there
// is none.
void vsy_CalcGetEvalType(vsy_Calc* calc, int* type);
// The result converted to the type asked: 10 an integer (a real truncated, a text read as
// "%d"), 11 a real (a text read as "%le"), 12 a text into a buffer of textsize bytes (cut
// to fit, always terminated; an integer written "%d", a real "%e" and also given as real).
// Returns the length of the whole text (0 for types 10 and 11), so that a caller can tell a
// cut text. Outputs not produced are left untouched: a text that does not read as the
// number asked, a real beyond the int range asked as integer. No result:
// SYS_ERROR_COMPUTE "Illegal operation"; another type: SYS_ERROR_ENUM "type= %d".
int vsy_CalcGetResult(vsy_Calc* calc, int type, int* ivalue, double* dvalue, char* text, int textsize);
