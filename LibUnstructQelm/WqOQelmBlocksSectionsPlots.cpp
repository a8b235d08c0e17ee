// Beam cross-section, position-result and 2D-plot blocks.
#include <cfloat>
#include <new>
#include <string>
#include <vector>

#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmBlocks_p.h"

namespace {

gzn::String G(const WqString& s) { return s.ToGznString(); }

// An XML name: a letter, '_' or ':' first, then also digits, '.' and '-'; units beyond
// ASCII count as letters (the XML library reads them so).
bool IsXmlName(const WqString& name)
{
    const wchar_t* p = name.GetPtr();
    const int n = name.GetLengthConst();
    // A null or empty name is refused, so an empty parameter name can never become an attribute.
    if (!p || n == 0)
        return false;
    for (int i = 0; i < n; ++i) {
        // Masking to the low 16 bits makes the test see UTF-16 code units on any wchar_t width,
        // and every unit from 0x80 upward is taken as a letter.
        const unsigned c = static_cast<unsigned>(p[i]) & 0xFFFFu;
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        // Digits, '.' and '-' are accepted only after the first unit: "a1.b-c" passes, while "1a"
        // and "-x" fail on their first unit.
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

} // namespace

// =======================================================================================
// Cross sections

QelmCrossSectionsBlock::QelmCrossSectionsBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    // Each block constructor sets m_type to its own kind; the base constructor receives only the
    // database and the id.
    m_type = QELM_BLOCK_CROSS_SECTIONS;
}

QelmCrossSectionsBlock::~QelmCrossSectionsBlock() = default;

void QelmCrossSectionsBlock::ReleaseData()
{
    // The list owns its records through unique_ptr, so clearing it deletes them, and any pointer
    // handed out by GetCrossSection dangles afterwards.
    m_crossSections.clear();
    m_dataLoaded = false;
}

bool QelmCrossSectionsBlock::AddCrossSection(QelmCrossSection* crossSection)
{
    // The block takes ownership in every case: a null record is refused, and a record that cannot
    // be stored is deleted before false is returned.
    return QelmBlockAppend(m_crossSections, crossSection);
}

QelmCrossSection* QelmCrossSectionsBlock::GetCrossSection(int i) const
{
    // An index outside 0..count-1 yields nullptr; a returned record stays owned by the block.
    return i >= 0 && i < GetNumCrossSections() ? m_crossSections[static_cast<size_t>(i)].get() : nullptr;
}

bool QelmCrossSectionsBlock::WriteParameters(const QelmCrossSection& crossSection, gzn::XmlElement* element) const
{
    if (!element)
        return false;
    // Only complete name/value pairs are written. With three names and two values, two attributes
    // result and the third name is ignored.
    const int n = crossSection.names.GetCount() < crossSection.values.GetCount() ? crossSection.names.GetCount()
                                                                                 : crossSection.values.GetCount();
    for (int i = 0; i < n; ++i) {
        const WqString& name = crossSection.names[i];
        const gzn::String attribute = G(name);
        bool taken = false;
        // The lookup flags a name already on the element. That catches a repeated parameter name,
        // and also a parameter called "Type", because WriteBlock sets that attribute before
        // calling this method.
        element->getAttributeString(attribute, gzn::String(), &taken);
        if (!IsXmlName(name) || taken) {
            QELM_BLOCK_ERROR(gzn::String("Illegal cross-section parameter name '%1'").arg(attribute));
            return false;
        }
        // A name that reaches this point is unique on the element, so no earlier attribute is
        // overwritten.
        element->setAttributeFloat(attribute, crossSection.values[i]);
    }
    return true;
}

bool QelmCrossSectionsBlock::ReadParameters(QelmCrossSection* crossSection, const gzn::XmlElement* element) const
{
    if (!crossSection || !element)
        return true;
    std::vector<gzn::String> names, values;
    // Reading back depends on getAttributes returning attributes in the order they were written,
    // with the shape first and the parameters after it in list order.
    element->getAttributes(names, values);
    // The first attribute is the shape, whatever its name.
    for (size_t i = 1; i < names.size(); ++i) {
        // Names and values are added in pairs. If either Add fails, false is returned and the
        // caller discards the whole record, so uneven lists never reach the block.
        if (!crossSection->names.Add(WqString(names[i])) ||
            !crossSection->values.Add(element->getAttributeFloat(names[i], FLT_MAX)))
            return false;  // memory is short
    }
    return true;
}

bool QelmCrossSectionsBlock::WriteBlock()
{
    // Without a database nothing is built or written.
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    for (const auto& cs : m_crossSections) {
        gzn::XmlElement* e = root->addChildElement("CrossSection");
        // Type goes on first because ReadParameters skips the first attribute and treats every
        // later one as a parameter.
        e->setAttributeString("Type", G(QelmCrossSectionTypeToText(cs->type)));
        // A bad parameter name returns before WriteDescription, so the in-memory document, with
        // its earlier sections, is dropped.
        if (!WriteParameters(*cs, e))
            return false;
    }
    return WriteDescription(*doc);
}

bool QelmCrossSectionsBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        // The list is cleared first so that a repeated read replaces the records rather than
        // appending to them.
        m_crossSections.clear();
        for (const gzn::XmlElement* e = root->firstChildElement("CrossSection"); e;
             e = e->nextSiblingElement("CrossSection")) {
            std::unique_ptr<QelmCrossSection> cs(new QelmCrossSection());
            cs->type = QelmCrossSectionTypeFromText(WqString(e->getAttributeString("Type")));
            // If ReadParameters fails, cs still owns the record and deletes it. Once released,
            // AddCrossSection deletes it on failure. Records read before a failure stay in the
            // list.
            if (!ReadParameters(cs.get(), e) || !AddCrossSection(cs.release()))
                return false;
        }
        return true;
    });
}

// =======================================================================================
// Position result values

QelmPositionResultValuesBlock::QelmPositionResultValuesBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_POSITION_RESULT_VALUES;
}

QelmPositionResultValuesBlock::~QelmPositionResultValuesBlock() = default;

void QelmPositionResultValuesBlock::ReleaseData()
{
    // Only the data arrays are freed. Dimension, map id, flags, colour and scaling factor are
    // kept, which lets ReadBlock set them before calling this method.
    m_elementIndices.Free();
    m_positions.Free();
    m_scalarResults.Free();
    m_vectorResults.Free();
    m_vectorTypes.Free();
    m_dataLoaded = false;
}

bool QelmPositionResultValuesBlock::WriteBlock()
{
    if (!m_database)
        return false;
    // Every position has its element and its value (and a vector its type, when types are
    // given): a block that does not hold together is refused before anything is written,
    // since it could not be read back.
    int count = 0;
    // Dimension 1 counts scalar results and dimension 3 counts vector results. For example, three
    // vectors with three indices, three positions and zero or three types pass, while two types
    // are refused.
    if (m_dimension == 1) {
        count = m_scalarResults.GetCount();
    } else if (m_dimension == 3) {
        count = m_vectorResults.GetCount();
    } else {
        QELM_BLOCK_ERROR("Result has illegal dimension.");
        return false;
    }
    // A negative map id, such as the -1 that ReadBlock assigns when the attribute is missing, is
    // refused.
    if (m_mapToBlockId < 0) {
        QELM_BLOCK_ERROR("No map to block ID (element) specified.");
        return false;
    }
    // When there are no results, empty indices pass this check and the next one.
    if (m_elementIndices.GetCount() == 0 && count > 0) {
        QELM_BLOCK_ERROR("No element indices specified for position result values");
        return false;
    }
    if (m_elementIndices.GetCount() != count) {
        QELM_BLOCK_ERROR("Num IDs differs from num. results");
        return false;
    }
    if (m_positions.GetCount() != count) {
        QELM_BLOCK_ERROR("Num positions differs from num. results");
        return false;
    }
    if (m_dimension == 3 && m_vectorTypes.GetCount() != 0 && m_vectorTypes.GetCount() != count) {
        QELM_BLOCK_ERROR("Num vector types differs from num. results");
        return false;
    }

    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("Dimension", m_dimension);
    root->setAttributeInt("MapToBlockID", m_mapToBlockId);
    root->setAttributeBool("GlobalPositions", m_globalPositions);
    root->setAttributeBool("GlobalResults", m_globalResults);
    QelmBlockWriteColor(root, "VectorColor", m_vectorColor);
    root->setAttributeFloat("ScalingFactor", m_scalingFactor);

    // Each data file is named after the block's entry name plus a fixed suffix, so the files of
    // one block never share a name.
    const WqString entry = GetEntryName();
    const WqString positionsName = entry + WqString("-Positions");
    // Every data file is written before its file element is added. A failing write returns false,
    // but files written before it are not removed by this method.
    if (!m_database->WriteDataVector(positionsName, m_positions))
        return false;
    m_database->AddFileElementNoIDs(root, QelmPositionsElementName, positionsName,
                                    static_cast<unsigned>(m_positions.GetCount()));
    // Written also when empty: a reader requires the element.
    const WqString indicesName = entry + WqString("-PositionIDs");
    if (!m_database->WriteDataInt(indicesName, m_elementIndices, 1))
        return false;
    m_database->AddFileElementNoIDs(root, QelmElementIndicesElementName, indicesName,
                                    static_cast<unsigned>(m_elementIndices.GetCount()));
    if (m_dimension == 1) {
        const WqString name = entry + WqString("-ScalarResult");
        if (!m_database->WriteDataFloat(name, m_scalarResults))
            return false;
        m_database->AddFileElementNoIDs(root, QelmScalarResultElementName, name,
                                        static_cast<unsigned>(m_scalarResults.GetCount()));
    } else {
        const WqString name = entry + WqString("-VectorResult");
        if (!m_database->WriteDataVector(name, m_vectorResults))
            return false;
        m_database->AddFileElementNoIDs(root, QelmVectorResultElementName, name,
                                        static_cast<unsigned>(m_vectorResults.GetCount()));
        // The types file is written even when there are no types, because ReadData fails if the
        // vector types element is absent.
        const WqString typesName = entry + WqString("-VectorTypes");
        if (!m_database->WriteDataInt(typesName, m_vectorTypes, 1))
            return false;
        m_database->AddFileElementNoIDs(root, QelmVectorTypesElementName, typesName,
                                        static_cast<unsigned>(m_vectorTypes.GetCount()));
    }
    return WriteDescription(*doc);
}

bool QelmPositionResultValuesBlock::ReadData(const gzn::XmlElement* root)
{
    WqString name;
    int numItems = -1;
    // The reads run in a fixed order: element indices, positions, then results. Each file element
    // supplies the name and item count for the data read that follows it, and the same name and
    // count variables are reused by each step.
    if (!m_database->ReadFileElementNoIDs(root, QelmElementIndicesElementName, &name, &numItems)) {
        QELM_BLOCK_ERROR("No element indices specified for position result values");
        return false;
    }
    if (!m_database->ReadDataInt(name, &m_elementIndices, numItems)) {
        QELM_BLOCK_ERROR("Error reading position data");
        return false;
    }
    if (!m_database->ReadFileElementNoIDs(root, QelmPositionsElementName, &name, &numItems)) {
        QELM_BLOCK_ERROR("No positions specified for position result values");
        return false;
    }
    if (!m_database->ReadDataVector(name, &m_positions, numItems)) {
        QELM_BLOCK_ERROR("Error reading position data");
        return false;
    }
    int count = 0;
    // Any dimension other than 1 takes the vector branch, including the -1 that ReadBlock assigns
    // when the attribute is missing.
    if (m_dimension == 1) {
        if (!m_database->ReadFileElementNoIDs(root, QelmScalarResultElementName, &name, &numItems)) {
            QELM_BLOCK_ERROR("No scalar values specified for position result values");
            return false;
        }
        if (!m_database->ReadDataFloat(name, &m_scalarResults, numItems)) {
            QELM_BLOCK_ERROR("Error reading position data");
            return false;
        }
        count = m_scalarResults.GetCount();
    } else {
        if (!m_database->ReadFileElementNoIDs(root, QelmVectorResultElementName, &name, &numItems)) {
            QELM_BLOCK_ERROR("No vector values specified for position result values");
            return false;
        }
        if (!m_database->ReadDataVector(name, &m_vectorResults, numItems)) {
            QELM_BLOCK_ERROR("Error reading position data");
            return false;
        }
        if (!m_database->ReadFileElementNoIDs(root, QelmVectorTypesElementName, &name, &numItems)) {
            QELM_BLOCK_ERROR("No vector types specified for position result values");
            return false;
        }
        if (!m_database->ReadDataInt(name, &m_vectorTypes, numItems)) {
            QELM_BLOCK_ERROR("Error reading position data");
            return false;
        }
        count = m_vectorResults.GetCount();
    }
    // Users index the element of a position and its value by the position: all lists must
    // be equally long (vector types may be left out).
    const int types = m_vectorTypes.GetCount();
    // Five positions, five indices and five values pass with zero or five types; three types fail,
    // and the message reports all four counts.
    if (m_elementIndices.GetCount() != count || m_positions.GetCount() != count || (types != 0 && types != count)) {
        QELM_BLOCK_ERROR(gzn::String("Error reading position data: %1 positions, %2 element indices, %3 values, %4 vector types")
                             .arg(m_positions.GetCount()).arg(m_elementIndices.GetCount()).arg(count).arg(types));
        return false;
    }
    return true;
}

bool QelmPositionResultValuesBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        // Each missing attribute falls back to its default: -1 for dimension and map id, true for
        // both Global flags, white for the colour and 1 for scaling.
        m_dimension = root->getAttributeInt("Dimension", -1);
        m_mapToBlockId = root->getAttributeInt("MapToBlockID", -1);
        m_globalPositions = root->getAttributeBool("GlobalPositions", true);
        m_globalResults = root->getAttributeBool("GlobalResults", true);
        m_vectorColor = QelmBlockReadColor(root, "VectorColor", gzn::Color3ub(255, 255, 255));
        m_scalingFactor = root->getAttributeFloat("ScalingFactor", 1.0f);
        // Old arrays are freed only after the attributes are read and before the new data is read.
        // A failed ReadData leaves whatever arrays it had already filled.
        ReleaseData();
        if (!ReadData(root))
            return false;
        return true;
    });
}

// =======================================================================================
// 2D plots

Qelm2DPlotDataBlock::Qelm2DPlotDataBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_PLOT2D;
}

Qelm2DPlotDataBlock::~Qelm2DPlotDataBlock() = default;

void Qelm2DPlotDataBlock::ReleaseData()
{
    // Clearing the list deletes the owned variables, just as the cross-section list does.
    m_variables.clear();
    m_dataLoaded = false;
}

bool Qelm2DPlotDataBlock::AddVariable(Qelm2DPlotVariable* variable)
{
    return QelmBlockAppend(m_variables, variable);
}

Qelm2DPlotVariable* Qelm2DPlotDataBlock::GetVariable(int i) const
{
    return i >= 0 && i < GetNumVariables() ? m_variables[static_cast<size_t>(i)].get() : nullptr;
}

bool Qelm2DPlotDataBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeString("Name", G(m_name));
    const WqString entry = GetEntryName();
    // The counter gives each variable its own file name. "%.4d" pads to at least four digits, so
    // the first two variables use entry-0001 and entry-0002.
    int number = 0;
    for (const auto& v : m_variables) {
        gzn::XmlElement* ve = root->addChildElement("Variable");
        ve->setAttributeString("Name", G(v->name));
        ve->setAttributeInt("ID", v->id);
        // A variable without values gets an empty data file all the same: readers require
        // the file of every variable.
        const WqString fileName = entry + WqString::Format("-%.4d", ++number);
        // A failing write stops the loop before WriteDescription. Files already written for
        // earlier variables are left in place.
        if (!m_database->WriteDataFloat(fileName, v->values))
            return false;
        m_database->AddFileElement(ve, fileName, static_cast<unsigned>(v->values.GetCount()), WqString(""));
    }
    return WriteDescription(*doc);
}

bool Qelm2DPlotDataBlock::ReadBlock()
{
    return ReadDescription(true, [&](const gzn::XmlElement* root) -> bool {
        m_name = WqString(root->getAttributeString("Name"));
        // The variables are cleared after the name is read so that a repeated read does not append
        // to the old list.
        m_variables.clear();
        for (const gzn::XmlElement* ve = root->firstChildElement("Variable"); ve; ve = ve->nextSiblingElement("Variable")) {
            std::unique_ptr<Qelm2DPlotVariable> v(new Qelm2DPlotVariable());
            v->name = WqString(ve->getAttributeString("Name"));
            // A Variable element without an ID attribute reads as id -1.
            v->id = ve->getAttributeInt("ID", -1);
            WqString fileName;
            int numItems = -1;
            // A missing file element fails the whole read, which is why WriteBlock gives every
            // variable a file, even one with no values.
            if (!m_database->ReadFileElement(ve, &fileName, &numItems, nullptr)) {
                QELM_BLOCK_ERROR("No data file specified for plot");
                return false;
            }
            if (!m_database->ReadDataFloat(fileName, &v->values, numItems)) {
                QELM_BLOCK_ERROR("Error reading plot data");
                return false;
            }
            // On failure AddVariable deletes the released variable. Variables read earlier stay in
            // the list.
            if (!AddVariable(v.release()))
                return false;
        }
        return true;
    });
}
