#include "kit/maths/vsy_Calc.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>

#include "kit/containers/vsy_List.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/os/qpFormat.h"

namespace {

enum { kOpen = 1, kClose = 2, kPlus = 3, kMinus = 4, kAdd = 5, kSub = 6, kDiv = 7, kMul = 8, kPow = 9,
       kAbs = 13, kAcos, kAsin, kAtan, kCos, kLog, kLog10, kPowFun, kSin, kSqrt, kTan, kInt, kFloat, kStr,
       kNoEntry = 27 };

// The operator table, indexed by token code.
struct TokenInfo
{
    int operands;
    int kind;       // 0 ignored, 1 value, 2 operator or function, 3 parenthesis
    int precedence; // higher binds tighter
    int result;     // the least type of the result, 0 none
};

const TokenInfo kInfo[28] = {
    {0, 0, 0, 0},                                                               // unused
    {0, 3, 0, 0},  {0, 3, 0, 0},                                                // ( )
    {1, 2, 5, 0},  {1, 2, 5, 0},                                                // unary + -
    {2, 2, 2, 0},  {2, 2, 2, 0},  {2, 2, 3, 0},  {2, 2, 3, 0},  {2, 2, 4, 0},   // + - / * power
    {0, 1, 0, 0},  {0, 1, 0, 0},  {0, 1, 0, 0},                                 // values
    {1, 2, 0, 0},                                                               // abs
    {1, 2, 0, 11}, {1, 2, 0, 11}, {1, 2, 0, 11}, {1, 2, 0, 11}, {1, 2, 0, 11},  // acos asin atan cos log
    {1, 2, 0, 11}, {2, 2, 0, 11}, {1, 2, 0, 11}, {1, 2, 0, 11}, {1, 2, 0, 11},  // log10 pow sin sqrt tan
    {1, 2, 0, 10}, {1, 2, 0, 11}, {1, 2, 0, 12},                                // int float str
    {0, 0, 0, 0}};                                                              // separator

const char kIllegal[] = "Illegal operation";

bool IsValue(int code)
{
    return code >= VSY_CALC_INTEGER && code <= VSY_CALC_TEXT;
}

// Unary signs and functions stand before their argument.
bool IsPrefix(int code)
{
    return code == kPlus || code == kMinus || (code >= kAbs && code <= kStr);
}

bool IsFunction(int code)
{
    return code >= kAbs && code <= kStr;
}

// The precedence of a token waiting on the conversion stack. A function there has its
// argument complete (or is about to), so it binds tighter than any operator after it.
int StackedPrecedence(int code)
{
    return IsFunction(code) ? 6 : kInfo[code].precedence;
}

// Makes the token's text buffer hold at least n bytes.
bool Reserve(vsy_CalcToken* token, std::size_t n)
{
    if (n <= static_cast<std::size_t>(token->textsize))
        return true;
    if (n > INT_MAX)
        return false;
    char* text = static_cast<char*>(vsy_Realloc(token->text, n));
    if (!text)
        return false;
    token->text = text;
    token->textsize = static_cast<int>(n);
    return true;
}

bool SetText(vsy_CalcToken* token, const char* text, std::size_t length)
{
    if (!Reserve(token, length + 1))
        return false;
    std::memcpy(token->text, text, length);
    token->text[length] = '\0';
    token->code = VSY_CALC_TEXT;
    return true;
}

// Writes a number as text: integers "%d", reals "%e" (C locale).
int FormatNumber(const vsy_CalcToken* token, char* buffer, int size)
{
    if (token->code == VSY_CALC_INTEGER)
        return vsy_StringFormat(buffer, size, "%d", token->ivalue);
    return vsy_StringFormat(buffer, size, "%e", token->dvalue);
}

// Raises a value token to the type, in place (false: no memory for the text).
bool Promote(vsy_CalcToken* token, int type)
{
    if (token->code >= type)
        return true;
    if (type == VSY_CALC_REAL) {
        token->dvalue = token->ivalue;
        token->code = VSY_CALC_REAL;
        return true;
    }
    char buffer[64];
    const int length = FormatNumber(token, buffer, sizeof(buffer));
    return SetText(token, buffer, static_cast<std::size_t>(length));
}

// A real truncated towards zero into an int; false when it does not fit (or is not a
// number).
bool Truncate(double value, int* result)
{
    if (!(value > static_cast<double>(INT_MIN) - 1.0 && value < static_cast<double>(INT_MAX) + 1.0))
        return false;
    *result = static_cast<int>(value);
    return true;
}

// Integer forms of the operators; false for what has no int result.
bool IntegerOperation(int code, int left, int right, int* result)
{
    switch (code) {
    case kPlus:
        *result = right;
        return true;
    case kMinus:
        if (right == INT_MIN)
            return false;
        *result = -right;
        return true;
    case kAbs:
        if (right == INT_MIN)
            return false;
        *result = right < 0 ? -right : right;
        return true;
    case kAdd:
        return !__builtin_add_overflow(left, right, result);
    case kSub:
        return !__builtin_sub_overflow(left, right, result);
    case kMul:
        return !__builtin_mul_overflow(left, right, result);
    case kDiv:
        if (right == 0 || (left == INT_MIN && right == -1))
            return false;
        *result = left / right;
        return true;
    case kPow:
        return Truncate(std::pow(static_cast<double>(left), static_cast<double>(right)), result);
    case kInt:
        *result = right;
        return true;
    default:
        return false;
    }
}

double RealOperation(int code, double left, double right)
{
    switch (code) {
    case kPlus:
    case kFloat:
        return right;
    case kMinus:
        return -right;
    case kAdd:
        return left + right;
    case kSub:
        return left - right;
    case kMul:
        return left * right;
    case kDiv:
        return left / right;
    case kPow:
    case kPowFun:
        return std::pow(left, right);
    case kAbs:
        return std::fabs(right);
    case kAcos:
        return std::acos(right);
    case kAsin:
        return std::asin(right);
    case kAtan:
        return std::atan(right);
    case kCos:
        return std::cos(right);
    case kLog:
        return std::log(right);
    case kLog10:
        return std::log10(right);
    case kSin:
        return std::sin(right);
    case kSqrt:
        return std::sqrt(right);
    case kTan:
        return std::tan(right);
    default:
        return right;
    }
}

vsy_CalcToken* TokenAt(vsy_List* list, int index)
{
    void* token = nullptr;
    vsy_ListGet(list, index, &token);
    return static_cast<vsy_CalcToken*>(token);
}

vsy_CalcToken* Top(vsy_Calc* calc)
{
    void* token = nullptr;
    vsy_StackTop(calc->stack, &token);
    return static_cast<vsy_CalcToken*>(token);
}

vsy_CalcToken* Pop(vsy_Calc* calc)
{
    vsy_CalcToken* token = Top(calc);
    vsy_StackPop(calc->stack);
    return token;
}

// Container operations that grow report their own failure; these pass it on.
bool Push(vsy_Calc* calc, vsy_CalcToken* token)
{
    vsy_StackPush(calc->stack, token);
    return vsy_ObjectError(calc->stack) == 0;
}

bool Append(vsy_List* list, vsy_CalcToken* token)
{
    vsy_ListAppend(list, token);
    return vsy_ObjectError(list) == 0;
}

void EmptyStack(vsy_Calc* calc)
{
    while (Top(calc))
        vsy_StackPop(calc->stack);
}

// Shunting-yard conversion of the token list into the postfix list. False when memory
// ran out; the state tells unbalanced parentheses.
bool Convert(vsy_Calc* calc)
{
    EmptyStack(calc);
    for (int i = 0; i < calc->numtokens; ++i) {
        vsy_CalcToken* token = TokenAt(calc->tokens, i);
        const int code = token->code;
        if (code == kOpen) {
            if (!Push(calc, token))
                return false;
        } else if (code == kClose) {
            vsy_CalcToken* top = Pop(calc);
            while (top && top->code != kOpen) {
                if (!Append(calc->postfix, top))
                    return false;
                top = Pop(calc);
            }
            if (!top) {
                calc->state = 1;
                return true;
            }
            // The parenthesis closed a function's argument: the function is complete.
            top = Top(calc);
            if (top && IsFunction(top->code) && !Append(calc->postfix, Pop(calc)))
                return false;
        } else if (kInfo[code].kind == 2) {
            // A prefix token has no left operand: nothing before it is complete yet.
            if (!IsPrefix(code)) {
                for (vsy_CalcToken* top = Top(calc);
                     top && top->code != kOpen && StackedPrecedence(top->code) >= kInfo[code].precedence; top = Top(calc)) {
                    if (!Append(calc->postfix, Pop(calc)))
                        return false;
                }
            }
            if (!Push(calc, token))
                return false;
        } else if (kInfo[code].kind == 1) {
            if (!Append(calc->postfix, token))
                return false;
        }
    }
    for (vsy_CalcToken* top = Pop(calc); top; top = Pop(calc)) {
        if (top->code == kOpen) {
            calc->state = 1;
            return true;
        }
        if (!Append(calc->postfix, top))
            return false;
    }
    return true;
}

// Applies an operator or function to its operands (left is null for one operand); the
// result replaces the right operand. Returns the state (0 or 3), or -1 when memory ran out.
int Apply(int code, vsy_CalcToken* left, vsy_CalcToken* right)
{
    int type = right->code;
    if (left && left->code > type)
        type = left->code;
    if (kInfo[code].result > type)
        type = kInfo[code].result;
    if ((left && !Promote(left, type)) || !Promote(right, type))
        return -1;
    if (type == VSY_CALC_TEXT) {
        if (code == kAdd) {
            const std::size_t a = std::strlen(left->text);
            const std::size_t b = std::strlen(right->text);
            if (!Reserve(right, a + b + 1))
                return -1;
            std::memmove(right->text + a, right->text, b + 1);
            std::memcpy(right->text, left->text, a);
            return 0;
        }
        return code == kPlus || code == kStr ? 0 : 3;
    }
    if (code == kInt) {
        // int works in the operand's type: a real is truncated towards zero.
        if (type == VSY_CALC_REAL) {
            if (!Truncate(right->dvalue, &right->ivalue))
                return 3;
            right->code = VSY_CALC_INTEGER;
        }
        return 0;
    }
    if (type == VSY_CALC_INTEGER)
        return IntegerOperation(code, left ? left->ivalue : 0, right->ivalue, &right->ivalue) ? 0 : 3;
    right->dvalue = RealOperation(code, left ? left->dvalue : 0.0, right->dvalue);
    return 0;
}

// Evaluates the postfix list on the stack. Returns false when memory ran out.
bool Evaluate(vsy_Calc* calc)
{
    EmptyStack(calc);
    int count = 0;
    vsy_ListMaxIndex(calc->postfix, &count);
    ++count;
    for (int i = 0; i < count && calc->state == 0; ++i) {
        vsy_CalcToken* token = TokenAt(calc->postfix, i);
        const int code = token->code;
        const TokenInfo& info = kInfo[code];
        if (info.kind == 1) {
            if (!Push(calc, token))
                return false;
            continue;
        }
        if (info.kind == 3) { // a parenthesis given in postfix order
            calc->state = 1;
            break;
        }
        if (info.kind != 2)
            continue;
        vsy_CalcToken* right = Pop(calc);
        vsy_CalcToken* left = info.operands == 2 ? Pop(calc) : nullptr;
        if (!right || !IsValue(right->code) || (info.operands == 2 && (!left || !IsValue(left->code)))) {
            calc->state = 2;
            break;
        }
        const int state = Apply(code, left, right);
        if (state < 0)
            return false;
        calc->state = state;
        if (state == 0 && !Push(calc, right))
            return false;
    }
    return true;
}

// The value on top of the stack, null when there is none.
vsy_CalcToken* Result(vsy_Calc* calc)
{
    vsy_CalcToken* top = Top(calc);
    return top && IsValue(top->code) ? top : nullptr;
}

// Skips the blanks that "%d" and "%le" skip.
const char* SkipSpace(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    return text;
}

// A text read as "%d" reads it: a signed run of digits after blanks. False when no
// digit stands there or the number does not fit.
bool ReadInt(const char* text, int* value)
{
    text = SkipSpace(text);
    if (*text == '+' && text[1] != '-')
        ++text;
    const char* end = text + std::strlen(text);
    return std::from_chars(text, end, *value).ec == std::errc();
}

// As "%le": strtod in the C locale.
bool ReadReal(const char* text, double* value)
{
    char* end = nullptr;
    const double v = qplatform::parseDoubleClassic(text, &end);
    if (end == text)
        return false;
    *value = v;
    return true;
}

void ReportMemory(vsy_Calc* calc, const char* name)
{
    calc->ierr = SYS_ERROR_MEMORY;
    vsy_ErrorReport(name, SYS_ERROR_MEMORY, "");
}

} // namespace

vsy_Calc* vsy_CalcBegin()
{
    vsy_Calc* calc = static_cast<vsy_Calc*>(vsy_Malloc(sizeof(vsy_Calc)));
    vsy_Calc_Construct(calc);
    if (calc && calc->ierr) {
        vsy_CalcEnd(calc);
        return nullptr;
    }
    return calc;
}

void vsy_Calc_Construct(vsy_Calc* calc)
{
    if (!calc) {
        vsy_ErrorReport("Calc", SYS_ERROR_MEMORY, "Creation Failure");
        return;
    }
    calc->ierr = 0;
    calc->mode = 1;
    calc->numtokens = 0;
    calc->last = -1;
    calc->state = 0;
    calc->slots = vsy_ListBegin();
    calc->tokens = vsy_ListBegin();
    calc->postfix = vsy_ListBegin();
    calc->stack = vsy_StackBegin();
    if (!calc->slots || !calc->tokens || !calc->postfix || !calc->stack) {
        calc->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("Calc", SYS_ERROR_MEMORY, "Creation Failure");
    }
}

void vsy_Calc_Destruct(vsy_Calc* calc)
{
    if (calc->slots) {
        int n = -1;
        vsy_ListMaxIndex(calc->slots, &n);
        for (int i = 0; i <= n; ++i) {
            vsy_CalcToken* token = TokenAt(calc->slots, i);
            vsy_Free(token->text);
            vsy_Free(token);
        }
    }
    vsy_ListEnd(calc->slots);
    vsy_ListEnd(calc->tokens);
    vsy_ListEnd(calc->postfix);
    vsy_StackEnd(calc->stack);
    calc->slots = nullptr;
    calc->tokens = nullptr;
    calc->postfix = nullptr;
    calc->stack = nullptr;
    calc->numtokens = 0;
    calc->last = -1;
}

void vsy_CalcEnd(vsy_Calc* calc)
{
    if (!calc)
        return;
    vsy_Calc_Destruct(calc);
    vsy_Free(calc);
}

void vsy_CalcDef(vsy_Calc* calc, int mode)
{
    if (mode != 1 && mode != 2) {
        calc->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf("vsy_CalcDef", SYS_ERROR_ENUM, "type= %d", mode);
        return;
    }
    calc->mode = mode;
}

void vsy_CalcClear(vsy_Calc* calc)
{
    vsy_ListClear(calc->tokens);
    vsy_ListClear(calc->postfix);
    EmptyStack(calc);
    calc->numtokens = 0;
    calc->last = -1;
    calc->state = 0;
}

void vsy_CalcSetToken(vsy_Calc* calc, int code, int ivalue, double dvalue, const char* text)
{
    static const char* const name = "vsy_CalcSetToken";
    if (code < 1 || code > kNoEntry) {
        calc->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", code);
        return;
    }
    // Token records are kept for the expressions that follow, so that a Clear and a new
    // expression allocate nothing.
    vsy_CalcToken* token = TokenAt(calc->slots, calc->numtokens);
    if (!token) {
        token = static_cast<vsy_CalcToken*>(vsy_Malloc(sizeof(vsy_CalcToken)));
        if (!token) {
            ReportMemory(calc, name);
            return;
        }
        token->text = nullptr;
        token->textsize = 0;
        vsy_ListInsert(calc->slots, calc->numtokens, token);
        if (vsy_ObjectError(calc->slots)) {
            vsy_Free(token);
            ReportMemory(calc, name);
            return;
        }
    }
    token->code = code;
    token->ivalue = code == VSY_CALC_INTEGER ? ivalue : 0;
    token->dvalue = code == VSY_CALC_REAL ? dvalue : 0.0;
    if (code == VSY_CALC_TEXT && !SetText(token, text ? text : "", text ? std::strlen(text) : 0)) {
        ReportMemory(calc, name);
        return;
    }
    vsy_ListInsert(calc->tokens, calc->numtokens, token);
    if (vsy_ObjectError(calc->tokens)) {
        ReportMemory(calc, name);
        return;
    }
    if (calc->mode == 2 && !Append(calc->postfix, token)) {
        vsy_ListRemove(calc->tokens, calc->numtokens);
        ReportMemory(calc, name);
        return;
    }
    calc->last = calc->numtokens;
    ++calc->numtokens;
}

void vsy_CalcTerm(vsy_Calc* calc)
{
    static const char* const name = "vsy_CalcTerm";
    if (calc->mode == 1) {
        vsy_ListClear(calc->postfix);
        if (!Convert(calc)) {
            ReportMemory(calc, name);
            return;
        }
    }
    if (calc->state == 0 && !Evaluate(calc)) {
        ReportMemory(calc, name);
        return;
    }
    if (calc->state != 0) {
        calc->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReport(name, SYS_ERROR_COMPUTE, kIllegal);
    }
}

void vsy_CalcGetEvalType(vsy_Calc* calc, int* type)
{
    const vsy_CalcToken* result = Result(calc);
    if (!result) {
        calc->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReport("vsy_CalcGetEvalType", SYS_ERROR_COMPUTE, kIllegal);
        return;
    }
    *type = result->code;
}

int vsy_CalcGetResult(vsy_Calc* calc, int type, int* ivalue, double* dvalue, char* text, int textsize)
{
    static const char* const name = "vsy_CalcGetResult";
    if (type < VSY_CALC_INTEGER || type > VSY_CALC_TEXT) {
        calc->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(name, SYS_ERROR_ENUM, "type= %d", type);
        return 0;
    }
    const vsy_CalcToken* result = Result(calc);
    if (!result) {
        calc->ierr = SYS_ERROR_COMPUTE;
        vsy_ErrorReport(name, SYS_ERROR_COMPUTE, kIllegal);
        return 0;
    }
    if (type == VSY_CALC_INTEGER) {
        if (result->code == VSY_CALC_INTEGER)
            *ivalue = result->ivalue;
        else if (result->code == VSY_CALC_REAL)
            Truncate(result->dvalue, ivalue);
        else
            ReadInt(result->text, ivalue);
        return 0;
    }
    if (type == VSY_CALC_REAL) {
        if (result->code == VSY_CALC_INTEGER)
            *dvalue = result->ivalue;
        else if (result->code == VSY_CALC_REAL)
            *dvalue = result->dvalue;
        else
            ReadReal(result->text, dvalue);
        return 0;
    }
    if (result->code == VSY_CALC_TEXT) {
        const std::size_t length = std::strlen(result->text);
        if (text && textsize > 0)
            vsy_StringCopyN(result->text, text, textsize);
        return static_cast<int>(length > INT_MAX ? INT_MAX : length);
    }
    if (result->code == VSY_CALC_REAL)
        *dvalue = result->dvalue;
    char buffer[64];
    const int length = FormatNumber(result, buffer, sizeof(buffer));
    if (text && textsize > 0)
        vsy_StringCopyN(buffer, text, textsize);
    return length;
}
