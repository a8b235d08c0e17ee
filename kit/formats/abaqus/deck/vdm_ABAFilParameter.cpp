// *PARAMETER: named values defined by expressions ('h = w * 3'), evaluated by the kit's
// calculator over the parameters defined before (their names were replaced by their values
// when the line was read), so that a name may also be redefined from its own value. The
// line reader puts the values in place of '<h>' in later keyword values and data fields.
#include <cstring>

#include "kit/formats/abaqus/deck/vdm_ABAFilKeyword.h"
#include "kit/formats/abaqus/deck/vdm_ABAInp.h"
#include "kit/maths/vsy_Calc.h"
#include "kit/system/vsy_Error.h"

namespace {

// The calculator's function codes of the names an expression may call.
const char* const kFunctions[] = {"abs", "acos", "asin", "atan", "cos", "log", "log10",
                                  "pow", "sin", "sqrt", "tan", "int", "float", "str"};
enum { kFirstFunction = 13 };

int FunctionCode(const char* name)
{
    for (int k = 0; k < static_cast<int>(sizeof kFunctions / sizeof kFunctions[0]); ++k)
        if (std::strcmp(name, kFunctions[k]) == 0)
            return kFirstFunction + k;
    return 0;
}

// Evaluates the tokens of a definition line after "name =" and defines the name with the
// result; false when the expression has no value or the value cannot be kept.
bool Define(vdm_ABAFil* fil, vsy_Calc* calc)
{
    vdm_ABAInp* inp = fil->inp;
    const int n = vdm_ABAInpNumFields(inp);
    vsy_CalcClear(calc);
    for (int i = 2; i < n; ++i) {
        const int kind = vdm_ABAInpFieldType(inp, i);
        const char* text = vdm_ABAInpFieldText(inp, i);
        // A quoted text is a string even when it spells a function's name.
        const int function = kind == VDM_ABAINP_TOK_NAME && !inp->slots[i].quoted ? FunctionCode(text) : 0;
        if (function != 0)
            vsy_CalcSetToken(calc, function, 0, 0.0, nullptr);
        else
            vsy_CalcSetToken(calc, kind, vdm_ABAInpFieldInt(inp, i), vdm_ABAInpFieldReal(inp, i), text);
    }
    vsy_CalcTerm(calc);
    int type = 0;
    if (vsy_ObjectError(calc) != 0)
        return false;
    vsy_CalcGetEvalType(calc, &type);
    if (vsy_ObjectError(calc) != 0)
        return false;
    int integer = 0;
    double real = 0.0;
    char text[VDM_ABAINP_PARAMTEXT] = "";
    const int length = vsy_CalcGetResult(calc, type, &integer, &real, text, sizeof text);
    // A text the parameter cannot hold whole is not cut.
    if (vsy_ObjectError(calc) != 0 || length >= static_cast<int>(sizeof text))
        return false;
    vdm_ABAInpDefParam(inp, vdm_ABAInpFieldText(inp, 0), type, integer, real, text);
    return vsy_ObjectError(inp) == 0;
}

} // namespace

void vdm_ABAFil_kwPARAMETER(vdm_ABAFil* fil, int)
{
    const int params = vdm_ABAFil_NumParams(fil);
    for (int i = 0; i < params; ++i)
        vdm_ABAFil_NoteParam(fil, i);
    vdm_ABAFil* root = vdm_ABAFil_Root(fil);
    if (!root->calc && !(root->calc = vsy_CalcBegin())) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_ABAFilOpen", SYS_ERROR_MEMORY, "Calculator");
        return;
    }
    vdm_ABAInp* inp = fil->inp;
    for (;;) {
        int status = VDM_ABAINP_ERROR;
        vdm_ABAInpReadData(inp, VDM_ABAINP_EXPR, &status);
        if (status == VDM_ABAINP_ERROR && inp->ierr == 0 && (inp->deck.file || inp->dataCurrent)) {
            // A line that is no expression: the values it was meant to define are unknown.
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
        if (status != VDM_ABAINP_DATA)
            return;
        const int n = vdm_ABAInpNumFields(inp);
        if (n == 0)
            continue; // a blank line between definitions
        // "name = expression"; anything else, or an expression without a value that the
        // parameter can keep, leaves the later references without a value: refused.
        if (n < 3 || vdm_ABAInpFieldType(inp, 0) != VDM_ABAINP_TOK_NAME ||
            vdm_ABAInpFieldType(inp, 1) != VDM_ABAINP_TOK_NAME || inp->slots[1].quoted ||
            std::strcmp(vdm_ABAInpFieldText(inp, 1), "=") != 0 ||
            !Define(fil, root->calc)) {
            vdm_ABAFil_Report(fil, VDM_ABAFIL_BADVALUE, nullptr);
            return;
        }
    }
}
