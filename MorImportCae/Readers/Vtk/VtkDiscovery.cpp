// Which files make up a VTK input: the data sets of a collection (.pvd) or of a multi-block
// file (.vtm), and the members of a numbered series (mesh_0.vtu, mesh_1.vtu, ...).
#include <algorithm>
#include <map>
#include <memory>

#include "MorImportCae/Readers/Vtk/VtuReader_p.h"
#include "platform/os/qpDirectory.h"
#include "platform/os/qpFileNames.h"

namespace {

std::wstring lowerW(std::wstring s)
{
    for (wchar_t& c : s)
        if (c >= L'A' && c <= L'Z')
            c = static_cast<wchar_t>(c - L'A' + L'a');
    return s;
}

// The extension of the file-name part (from its last '.'), empty when there is none.
std::wstring extensionOf(const std::wstring& path)
{
    std::size_t slash = path.find_last_of(L"/\\");
    std::size_t dot = path.rfind(L'.');
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return std::wstring();
    return path.substr(dot);
}

// The directory part with its trailing separator; empty when the path has none.
std::wstring directoryOf(const std::wstring& path)
{
    std::size_t slash = path.find_last_of(L"/\\");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

std::wstring trim(const std::wstring& s)
{
    const wchar_t* ws = L" \t\r\n";
    std::size_t b = s.find_first_not_of(ws);
    if (b == std::wstring::npos)
        return std::wstring();
    std::size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::wstring wideOf(const std::string& s)
{
    return std::wstring(vtkxml::wide(s).GetPtr());
}

} // namespace

WqString VtkXmlFile::pvdContentExtension(const WqString& fileName)
{
    VtkXmlFile file(fileName);
    if (!file.parse())
        return WqString(L"");
    VtkXmlElement* root = file.rootElement();
    if (!root) {
        file.m_logger->error(gzn::String("VtkXmlFile::pvdContentExtension() - No root element found in file %1")
                                 .arg(gzn::String(fileName.GetPtr())),
                             GZN_CODE_LOCATION);
        return WqString(L"");
    }
    VtkXmlElement* collection = root->uniqueChildElement("Collection");
    if (!collection)
        return WqString(L"");
    std::size_t count = collection->childElementCount("DataSet");
    std::wstring kept;
    for (std::size_t i = 0; i < count; ++i) {
        VtkXmlElement* ds = collection->childElement("DataSet", i);
        if (!ds)
            return WqString(L"");
        std::wstring ext = lowerW(extensionOf(wideOf(ds->stringAttribute("file", "N/A"))));
        if (kept.empty())
            kept = ext;
        else if (ext != kept)
            return WqString(L"");
    }
    return WqString(kept.c_str());
}

void VtkXmlFile::findDataSetElements(VtkXmlElement* element, std::vector<VtkXmlElement*>& dataSetElements)
{
    if (!element)
        return;
    for (VtkXmlElement* child : element->childElements()) {
        if (child->name() == "DataSet")
            dataSetElements.push_back(child);
        else if (child->name() == "Block" || child->name() == "Piece")
            // Current writers nest the data sets of a block in "Piece" elements.
            findDataSetElements(child, dataSetElements);
    }
}

bool VtkXmlFile::findVtusInVtm(const WqString& fileName, std::vector<std::wstring>& vtuFiles,
                               std::vector<std::wstring>& partNames)
{
    vtuFiles.clear();
    partNames.clear();
    std::wstring name(fileName.GetPtr());
    // The extension names the kind of file whatever its case (model.VTM is a multi-block file).
    if (lowerW(extensionOf(name)) != L".vtm")
        return false;
    VtkXmlFile file(fileName);
    if (!file.parse() || !file.rootElement())
        return false;
    VtkXmlElement* multi = file.rootElement()->uniqueChildElement("vtkMultiBlockDataSet");
    if (!multi) {
        file.m_logger->error("VTM file must have a unique vtkMultiBlockDataSet element.", GZN_CODE_LOCATION);
        return false;
    }
    std::vector<VtkXmlElement*> dataSets;
    findDataSetElements(multi, dataSets);
    const std::wstring dir = directoryOf(name);
    // The name of an element, read (and cut) once however many data sets it names; N/A when
    // it has none.
    std::map<const VtkXmlElement*, std::wstring> names;
    const auto nameOf = [&names](const VtkXmlElement* element) -> const std::wstring& {
        auto it = names.find(element);
        if (it == names.end()) {
            std::wstring text;
            if (!element || !element->nameAttribute("name", text))
                text = L"N/A";
            it = names.emplace(element, std::move(text)).first;
        }
        return it->second;
    };
    for (std::size_t k = 0; k < dataSets.size(); ++k) {
        VtkXmlElement* ds = dataSets[k];
        VtkXmlElement* parent = ds->parent();
        std::wstring part = L"Part " + std::to_wstring(k + 1);
        if (parent && parent->name() == "Block") {
            if (nameOf(parent) != L"N/A")
                part = nameOf(parent);
        } else if (parent && parent->name() == "Piece") {
            // A data set nested in a block's "Piece": named by the piece, else by its block
            // and its position there, so that the parts of one block stay apart.
            VtkXmlElement* block = parent->parent();
            const std::wstring& pieceName = nameOf(parent);
            const std::wstring& blockName = block && block->name() == "Block" ? nameOf(block) : nameOf(nullptr);
            if (pieceName != L"N/A")
                part = pieceName;
            else if (blockName != L"N/A")
                part = block->childElementCount("Piece") > 1
                           ? vtkxml::fittedName(blockName, L" " + std::to_wstring(parent->index() + 1))
                           : blockName;
        } else if (ds->hasAttribute("name"))
            ds->nameAttribute("name", part);
        if (!ds->fileAttributeFits())
            return false;
        std::string fileAttr = ds->stringAttribute("file", "N/A");
        if (fileAttr == "N/A") {
            file.m_logger->error("DataSet elements containing datasets must have a file attribute.", GZN_CODE_LOCATION);
            return false;
        }
        std::wstring path = dir + trim(wideOf(fileAttr));
        // Paths we compose use '/'; a writer's backslashes are separators as well.
        for (wchar_t& c : path)
            if (c == L'\\')
                c = L'/';
        vtuFiles.push_back(path);
        partNames.push_back(trim(part));
    }
    return true;
}

bool VtkXmlFile::findSeriesFiles(const WqString& fileName, std::map<std::int64_t, std::wstring>& stateIndexAndFiles)
{
    stateIndexAndFiles.clear();
    std::wstring name(fileName.GetPtr());
    std::wstring ext = extensionOf(name);
    std::wstring lext = lowerW(ext);
    if (lext != L".vtu" && lext != L".vtm")
        return false;
    const std::wstring dir = directoryOf(name);
    const std::wstring base = name.substr(dir.size(), name.size() - dir.size() - ext.size());
    // Only the file name's own '_' counts; an underscore in a folder name does not.
    std::size_t us = base.rfind(L'_');
    const std::wstring prefix = us == std::wstring::npos ? base : base.substr(0, us + 1);
    std::vector<std::string> entries;
    if (!qplatform::listDirectoryUtf8(vtkxml::utf8Name(WqString(dir.c_str())).c_str(), entries))
        return false;
    // The same order on every system.
    std::sort(entries.begin(), entries.end());
    std::int64_t nextKey = 0;
    for (const std::string& entry : entries) {
        std::wstring found(qplatform::decodeFileNameUtf8(entry.c_str()));
        if (found.size() < prefix.size() + ext.size() || found.compare(0, prefix.size(), prefix) != 0 ||
            found.compare(found.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        if (us == std::wstring::npos) {
            stateIndexAndFiles.emplace(nextKey++, dir + found);
            continue;
        }
        std::wstring number = found.substr(prefix.size(), found.size() - prefix.size() - ext.size());
        bool digits = !number.empty() && number.size() <= 18;
        for (wchar_t c : number)
            if (c < L'0' || c > L'9')
                digits = false;
        if (!number.empty() && number[0] == L'-') {
            stateIndexAndFiles.clear();
            return false;
        }
        if (!digits)
            continue;  // not a member of the series (mesh_x.vtu)
        std::int64_t key = std::stoll(number);
        stateIndexAndFiles.emplace(key, dir + found);
    }
    return stateIndexAndFiles.size() > 1;
}
