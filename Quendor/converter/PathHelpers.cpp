/*
 * Splits paths on the later of '\\' and '/'. The name, extension and folder helpers cut the wide
 * text at that position and strip double quotes.
 */
#include "Quendor/converter/PathHelpers.h"

#include "Quendor/converter/ConsoleLines.h"
#include "platform/os/qpFileNames.h"

namespace {

const std::size_t NPOS = std::wstring::npos;

std::wstring withoutQuotes(std::wstring text)
{
    std::wstring result;
    result.reserve(text.size());
    // Every '"' is dropped, wherever it stands in the text.
    for (wchar_t c : text)
    {
        if (c != L'"')
            result.push_back(c);
    }
    return result;
}

} // namespace

std::size_t lastSeparator(const std::wstring& path)
{
    return path.find_last_of(L"\\/");
}

mor::Str fileName(const mor::Str& path, bool keepExtension)
{
    const std::wstring p = path.toStdWString();
    const std::size_t separator = lastSeparator(p);
    // E.g. "C:\\a/b.tar.gz" cuts after '/', giving "b.tar.gz"; without keepExtension it becomes
    // "b.tar".
    std::wstring name = withoutQuotes(separator == NPOS ? p : p.substr(separator + 1));
    if (!keepExtension)
    {
        const std::size_t dot = name.rfind(L'.');
        if (dot != NPOS)
            name.erase(dot);
    }
    return mor::Str(name);
}

mor::Str fileExtension(const mor::Str& path)
{
    // The dot is searched in the file-name part only, so "dir.x/file" has no extension.
    const std::wstring name = fileName(path, true).toStdWString();
    const std::size_t dot = name.rfind(L'.');
    return dot == NPOS ? mor::Str() : mor::Str(name.substr(dot));
}

mor::Str directoryOf(const mor::Str& path, bool withSeparator)
{
    const std::wstring p = path.toStdWString();
    const std::size_t separator = lastSeparator(p);
    if (separator == NPOS)
        return withSeparator ? mor::Str("./") : mor::Str();
    // E.g. "out/res.qelm" gives "out" or "out/"; quotes are removed after cutting.
    return mor::Str(withoutQuotes(p.substr(0, withSeparator ? separator + 1 : separator)));
}

bool fileExists(const mor::Str& path)
{
    return qplatform::fileExistsUtf8(bytesOf(path).c_str());
}
