/*
 * Translates between integer codes and their text words for result types, mappings, strain types,
 * components, reference types, precomputed types and cross sections, and gives the XML forms of
 * colors, integer lists and 4×4 matrices. QelmBlock is the base of the block kinds: CreateBlock
 * builds one from its type code, GetEntryName names its archive entry, and GetRootElement reads
 * the block's XML through its database and checks its root. ReadMetaDataOnce reads that root once
 * and hands it to DoReadMetaDataRoot, keeping the answer for later calls. WriteToDatabase points
 * the block at another database for one WriteBlock call.
 */
#include "LibUnstructQelm/WqOQelmBlocks.h"

#include <charconv>
#include <cmath>
#include <string>

#include "LibCore/xml/gznXmlNamespace.h"
#include "LibUnstructGrid/base/WqGznConvert.h"
#include "LibUnstructQelm/WqOQelmBlocks_p.h"

// ---------------------------------------------------------------------------------------
// Vocabulary

namespace {

// Pairs a code with its text. A read table may give one code several words, and a lookup takes the
// first matching entry.
struct Word {
    int value;
    const char* text;
};

// Texts are compared upper-cased with the upper-cased words of the table.
int FromWords(const WqString& text, const Word* words, int n, int fallback)
{
    // Both sides are upper-cased, so the match ignores letter case: "scalar" becomes "SCALAR" and
    // reads as 1 from the read table. When no word matches, the caller's fallback comes back.
    const WqString upper = text.GetUpper();
    for (int i = 0; i < n; ++i)
        if (upper == WqString(words[i].text).GetUpper())
            return words[i].value;
    return fallback;
}

// Returns the word of the first entry with that code, so a table holding one code twice always
// writes the earlier word. An unknown code gives the fallback text.
WqString ToWords(int value, const Word* words, int n, const char* fallback)
{
    for (int i = 0; i < n; ++i)
        if (words[i].value == value)
            return WqString(words[i].text);
    return WqString(fallback);
}

// The written tables give the words put into the XML, and the read tables give the upper-case
// words accepted back. The result-type read table has no entry for 0, so "None" read back gives
// the fallback 1.
const Word kResultTypeWritten[] = {{0, "None"}, {1, "Scalar"}, {2, "Vector"}, {3, "Displacement"},
                                   {4, "Visibility"}, {5, "Tensor"}, {6, "Element"}};
const Word kResultTypeRead[] = {{1, "SCALAR"}, {2, "VECTOR"}, {3, "DISPLACEMENT"},
                                {4, "VISIBILITY"}, {5, "TENSOR"}, {6, "ELEMENT"}};
const Word kMappingWritten[] = {{1, "Node"}, {2, "Element"}, {3, "ElementNode"}, {4, "Surface"}};
// Reading also accepts "POLYGON" as 2 and "POLYGONNODE" as 3, words that writing never produces.
const Word kMappingRead[] = {{1, "NODE"}, {2, "ELEMENT"}, {2, "POLYGON"}, {3, "ELEMENTNODE"},
                             {3, "POLYGONNODE"}, {4, "SURFACE"}};
const Word kStrainWritten[] = {{0, "None"}, {1, "Engineering"}, {2, "Standard"}};
const Word kStrainRead[] = {{1, "ENGINEERING"}, {2, "STANDARD"}};
// Serves both directions. Reading upper-cases both sides, so "von mises" reads as 11.
const Word kComponent[] = {{0, "None"}, {1, "X Component"}, {2, "Y Component"}, {3, "Z Component"},
                           {4, "Magnitude"}, {5, "XX Component"}, {6, "YY Component"},
                           {7, "ZZ Component"}, {8, "XY Component"}, {9, "YZ Component"},
                           {10, "ZX Component"}, {11, "Von Mises"}, {12, "1st Principal"},
                           {13, "2nd Principal"}, {14, "3rd Principal"},
                           {15, "1st Principal Vector"}, {16, "2nd Principal Vector"},
                           {17, "3rd Principal Vector"}, {18, "Displacement Vector"}};
const Word kRefTypeWritten[] = {{0, "Time"}, {1, "Frequency"}, {2, "LoadCase"}, {3, "Other"}};
const Word kRefTypeRead[] = {{0, "TIME"}, {1, "FREQUENCY"}, {2, "LOADCASE"}, {3, "OTHER"}};
const Word kPrecomputedType[] = {{0, "Cutplane"}, {1, "IsoSurface"}, {2, "IsoVolume"},
                                  {3, "CutSurface"}, {4, "ParticleTrace"}};
const Word kCrossSection[] = {{0, "IORH"}, {1, "PIPE"}, {2, "BOX"}, {3, "CYLINDER"}, {4, "L"},
                              {5, "CHANNEL"}, {6, "BAR"}, {7, "UNSYMMETRIC_I"}, {8, "CONE"}};

// Gives a table's entry count as an int, taken from the array type at compile time, so no count
// has to be kept by hand.
template <size_t N>
constexpr int Count(const Word (&)[N])
{
    return static_cast<int>(N);
}

} // namespace

WqString QelmResultTypeToText(int type) { return ToWords(type, kResultTypeWritten, Count(kResultTypeWritten), "Unknown"); }
// An unrecognised result type reads as 1, the same as "SCALAR".
int QelmResultTypeFromText(const WqString& text) { return FromWords(text, kResultTypeRead, Count(kResultTypeRead), 1); }
WqString QelmMappingToText(int mapping) { return ToWords(mapping, kMappingWritten, Count(kMappingWritten), "Unknown"); }
// An unrecognised mapping reads as 99, a code no word in either mapping table has.
int QelmMappingFromText(const WqString& text) { return FromWords(text, kMappingRead, Count(kMappingRead), 99); }
WqString QelmStrainTypeToText(int strainType) { return ToWords(strainType, kStrainWritten, Count(kStrainWritten), "None"); }
int QelmStrainTypeFromText(const WqString& text) { return FromWords(text, kStrainRead, Count(kStrainRead), 0); }
WqString QelmComponentToText(int operation) { return ToWords(operation, kComponent, Count(kComponent), "Unknown"); }
int QelmComponentFromText(const WqString& text) { return FromWords(text, kComponent, Count(kComponent), 99); }

WqString QelmCrossSectionTypeToText(int type) { return ToWords(type, kCrossSection, Count(kCrossSection), "UNKNOWN"); }
// The same table serves both directions; text that matches no entry gives -999, and writing an
// unknown code gives "UNKNOWN".
int QelmCrossSectionTypeFromText(const WqString& text) { return FromWords(text, kCrossSection, Count(kCrossSection), -999); }

WqString QelmStateInfoBlock::QelmReferenceTypeToText(int type)
{
    return ToWords(type, kRefTypeWritten, Count(kRefTypeWritten), "Unknown");
}

int QelmStateInfoBlock::QelmReferenceTypeFromText(const WqString& text)
{
    // Text that matches nothing reads as 3, the same code as "OTHER".
    return FromWords(text, kRefTypeRead, Count(kRefTypeRead), 3);
}

WqString QelmPrecomputedItemBlock::QelmPrecomputedTypeToText(int type)
{
    return ToWords(type, kPrecomputedType, Count(kPrecomputedType), "Unknown");
}

int QelmPrecomputedItemBlock::QelmPrecomputedTypeFromText(const WqString& text)
{
    return FromWords(text, kPrecomputedType, Count(kPrecomputedType), QELM_PRECOMPUTED_UNKNOWN);
}

const WqString QelmElementIndicesElementName("ElementIndices");
const WqString QelmElementToCrossSectionElementName("ElementToCrossSectionMapping");
const WqString QelmDirectionsElementName("Directions");
const WqString QelmEccentricitiesElementName("Eccentricities");
const WqString QelmPolyhedronElementNodeCountsElementName("PolyhedronElementNodeCounts");
const WqString QelmPolyhedronFaceCountsElementName("PolyhedronFaceCounts");
const WqString QelmPolyhedronFaceLocalNodesElementName("PolyhedronFaceLocalNodes");
const WqString QelmPolyhedronFaceNodeCountsElementName("PolyhedronFaceNodeCounts");
const WqString QelmPositionsElementName("Positions");
const WqString QelmScalarResultElementName("ScalarResult");
const WqString QelmVectorResultElementName("VectorResult");
const WqString QelmVectorTypesElementName("VectorTypes");

// ---------------------------------------------------------------------------------------
// Value forms

void QelmBlockWriteColor(gzn::XmlElement* element, const char* name, const gzn::Color3ub& color)
{
    element->setAttributeColor3f(name, WqColorToGznColor(color.r(), color.g(), color.b()));
}

// The attribute is read twice, first with black and then with white as the default. An attribute
// that reads gives the same color both times; if the two answers differ, the default was used, and
// defaultColor is returned.
gzn::Color3ub QelmBlockReadColor(const gzn::XmlElement* element, const char* name, const gzn::Color3ub& defaultColor)
{
    // Asked with two different defaults, an attribute that reads answers the same twice.
    const gzn::Color3f c = element->getAttributeColor3f(name, gzn::Color3f(0.0f, 0.0f, 0.0f));
    if (c != element->getAttributeColor3f(name, gzn::Color3f(1.0f, 1.0f, 1.0f)))
        return defaultColor;
    unsigned char rgb[3];
    WqColorFromGznColor(c, rgb);
    return gzn::Color3ub(rgb[0], rgb[1], rgb[2]);
}

// Each value becomes a child element named by its position, "Value0", "Value1" and so on. An empty
// list adds no children and still returns true.
bool QelmBlockWriteIntList(gzn::XmlElement* element, const WqIntArray& values)
{
    if (!element)
        return false;
    for (int i = 0; i < values.GetCount(); ++i) {
        const std::string name = "Value" + std::to_string(i);
        element->addChildElement(gzn::String(name.c_str()), gzn::String::number(values[i]));
    }
    return true;
}

// Takes every child element in document order, whatever its name, and appends its integer to the
// values already in the array. The read stops with false as soon as Add fails.
bool QelmBlockReadIntList(const gzn::XmlElement* element, WqIntArray* values)
{
    if (!element || !values)
        return false;
    for (const gzn::XmlElement* c = element->firstChildElement(); c; c = c->nextSiblingElement())
        if (!values->Add(WqString(c->valueText()).ToInt(0)))
            return false;
    return true;
}

namespace {

// Fixed notation with six decimals, so 1.5 becomes "1.500000". The 400-byte buffer holds the fixed
// form of even the largest double; a conversion that still fails gives "inf".
std::string FixedSix(double v)
{
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    if (r.ec != std::errc())
        return "inf";
    return std::string(buf, r.ptr);
}

// Wide characters outside ASCII become '?', so a token holding one cannot parse. A leading '+' is
// skipped because from_chars rejects it. Only a number at the start is needed: "2.5x" gives 2.5. A
// token with no number at its start gives HUGE_VAL.
double ParseMatrixToken(const std::wstring& token)
{
    std::string narrow;
    for (wchar_t c : token)
        narrow.push_back(c < 128 ? static_cast<char>(c) : '?');
    const char* p = narrow.c_str();
    const char* e = p + narrow.size();
    if (p < e && *p == '+')
        ++p;
    double d = 0.0;
    auto r = std::from_chars(p, e, d, std::chars_format::general);
    if (r.ec != std::errc() || r.ptr == p)
        return HUGE_VAL;
    return d;
}

} // namespace

// Element "Row<n>" holds column n-1 of the matrix: Row1 is m[0][0] m[1][0] m[2][0] m[3][0],
// separated by single spaces. QelmBlockReadMatrix uses the same layout, so a written matrix reads
// back unchanged.
bool QelmBlockWriteMatrix(gzn::XmlElement* element, const WqMatrix4& matrix)
{
    if (!element)
        return false;
    for (int col = 0; col < 4; ++col) {
        std::string text;
        for (int row = 0; row < 4; ++row) {
            if (row)
                text += ' ';
            text += FixedSix(matrix.GetRowPtr(row)[col]);
        }
        const std::string name = "Row" + std::to_string(col + 1);
        element->addChildElement(gzn::String(name.c_str()), gzn::String(text.c_str()));
    }
    return true;
}

// Null arguments return true with nothing read. A missing "Row<n>" leaves that column of the
// matrix as it was. Tokens are split on spaces, tabs and line breaks; with fewer than four tokens,
// the rows left over get HUGE_VAL.
bool QelmBlockReadMatrix(const gzn::XmlElement* element, WqMatrix4* matrix)
{
    if (!element || !matrix)
        return true;
    for (int col = 0; col < 4; ++col) {
        const std::string name = "Row" + std::to_string(col + 1);
        const gzn::XmlElement* e = element->firstChildElement(gzn::String(name.c_str()));
        if (!e)
            continue;
        const std::wstring text = e->valueText().toStdWString();
        std::vector<std::wstring> tokens;
        std::wstring cur;
        for (wchar_t c : text) {
            if (c == L' ' || c == L'\t' || c == L'\n' || c == L'\r') {
                if (!cur.empty())
                    tokens.push_back(cur);
                cur.clear();
            } else {
                cur.push_back(c);
            }
        }
        if (!cur.empty())
            tokens.push_back(cur);
        for (int row = 0; row < 4; ++row)
            matrix->GetRowPtr(row)[col] =
                row < static_cast<int>(tokens.size()) ? ParseMatrixToken(tokens[static_cast<size_t>(row)]) : HUGE_VAL;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// Block base

QelmBlock::QelmBlock(QelmDatabase* database, int id)
    : m_id(id), m_database(database), m_logger(gzn::LogManager::instance()->logger("mor.gzn.unstruct.qelm"))
{
}

QelmBlock::~QelmBlock() = default;

// An unknown type code gives null, and so does a failed allocation: std::bad_alloc is caught here
// instead of reaching the caller.
QelmBlock* QelmBlock::CreateBlock(int type, QelmDatabase* database, int id)
{
    try {
        switch (type) {
        case QELM_BLOCK_NODES: return new QelmNodeBlock(database, id);
        case QELM_BLOCK_INDEXED_FACE_SET: return new QelmIndexedFaceSetBlock(database, id);
        case QELM_BLOCK_ELEMENTS: return new QelmElementBlock(database, id);
        case QELM_BLOCK_GEOMETRY: return new QelmGeometryBlock(database, id);
        case QELM_BLOCK_RESULT_VALUES: return new QelmResultValuesBlock(database, id);
        case QELM_BLOCK_RESULTS: return new QelmResultBlock(database, id);
        case QELM_BLOCK_STATE_INFO: return new QelmStateInfoBlock(database, id);
        case QELM_BLOCK_SET: return new QelmSetBlock(database, id);
        case QELM_BLOCK_TRANSFORMATION_RESULT_VALUES: return new QelmTransformationResultValuesBlock(database, id);
        case QELM_BLOCK_TRANSFORMATION_RESULTS: return new QelmTransformationResultsBlock(database, id);
        case QELM_BLOCK_GEOMETRY_INFO: return new QelmGeometryInfoBlock(database, id);
        case QELM_BLOCK_CROSS_SECTIONS: return new QelmCrossSectionsBlock(database, id);
        case QELM_BLOCK_PLOT2D: return new Qelm2DPlotDataBlock(database, id);
        case QELM_BLOCK_POSITION_RESULT_VALUES: return new QelmPositionResultValuesBlock(database, id);
        case QELM_BLOCK_PRECOMPUTED_ITEM: return new QelmPrecomputedItemBlock(database, id);
        case QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE: return new QelmPrecomputedCuttingPlaneBlock(database, id);
        case QELM_BLOCK_PRECOMPUTED_ISOSURFACE: return new QelmPrecomputedIsosurfaceBlock(database, id);
        case QELM_BLOCK_PRECOMPUTED_ISOVOLUME: return new QelmPrecomputedIsovolumeBlock(database, id);
        case QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP: return new QelmPrecomputedParticleTraceGroupBlock(database, id);
        default: return nullptr;
        }
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The folder and the file share the type name, and the id is zero-padded to four digits: type name
// T with id 7 gives "T\T0007".
WqString QelmBlock::GetEntryName() const
{
    const WqString typeName = QelmBlockTypeName(m_type);
    return typeName + WqString(L"\\") + typeName + WqString::Format("%.4d", m_id);
}

gzn::XmlElement* QelmBlock::CreateRootElement(gzn::XmlDocument& document) const
{
    return document.createRootElement(QelmBlockTypeName(m_type).ToGznString(), m_id, gzn::XML_NAMESPACE_URI);
}

// Reads the document from m_fileName through the database. It fails with null when there is no
// database, the read fails, the root is not named after the block type, or the root's "ID"
// attribute (-1 when absent) differs from m_id.
gzn::XmlElement* QelmBlock::GetRootElement(gzn::XmlDocument& document)
{
    if (!m_database || !m_database->ReadXmlFile(m_fileName, &document))
        return nullptr;
    const gzn::String typeName = QelmBlockTypeName(m_type).ToGznString();
    gzn::XmlElement* root = document.getRootElement(typeName);
    if (!root) {
        QELM_BLOCK_ERROR(gzn::String("Illegal root element in %1 block Xml '%2'").arg(typeName).arg(m_fileName.ToGznString()));
        return nullptr;
    }
    const int id = root->getAttributeInt("ID", -1);
    if (id != m_id) {
        QELM_BLOCK_ERROR(gzn::String("%1 block ID %2 in '%3' does not match ID %4 in Database-TOC")
                             .arg(typeName).arg(id).arg(m_fileName.ToGznString()).arg(m_id));
        return nullptr;
    }
    return root;
}

bool QelmBlock::WriteXmlDocument(const gzn::XmlDocument& document)
{
    if (!m_database)
        return false;
    // The entry is named after the type and id with ".xml" added, and the final true asks the
    // database to replace an existing entry.
    return m_database->WriteBlock(QelmBlockTypeName(m_type), m_id, GetEntryName() + WqString(".xml"), document, true);
}

const gzn::XmlElement* QelmBlock::GetRootElementOrLog(gzn::XmlDocument& document, bool logInvalidXml)
{
    const gzn::XmlElement* root = GetRootElement(document);
    if (!root && logInvalidXml)
        QELM_BLOCK_ERROR("Invalid XML");
    return root;
}

bool QelmBlock::WriteDescription(const gzn::XmlDocument& document)
{
    if (WriteXmlDocument(document))
        return true;
    QELM_BLOCK_ERROR("File write error");
    return false;
}

// The block's database is replaced only for the length of WriteBlock and restored afterwards, so
// the block can write itself into another database and still belong to its own.
bool QelmBlock::WriteToDatabase(QelmDatabase* database)
{
    QelmDatabase* previous = m_database;
    m_database = database;
    const bool ok = WriteBlock();
    m_database = previous;
    return ok;
}

// Only marks the metadata as loaded, without reading anything.
bool QelmBlock::ReadMetaData()
{
    m_metaDataLoaded = true;
    return true;
}

// The flag is set before the read, so a read that fails caches false and the document is not
// opened again.
bool QelmBlock::ReadMetaDataOnce(bool logInvalidXml)
{
    // A failed read is not repeated; its answer stands for every later call.
    if (m_metaDataLoaded)
        return m_metaDataResult;
    m_metaDataLoaded = true;
    m_metaDataResult = false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    const gzn::XmlElement* root = GetRootElementOrLog(*doc, logInvalidXml);
    if (!root)
        return false;
    m_metaDataResult = DoReadMetaDataRoot(root);
    return m_metaDataResult;
}
