// Precomputed item blocks: generic items, cutting planes, iso-surfaces, iso-volumes and
// particle-trace groups. They hold block ids and settings only, no data files; reading
// fails only when the description has no valid root element.
#include <new>

#include "LibUnstructGrid/base/WqGznConvert.h"
#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "LibUnstructQelm/WqOQelmBlocks_p.h"

namespace {

gzn::String G(const WqString& s) { return s.ToGznString(); }

// Which optional pieces the "State" elements of a block carry.
struct StateForm {
    bool particleTrace = false;  // a "ParticleTrace" child before the parts
    bool grid = false;           // a "Grid" child after the parts (written when it has a node block)
    bool partColor = false;      // "SurfaceColor" on every "Part"
};

// Adds one "Part" child holding the part's block ids and result mapping. The "SurfaceColor"
// attribute is added only when withColor is set, so reading must use the same StateForm to pick
// the colour up again.
void WritePart(gzn::XmlElement* state, const QelmPrecomputedPart& part, bool withColor)
{
    gzn::XmlElement* e = state->addChildElement("Part");
    e->setAttributeInt("IFSBlockID", part.ifsBlockId);
    e->setAttributeInt("NodeBlockID", part.nodeBlockId);
    e->setAttributeInt("FringesResultBlockID", part.fringesResultBlockId);
    e->setAttributeString("FringesResultMapping", G(QelmMappingToText(part.fringesResultMapping)));
    e->setAttributeInt("VectorResultBlockID", part.vectorResultBlockId);
    if (withColor)
        QelmBlockWriteColor(e, "SurfaceColor", part.surfaceColor);
}

// Fills a part from a "Part" element. Each id missing from the element reads as -1, and a missing
// mapping reads as the text "Node". With blockColor null, surfaceColor is not touched and keeps
// whatever the part held before.
void ReadPart(const gzn::XmlElement* e, QelmPrecomputedPart* part, const gzn::Color3ub* blockColor)
{
    part->ifsBlockId = e->getAttributeInt("IFSBlockID", -1);
    part->nodeBlockId = e->getAttributeInt("NodeBlockID", -1);
    part->fringesResultBlockId = e->getAttributeInt("FringesResultBlockID", -1);
    part->fringesResultMapping = QelmMappingFromText(WqString(e->getAttributeString("FringesResultMapping", "Node")));
    part->vectorResultBlockId = e->getAttributeInt("VectorResultBlockID", -1);
    if (blockColor)  // a part without its own colour takes the block's
        part->surfaceColor = QelmBlockReadColor(e, "SurfaceColor", *blockColor);
}

// Writes every grid field unconditionally. WriteStates decides whether the "Grid" element appears
// at all.
void WriteGrid(gzn::XmlElement* state, const QelmPrecomputedGrid& grid)
{
    gzn::XmlElement* e = state->addChildElement("Grid");
    e->setAttributeInt("NodeBlockID", grid.nodeBlockId);
    e->setAttributeInt("NumI", grid.numI);
    e->setAttributeInt("NumJ", grid.numJ);
    e->setAttributeInt("ComputedResultBlockID", grid.computedResultBlockId);
    e->setAttributeInt("ScalarResultBlockID", grid.scalarResultBlockId);
    e->setAttributeInt("VectorResultBlockID", grid.vectorResultBlockId);
}

void ReadGrid(const gzn::XmlElement* e, QelmPrecomputedGrid* grid)
{
    // Missing attributes read as -1, including NumI and NumJ, so a "Grid" element without sizes
    // gives negative dimensions rather than zero.
    grid->nodeBlockId = e->getAttributeInt("NodeBlockID", -1);
    grid->numI = e->getAttributeInt("NumI", -1);
    grid->numJ = e->getAttributeInt("NumJ", -1);
    grid->computedResultBlockId = e->getAttributeInt("ComputedResultBlockID", -1);
    grid->scalarResultBlockId = e->getAttributeInt("ScalarResultBlockID", -1);
    grid->vectorResultBlockId = e->getAttributeInt("VectorResultBlockID", -1);
}

// Only the block ids that are set are written.
void WriteTrace(gzn::XmlElement* state, const QelmPrecomputedTrace& trace)
{
    gzn::XmlElement* e = state->addChildElement("ParticleTrace");
    // Pairs each attribute name with its value so one loop can handle all four ids.
    const struct {
        const char* name;
        int value;
    } ids[] = {{"PositionNodeBlockID", trace.positionNodeBlockId},
               {"TimeResultBlockID", trace.timeResultBlockId},
               {"ScalarResultBlockID", trace.scalarResultBlockId},
               {"VectorResultBlockID", trace.vectorResultBlockId}};
    // Negative ids are skipped, and ReadTrace restores them as -1. For example, a trace with only
    // position block 12 is written with one attribute and reads back as 12, -1, -1, -1.
    for (const auto& id : ids)
        if (id.value >= 0)
            e->setAttributeInt(id.name, id.value);
}

void ReadTrace(const gzn::XmlElement* e, QelmPrecomputedTrace* trace)
{
    // An absent attribute reads as -1, the same value WriteTrace leaves out, so writing and
    // reading agree.
    trace->positionNodeBlockId = e->getAttributeInt("PositionNodeBlockID", -1);
    trace->timeResultBlockId = e->getAttributeInt("TimeResultBlockID", -1);
    trace->scalarResultBlockId = e->getAttributeInt("ScalarResultBlockID", -1);
    trace->vectorResultBlockId = e->getAttributeInt("VectorResultBlockID", -1);
}

void WriteStates(gzn::XmlElement* root, const QelmPrecomputedStateList& states, const StateForm& form)
{
    // Writes one "State" per record in list order, with children in the order trace, parts, grid.
    // ReadStates finds children by name, so this order only shapes the written file.
    for (int i = 0; i < states.GetCount(); ++i) {
        const QelmPrecomputedState* s = states.Get(i);
        gzn::XmlElement* se = root->addChildElement("State");
        se->setAttributeInt("ID", s->stateId);
        if (form.particleTrace)
            WriteTrace(se, s->particleTrace);
        for (int p = 0; p < s->GetNumParts(); ++p)
            WritePart(se, *s->GetPart(p), form.partColor);
        // A grid whose node block id is negative counts as no grid and is omitted. When read back,
        // that state's grid keeps its constructed values.
        if (form.grid && s->grid.nodeBlockId >= 0)
            WriteGrid(se, s->grid);
    }
}

// Appends one record per "State" child in document order; false only when memory is short.
bool ReadStates(const gzn::XmlElement* root, QelmPrecomputedStateList* states, const StateForm& form,
                const gzn::Color3ub* blockColor)
{
    // Clearing first makes a repeated read replace the list rather than append to it. When an
    // append fails, the loop stops and the states added before it remain in the list.
    states->Clear();
    for (const gzn::XmlElement* se = root->firstChildElement("State"); se; se = se->nextSiblingElement("State")) {
        // The unique_ptr deletes the state if the function returns early because a part append
        // fails.
        std::unique_ptr<QelmPrecomputedState> s(new QelmPrecomputedState());
        s->stateId = se->getAttributeInt("ID", -1);
        if (form.particleTrace)
            if (const gzn::XmlElement* te = se->firstChildElement("ParticleTrace"))
                ReadTrace(te, &s->particleTrace);
        for (const gzn::XmlElement* pe = se->firstChildElement("Part"); pe; pe = pe->nextSiblingElement("Part")) {
            std::unique_ptr<QelmPrecomputedPart> part(new QelmPrecomputedPart());
            // The block colour is passed only when the form says parts carry colours. Otherwise
            // null goes in, and ReadPart leaves each part's colour alone.
            ReadPart(pe, part.get(), form.partColor ? blockColor : nullptr);
            if (!s->AddPart(part.release()))
                return false;
        }
        if (form.grid)
            if (const gzn::XmlElement* ge = se->firstChildElement("Grid"))
                ReadGrid(ge, &s->grid);
        if (!states->Add(s.release()))
            return false;
    }
    return true;
}

// "SurfaceVisible", "SurfaceColor", "Opacity" and "SpecularIntensity", in this order; the
// draw style is placed by each block.
void WriteSurface(gzn::XmlElement* root, const QelmPrecomputedSurface& surface)
{
    root->setAttributeBool("SurfaceVisible", surface.visible);
    QelmBlockWriteColor(root, "SurfaceColor", surface.color);
    root->setAttributeFloat("Opacity", surface.opacity);
    root->setAttributeFloat("SpecularIntensity", surface.specularIntensity);
}

void ReadSurface(const gzn::XmlElement* root, QelmPrecomputedSurface* surface)
{
    // A default-constructed surface supplies the fallback for each missing attribute, so a file
    // without these attributes reads the same values a new surface holds.
    const QelmPrecomputedSurface defaults;
    surface->visible = root->getAttributeBool("SurfaceVisible", defaults.visible);
    surface->color = QelmBlockReadColor(root, "SurfaceColor", defaults.color);
    surface->opacity = root->getAttributeFloat("Opacity", defaults.opacity);
    surface->specularIntensity = root->getAttributeFloat("SpecularIntensity", defaults.specularIntensity);
    // DrawStyle is read here with the other surface fields, but WriteSurface does not write it.
    // Every WriteBlock in this file that calls WriteSurface writes "DrawStyle" itself, after its
    // own root attributes.
    surface->drawStyle = WqString(root->getAttributeString("DrawStyle", G(defaults.drawStyle)));
}

} // namespace

// =======================================================================================
// Shared records

bool QelmPrecomputedState::AddPart(QelmPrecomputedPart* part)
{
    // Appends through QelmBlockAppend and passes its success flag on. ReadStates stops reading
    // when this returns false.
    return QelmBlockAppend(m_parts, part);
}

QelmPrecomputedPart* QelmPrecomputedState::GetPart(int i) const
{
    // An index that is negative or past the end yields null rather than reaching into the vector.
    return i >= 0 && i < GetNumParts() ? m_parts[static_cast<size_t>(i)].get() : nullptr;
}

bool QelmPrecomputedStateList::Add(QelmPrecomputedState* state)
{
    return QelmBlockAppend(m_states, state);
}

QelmPrecomputedState* QelmPrecomputedStateList::Get(int i) const
{
    return i >= 0 && i < GetCount() ? m_states[static_cast<size_t>(i)].get() : nullptr;
}

// With singleServesAll set, a list of exactly one state whose id is -1 answers any request;
// Find(7, true) then returns that state. Otherwise the list is scanned in order, and the first
// state with the id is returned, or null.
QelmPrecomputedState* QelmPrecomputedStateList::Find(int stateId, bool singleServesAll) const
{
    if (singleServesAll && m_states.size() == 1 && m_states[0]->stateId == -1)
        return m_states[0].get();
    for (const auto& s : m_states)
        if (s->stateId == stateId)
            return s.get();
    return nullptr;
}

// =======================================================================================
// Generic item

QelmPrecomputedItemBlock::QelmPrecomputedItemBlock(QelmDatabase* database, int id) : QelmBlock(database, id)
{
    // Sets the type tag that marks this block as a precomputed item among the other QelmBlock
    // kinds.
    m_type = QELM_BLOCK_PRECOMPUTED_ITEM;
}

QelmPrecomputedItemBlock::~QelmPrecomputedItemBlock() = default;

// Drops every state record and clears the loaded flag, so the states must be read again before
// they are used.
void QelmPrecomputedItemBlock::ReleaseData()
{
    m_states.Clear();
    m_dataLoaded = false;
}

namespace {

// Only particle-trace items carry a "ParticleTrace" child, and only cut-plane items carry a "Grid"
// child. Generic items never write part colours.
StateForm ItemStateForm(int itemType)
{
    StateForm form;
    form.particleTrace = itemType == QELM_PRECOMPUTED_PARTICLE_TRACE;
    form.grid = itemType == QELM_PRECOMPUTED_CUT_PLANE;
    return form;
}

} // namespace

bool QelmPrecomputedItemBlock::WriteBlock()
{
    // Without a database, no document is built and false is returned.
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    // The item type is stored as text so ReadBlock can rebuild the same StateForm before it reads
    // the states.
    root->setAttributeString("ItemType", G(QelmPrecomputedTypeToText(m_itemType)));
    root->setAttributeInt("ItemID", m_itemId);
    root->setAttributeInt("CaseID", m_caseId);
    WriteStates(root, m_states, ItemStateForm(m_itemType));
    return WriteDescription(*doc);
}

bool QelmPrecomputedItemBlock::ReadBlock()
{
    // ReadDescription hands the root element to the lambda, and the lambda's result becomes the
    // read's result.
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        // The item type must be read before the states, because ItemStateForm uses it to decide
        // which children to read.
        m_itemType = QelmPrecomputedTypeFromText(WqString(root->getAttributeString("ItemType")));
        m_itemId = root->getAttributeInt("ItemID", -1);
        m_caseId = root->getAttributeInt("CaseID", -1);
        // Passing a null block colour means item parts never take colours, matching the form,
        // which never sets partColor.
        if (!ReadStates(root, &m_states, ItemStateForm(m_itemType), nullptr))
            return false;
        return true;
    });
}

// =======================================================================================
// Cutting plane

QelmPrecomputedCuttingPlaneBlock::QelmPrecomputedCuttingPlaneBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_PRECOMPUTED_CUTTING_PLANE;
}

QelmPrecomputedCuttingPlaneBlock::~QelmPrecomputedCuttingPlaneBlock() = default;

void QelmPrecomputedCuttingPlaneBlock::ReleaseData()
{
    m_states.Clear();
    m_dataLoaded = false;
}

namespace {

// Cutting planes carry a grid in each state and a colour on each part, but no particle trace.
StateForm CuttingPlaneStateForm()
{
    StateForm form;
    form.grid = true;
    form.partColor = true;
    return form;
}

} // namespace

bool QelmPrecomputedCuttingPlaneBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("CaseID", m_caseId);
    root->setAttributeInt("CuttingPlaneID", m_cuttingPlaneId);
    root->setAttributeVec3d("Point", WqVectorToGznVec3d(m_point));
    root->setAttributeVec3d("Normal", WqVectorToGznVec3d(m_normal));
    root->setAttributeInt("MapScalarResultId", m_mapScalarResultId);
    root->setAttributeInt("MapVectorResultId", m_mapVectorResultId);
    root->setAttributeDouble("GridSpacing", m_gridSpacing);
    WriteSurface(root, m_surface);
    root->setAttributeBool("UseClipping", m_useClipping);
    root->setAttributeBool("GridLinesVisible", m_gridLinesVisible);
    // DrawStyle belongs to m_surface but is written after the clipping and grid-line flags,
    // because WriteSurface leaves it out.
    root->setAttributeString("DrawStyle", G(m_surface.drawStyle));
    WriteStates(root, m_states, CuttingPlaneStateForm());
    return WriteDescription(*doc);
}

bool QelmPrecomputedCuttingPlaneBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        // A missing "Point" reads as this zero vector.
        const gzn::Vec3d origin(0.0, 0.0, 0.0);
        m_caseId = root->getAttributeInt("CaseID", -1);
        m_cuttingPlaneId = root->getAttributeInt("CuttingPlaneID", -1);
        m_point = WqVectorFromGznVec3d(root->getAttributeVec3d("Point", origin));
        // Stored files without a normal read the zero vector, not a new block's 0 0 1.
        m_normal = WqVectorFromGznVec3d(root->getAttributeVec3d("Normal", origin));
        m_mapScalarResultId = root->getAttributeInt("MapScalarResultId", -1);
        m_mapVectorResultId = root->getAttributeInt("MapVectorResultId", -1);
        // A missing "GridSpacing" reads as 0.0.
        m_gridSpacing = root->getAttributeDouble("GridSpacing", 0.0);
        // ReadSurface must run before ReadStates. Parts without their own "SurfaceColor" take
        // m_surface.color, which therefore has to hold the value just read.
        ReadSurface(root, &m_surface);
        m_useClipping = root->getAttributeBool("UseClipping", false);
        m_gridLinesVisible = root->getAttributeBool("GridLinesVisible", false);
        if (!ReadStates(root, &m_states, CuttingPlaneStateForm(), &m_surface.color))
            return false;
        return true;
    });
}

// =======================================================================================
// Iso-surface

QelmPrecomputedIsosurfaceBlock::QelmPrecomputedIsosurfaceBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_PRECOMPUTED_ISOSURFACE;
}

QelmPrecomputedIsosurfaceBlock::~QelmPrecomputedIsosurfaceBlock() = default;

void QelmPrecomputedIsosurfaceBlock::ReleaseData()
{
    m_states.Clear();
    m_dataLoaded = false;
}

bool QelmPrecomputedIsosurfaceBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("CaseID", m_caseId);
    root->setAttributeInt("IsosurfaceID", m_isosurfaceId);
    root->setAttributeDouble("IsoValue", m_isoValue);
    root->setAttributeInt("IsoScalarResultId", m_isoScalarResultId);
    root->setAttributeInt("MapScalarResultId", m_mapScalarResultId);
    root->setAttributeInt("MapVectorResultId", m_mapVectorResultId);
    WriteSurface(root, m_surface);
    root->setAttributeString("DrawStyle", G(m_surface.drawStyle));
    // The default form writes neither trace nor grid nor part colours, only state ids and parts.
    WriteStates(root, m_states, StateForm());
    return WriteDescription(*doc);
}

bool QelmPrecomputedIsosurfaceBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        m_caseId = root->getAttributeInt("CaseID", -1);
        m_isosurfaceId = root->getAttributeInt("IsosurfaceID", -1);
        // Missing iso values and result ids read as 0.0 and -1.
        m_isoValue = root->getAttributeDouble("IsoValue", 0.0);
        m_isoScalarResultId = root->getAttributeInt("IsoScalarResultId", -1);
        m_mapScalarResultId = root->getAttributeInt("MapScalarResultId", -1);
        m_mapVectorResultId = root->getAttributeInt("MapVectorResultId", -1);
        ReadSurface(root, &m_surface);
        if (!ReadStates(root, &m_states, StateForm(), nullptr))
            return false;
        return true;
    });
}

// =======================================================================================
// Iso-volume

QelmPrecomputedIsovolumeBlock::QelmPrecomputedIsovolumeBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_PRECOMPUTED_ISOVOLUME;
}

QelmPrecomputedIsovolumeBlock::~QelmPrecomputedIsovolumeBlock() = default;

void QelmPrecomputedIsovolumeBlock::ReleaseData()
{
    m_states.Clear();
    m_dataLoaded = false;
}

bool QelmPrecomputedIsovolumeBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("CaseID", m_caseId);
    root->setAttributeInt("IsovolumeID", m_isovolumeId);
    root->setAttributeDouble("MinIsoValue", m_minIsoValue);
    root->setAttributeDouble("MaxIsoValue", m_maxIsoValue);
    root->setAttributeInt("IsoScalarResultId", m_isoScalarResultId);
    root->setAttributeInt("MapScalarResultId", m_mapScalarResultId);
    root->setAttributeInt("MapVectorResultId", m_mapVectorResultId);
    WriteSurface(root, m_surface);
    root->setAttributeString("DrawStyle", G(m_surface.drawStyle));
    // The texture name and environment-mapping flag come after DrawStyle and are written even when
    // empty or false.
    root->setAttributeString("TextureName", G(m_textureName));
    root->setAttributeBool("EnvironmentMapping", m_environmentMapping);
    WriteStates(root, m_states, StateForm());
    return WriteDescription(*doc);
}

bool QelmPrecomputedIsovolumeBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        m_caseId = root->getAttributeInt("CaseID", -1);
        m_isovolumeId = root->getAttributeInt("IsovolumeID", -1);
        m_minIsoValue = root->getAttributeDouble("MinIsoValue", 0.0);
        m_maxIsoValue = root->getAttributeDouble("MaxIsoValue", 0.0);
        m_isoScalarResultId = root->getAttributeInt("IsoScalarResultId", -1);
        m_mapScalarResultId = root->getAttributeInt("MapScalarResultId", -1);
        m_mapVectorResultId = root->getAttributeInt("MapVectorResultId", -1);
        ReadSurface(root, &m_surface);
        // "TextureName" is read without an explicit fallback, unlike the other attributes here.
        m_textureName = WqString(root->getAttributeString("TextureName"));
        m_environmentMapping = root->getAttributeBool("EnvironmentMapping", false);
        if (!ReadStates(root, &m_states, StateForm(), nullptr))
            return false;
        return true;
    });
}

// =======================================================================================
// Particle-trace group

QelmPrecomputedParticleTraceGroupBlock::QelmPrecomputedParticleTraceGroupBlock(QelmDatabase* database, int id)
    : QelmBlock(database, id)
{
    m_type = QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP;
}

QelmPrecomputedParticleTraceGroupBlock::~QelmPrecomputedParticleTraceGroupBlock() = default;

void QelmPrecomputedParticleTraceGroupBlock::ReleaseData()
{
    // Empties the trace list and clears the loaded flag. The group's ids and result ids stay.
    m_traces.clear();
    m_dataLoaded = false;
}

bool QelmPrecomputedParticleTraceGroupBlock::AddTrace(QelmParticleTrace* trace)
{
    // Appends through QelmBlockAppend and returns its flag. ReadBlock hands over a released
    // pointer here and stops when this fails.
    return QelmBlockAppend(m_traces, trace);
}

QelmParticleTrace* QelmPrecomputedParticleTraceGroupBlock::GetTrace(int i) const
{
    // An index out of range yields null.
    return i >= 0 && i < GetNumTraces() ? m_traces[static_cast<size_t>(i)].get() : nullptr;
}

bool QelmPrecomputedParticleTraceGroupBlock::WriteBlock()
{
    if (!m_database)
        return false;
    gzn::ref<gzn::XmlDocument> doc = gzn::XmlDocument::create();
    gzn::XmlElement* root = CreateRootElement(*doc);
    root->setAttributeInt("CaseID", m_caseId);
    root->setAttributeInt("GroupID", m_groupId);
    root->setAttributeInt("VectorResultId", m_vectorResultId);
    root->setAttributeInt("MapScalarResultId", m_mapScalarResultId);
    // Writes one "Trace" per trace in list order. All three block ids are written even when
    // negative, unlike WriteTrace above.
    for (const auto& t : m_traces) {
        gzn::XmlElement* te = root->addChildElement("Trace");
        te->setAttributeInt("PositionsBlockID", t->positionsBlockId);
        te->setAttributeInt("TimeStampsBlockID", t->timeStampsBlockId);
        te->setAttributeInt("MapScalarsBlockID", t->mapScalarsBlockId);
    }
    return WriteDescription(*doc);
}

bool QelmPrecomputedParticleTraceGroupBlock::ReadBlock()
{
    return ReadDescription(false, [&](const gzn::XmlElement* root) -> bool {
        m_caseId = root->getAttributeInt("CaseID", -1);
        // Stored files without a group id mean group 0 (a new block holds -1).
        m_groupId = root->getAttributeInt("GroupID", 0);
        m_vectorResultId = root->getAttributeInt("VectorResultId", -1);
        m_mapScalarResultId = root->getAttributeInt("MapScalarResultId", -1);
        // Clearing first keeps a second read from appending to the traces of the first.
        m_traces.clear();
        for (const gzn::XmlElement* te = root->firstChildElement("Trace"); te; te = te->nextSiblingElement("Trace")) {
            std::unique_ptr<QelmParticleTrace> t(new QelmParticleTrace());
            t->positionsBlockId = te->getAttributeInt("PositionsBlockID", -1);
            t->timeStampsBlockId = te->getAttributeInt("TimeStampsBlockID", -1);
            t->mapScalarsBlockId = te->getAttributeInt("MapScalarsBlockID", -1);
            // When the append fails, reading stops with false; the traces already added remain.
            if (!AddTrace(t.release()))
                return false;
        }
        return true;
    });
}
