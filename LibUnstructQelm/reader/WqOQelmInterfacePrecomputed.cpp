// Precomputed visualization items read back: the surfaces of cutting planes (with their
// sample grids), iso-surfaces and iso-volumes, the values of cut surfaces, and particle
// traces. Current files keep one block per item of a kind; older files keep every item in
// a generic item block, so each getter falls back to that form when no current block
// matches.
#include <cfloat>
#include <cstdint>
#include <memory>
#include <new>

#include "LibCore/gznArray.h"
#include "LibCore/gznVector3.h"
#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"
#include "LibUnstructGrid/fem/WqODataResult.h"
#include "LibUnstructGrid/fem/WqOFeatureExtraction.h"
#include "LibUnstructGrid/storage/WqOIFS.h"
#include "LibUnstructQelm/WqOQelmDatabase.h"
#include "LibUnstructQelm/reader/WqOQelmInterface.h"
#include "LibUnstructQelm/reader/WqOQelmInterface_p.h"

namespace {

// The texts that name an item kind in the messages of the surface build.
struct SurfaceTexts
{
    // Inserted into the missing- and broken-block messages of the surface build, right after "for"
    // and ahead of the item ID.
    const char* kind;      // "cutplane", "iso surface", "iso volume"
    // A format with three places, filled in order with the item ID, the requested state ID and the
    // database ID.
    const char* state;     // the message of a missing state record
};

// One text pair per item kind; GetIsoItem receives its pair as an untyped pointer and casts it
// back, so that pointer must point at one of these SurfaceTexts objects.
const SurfaceTexts kCutPlaneTexts = {"cutplane", "Cutplane (ID %1) not defined for state ID %2 (DB ID %3)"};
const SurfaceTexts kIsoSurfaceTexts = {"iso surface", "Iso surface (ID %1) not defined for state ID %2 (DB ID %3)"};
const SurfaceTexts kIsoVolumeTexts = {"iso volume", "Iso volume (ID %1) not defined for state ID %2 (DB ID %3)"};

// The stored value at a position, or undefined when the position lies outside the values.
double StoredValue(const WqFloatArray& values, unsigned int index)
{
    // The index is compared as unsigned, so a count of zero makes every index undefined. E.g. with
    // three values, index 2 gives the third value widened to double and index 3 gives DBL_MAX.
    if (index >= static_cast<unsigned int>(values.GetCount()))
        return DBL_MAX;
    return static_cast<double>(values[static_cast<int>(index)]);
}

} // namespace

// =======================================================================================
// Part surface build

bool WqDataQelmInterface::BuildPartSurface(const QelmPrecomputedPart& part, int mode, const char* kind, int itemId,
                                           WqFeatureExtractionResultPtrArray* results, WqError* error)
{
    // Both geometry blocks are looked up by the IDs in the part record. The dynamic_cast gives
    // null when the ID names a block of another class, and that is reported like a missing block.
    QelmIndexedFaceSetBlock* ifsBlock =
        dynamic_cast<QelmIndexedFaceSetBlock*>(m_database->GetBlockByID(QELM_BLOCK_INDEXED_FACE_SET, part.ifsBlockId));
    if (!ifsBlock)
        QELM_IF_FAIL(error, 8,
                     gzn::String("Could not find IFS block (block ID %1) for %2 (ID %3) (DB ID %4)")
                         .arg(part.ifsBlockId)
                         .arg(kind)
                         .arg(itemId)
                         .arg(DatabaseId()));
    QelmNodeBlock* nodeBlock = dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, part.nodeBlockId));
    if (!nodeBlock)
        QELM_IF_FAIL(error, 8,
                     gzn::String("Could not find node block (block ID %1) for %2 (ID %3) (DB ID %4)")
                         .arg(part.nodeBlockId)
                         .arg(kind)
                         .arg(itemId)
                         .arg(DatabaseId()));
    // Reading happens only after both lookups succeed, so a missing block is reported before any
    // read is tried.
    if (!ifsBlock->ReadBlock() || !nodeBlock->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));

    // The result joins the caller's array before it is filled, so every later failure leaves a
    // partly built result there. Only when Add fails is it deleted here.
    WqFeatureExtractionResult* result = new WqFeatureExtractionResult();
    if (results->Add(result) < 0) {
        delete result;
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
    // Only current cut planes carry a surface colour; legacy cut planes and iso items keep
    // whatever colour the result starts with.
    if (mode == SURFACE_CUT_PLANE)
        result->SetColor(part.surfaceColor.r(), part.surfaceColor.g(), part.surfaceColor.b());

    // Vertex positions: the node block's coordinates in node order.
    const WqVectorFloatArray& coordinates = nodeBlock->GetCoordinates();
    // Copied field by field into a float vector array sized to the node count. A node block
    // without nodes gives an empty array, which is still set on the result.
    gzn::ref<gzn::Array<gzn::Vector3<float>>> positions(new gzn::Array<gzn::Vector3<float>>());
    positions->resize(static_cast<size_t>(coordinates.GetCount()));
    for (int i = 0; i < coordinates.GetCount(); ++i)
        (*positions)[static_cast<size_t>(i)] =
            gzn::Vector3<float>(coordinates[i].x, coordinates[i].y, coordinates[i].z);
    result->SetData(WQ_FER_VERTEX_POSITIONS, positions.p());

    // Iso items are always mapped to nodes, whatever the part records. Cut planes use the part's
    // fringe mapping, which also decides which index lists are asked for below and how legacy
    // values are expanded.
    const int mapping = (mode == SURFACE_ISO) ? WQFEM_RESMAPPING_NODE : part.fringesResultMapping;
    // Per triangle its polygon, per triangle corner its running corner index: what the
    // legacy element and element-node values are expanded with.
    gzn::Array<unsigned int> triangleFaces;
    gzn::Array<unsigned int> triangleCorners;
    std::unique_ptr<WqIFS> ifs(ifsBlock->CreateIFS());
    if (ifs) {
        // The indices handed out address the vertex positions: a polygon corner outside the
        // node block is a broken file, not an index to pass on.
        const WqIntArray& corners = ifs->GetConnectivity();
        // Checked before triangulation so that no triangle or line index can point past the
        // positions. One bad corner fails the whole call; e.g. corner 10 with 10 nodes fails.
        for (int i = 0; i < corners.GetCount(); ++i)
            if (corners[i] < 0 || corners[i] >= coordinates.GetCount())
                QELM_IF_FAIL(error, 8,
                             gzn::String("IFS block (block ID %1) of %2 (ID %3) refers to node %4 outside its node "
                                         "block (block ID %5) (DB ID %6)")
                                 .arg(part.ifsBlockId)
                                 .arg(kind)
                                 .arg(itemId)
                                 .arg(corners[i])
                                 .arg(part.nodeBlockId)
                                 .arg(DatabaseId()));
        // Polygon lists are wanted for element and element-node mapping, and corner lists only for
        // element-node. Otherwise null is passed and the local list stays empty.
        const bool wantFaces = mapping == WQFEM_RESMAPPING_ELEMENT || mapping == WQFEM_RESMAPPING_ELEMENT_NODE;
        gzn::ref<gzn::Array<unsigned int>> triangles =
            WqIFSToTriangleIndices(ifs.get(), wantFaces ? &triangleFaces : nullptr,
                                   mapping == WQFEM_RESMAPPING_ELEMENT_NODE ? &triangleCorners : nullptr);
        // A surface that yields no triangles, or no lines, simply lacks that data entry; neither
        // case is an error.
        if (triangles.p())
            result->SetData(WQ_FER_TRIANGLE_INDICES, triangles.p());
        gzn::ref<gzn::Array<unsigned int>> lines = WqIFSToLineIndices(ifs.get());
        if (lines.p())
            result->SetData(WQ_FER_LINE_INDICES, lines.p());
        // Only element-node cut planes get a per-triangle source list. Current cut planes copy
        // each triangle's polygon index into it, legacy ones get an empty list, and iso items
        // never get one.
        if (mapping == WQFEM_RESMAPPING_ELEMENT_NODE && mode != SURFACE_ISO) {
            gzn::ref<gzn::Array<unsigned int>> sources(new gzn::Array<unsigned int>());
            if (mode == SURFACE_CUT_PLANE) {
                sources->resize(triangleFaces.size());
                for (size_t t = 0; t < triangleFaces.size(); ++t)
                    (*sources)[t] = triangleFaces[t];
            }
            result->SetData(WQ_FER_TRIANGLE_SOURCES, sources.p());
        }
        // The IFS is released before the result blocks are read. The index lists filled from it
        // are local arrays and stay usable.
        ifs.reset();
    }

    // A negative block ID means the part has no fringe values, and then no scalar result is
    // attached at all.
    if (part.fringesResultBlockId >= 0) {
        QelmResultValuesBlock* block = dynamic_cast<QelmResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, part.fringesResultBlockId));
        if (!block)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find fringes scalar result values block (block ID %1) for %2 (ID "
                                     "%3) (DB ID %4)")
                             .arg(part.fringesResultBlockId)
                             .arg(kind)
                             .arg(itemId)
                             .arg(DatabaseId()));
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        // The scalar result is attached and given its mapping before its values are known. A block
        // of another dimension therefore leaves an attached scalar result without values.
        WqDataPartScalarResult* scalar = new WqDataPartScalarResult();
        result->SetScalarResult(scalar);
        scalar->SetMapping(mapping);
        // Only a block of scalars gives fringe values; one of vectors or tensors gives none.
        const WqFloatArray* stored = block->GetNumDimensions() == 1 ? block->GetScalarOrTensorValues() : nullptr;
        if (stored) {
            const gzn::Array<unsigned int>* expand = nullptr;
            // Only legacy cut planes store one value per polygon or per polygon corner, and these
            // must be spread to one value per triangle or triangle corner. E.g. triangleFaces
            // {0,0,1} with stored {5,7} give {5,5,7}; an index past the stored values gives
            // DBL_MAX.
            if (mode == SURFACE_LEGACY_CUT_PLANE && mapping == WQFEM_RESMAPPING_ELEMENT)
                expand = &triangleFaces;
            else if (mode == SURFACE_LEGACY_CUT_PLANE && mapping == WQFEM_RESMAPPING_ELEMENT_NODE)
                expand = &triangleCorners;
            WqRealArray* values = new WqRealArray();
            // With no expansion list, or an empty one such as when there are no triangles, the
            // stored values are copied unchanged and in stored order.
            if (expand && expand->size() > 0) {
                const int n = static_cast<int>(expand->size());
                values->Alloc(n, -1, true);
                for (int k = 0; k < n; ++k)
                    (*values)[k] = StoredValue(*stored, (*expand)[static_cast<size_t>(k)]);
            } else {
                values->SetValuesFromFloats(stored->GetData(), stored->GetCount(), 0);
            }
            scalar->SetValues(values);
        }
        // Called whether or not values were set above.
        scalar->ConvertFloatUndefined();
    }

    // Vector values follow the fringe rules: a negative ID means none, and only a three-component
    // block fills in values.
    if (part.vectorResultBlockId >= 0) {
        QelmResultValuesBlock* block = dynamic_cast<QelmResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, part.vectorResultBlockId));
        if (!block)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find vector result values block (block ID %1) for %2 (ID %3) (DB "
                                     "ID %4)")
                             .arg(part.vectorResultBlockId)
                             .arg(kind)
                             .arg(itemId)
                             .arg(DatabaseId()));
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        WqDataPartVectorResult* vector = new WqDataPartVectorResult();
        result->SetVectorResult(vector);
        if (const WqVectorFloatArray* stored = block->GetNumDimensions() == 3 ? block->GetVectorValues() : nullptr) {
            WqVectorArray* values = new WqVectorArray();
            // The stored vectors are read as a flat run of floats, three per vector, and are
            // passed together with the vector count.
            values->SetValuesFromFloats(reinterpret_cast<const float*>(stored->GetData()), stored->GetCount(), 0);
            vector->SetValues(values);
        }
        vector->ConvertFloatUndefined();
    }
    return true;
}

// Builds one result per non-null part, in part order. The first failing part stops the loop and
// returns false, with the results of earlier parts left in results.
bool WqDataQelmInterface::BuildStateSurfaces(const QelmPrecomputedState& state, int mode, const char* kind,
                                             int itemId, WqFeatureExtractionResultPtrArray* results,
                                             WqError* error)
{
    for (int i = 0; i < state.GetNumParts(); ++i) {
        const QelmPrecomputedPart* part = state.GetPart(i);
        if (part && !BuildPartSurface(*part, mode, kind, itemId, results, error))
            return false;
    }
    return true;
}

// =======================================================================================
// Cutting planes

bool WqDataQelmInterface::GetCutPlane(const WqCutPlaneParameters& parameters, int stateId,
                                      WqFeatureExtractionResultPtrArray* results, WqCutPlaneGrid** grid,
                                      WqProgress* progress, WqError* error)
{
    // Without a database nothing can be looked up, so the call fails before either the current or
    // the legacy lookup.
    if (!m_database)
        QELM_IF_FAIL(error, 8, gzn::String("Could not find the block in the Qelm file"));
    const int id = parameters.GetId();
    // A null block here always leads to the generic item form, whether the plane has no block of
    // its own or the lookup failed.
    QelmPrecomputedCuttingPlaneBlock* block = GetPrecomputedCuttingPlaneBlock(id, error);
    if (!block)
        return GetLegacyCutPlane(parameters, stateId, results, grid, progress, error);
    try {
        // Allocation failures anywhere in the build, including those inside the surface and grid
        // reads, are caught below and reported as a read error with code 6.
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        // The block holds one record per state. A state ID that the block lacks is an error, not
        // an empty result.
        const QelmPrecomputedState* state = block->FindState(stateId);
        if (!state)
            QELM_IF_FAIL(error, 8, gzn::String(kCutPlaneTexts.state).arg(id).arg(stateId).arg(DatabaseId()));
        // Surfaces are built before the grid, so a grid failure returns false with the surfaces
        // already in results.
        if (!BuildStateSurfaces(*state, SURFACE_CUT_PLANE, kCutPlaneTexts.kind, id, results, error))
            return false;
        return ReadCutPlaneGrid(state->grid, id, grid, error);
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Follows the current path, except that the item block is found by kind and ID and the surfaces
// are built in legacy mode. That mode expands element values per triangle and gives element-node
// surfaces an empty source list.
bool WqDataQelmInterface::GetLegacyCutPlane(const WqCutPlaneParameters& parameters, int stateId,
                                            WqFeatureExtractionResultPtrArray* results, WqCutPlaneGrid** grid,
                                            WqProgress*, WqError* error)
{
    const int id = parameters.GetId();
    // This lookup takes no error pointer, so a missing item fails only with the generic message
    // below.
    QelmPrecomputedItemBlock* block = GetPrecomputedItemBlock(QELM_PRECOMPUTED_CUT_PLANE, id);
    if (!block)
        QELM_IF_FAIL(error, 8, gzn::String("Could not find the block in the Qelm file"));
    try {
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const QelmPrecomputedState* state = block->FindState(stateId);
        if (!state)
            QELM_IF_FAIL(error, 8, gzn::String(kCutPlaneTexts.state).arg(id).arg(stateId).arg(DatabaseId()));
        if (!BuildStateSurfaces(*state, SURFACE_LEGACY_CUT_PLANE, kCutPlaneTexts.kind, id, results, error))
            return false;
        return ReadCutPlaneGrid(state->grid, id, grid, error);
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Sets *gridOut only on success, handing the grid over to the caller. Every failure path frees the
// grid through the unique pointer.
bool WqDataQelmInterface::ReadCutPlaneGrid(const QelmPrecomputedGrid& record, int planeId, WqCutPlaneGrid** gridOut,
                                           WqError* error)
{
    // A negative node block ID means the state has no grid. The call then succeeds and leaves
    // *gridOut as the caller set it.
    if (record.nodeBlockId < 0)
        return true;
    QelmNodeBlock* nodes = dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, record.nodeBlockId));
    if (!nodes)
        QELM_IF_FAIL(error, 8,
                     gzn::String("Could not find node block (block ID %1) for cutplane (ID %2) regular grid. (DB "
                                 "ID %3)")
                         .arg(record.nodeBlockId)
                         .arg(planeId)
                         .arg(DatabaseId()));
    // The computed block supplies the grid flags. It is required whenever a grid exists, unlike
    // the optional scalar and vector blocks.
    QelmResultValuesBlock* computed = dynamic_cast<QelmResultValuesBlock*>(
        m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, record.computedResultBlockId));
    if (!computed)
        QELM_IF_FAIL(error, 8,
                     gzn::String("Could not find result values block (block ID %1) for cutplane (ID %2) regular "
                                 "grid. (DB ID %3)")
                         .arg(record.computedResultBlockId)
                         .arg(planeId)
                         .arg(DatabaseId()));
    if (!nodes->ReadBlock() || !computed->ReadBlock())
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));

    // The grid is sized from NumI and NumJ before any value is copied: a size that no block
    // of the grid could fill is a broken file, not a reason to allocate.
    const WqFloatArray* flagValues = computed->GetScalarOrTensorValues();
    const int64_t points = static_cast<int64_t>(record.numI) * static_cast<int64_t>(record.numJ);
    // held is the larger of the node count and the flag count. E.g. numI 4 and numJ 3 give 12
    // points: 12 nodes with 10 flags pass, 10 nodes with 10 flags fail. The product is taken in 64
    // bits so it cannot wrap.
    const int64_t held = nodes->GetCoordinates().GetCount() > (flagValues ? flagValues->GetCount() : 0)
                             ? nodes->GetCoordinates().GetCount()
                             : (flagValues ? flagValues->GetCount() : 0);
    // Negative sizes fail even when their product looks valid; e.g. -2 by -3 gives 6.
    if (record.numI < 0 || record.numJ < 0 || points > held)
        QELM_IF_FAIL(error, 8,
                     gzn::String("Cutplane (ID %1) regular grid of %2 x %3 points does not match its blocks (DB ID "
                                 "%4)")
                         .arg(planeId)
                         .arg(record.numI)
                         .arg(record.numJ)
                         .arg(DatabaseId()));

    // The two flags follow whether the record names scalar and vector blocks, which are the same
    // tests that guard the branches filling them below.
    std::unique_ptr<WqCutPlaneGrid> grid(new WqCutPlaneGrid(record.numI, record.numJ,
                                                            record.scalarResultBlockId >= 0,
                                                            record.vectorResultBlockId >= 0));
    // Points: the node coordinates from index 0; a node block without nodes empties them.
    if (!nodes->CopyNodes(&grid->GetPoints()))
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));

    // Flags: each value truncated toward zero, its low eight bits kept; values beyond the
    // grid's points have no flag to go to.
    if (flagValues) {
        WqUbyteArray& flags = grid->GetFlags();
        // Only as many flags are written as both arrays hold. Grid flags past the stored values
        // keep what the constructor gave them.
        const int n = flagValues->GetCount() < flags.GetCount() ? flagValues->GetCount() : flags.GetCount();
        for (int i = 0; i < n; ++i) {
            const double v = static_cast<double>((*flagValues)[i]);
            // Values beyond about ±9.2e18, and NaN (the only value unequal to itself), become 0 so
            // the conversion to int64_t stays in range. E.g. 300.9 gives 300, whose low byte is
            // 44; -1.7 gives -1, whose low byte is 255.
            const int64_t t = (v >= 9.2e18 || v <= -9.2e18 || v != v) ? 0 : static_cast<int64_t>(v);
            flags[i] = static_cast<unsigned char>(static_cast<uint64_t>(t) & 0xFFu);
        }
    }

    if (record.scalarResultBlockId >= 0) {
        QelmResultValuesBlock* block = dynamic_cast<QelmResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, record.scalarResultBlockId));
        if (!block)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find scalar result values block (block ID %1) for cutplane (ID %2) "
                                     "regular grid. (DB ID %3)")
                             .arg(record.scalarResultBlockId)
                             .arg(planeId)
                             .arg(DatabaseId()));
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        // Scalars are copied only from a one-component block that has values. An empty block, or
        // one of another dimension, leaves the grid's scalar store as it was constructed.
        const WqFloatArray* stored = block->GetNumDimensions() == 1 ? block->GetScalarOrTensorValues() : nullptr;
        if (stored && stored->GetCount() > 0)
            grid->GetScalars()->SetValuesFromFloats(stored->GetData(), stored->GetCount(), 0);
        grid->GetScalars()->ConvertFloatUndefined();
    }

    if (record.vectorResultBlockId >= 0) {
        QelmResultValuesBlock* block = dynamic_cast<QelmResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, record.vectorResultBlockId));
        if (!block)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find vector result values block (block ID %1) for cutplane (ID %2) "
                                     "regular grid. (DB ID %3)")
                             .arg(record.vectorResultBlockId)
                             .arg(planeId)
                             .arg(DatabaseId()));
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        // A block of another dimension is skipped without error. Only a failed copy from a
        // three-component block fails the call.
        if (block->GetNumDimensions() == 3 && !block->CopyVectors(grid->GetVectors()))
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        grid->GetVectors()->ConvertFloatUndefined();
    }

    *gridOut = grid.release();
    return true;
}

// =======================================================================================
// Cut surfaces

bool WqDataQelmInterface::GetCutSurface(const WqCutSurfaceParameters& parameters, int stateId,
                                        WqCutSurfaceResult* result, WqProgress*, WqError* error)
{
    const int id = parameters.GetId();
    // Cut surfaces exist only in the generic item form. A reader without a database reports the
    // same missing-block error.
    QelmPrecomputedItemBlock* block = m_database ? GetPrecomputedItemBlock(QELM_PRECOMPUTED_CUT_SURFACE, id) : nullptr;
    if (!block)
        QELM_IF_FAIL(error, 8, gzn::String("Could not find the block in the Qelm file"));
    try {
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const QelmPrecomputedState* state = block->FindState(stateId);
        if (!state)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Cutsurface (ID %1) not defined for state ID %2 (DB ID %3)")
                             .arg(id)
                             .arg(stateId)
                             .arg(DatabaseId()));
        // Every part writes the one result: the last part's values stand.
        for (int i = 0; i < state->GetNumParts(); ++i) {
            // Null parts are skipped. Each fringe block found replaces the values of the single
            // scalar result, and a part without one leaves the previous part's values in place.
            const QelmPrecomputedPart* part = state->GetPart(i);
            if (!part)
                continue;
            if (part->fringesResultBlockId >= 0) {
                QelmResultValuesBlock* values = dynamic_cast<QelmResultValuesBlock*>(
                    m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, part->fringesResultBlockId));
                if (!values)
                    QELM_IF_FAIL(error, 8,
                                 gzn::String("Could not find fringes scalar result values block (block ID %1) for "
                                             "cut surface (ID %2) (DB ID %3)")
                                     .arg(part->fringesResultBlockId)
                                     .arg(id)
                                     .arg(DatabaseId()));
                if (!values->ReadBlock())
                    QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                WqDataPartScalarResult* scalar = result->GetScalarResult();
                // Cut surface values are always treated as one per node, whatever mapping the part
                // records.
                scalar->SetMapping(WQFEM_RESMAPPING_NODE);
                WqRealArray* copy = new WqRealArray();
                const WqFloatArray* stored =
                    values->GetNumDimensions() == 1 ? values->GetScalarOrTensorValues() : nullptr;
                // When the block is not one-component, an empty array still replaces the earlier
                // values.
                if (stored)
                    copy->SetValuesFromFloats(stored->GetData(), stored->GetCount(), 0);
                scalar->SetValues(copy);
                scalar->ConvertFloatUndefined();
            }
            if (part->vectorResultBlockId >= 0) {
                QelmResultValuesBlock* values = dynamic_cast<QelmResultValuesBlock*>(
                    m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, part->vectorResultBlockId));
                if (!values)
                    QELM_IF_FAIL(error, 8,
                                 gzn::String("Could not find vector result values block (block ID %1) for cut "
                                             "surface (ID %2) (DB ID %3)")
                                     .arg(part->vectorResultBlockId)
                                     .arg(id)
                                     .arg(DatabaseId()));
                if (!values->ReadBlock())
                    QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
                // Unlike fringes, vectors of another dimension leave the earlier vector values
                // untouched.
                if (const WqVectorFloatArray* stored =
                        values->GetNumDimensions() == 3 ? values->GetVectorValues() : nullptr) {
                    WqVectorArray* copy = new WqVectorArray();
                    copy->SetValuesFromFloats(reinterpret_cast<const float*>(stored->GetData()), stored->GetCount(),
                                              0);
                    result->GetVectorResult()->SetValues(copy);
                    result->GetVectorResult()->ConvertFloatUndefined();
                }
            }
        }
        // A state with no parts, or with no result blocks, succeeds without changing result.
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// =======================================================================================
// Iso-surfaces and iso-volumes

template <class Block>
bool WqDataQelmInterface::GetIsoItem(Block* block, int itemType, int id, int stateId, const void* textsPtr,
                                     WqFeatureExtractionResultPtrArray* results, WqError* error)
{
    // Every caller passes one of the iso text pairs, which are read back here as SurfaceTexts.
    const SurfaceTexts& texts = *static_cast<const SurfaceTexts*>(textsPtr);
    try {
        const QelmPrecomputedState* state = nullptr;
        // A current block is read and searched here. With no block, the generic item block of
        // itemType and id is looked up instead, which needs the database.
        if (block) {
            if (!block->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            state = block->FindState(stateId);
        } else {
            QelmPrecomputedItemBlock* item =
                m_database ? GetPrecomputedItemBlock(static_cast<QelmPrecomputedType>(itemType), id) : nullptr;
            if (!item)
                QELM_IF_FAIL(error, 8, gzn::String("Could not find the block in the Qelm file"));
            if (!item->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            state = item->FindState(stateId);
        }
        // Both forms report a missing state with the same kind-specific message.
        if (!state)
            QELM_IF_FAIL(error, 8, gzn::String(texts.state).arg(id).arg(stateId).arg(DatabaseId()));
        // Iso mode maps results to nodes and builds no sources, for current and legacy blocks
        // alike.
        return BuildStateSurfaces(*state, SURFACE_ISO, texts.kind, id, results, error);
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

bool WqDataQelmInterface::GetIsoSurface(const WqIsoSurfaceParameters& parameters, int stateId,
                                        WqFeatureExtractionResultPtrArray* results, WqProgress* progress,
                                        WqError* error)
{
    // A null current block switches to the generic item form.
    QelmPrecomputedIsosurfaceBlock* block = GetPrecomputedIsosurfaceBlock(parameters.GetId(), error);
    if (!block)
        return GetLegacyIsoSurface(parameters, stateId, results, progress, error);
    return GetIsoItem(block, QELM_PRECOMPUTED_ISOSURFACE, parameters.GetId(), stateId, &kIsoSurfaceTexts, results,
                      error);
}

bool WqDataQelmInterface::GetLegacyIsoSurface(const WqIsoSurfaceParameters& parameters, int stateId,
                                              WqFeatureExtractionResultPtrArray* results, WqProgress*,
                                              WqError* error)
{
    // The block type is named explicitly because a null pointer alone gives the template nothing
    // to deduce it from.
    return GetIsoItem<QelmPrecomputedIsosurfaceBlock>(nullptr, QELM_PRECOMPUTED_ISOSURFACE, parameters.GetId(),
                                                      stateId, &kIsoSurfaceTexts, results, error);
}

bool WqDataQelmInterface::GetIsoVolume(const WqIsoVolumeParameters& parameters, int stateId,
                                       WqFeatureExtractionResultPtrArray* results, WqProgress* progress,
                                       WqError* error)
{
    // Same fall-back as for iso surfaces, with the iso volume block type and texts.
    QelmPrecomputedIsovolumeBlock* block = GetPrecomputedIsovolumeBlock(parameters.GetId(), error);
    if (!block)
        return GetLegacyIsoVolume(parameters, stateId, results, progress, error);
    return GetIsoItem(block, QELM_PRECOMPUTED_ISOVOLUME, parameters.GetId(), stateId, &kIsoVolumeTexts, results,
                      error);
}

bool WqDataQelmInterface::GetLegacyIsoVolume(const WqIsoVolumeParameters& parameters, int stateId,
                                             WqFeatureExtractionResultPtrArray* results, WqProgress*,
                                             WqError* error)
{
    return GetIsoItem<QelmPrecomputedIsovolumeBlock>(nullptr, QELM_PRECOMPUTED_ISOVOLUME, parameters.GetId(),
                                                     stateId, &kIsoVolumeTexts, results, error);
}

// =======================================================================================
// Particle traces

bool WqDataQelmInterface::GetParticleTrace(int traceGroupId, int traceId, const WqParticleTraceParameters&,
                                           int stateId, WqParticleTraceData* data, WqProgress* progress,
                                           WqError* error)
{
    // With no database the group count is zero, so the search finds nothing and the legacy form is
    // tried.
    const int groups = m_database ? m_database->GetNumBlocks(QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP) : 0;
    QelmPrecomputedParticleTraceGroupBlock* group = nullptr;
    try {
        // Group blocks are read in block order until one matches both the reader's case and the
        // requested group. A read failure in an earlier group fails the call even if a later group
        // would match.
        for (int i = 0; i < groups && !group; ++i) {
            QelmPrecomputedParticleTraceGroupBlock* block = dynamic_cast<QelmPrecomputedParticleTraceGroupBlock*>(
                m_database->GetBlock(QELM_BLOCK_PRECOMPUTED_PARTICLE_TRACE_GROUP, i));
            if (!block)
                continue;
            if (!block->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
            if (block->GetCaseID() == m_caseId && block->GetGroupID() == traceGroupId)
                group = block;
        }
        // With no matching group, the group ID is handed to the legacy form, which uses it as the
        // trace's item ID; traceId plays no part there.
        if (!group)
            return GetLegacyParticleTrace(traceGroupId, stateId, data, progress, error);

        // traceId is an index into the group's traces. It is checked against the count, and for a
        // null entry, before it is dereferenced.
        if (traceId < 0 || traceId >= group->GetNumTraces() || !group->GetTrace(traceId))
            QELM_IF_FAIL(error, 2,
                         gzn::String("Trace with the given ID not found in the file. TraceID: %1").arg(traceGroupId));
        const QelmParticleTrace& trace = *group->GetTrace(traceId);
        QelmNodeBlock* positions =
            dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, trace.positionsBlockId));
        if (!positions)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find node block (block ID %1) for particle trace (ID %2) (DB ID %3)")
                             .arg(trace.positionsBlockId)
                             .arg(traceGroupId)
                             .arg(DatabaseId()));
        QelmResultValuesBlock* times = dynamic_cast<QelmResultValuesBlock*>(
            m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, trace.timeStampsBlockId));
        if (!times)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find trace time result values block (block ID %1) for particle "
                                     "trace (ID %2) (DB ID %3)")
                             .arg(trace.timeStampsBlockId)
                             .arg(traceGroupId)
                             .arg(DatabaseId()));
        if (!positions->ReadBlock() || !times->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        // The map scalar block is optional; a negative ID means the trace carries no scalar
        // values.
        QelmResultValuesBlock* scalars = nullptr;
        if (trace.mapScalarsBlockId >= 0) {
            scalars = dynamic_cast<QelmResultValuesBlock*>(
                m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, trace.mapScalarsBlockId));
            if (!scalars)
                QELM_IF_FAIL(error, 8,
                             gzn::String("Could not find trace scalar result values block (block ID %1) for "
                                         "particle trace (ID %2) (DB ID %3)")
                                 .arg(trace.mapScalarsBlockId)
                                 .arg(traceGroupId)
                                 .arg(DatabaseId()));
            if (!scalars->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        }

        // Times and scalars are one value per position, read as plain values.
        const WqVectorFloatArray& coordinates = positions->GetCoordinates();
        const int n = coordinates.GetCount();
        const WqFloatArray* timeValues = times->GetNumDimensions() == 1 ? times->GetScalarOrTensorValues() : nullptr;
        const WqFloatArray* scalarValues =
            (scalars && scalars->GetNumDimensions() == 1) ? scalars->GetScalarOrTensorValues() : nullptr;
        // When a block is not one-component, its count comes from GetNumValues, so a count
        // mismatch is still caught. Counts that match but have no plain values fail too when n >
        // 0.
        const int timeCount = timeValues ? timeValues->GetCount() : times->GetNumValues();
        const int scalarCount = scalars ? (scalarValues ? scalarValues->GetCount() : scalars->GetNumValues()) : n;
        // E.g. 5 positions with 5 times and no scalar block pass. 5 positions with 4 times, or
        // with a three-component time block of 5 values, fail. Zero positions with empty blocks
        // pass and give empty data.
        if (timeCount != n || scalarCount != n || (n > 0 && !timeValues) || (scalars && n > 0 && !scalarValues))
            QELM_IF_FAIL(error, 2,
                         gzn::String("Precomputed particle traces: Number of items in positions time and "
                                     "(optionally) map scalar does not match (DB ID %1)")
                             .arg(DatabaseId()));

        // Allocated once for all n points before any point is added. The first flag follows
        // whether a scalar block exists, which by the check above means scalar values exist
        // whenever n > 0.
        data->Allocate(scalars != nullptr, true, false, n);
        // Points are added in order, so point i's time and scalar are set at the index it was just
        // given.
        for (int i = 0; i < n; ++i) {
            data->AddPoint(WqVector(coordinates[i].x, coordinates[i].y, coordinates[i].z));
            data->SetTime(i, static_cast<double>((*timeValues)[i]));
            if (scalarValues)
                data->SetScalarValue(i, static_cast<double>((*scalarValues)[i]));
        }
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}

// Here each state keeps its own trace record in a generic item block. Times and scalars are
// optional; times may be shorter than the positions, while scalars must match them or be empty.
bool WqDataQelmInterface::GetLegacyParticleTrace(int traceId, int stateId, WqParticleTraceData* data, WqProgress*,
                                                 WqError* error)
{
    QelmPrecomputedItemBlock* block =
        m_database ? GetPrecomputedItemBlock(QELM_PRECOMPUTED_PARTICLE_TRACE, traceId) : nullptr;
    if (!block)
        QELM_IF_FAIL(error, 8, gzn::String("Could not find the block in the Qelm file"));
    try {
        if (!block->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const QelmPrecomputedState* state = block->FindState(stateId);
        if (!state)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Particle trace (ID %1) not defined for state ID %2 (DB ID %3)")
                             .arg(traceId)
                             .arg(stateId)
                             .arg(DatabaseId()));
        // The trace record names its blocks by ID. The positions block is required, and the time
        // and scalar blocks only when their IDs are non-negative.
        const QelmPrecomputedTrace& trace = state->particleTrace;
        QelmNodeBlock* positions =
            dynamic_cast<QelmNodeBlock*>(m_database->GetBlockByID(QELM_BLOCK_NODES, trace.positionNodeBlockId));
        if (!positions)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Could not find node block (block ID %1) for particle trace (ID %2) (DB ID %3)")
                             .arg(trace.positionNodeBlockId)
                             .arg(traceId)
                             .arg(DatabaseId()));
        if (!positions->ReadBlock())
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        QelmResultValuesBlock* times = nullptr;
        if (trace.timeResultBlockId >= 0) {
            times = dynamic_cast<QelmResultValuesBlock*>(
                m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, trace.timeResultBlockId));
            if (!times)
                QELM_IF_FAIL(error, 8,
                             gzn::String("Could not find trace time result values block (block ID %1) for particle "
                                         "trace (ID %2) (DB ID %3)")
                                 .arg(trace.timeResultBlockId)
                                 .arg(traceId)
                                 .arg(DatabaseId()));
            if (!times->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        }
        QelmResultValuesBlock* scalars = nullptr;
        if (trace.scalarResultBlockId >= 0) {
            scalars = dynamic_cast<QelmResultValuesBlock*>(
                m_database->GetBlockByID(QELM_BLOCK_RESULT_VALUES, trace.scalarResultBlockId));
            if (!scalars)
                QELM_IF_FAIL(error, 8,
                             gzn::String("Could not find trace scalar result values block (block ID %1) for "
                                         "particle trace (ID %2) (DB ID %3)")
                                 .arg(trace.scalarResultBlockId)
                                 .arg(traceId)
                                 .arg(DatabaseId()));
            if (!scalars->ReadBlock())
                QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        }

        // Positions are copied into a local array, and that array's count sets n.
        WqVectorArray positionValues;
        if (!positions->CopyNodes(&positionValues))
            QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
        const int n = positionValues.GetCount();
        const WqFloatArray* timeValues =
            (times && times->GetNumDimensions() == 1) ? times->GetScalarOrTensorValues() : nullptr;
        const WqFloatArray* scalarValues =
            (scalars && scalars->GetNumDimensions() == 1) ? scalars->GetScalarOrTensorValues() : nullptr;
        // The data object is changed only once the values fit it: a scalar count that
        // differs from the positions is refused before anything is replaced.
        if (scalarValues && scalarValues->GetCount() > 0 && scalarValues->GetCount() != n)
            QELM_IF_FAIL(error, 8,
                         gzn::String("Failed to set data on particle trace (ID %1) (DB ID %2)")
                             .arg(traceId)
                             .arg(DatabaseId()));
        WqRealArray timeArray;
        // An empty time block, or one that is not one-component, gives no times at all.
        const bool withTimes = timeValues && timeValues->GetCount() > 0;
        if (withTimes) {
            // One time per position; times the positions do not have are dropped, positions
            // without a stored time get an undefined one.
            timeArray.Alloc(n, -1, true);
            // E.g. 4 positions with times {0.1, 0.2} give {0.1, 0.2, DBL_MAX, DBL_MAX}; six stored
            // times keep only the first four.
            timeArray.SetAll(DBL_MAX);
            const int m = timeValues->GetCount() < n ? timeValues->GetCount() : n;
            for (int i = 0; i < m; ++i)
                timeArray[i] = static_cast<double>((*timeValues)[i]);
        }
        WqRealArray scalarArray;
        const bool withScalars = scalarValues && scalarValues->GetCount() > 0;
        if (withScalars) {
            // Scalars are passed on at their stored count, which the check above has already
            // matched to n.
            scalarArray.SetValuesFromFloats(scalarValues->GetData(), scalarValues->GetCount(), 0);
            scalarArray.ConvertFloatUndefined();
        }
        // Positions are always passed, while null stands for absent scalars or times. If SetData
        // refuses the data, the call fails.
        if (!data->SetData(positionValues, withScalars ? &scalarArray : nullptr, withTimes ? &timeArray : nullptr))
            QELM_IF_FAIL(error, 8,
                         gzn::String("Failed to set data on particle trace (ID %1) (DB ID %2)")
                             .arg(traceId)
                             .arg(DatabaseId()));
        return true;
    } catch (const std::bad_alloc&) {
        QELM_IF_FAIL(error, 6, gzn::String("Error reading block (DB ID %1)").arg(DatabaseId()));
    }
}
