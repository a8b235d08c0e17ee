/*
 * Copies text between the library string and the component string, using the library string's
 * stored length rather than searching for a terminator.
 */
#include "MorUnstructGrid/StrConvert.h"

namespace mor {
namespace ug {

mor::Str toStr(const WqString& text)
{
    const wchar_t* p = text.GetPtr();
    if (!p)
        return mor::Str();
    return mor::Str(std::wstring(p, static_cast<std::size_t>(text.GetLengthConst())));
}

WqString toWqString(const mor::Str& text)
{
    WqString out;
    out.Set(text.c_str(), static_cast<int>(text.size()));
    return out;
}

} // namespace ug
} // namespace mor
