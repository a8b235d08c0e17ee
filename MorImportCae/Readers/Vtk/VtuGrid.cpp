// One VTK unstructured-grid file held as its element tree with one Piece per "Piece" element:
// the structure is checked when the file is opened, the numbers are decoded per request.
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/base/WqElementType.h"
#include "MorImportCae/Readers/Vtk/VtuReader_p.h"

namespace {

constexpr int kPolyhedronVtkType = 42;
// Counts handed to the reader-side containers are ints.
constexpr std::uint64_t kMaxCount = static_cast<std::uint64_t>(INT_MAX);

gzn::String gs(const WqString& s)
{
    return gzn::String(s.GetPtr());
}

} // namespace

// Maps a VTK cell-type code to the grid library's element type number. Any code not listed falls
// to 21, which the callers in this file treat as an unsupported cell and refuse.
int UnstructuredGrid::elementTypeFromVtkCellType(std::int64_t vtkType)
{
    switch (vtkType) {
    case 0: return 22;
    case 1: return 17;
    case 3: return 0;
    case 5: return 2;
    case 9: return 4;
    case 10: return 7;
    case 12: return 9;
    case 13: return 11;
    case 14: return 18;
    case 21: return 1;
    case 22: return 3;
    case 23: return 5;
    case 24: return 8;
    case 25: return 10;
    case 26: return 12;
    case 27: return 19;
    case 28: return 6;
    case 42: return 20;
    default: return 21;
    }
}

// ---------------------------------------------------------------------------------------------
// Piece

Piece::Piece(VtkXmlElement* element) : m_element(element), m_logger(vtkxml::vtkLogger()) {}

// Checks the Piece's structure and keeps pointers to its arrays; no numeric data is decoded here.
// It also records the point and cell counts and registers every PointData and CellData array as a
// result. Later reads rely on the element pointers stored here, so this must succeed before any
// read method is called.
bool Piece::parseElement()
{
    VtkXmlElement* points = m_element->uniqueChildElement("Points");
    if (!points) {
        m_logger->error("Error reading Vtu file: \"Points\" Xml element not found or not unique.", GZN_CODE_LOCATION);
        return false;
    }
    // The Points element must have exactly one DataArray, and that array must declare three
    // components. A missing attribute gives -1 and is refused the same way as any other count.
    VtkXmlElement* pointArray = points->uniqueChildElement("DataArray");
    if (!pointArray) {
        m_logger->error("Error reading Vtu file: \"Points\" Xml element does not have a \"DataArray\" child element or it is not unique.",
                        GZN_CODE_LOCATION);
        return false;
    }
    int comps = pointArray->intAttribute("NumberOfComponents", -1);
    if (comps != 3) {
        m_logger->error(gzn::String("Error reading Vtu file: invalid point component count. Expected 3 found %1.").arg(comps),
                        GZN_CODE_LOCATION);
        return false;
    }
    VtkXmlElement* cells = m_element->uniqueChildElement("Cells");
    if (!cells) {
        m_logger->error("Error reading Vtu file: \"Cells\" Xml element not found or not unique.", GZN_CODE_LOCATION);
        return false;
    }
    VtkXmlElement* connectivity = nullptr;
    VtkXmlElement* offsets = nullptr;
    VtkXmlElement* types = nullptr;
    VtkXmlElement* faces = nullptr;
    VtkXmlElement* faceOffsets = nullptr;
    // Only DataArray children of Cells are looked at, and their Name must be one of the five known
    // names; any other name fails the whole piece. If a name appears twice, the later array wins.
    for (VtkXmlElement* child : cells->childElements()) {
        if (child->name() != "DataArray")
            continue;
        std::string name = child->stringAttribute("Name", "");
        if (name == "connectivity")
            connectivity = child;
        else if (name == "offsets")
            offsets = child;
        else if (name == "types")
            types = child;
        else if (name == "faces")
            faces = child;
        else if (name == "faceoffsets")
            faceOffsets = child;
        else {
            m_logger->error(gzn::String("Error reading Vtu file: unexpected child element %1 in \"Cells\" Xml element.")
                                .arg(name.c_str()),
                            GZN_CODE_LOCATION);
            return false;
        }
    }
    // The faces and faceoffsets arrays are optional here. They are only required, by
    // appendPolyhedronData, once a piece turns out to hold polyhedra.
    if (!connectivity || !offsets || !types)
        return false;
    // A missing attribute gives -1, which the check below refuses.
    m_numberOfPoints = m_element->int64Attribute("NumberOfPoints", -1);
    m_numberOfCells = m_element->int64Attribute("NumberOfCells", -1);
    // Counts that no container can hold (or that are missing) are refused here, not later.
    if (m_numberOfPoints < 0 || m_numberOfCells < 0 || static_cast<std::uint64_t>(m_numberOfPoints) > kMaxCount ||
        static_cast<std::uint64_t>(m_numberOfCells) > kMaxCount) {
        m_logger->error(gzn::String("Error reading Vtu file: invalid piece size (%1 points, %2 cells).")
                            .arg(static_cast<long long>(m_numberOfPoints))
                            .arg(static_cast<long long>(m_numberOfCells)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // A count beyond what the file can hold is refused before anything is sized from it.
    const std::uint64_t maxItems = m_element->file()->maxItemCount();
    // Each point carries three values, so the point count is compared against a third of the
    // file's item limit.
    if (static_cast<std::uint64_t>(m_numberOfPoints) > maxItems / 3 ||
        static_cast<std::uint64_t>(m_numberOfCells) > maxItems) {
        m_logger->error(gzn::String("Error reading Vtu file: the piece declares %1 points and %2 cells, more than the file holds.")
                            .arg(static_cast<long long>(m_numberOfPoints))
                            .arg(static_cast<long long>(m_numberOfCells)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // The polyhedron count is only known after appendCells reads the types array, so it is reset
    // here.
    m_polyhedronCount = 0;
    m_pointsXmlElement = pointArray;
    m_connectivityXmlElement = connectivity;
    m_offsetsXmlElement = offsets;
    m_typesXmlElement = types;
    m_faceConnectivityXmlElement = faces;
    m_faceOffsetsXmlElement = faceOffsets;
    // Only these two result containers are cleared on a re-parse. The per-array maps below are
    // keyed by element pointer and are overwritten for each registered array.
    m_resultElements.clear();
    m_resultElementByName.clear();
    // Point arrays are visited before cell arrays, so in resultNames every point result comes
    // ahead of every cell result, each group in document order.
    for (const char* dataName : {"PointData", "CellData"}) {
        ResultMapping mapping = std::string(dataName) == "PointData" ? ResultMappingPoints : ResultMappingCells;
        for (VtkXmlElement* data : m_element->childElements()) {
            if (data->name() != dataName)
                continue;
            for (VtkXmlElement* array : data->childElements()) {
                if (array->name() != "DataArray")
                    continue;
                int count = array->intAttribute("NumberOfComponents", 1);
                if (count < 1) {
                    m_logger->error("Error reading Vtu file: number of components must be greater than 0 \"DataArray\" Xml element.",
                                    GZN_CODE_LOCATION);
                    return false;
                }
                // This checks count * items <= maxItems by division, so the product itself is
                // never formed. For example, with maxItems 1000 and 100 cells, a 20-component
                // array fails because 20 > 1000 / 100 = 10.
                const std::uint64_t items =
                    static_cast<std::uint64_t>(mapping == ResultMappingCells ? m_numberOfCells : m_numberOfPoints);
                if (static_cast<std::uint64_t>(count) > maxItems || (items > 0 && static_cast<std::uint64_t>(count) > maxItems / items)) {
                    m_logger->error(gzn::String("Error reading Vtu file: data array %1 declares %2 components, more than the file holds.")
                                        .arg(array->stringAttribute("Name", "").c_str())
                                        .arg(count),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                // Arrays with too many components are skipped with a warning rather than failing
                // the file. They are never registered, so they do not appear as results.
                if (count > vtkxml::kMaxSplitComponents) {
                    m_logger->warning(gzn::String("Warning while reading Vtu file: data array %1 has %2 components; arrays of more than %3 components are not converted.")
                                          .arg(array->stringAttribute("Name", "").c_str())
                                          .arg(count)
                                          .arg(vtkxml::kMaxSplitComponents),
                                      GZN_CODE_LOCATION);
                    continue;
                }
                m_resultElements.push_back(array);
                // emplace keeps the first array for a repeated result name. m_resultElements still
                // lists both arrays, so the name appears twice in resultNames.
                m_resultElementByName.emplace(resultNameFromXmlDataArrayElement(array).GetPtr(), array);
                m_resultMappings[array] = mapping;
                m_resultComponentCounts[array] = count;
                WqStringArray names;
                // The attributes ComponentName0 through ComponentName(count-1) are read. The
                // default "N/A" marks an attribute as absent.
                for (int c = 0; c < count; ++c) {
                    char key[32];
                    std::snprintf(key, sizeof key, "ComponentName%d", c);
                    std::string value = array->stringAttribute(key, "N/A");
                    if (value != "N/A")
                        names.Add(vtkxml::wide(value));
                }
                // Names are kept only when all of them are present. A partial set is dropped, so
                // callers either get exactly count names or an empty array.
                if (names.GetCount() > 0 && names.GetCount() != count) {
                    m_logger->warning(gzn::String("Warning while reading Vtu file: component names were found but their number did not match the number of components in \"DataArray\" Xml element %1. Names are being cleared.")
                                          .arg(array->name().c_str()),
                                      GZN_CODE_LOCATION);
                    names = WqStringArray();
                }
                m_resultComponentNames[array] = names;
            }
        }
    }
    return true;
}

// Appends the parent's kind to the array's Name, so equal names under PointData and CellData stay
// distinct. For example, "T" under PointData becomes "T [point]".
WqString Piece::resultNameFromXmlDataArrayElement(VtkXmlElement* element) const
{
    std::string name = element->stringAttribute("Name", "Name N/A");
    if (element->parent() && element->parent()->name() == "PointData")
        name += " [point]";
    else if (element->parent() && element->parent()->name() == "CellData")
        name += " [cell]";
    return vtkxml::wide(name);
}

std::vector<WqString> Piece::resultNames() const
{
    std::vector<WqString> names;
    names.reserve(m_resultElements.size());
    for (VtkXmlElement* e : m_resultElements)
        names.push_back(resultNameFromXmlDataArrayElement(e));
    return names;
}

// Looks the name up in the map built by parseElement. It returns nullptr for an unknown name or
// for an array skipped because of its component count.
VtkXmlElement* Piece::dataArrayElementForResult(const WqString& name) const
{
    const auto it = m_resultElementByName.find(name.GetPtr());
    return it == m_resultElementByName.end() ? nullptr : it->second;
}

// The three getters below share one pattern: look up the element, log and return a sentinel when
// it is absent, otherwise read the per-element map. The sentinels are ResultMappingUnknown, -1 and
// an empty array.
ResultMapping Piece::resultMapping(const WqString& name) const
{
    VtkXmlElement* e = dataArrayElementForResult(name);
    if (!e) {
        m_logger->error(gzn::String("Error reading Vtu file: Xml element for result %1 not found").arg(gs(name)),
                        GZN_CODE_LOCATION);
        return ResultMappingUnknown;
    }
    return m_resultMappings.at(e);
}

int Piece::resultComponentCount(const WqString& name) const
{
    VtkXmlElement* e = dataArrayElementForResult(name);
    if (!e) {
        m_logger->error(gzn::String("Error reading Vtu file: Xml element for result %1 not found").arg(gs(name)),
                        GZN_CODE_LOCATION);
        return -1;
    }
    return m_resultComponentCounts.at(e);
}

WqStringArray Piece::resultComponentNames(const WqString& name) const
{
    VtkXmlElement* e = dataArrayElementForResult(name);
    if (!e) {
        m_logger->error(gzn::String("Error reading Vtu file: Xml element for result %1 not found").arg(gs(name)),
                        GZN_CODE_LOCATION);
        return WqStringArray();
    }
    return m_resultComponentNames.at(e);
}

// Decodes the piece's 3 * numberOfPoints doubles into out, which must have room for them. A piece
// with no points writes nothing and succeeds.
bool Piece::readPoints(double* out)
{
    if (m_numberOfPoints == 0)
        return true;
    std::uint64_t n = static_cast<std::uint64_t>(m_numberOfPoints);
    std::unique_ptr<DataArray> array(DataArray::create(m_pointsXmlElement, 3 * n));
    return array && array->readDoubles(out);
}

// Appends this piece's cell type codes and per-cell node counts to the shared vectors and reports
// the length of its connectivity. It also counts the polyhedra, which appendPolyhedronData and
// fillGeometry read afterwards.
bool Piece::appendCells(std::vector<std::uint32_t>& cellTypes, std::vector<std::uint32_t>& nodeCounts,
                        std::uint64_t& connectivityCount)
{
    m_polyhedronCount = 0;
    connectivityCount = 0;
    const std::uint64_t n = static_cast<std::uint64_t>(m_numberOfCells);
    if (n == 0)
        return true;
    // The types array is decoded in full before any vector grows. Each item must convert to an
    // unsigned integer.
    std::unique_ptr<DataArray> types(DataArray::create(m_typesXmlElement, n));
    if (!types || !types->read())
        return false;
    const std::size_t typeBase = cellTypes.size();
    cellTypes.resize(typeBase + n);
    for (std::uint64_t k = 0; k < n; ++k) {
        bool ok = false;
        std::uint32_t t = types->itemToUInt(k, &ok);
        if (!ok) {
            cellTypes.clear();
            return false;
        }
        cellTypes[typeBase + k] = t;
        if (t == kPolyhedronVtkType)
            ++m_polyhedronCount;
    }
    // The types array is released early so that its decoded buffer and the offsets buffer are not
    // held at the same time.
    types.reset();
    const std::size_t countBase = nodeCounts.size();
    nodeCounts.resize(countBase + n);
    std::uint64_t s = 0;
    // Polyhedra have no fixed node count, so when any polyhedron is present the counts come from
    // the offsets array instead. The offsets hold running end positions, so each cell's count is
    // the difference from the previous offset.
    if (m_polyhedronCount > 0) {
        std::unique_ptr<DataArray> offsets(DataArray::create(m_offsetsXmlElement, n));
        if (!offsets || !offsets->read())
            return false;
        std::uint64_t previous = 0;
        for (std::uint64_t k = 0; k < n; ++k) {
            bool ok = false;
            std::uint32_t o = offsets->itemToUInt(k, &ok);
            if (!ok || o < previous) {
                nodeCounts.clear();
                if (ok)
                    m_logger->error("Error reading Vtu file: cell offsets decrease.", GZN_CODE_LOCATION);
                return false;
            }
            // For example, offsets [4, 12, 16] give node counts 4, 8 and 4, and a connectivity
            // length of 16.
            nodeCounts[countBase + k] = static_cast<std::uint32_t>(o - previous);
            previous = o;
        }
        s = previous;
    } else {
        // Without polyhedra the offsets array is not read at all. Each cell's count is the fixed
        // node count of its element type, and the connectivity length is their sum.
        for (std::uint64_t k = 0; k < n; ++k) {
            std::uint32_t vtk = cellTypes[typeBase + k];
            int type = UnstructuredGrid::elementTypeFromVtkCellType(vtk);
            if (type == 21) {
                m_logger->error(gzn::String("Error reading Vtu file: unsupported Vtk element code %1.").arg(vtk),
                                GZN_CODE_LOCATION);
                return false;
            }
            // A negative node count from the library is clamped to zero, so the count cannot wrap
            // around when cast to unsigned.
            std::uint32_t count = static_cast<std::uint32_t>(std::max(0, WqGetElementNodeCount(type)));
            nodeCounts[countBase + k] = count;
            s += count;
        }
    }
    // The total must fit in an int, because the element group's connectivity size is an int.
    if (s > kMaxCount) {
        m_logger->error("Error reading Vtu file: connectivity too large.", GZN_CODE_LOCATION);
        return false;
    }
    connectivityCount = s;
    return true;
}

// Reads count node indices into out and adds nodeOffset to each one. This turns piece-local point
// numbers into indices into the concatenated node array. The count must be the value appendCells
// reported for this piece.
bool Piece::readConnectivity(int* out, std::uint64_t count, std::uint64_t nodeOffset)
{
    if (count == 0)
        return true;
    std::unique_ptr<DataArray> conn(DataArray::create(m_connectivityXmlElement, count));
    if (!conn)
        return false;
    // Converted in one pass into the output, then checked and shifted in a second over it.
    std::uint32_t* values = reinterpret_cast<std::uint32_t*>(out);
    static_assert(sizeof(std::uint32_t) == sizeof(int), "node indices are 32-bit");
    bool converted = true;
    if (!conn->readUInts(values, converted)) {
        if (!converted)
            m_logger->error("Error reading Vtu file: failed conversion to uint for connectivity", GZN_CODE_LOCATION);
        return false;
    }
    conn.reset();
    // Every index is checked against this piece's own point count. The largest value is found
    // first, so the common case needs a single comparison. Only on failure is the first offending
    // position searched for, to report it.
    const std::uint64_t points = static_cast<std::uint64_t>(m_numberOfPoints);
    std::uint32_t largest = 0;
    for (std::uint64_t k = 0; k < count; ++k)
        largest = values[k] > largest ? values[k] : largest;
    if (largest >= points) {
        std::uint64_t k = 0;
        while (values[k] < points)
            ++k;
        m_logger->error(gzn::String("Error reading Vtu file: node index out of bounds (connectitivity item %1)")
                            .arg(static_cast<unsigned long long>(k)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // For example, in a second piece after a first one with 100 points, nodeOffset is 100, so
    // local node 5 becomes 105.
    if (nodeOffset != 0)
        for (std::uint64_t k = 0; k < count; ++k)
            values[k] = static_cast<std::uint32_t>(nodeOffset + values[k]);
    return true;
}

// Appends the polyhedron face data of this piece: one face count per polyhedron, one node count
// per face, and the face node indices shifted by nodeOffset. Polyhedra are emitted in cell order,
// which matches the index numbering that fillGeometry assigns.
bool Piece::appendPolyhedronData(std::vector<std::uint8_t>& facesPerPolyhedron, std::vector<std::uint8_t>& nodesPerFace,
                                 std::vector<int>& faceNodes, std::uint64_t nodeOffset)
{
    const std::uint64_t n = static_cast<std::uint64_t>(m_numberOfCells);
    // A piece without polyhedra adds nothing, whatever the other pieces hold.
    if (m_polyhedronCount == 0 || n == 0)
        return true;
    if (!hasPolyhedronArrays()) {
        m_logger->error("Error reading Vtu file: a piece with polyhedra lacks its \"faces\" or \"faceoffsets\" array.",
                        GZN_CODE_LOCATION);
        return false;
    }
    // In faceoffsets a negative entry marks a cell that is not a polyhedron. A non-negative entry
    // is the end position of that polyhedron's records in the faces array.
    std::unique_ptr<DataArray> offsets(DataArray::create(m_faceOffsetsXmlElement, n));
    if (!offsets || !offsets->read())
        return false;
    std::int64_t faceSize = -1;
    // The faces array length is taken from the last non-negative offset, searching from the back.
    // For example, offsets [-1, 9, -1] give 9.
    for (std::uint64_t k = n; k-- > 0;) {
        bool ok = false;
        std::int32_t o = offsets->itemToInt(k, &ok);
        if (!ok) {
            m_logger->error("Error reading Vtu file: failed to read last item of face offsets array to determine face connectivity size.",
                            GZN_CODE_LOCATION);
            return false;
        }
        if (o >= 0) {
            faceSize = o;
            break;
        }
    }
    if (faceSize < 0) {
        m_logger->error("Error reading Vtu file: failed to determine face connectivity size.", GZN_CODE_LOCATION);
        return false;
    }
    if (faceSize == 0) {
        m_logger->error("Error reading Vtu file: face offsets are not consistent with face connectivity data",
                        GZN_CODE_LOCATION);
        return false;
    }
    std::unique_ptr<DataArray> faces(DataArray::create(m_faceConnectivityXmlElement, static_cast<std::uint64_t>(faceSize)));
    if (!faces || !faces->read())
        return false;
    const std::uint64_t total = static_cast<std::uint64_t>(faceSize);
    const std::uint64_t points = static_cast<std::uint64_t>(m_numberOfPoints);
    std::uint64_t p = 0;
    // Reads the next item of the faces stream and advances p. Reading past the end fails instead
    // of going out of bounds.
    auto readUInt = [&](std::uint32_t& value) -> bool {
        if (p >= total)
            return false;
        bool ok = false;
        value = faces->itemToUInt(p++, &ok);
        return ok;
    };
    // For each polyhedron the stream holds the face count, then for each face its node count
    // followed by that many node indices.
    for (std::uint64_t j = 0; j < n; ++j) {
        bool ok = false;
        std::int32_t offset = offsets->itemToInt(j, &ok);
        if (!ok) {
            m_logger->error(gzn::String("Error reading Vtu file: failed to read face offset for cell %1")
                                .arg(static_cast<unsigned long long>(j)),
                            GZN_CODE_LOCATION);
            return false;
        }
        if (offset < 0)
            continue;
        std::uint32_t faceCount = 0;
        if (!readUInt(faceCount)) {
            m_logger->error(gzn::String("Error reading Vtu file: failed to read face count for polyhedron at cell %1")
                                .arg(static_cast<unsigned long long>(j)),
                            GZN_CODE_LOCATION);
            return false;
        }
        // Face counts and per-face node counts are stored as 8-bit values, so anything above 255
        // is refused.
        if (faceCount > 255) {
            m_logger->error(gzn::String("Error reading Vtu file: polyhedron at cell %1 has %2 faces, more than 255.")
                                .arg(static_cast<unsigned long long>(j))
                                .arg(faceCount),
                            GZN_CODE_LOCATION);
            return false;
        }
        facesPerPolyhedron.push_back(static_cast<std::uint8_t>(faceCount));
        for (std::uint32_t k = 0; k < faceCount; ++k) {
            std::uint32_t nodeCount = 0;
            if (!readUInt(nodeCount)) {
                m_logger->error(gzn::String("Error reading Vtu file: failed to read node count for face #%1 of polyhedron at cell %2")
                                    .arg(k)
                                    .arg(static_cast<unsigned long long>(j)),
                                GZN_CODE_LOCATION);
                return false;
            }
            // The second test makes sure the declared nodes fit in the items still left in the
            // faces array.
            if (nodeCount > 255 || nodeCount > total - p) {
                m_logger->error("Error reading Vtu file: face offsets are not consistent with face connectivity data",
                                GZN_CODE_LOCATION);
                return false;
            }
            nodesPerFace.push_back(static_cast<std::uint8_t>(nodeCount));
            for (std::uint32_t l = 0; l < nodeCount; ++l) {
                std::uint32_t node = 0;
                if (!readUInt(node)) {
                    m_logger->error(gzn::String("Error reading Vtu file: failed to read face node #%1 for face #%2 of polyhedron at cell %3")
                                        .arg(l)
                                        .arg(k)
                                        .arg(static_cast<unsigned long long>(j)),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                if (node >= points) {
                    m_logger->error(gzn::String("Error reading Vtu file: node index out of bounds in the faces of polyhedron at cell %1")
                                        .arg(static_cast<unsigned long long>(j)),
                                    GZN_CODE_LOCATION);
                    return false;
                }
                faceNodes.push_back(static_cast<int>(nodeOffset + node));
            }
        }
        // After one polyhedron, the read position must equal its end offset. For example, 2
        // triangular faces take 1 + 2 * (1 + 3) = 9 items, so the offset must be 9.
        if (p != static_cast<std::uint64_t>(offset)) {
            m_logger->error("Error reading Vtu file: face offsets are not consistent with face connectivity data",
                            GZN_CODE_LOCATION);
            return false;
        }
    }
    return true;
}

// Looks the result up and reports its item count and component count. The count is cells or points
// according to the result's mapping, and found tells whether the name exists.
DataArray* Piece::readResultArray(const WqString& name, std::uint64_t& n, int& c, bool& found)
{
    found = false;
    VtkXmlElement* e = dataArrayElementForResult(name);
    if (!e)
        return nullptr;
    found = true;
    n = static_cast<std::uint64_t>(m_resultMappings.at(e) == ResultMappingCells ? m_numberOfCells : m_numberOfPoints);
    c = m_resultComponentCounts.at(e);
    return nullptr;
}

// The result must have exactly one component. n doubles are decoded into out.
bool Piece::appendScalars(const WqString& name, double* out)
{
    std::uint64_t n = 0;
    int c = 0;
    bool found = false;
    readResultArray(name, n, c, found);
    if (!found)
        return false;
    if (c != 1) {
        m_logger->error(gzn::String("Error reading Vtu file: bad dimension for scalar %1.").arg(gs(name)), GZN_CODE_LOCATION);
        return false;
    }
    if (n == 0)
        return true;
    std::unique_ptr<DataArray> array(DataArray::create(dataArrayElementForResult(name), n));
    return array && array->readDoubles(out);
}

// out must have room for 3 * n doubles, because the grid-level buffer is laid out with width 3.
// Two- and three-component arrays are both accepted.
bool Piece::appendVectors(const WqString& name, double* out)
{
    std::uint64_t n = 0;
    int c = 0;
    bool found = false;
    readResultArray(name, n, c, found);
    if (!found)
        return false;
    if (c != 2 && c != 3) {
        m_logger->error(gzn::String("Error reading Vtu file: bad dimension for vector %1.").arg(gs(name)), GZN_CODE_LOCATION);
        return false;
    }
    if (n == 0)
        return true;
    std::unique_ptr<DataArray> array(DataArray::create(dataArrayElementForResult(name), static_cast<std::uint64_t>(c) * n));
    if (!array || !array->readDoubles(out))
        return false;
    if (c == 3)
        return true;
    // Two components: spread in place from the back, the third component 0.
    for (std::uint64_t t = n; t-- > 0;) {
        const double x = out[2 * t];
        const double y = out[2 * t + 1];
        out[3 * t] = x;
        out[3 * t + 1] = y;
        out[3 * t + 2] = 0.0;
    }
    return true;
}

// Decodes the whole c * n array and writes one chosen component per item. For example, with c = 3
// and component 1, item t = 2 is taken from position 7.
bool Piece::appendVectorComponent(const WqString& name, double* out, int component)
{
    std::uint64_t n = 0;
    int c = 0;
    bool found = false;
    readResultArray(name, n, c, found);
    if (!found)
        return false;
    if (component < 0 || component >= c) {
        m_logger->error(gzn::String("Error reading Vtu file: component index is out of range for result %1.").arg(gs(name)),
                        GZN_CODE_LOCATION);
        return false;
    }
    if (n == 0)
        return true;
    std::unique_ptr<DataArray> array(DataArray::create(dataArrayElementForResult(name), static_cast<std::uint64_t>(c) * n));
    if (!array || !array->read())
        return false;
    for (std::uint64_t t = 0; t < n; ++t)
        out[t] = array->itemToDouble(t * c + component);
    return true;
}

// Writes the Euclidean norm over all c components of each item, whatever c is.
bool Piece::appendVectorMagnitude(const WqString& name, double* out)
{
    std::uint64_t n = 0;
    int c = 0;
    bool found = false;
    readResultArray(name, n, c, found);
    if (!found)
        return false;
    if (n == 0)
        return true;
    std::unique_ptr<DataArray> array(DataArray::create(dataArrayElementForResult(name), static_cast<std::uint64_t>(c) * n));
    if (!array || !array->read())
        return false;
    for (std::uint64_t t = 0; t < n; ++t) {
        double sum = 0;
        for (int k = 0; k < c; ++k) {
            double v = array->itemToDouble(t * c + k);
            sum += v * v;
        }
        out[t] = std::sqrt(sum);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// UnstructuredGrid

UnstructuredGrid::UnstructuredGrid() : m_logger(vtkxml::vtkLogger()) {}

// The grid owns its pieces and the parsed XML file, and frees them here.
UnstructuredGrid::~UnstructuredGrid()
{
    for (Piece* p : m_pieces)
        delete p;
    delete m_xmlFile;
}

// A grid can be opened only once; a second call fails without touching the first file. The parsed
// file is kept even when parsing fails, and the destructor frees it.
bool UnstructuredGrid::open(const WqString& fileName)
{
    if (m_xmlFile)
        return false;
    m_xmlFile = new VtkXmlFile(fileName);
    if (!m_xmlFile->parse()) {
        m_logger->error(gzn::String("Error reading Vtu file %1 : failed to create Xml document.").arg(gs(fileName)),
                        GZN_CODE_LOCATION);
        return false;
    }
    if (!m_xmlFile->rootElement()) {
        m_logger->error(gzn::String("Error reading Vtu file %1 : root Xml element \"VTKFile\" not found.").arg(gs(fileName)),
                        GZN_CODE_LOCATION);
        return false;
    }
    // The name is the file name without its last four characters. For example, "mesh.vtu" gives
    // "mesh", and a name shorter than four characters gives an empty name.
    int len = fileName.GetLengthConst();
    std::wstring w(fileName.GetPtr());
    m_name = WqString(w.substr(0, len >= 4 ? static_cast<std::size_t>(len - 4) : 0).c_str());
    return parseElement();
}

// Builds one Piece per Piece element of the single UnstructuredGrid element. Pieces are parsed in
// document order. It then fills the result table, with ids starting at 1, from the result names
// and the first piece's result details.
bool UnstructuredGrid::parseElement()
{
    VtkXmlElement* root = m_xmlFile ? m_xmlFile->rootElement() : nullptr;
    if (!root)
        return false;
    std::size_t count = root->childElementCount("UnstructuredGrid");
    if (count != 1) {
        m_logger->error(gzn::String("Found %1 \"UnstructuredGrid\" elements in file %2. There must be one and only one of such.")
                            .arg(static_cast<unsigned long long>(count))
                            .arg(gs(m_xmlFile->fileName())),
                        GZN_CODE_LOCATION);
        return false;
    }
    VtkXmlElement* grid = root->childElement("UnstructuredGrid", 0);
    // A re-parse starts from empty pieces and results.
    for (Piece* p : m_pieces)
        delete p;
    m_pieces.clear();
    m_resultInfos.clear();
    m_resultIdByName.clear();
    std::vector<WqString> names;
    std::uint64_t points = 0;
    std::uint64_t cells = 0;
    for (VtkXmlElement* child : grid->childElements()) {
        if (child->name() != "Piece")
            continue;
        // The unique_ptr frees a piece that fails to parse. The first failing piece ends the parse
        // with false, and the pieces accepted before it stay in m_pieces.
        std::unique_ptr<Piece> piece(new Piece(child));
        if (!piece->parseElement())
            return false;
        points += static_cast<std::uint64_t>(piece->numberOfPoints());
        cells += static_cast<std::uint64_t>(piece->numberOfCells());
        // Running totals over all pieces must fit in an int. Later the point and cell totals are
        // cast to int when the library groups are filled.
        if (points > kMaxCount || cells > kMaxCount) {
            m_logger->error("Error reading Vtu file: the grid holds more points or cells than can be converted.",
                            GZN_CODE_LOCATION);
            return false;
        }
        names = piece->resultNames();
        m_pieces.push_back(piece.release());
    }
    // A grid with no pieces is accepted and has no results.
    if (m_pieces.empty())
        return true;
    Piece* first = m_pieces.front();
    // Only the first kMaxResultsPerGrid names become results. The rest are dropped with a warning.
    if (names.size() > static_cast<std::size_t>(vtkxml::kMaxResultsPerGrid)) {
        m_logger->warning(gzn::String("Warning while reading Vtu file %1: it holds %2 data arrays; those past the first %3 are not converted.")
                              .arg(gs(m_xmlFile->fileName()))
                              .arg(static_cast<unsigned long long>(names.size()))
                              .arg(vtkxml::kMaxResultsPerGrid),
                          GZN_CODE_LOCATION);
        names.resize(static_cast<std::size_t>(vtkxml::kMaxResultsPerGrid));
    }
    // Ids are index + 1. resultInfoById relies on this and maps id back to index id - 1.
    for (std::size_t i = 0; i < names.size(); ++i) {
        ResultInfo info;
        info.id = static_cast<int>(i + 1);
        info.name = names[i];
        info.mapping = first->resultMapping(names[i]);
        info.componentCount = first->resultComponentCount(names[i]);
        info.componentNames = first->resultComponentNames(names[i]);
        // A name whose details cannot be found in the first piece ends the parse with false.
        if (info.mapping == ResultMappingUnknown)
            return false;
        m_resultInfos.push_back(info);
        m_resultIdByName.emplace(info.name.GetPtr(), info.id);
    }
    return true;
}

Piece* UnstructuredGrid::piece(std::size_t index) const
{
    return index < m_pieces.size() ? m_pieces[index] : nullptr;
}

// pointCount and cellCount add up the pieces' counts on every call, without caching.
std::uint64_t UnstructuredGrid::pointCount() const
{
    std::uint64_t n = 0;
    for (const Piece* p : m_pieces)
        n += static_cast<std::uint64_t>(p->numberOfPoints());
    return n;
}

std::uint64_t UnstructuredGrid::cellCount() const
{
    std::uint64_t n = 0;
    for (const Piece* p : m_pieces)
        n += static_cast<std::uint64_t>(p->numberOfCells());
    return n;
}

ResultInfo UnstructuredGrid::resultInfo(std::size_t index) const
{
    return index < m_resultInfos.size() ? m_resultInfos[index] : ResultInfo();
}

ResultInfo UnstructuredGrid::resultInfoById(int id) const
{
    if (id < 1 || static_cast<std::size_t>(id) > m_resultInfos.size())
        return ResultInfo();
    return m_resultInfos[static_cast<std::size_t>(id) - 1];
}

int UnstructuredGrid::resultInfoIdFromName(const WqString& name) const
{
    const auto it = m_resultIdByName.find(name.GetPtr());
    return it == m_resultIdByName.end() ? -1 : it->second;
}

// A result counts as missing if any field fails: a negative id, no components, an empty name or an
// unknown mapping.
bool UnstructuredGrid::resultIsMissing(const ResultInfo& info) const
{
    return info.id < 0 || info.componentCount <= 0 || info.name.IsEmpty() || info.mapping == ResultMappingUnknown;
}

// Returns the cell total for cell results and the point total for point results, or 0 after
// logging when the id is not valid.
std::uint64_t UnstructuredGrid::resultNumItems(int resultId) const
{
    ResultInfo info = resultInfoById(resultId);
    if (resultIsMissing(info)) {
        m_logger->error(gzn::String("Invalid result info (id: %1)").arg(resultId), GZN_CODE_LOCATION);
        return 0;
    }
    return info.mapping == ResultMappingCells ? cellCount() : pointCount();
}

// Reads every piece's points into one buffer, in piece order. The buffer is handed to the node
// group, which takes it over. Returns nullptr when the total is too large or any piece fails.
QelRNodeGroup* UnstructuredGrid::readNodeGroup()
{
    const std::uint64_t count = pointCount();
    if (count > kMaxCount)
        return nullptr;
    std::unique_ptr<QelRNodeGroup> group(new QelRNodeGroup());
    if (count == 0)
        return group.release();
    // Written over at once: no zero-filled pass. From the C allocator, so that the grid's
    // node array can take the buffer over instead of copying it.
    vtkxml::MallocBuffer<double> points(3 * count);
    std::uint64_t base = 0;
    for (Piece* p : m_pieces) {
        // Each piece writes at three times the number of points before it. For example, after a
        // 10-point piece the second piece starts at index 30.
        if (!p->readPoints(points.get() + 3 * base))
            return nullptr;
        base += static_cast<std::uint64_t>(p->numberOfPoints());
    }
    group->SetMallocData(points.release(), static_cast<int>(count));
    return group.release();
}

// Builds the element group from the appended cell codes and node counts. Every code must map to a
// supported type. When all cells share one code, the group stores a single type; otherwise it
// stores one type per element.
QelRElementGroup* UnstructuredGrid::createElementGroupFromVtuCells(const std::vector<std::uint32_t>& cellTypes,
                                                                   const std::vector<std::uint32_t>& nodeCounts)
{
    bool mixed = false;
    for (std::size_t k = 0; k < cellTypes.size(); ++k) {
        if (elementTypeFromVtkCellType(cellTypes[k]) == 21) {
            m_logger->error(gzn::String("Error reading Vtu file: unsupported Vtk element code %1").arg(cellTypes[k]),
                            GZN_CODE_LOCATION);
            return nullptr;
        }
        if (cellTypes[k] != cellTypes[0])
            mixed = true;
    }
    std::unique_ptr<QelRElementGroup> group(new QelRElementGroup());
    const int cells = static_cast<int>(cellTypes.size());
    if (cells > 0) {
        if (!group->Allocate(cells, 0, 0, false, mixed))
            return nullptr;
        int start = 0;
        // Element starts are running sums of the node counts. For example, counts [4, 8, 4] give
        // starts [0, 4, 12].
        for (int k = 0; k < cells; ++k) {
            group->SetElementStart(k, start);
            start += static_cast<int>(nodeCounts[static_cast<std::size_t>(k)]);
        }
        if (mixed) {
            for (int k = 0; k < cells; ++k)
                group->SetElementTypeOf(k, elementTypeFromVtkCellType(cellTypes[static_cast<std::size_t>(k)]));
        } else
            group->elementType = elementTypeFromVtkCellType(cellTypes[0]);
    }
    return group.release();
}

// Fills the geometry in this order: nodes, cell types and counts, polyhedron faces, element group,
// connectivity, polyhedron data. The geometry receives the node group and the element group only
// at the end, so on any failure it is left as it was.
bool UnstructuredGrid::fillGeometry(QelRGeometry& geometry)
{
    try {
        std::unique_ptr<QelRNodeGroup> nodes(readNodeGroup());
        if (!nodes)
            return false;
        std::vector<std::uint32_t> cellTypes;
        std::vector<std::uint32_t> nodeCounts;
        cellTypes.reserve(cellCount());
        nodeCounts.reserve(cellCount());
        std::vector<std::uint64_t> connectivityCounts;
        std::uint64_t connectivityTotal = 0;
        std::int64_t polyhedra = 0;
        // Each piece's connectivity length is kept, so that readConnectivity can later be given
        // each piece's slice of the shared buffer.
        for (Piece* p : m_pieces) {
            std::uint64_t count = 0;
            if (!p->appendCells(cellTypes, nodeCounts, count))
                return false;
            connectivityCounts.push_back(count);
            connectivityTotal += count;
            if (connectivityTotal > kMaxCount) {
                m_logger->error("Error reading Vtu file: connectivity too large.", GZN_CODE_LOCATION);
                return false;
            }
            polyhedra += p->polyhedronCount();
        }
        std::vector<int> polyhedronIndex;
        std::vector<std::uint8_t> facesPerPolyhedron;
        std::vector<std::uint8_t> nodesPerFace;
        std::vector<int> faceNodes;
        std::uint64_t nodeOffset = 0;
        if (polyhedra > 0) {
            // Polyhedra are numbered in cell order across all pieces, and every other cell gets
            // -1. For example, types [10, 42, 12, 42] give [-1, 0, -1, 1].
            polyhedronIndex.assign(cellTypes.size(), -1);
            int next = 0;
            for (std::size_t k = 0; k < cellTypes.size(); ++k)
                if (cellTypes[k] == kPolyhedronVtkType)
                    polyhedronIndex[k] = next++;
            // nodeOffset advances by each piece's point count, so face node indices point into the
            // concatenated node array read by readNodeGroup.
            for (Piece* p : m_pieces) {
                if (!p->appendPolyhedronData(facesPerPolyhedron, nodesPerFace, faceNodes, nodeOffset))
                    return false;
                nodeOffset += static_cast<std::uint64_t>(p->numberOfPoints());
            }
            if (faceNodes.size() > kMaxCount)
                return false;
        }
        std::unique_ptr<QelRElementGroup> elements(createElementGroupFromVtuCells(cellTypes, nodeCounts));
        if (!elements)
            return false;
        // The connectivity is read straight into the group's array, piece after piece.
        if (connectivityTotal > 0) {
            vtkxml::MallocBuffer<int> connectivity(connectivityTotal);
            std::uint64_t at = 0;
            // The offset restarts here because this second pass maps the connectivity through the
            // same piece order as the node pass.
            nodeOffset = 0;
            for (std::size_t i = 0; i < m_pieces.size(); ++i) {
                if (!m_pieces[i]->readConnectivity(connectivity.get() + at, connectivityCounts[i], nodeOffset))
                    return false;
                at += connectivityCounts[i];
                nodeOffset += static_cast<std::uint64_t>(m_pieces[i]->numberOfPoints());
            }
            elements->SetMallocConnectivity(connectivity.release(), static_cast<int>(connectivityTotal));
        }
        // The index is taken before AddNodeGroup, so it refers to the node group added just below.
        elements->nodeGroupIndex = geometry.GetNumNodeGroups();
        if (polyhedra > 0) {
            if (!elements->AllocatePolyhedronData(static_cast<int>(polyhedra)))
                return false;
            elements->SetPolyhedronFaceCounts(facesPerPolyhedron);
            elements->SetFaceNodes(faceNodes);
            elements->SetFaceNodeCounts(nodesPerFace);
            elements->SetPolyhedronIndices(polyhedronIndex);
            elements->ComputePolyhedronFaceLocalNodes();
        }
        geometry.AddNodeGroup(nodes.release());
        geometry.AddElementGroup(elements.release());
        return true;
    } catch (const std::bad_alloc&) {
        m_logger->error("Error reading Vtu file: out of memory while building the geometry.", GZN_CODE_LOCATION);
        return false;
    }
}

// Gathers one result across all pieces into one buffer of items * width doubles. Each piece is
// written at its item offset times width. The final check requires the pieces' counts to add up to
// the result's item count.
template <class Append>
bool UnstructuredGrid::collect(const ResultInfo& info, int width, Append append, vtkxml::MallocBuffer<double>& values,
                               std::uint64_t& items)
{
    items = resultNumItems(info.id);
    if (items > kMaxCount)
        return false;
    // A result with no items leaves values unallocated and succeeds.
    if (items == 0)
        return true;
    // Every piece writes its share behind the pieces before it; nothing is zero-filled first.
    values.allocate(items * static_cast<std::uint64_t>(width));
    std::uint64_t base = 0;
    for (Piece* p : m_pieces) {
        if (!append(p, info.name, values.get() + base * static_cast<std::uint64_t>(width)))
            return false;
        // The offset advances by cells or points according to the result's mapping, matching what
        // resultNumItems summed.
        base += info.mapping == ResultMappingCells ? static_cast<std::uint64_t>(p->numberOfCells())
                                                   : static_cast<std::uint64_t>(p->numberOfPoints());
    }
    return base == items;
}

bool UnstructuredGrid::collectScalars(const ResultInfo& info, vtkxml::MallocBuffer<double>& values,
                                      std::uint64_t& items)
{
    return collect(info, 1, [](Piece* p, const WqString& name, double* out) { return p->appendScalars(name, out); },
                   values, items);
}

bool UnstructuredGrid::collectVectors(const ResultInfo& info, vtkxml::MallocBuffer<double>& values,
                                      std::uint64_t& items)
{
    return collect(info, 3, [](Piece* p, const WqString& name, double* out) { return p->appendVectors(name, out); },
                   values, items);
}

bool UnstructuredGrid::collectVectorComponent(const ResultInfo& info, int component,
                                              vtkxml::MallocBuffer<double>& values, std::uint64_t& items)
{
    return collect(
        info, 1,
        [component](Piece* p, const WqString& name, double* out) {
            return p->appendVectorComponent(name, out, component);
        },
        values, items);
}

bool UnstructuredGrid::collectVectorMagnitude(const ResultInfo& info, vtkxml::MallocBuffer<double>& values,
                                              std::uint64_t& items)
{
    return collect(
        info, 1, [](Piece* p, const WqString& name, double* out) { return p->appendVectorMagnitude(name, out); },
        values, items);
}

// Shared path for the result readers. It checks that the result exists, collects its values, and
// wraps them in a new result group with the given width. When there are no items the group is
// added without data.
template <class Collect>
bool UnstructuredGrid::readResult(QelRResult& result, int resultId, int width, const char* kind, Collect collect)
{
    ResultInfo info = resultInfoById(resultId);
    if (resultIsMissing(info)) {
        m_logger->error(gzn::String("Error reading %1 : result %2 not found").arg(kind).arg(resultId), GZN_CODE_LOCATION);
        return false;
    }
    try {
        vtkxml::MallocBuffer<double> values;
        std::uint64_t items = 0;
        if (!collect(info, values, items))
            return false;
        std::unique_ptr<QelRResultGroup> group(new QelRResultGroup());
        if (values.get())
            group->SetMallocData(values.release(), static_cast<int>(items), width);
        result.AddGroup(group.release());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// The dimension is checked only for a result that exists. An unknown id is left to readResult,
// which logs it.
bool UnstructuredGrid::readScalarResult(QelRResult& result, int resultId)
{
    ResultInfo info = resultInfoById(resultId);
    if (!resultIsMissing(info) && info.componentCount != 1) {
        m_logger->error(gzn::String("Error reading scalar result : wrong dimension %1").arg(info.componentCount),
                        GZN_CODE_LOCATION);
        return false;
    }
    return readResult(result, resultId, 1, "scalar result",
                      [this](const ResultInfo& i, vtkxml::MallocBuffer<double>& v, std::uint64_t& n) {
                          return collectScalars(i, v, n);
                      });
}

// Two- and three-component results both produce width 3, because appendVectors pads the third
// component with 0.
bool UnstructuredGrid::readVectorResult(QelRResult& result, int resultId)
{
    ResultInfo info = resultInfoById(resultId);
    if (!resultIsMissing(info) && info.componentCount != 2 && info.componentCount != 3) {
        m_logger->error(gzn::String("Error reading vector result : wrong dimension %1").arg(info.componentCount),
                        GZN_CODE_LOCATION);
        return false;
    }
    return readResult(result, resultId, 3, "vector result",
                      [this](const ResultInfo& i, vtkxml::MallocBuffer<double>& v, std::uint64_t& n) {
                          return collectVectors(i, v, n);
                      });
}

// The component index must lie within the result's component count. The result is stored with
// width 1, one value per item.
bool UnstructuredGrid::readVectorResultComponent(QelRResult& result, int resultId, int component)
{
    ResultInfo info = resultInfoById(resultId);
    if (!resultIsMissing(info) && (component < 0 || component >= info.componentCount)) {
        m_logger->error(gzn::String("Error reading vector result : component index is out of range %1").arg(component),
                        GZN_CODE_LOCATION);
        return false;
    }
    return readResult(result, resultId, 1, "generic vector result",
                      [this, component](const ResultInfo& i, vtkxml::MallocBuffer<double>& v, std::uint64_t& n) {
                          return collectVectorComponent(i, component, v, n);
                      });
}

// No dimension check is made here; the magnitude is taken over however many components the result
// has.
bool UnstructuredGrid::readVectorResultMagnitude(QelRResult& result, int resultId)
{
    return readResult(result, resultId, 1, "generic vector magnitude",
                      [this](const ResultInfo& i, vtkxml::MallocBuffer<double>& v, std::uint64_t& n) {
                          return collectVectorMagnitude(i, v, n);
                      });
}

// Gathers the vector through collectVectors, so two-component displacements get a zero third
// component. The values then go into a single displacement group.
bool UnstructuredGrid::readDisplacementResult(QelRDisplacement& displacement, int resultId)
{
    ResultInfo info = resultInfoById(resultId);
    if (resultIsMissing(info)) {
        m_logger->error(gzn::String("Error reading vector result : result %1 not found").arg(resultId), GZN_CODE_LOCATION);
        return false;
    }
    if (info.componentCount != 2 && info.componentCount != 3) {
        m_logger->error(gzn::String("Error reading displaceent result : wrong dimension %1").arg(info.componentCount),
                        GZN_CODE_LOCATION);
        return false;
    }
    try {
        vtkxml::MallocBuffer<double> values;
        std::uint64_t items = 0;
        if (!collectVectors(info, values, items))
            return false;
        std::unique_ptr<QelRDisplacementGroup> group(new QelRDisplacementGroup(false));
        if (values.get())
            group->SetMallocData(values.release(), static_cast<int>(items));
        displacement.AddGroup(group.release());
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}
