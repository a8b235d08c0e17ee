// Result values of a state, the displacements (a result of three components, or the node
// positions of an object that does not remesh) and the rigid-body motion of the dies.
#include "MorImportCae/Readers/JdForge/JdForgeReader.h"

#include "LibUnstructGrid/base/WqOError.h"
#include "LibUnstructGrid/storage/WqOFile.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace {

// Entries of a vector section of elements hold at most this many vectors.
constexpr int MAX_VECTORS_PER_ENTRY = 19;

// The count that starts an entry of an element section, or -1 when it is not a count.
int64_t EntryCount(double value)
{
    // Rejects NaN, infinities, negatives and anything above INT_MAX, so a damaged entry header can
    // never become a huge loop count; fractions are truncated, so 3.7 gives 3 and -0.5 gives -1.
    if (!std::isfinite(value) || value < 0.0 || value > static_cast<double>(INT_MAX))
        return -1;
    return static_cast<int64_t>(value);
}

// The list owns the group from then on (it deletes one it cannot hold).
void Append(QelRResult& result, QelRResultGroup* group)
{
    // A negative index from AddGroup is thrown as std::bad_alloc rather than returned, so callers
    // that have already released the group need no cleanup path of their own.
    if (result.AddGroup(group) < 0)
        throw std::bad_alloc();
}

void Append(QelRDisplacement& displacement, QelRDisplacementGroup* group)
{
    if (displacement.AddGroup(group) < 0)
        throw std::bad_alloc();
}

// Rotation about the axis r by the angle |r|, after what the matrix does already.
void RotateBy(WqMatrix4& matrix, const WqVector& r)
{
    // The rotation angle is the length of r and the axis is r divided by that length; for r = (0,
    // 0, 0.5) the axis is (0, 0, 1) and the angle 0.5. A zero vector leaves the matrix unchanged
    // and avoids a division by zero.
    const double angle = std::sqrt(r.x * r.x + r.y * r.y + r.z * r.z);
    if (angle > 0.0)
        matrix.Rotate(r.x / angle, r.y / angle, r.z / angle, angle);
}

} // namespace

// Guarded runs ReadResults with a context text for failures; the progress argument is not used.
bool JdForgeReader::GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress*, WqError* error)
{
    return Guarded("reading a result", error, [&] { return ReadResults(spec, result, error); });
}

bool JdForgeReader::ReadResults(const QelRResultSpec& spec, QelRResult& result, WqError* error)
{
    // This id is served only by GetDisplacements, as absolute node positions, so it is refused
    // here before any geometry is looked up.
    if (spec.resultId == GEOMETRY_DISPLACEMENT_ID)
        return Fail(gzn::String("Geometry displacements are currently not available as scalars or vectors"),
                    WQ_ERR_NOT_FOUND, error, GZN_CODE_LOCATION);
    YxForgeGeometry* geometry = GetGeometryAt(spec.modelId, error);
    if (!geometry)
        return false;
    // Analysis files give one result group per geometry group, die files (FT_DR3) one group from
    // the first geometry group, and any other file type returns true with the result left empty.
    const int kind = geometry->GetFileType();
    if (JdForgeIsAnalysisType(kind))
        return GetPartResults(geometry, spec, result, error);
    if (kind == FT_DR3)
        return GetDieResults(geometry, spec, result, error);
    return true;
}

bool JdForgeReader::GetPartResults(YxForgeGeometry* geometry, const QelRResultSpec& spec, QelRResult& result,
                                   WqError* error)
{
    // Groups are appended in geometry-group order; if a later group fails, false is returned with
    // the earlier groups already in the result.
    for (std::size_t i = 0; i < geometry->m_aGroups.size(); ++i)
    {
        YxForgeGeometryGroup* group = geometry->m_aGroups[i].get();
        // The element counts of the state place the values; an object that does not remesh has
        // them from its first read.
        const YxForgeStateData* record = group->GetStateData(spec.stateId);
        if (!record || !record->bElementsRead)
        {
            // The state index is checked here, before elements are read for it, because
            // GetStateData may return nothing for an index that does not exist.
            if (spec.stateId < 0 || spec.stateId >= m_aiIncrements.GetCount())
                return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
            if (!GetResultFileElementsIntoGroup(group, spec.stateId, static_cast<int>(i), error))
                return Fail(gzn::String("Error reading elements before getting results"), WQ_ERR_INVALID, error,
                            GZN_CODE_LOCATION);
        }
        // The group stays owned by the unique_ptr until Append, so a failing ReadGroupResult frees
        // it.
        auto values = std::make_unique<QelRResultGroup>();
        if (!ReadGroupResult(geometry, group, spec, *values, static_cast<int>(i), error))
            return false;
        Append(result, values.release());
    }
    return true;
}

bool JdForgeReader::GetDieResults(YxForgeGeometry* geometry, const QelRResultSpec& spec, QelRResult& result,
                                  WqError* error)
{
    // Die results come from the first geometry group only and always use group index 0 for opening
    // its files.
    YxForgeGeometryGroup* group = geometry->m_aGroups.front().get();
    const YxForgeStateData* record = group->GetStateData(spec.stateId);
    if (!record || !record->bElementsRead)
    {
        if (spec.stateId < 0 || spec.stateId >= m_aiIncrements.GetCount())
            return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
        if (!GetResultFileElementsIntoGroup(group, spec.stateId, 0, error))
            return Fail(gzn::String("Error reading elements before getting results"), WQ_ERR_INVALID, error,
                        GZN_CODE_LOCATION);
    }
    auto values = std::make_unique<QelRResultGroup>();
    if (!ReadGroupResult(geometry, group, spec, *values, 0, error))
        return false;
    // The mapping is checked only after the values are read; a die result that is not per node
    // fails here and its values are freed with the unique_ptr.
    const int local = group->m_aiResultIndices.Find(spec.resultId);
    if (local < 0)
        return Fail(gzn::String("Could not find local result index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    if (geometry->m_aiResultLocations.GetAt(local) != QELR_MAPTYPE_NODES)
        return Fail(gzn::String("Invalid result mapping. Only per-node result allowed for .dr3 die results"),
                    WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    Append(result, values.release());
    return true;
}

// Sizes the result from the result's location and the state's counts, then walks the group's
// processor files in order, finds the result's section in each one and writes its values at that
// processor's node or element offset.
bool JdForgeReader::ReadGroupResult(YxForgeGeometry* geometry, YxForgeGeometryGroup* group, const QelRResultSpec& spec,
                                    QelRResultGroup& values, int groupIndex, WqError* error)
{
    const int state = spec.stateId;
    if (state < 0 || state >= m_aiIncrements.GetCount())
        return Fail(gzn::String("Illegal state index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    // Location and components come from the result's place in the first group's list.
    const int table = geometry->m_aGroups.front()->m_aiResultIndices.Find(spec.resultId);
    if (table < 0 || table >= geometry->m_aiResultComponents.GetCount())
        return Fail(gzn::String("Could not find local result index"), WQ_ERR_INVALID, error, GZN_CODE_LOCATION);
    const int location = geometry->m_aiResultLocations.GetAt(table);
    const int dimension = geometry->m_aiResultComponents.GetAt(table);
    // Allocating zero items first means every early return below leaves an empty result that
    // already has the right number of components.
    if (!values.Allocate(0, dimension, true))
        throw std::bad_alloc();

    YxForgeStateData* record = group->GetStateData(state);
    // With no state record or no elements the result stays empty and the call still succeeds.
    const int elements = record ? record->iNumElements : 0;
    if (elements < 1)
        return true;
    const bool die = group->m_iFileType == FT_DR3;
    const bool surfaceAndVolume = record->iNumSurfaceElements > 0 && record->iNumVolumeElements > 0;
    // Volume element type 7 gives four face slots per element; any other type gives six.
    const int faces = group->m_iVolumeElementType == 7 ? 4 : 6;
    // Processors beyond the end of a per-processor count list contribute 0 to the running offsets.
    const auto at = [](const std::vector<int>& list, int p) {
        return p < static_cast<int>(list.size()) ? list[static_cast<std::size_t>(p)] : 0;
    };
    if (!die)
    {
        int64_t items = 0;
        // The item count depends on location. For nodes it is the sum of the processors' node
        // counts; for elements it is the element count; for element faces it is elements times
        // faces when surface and volume elements coexist (100 elements of type 7 give 400 items)
        // and the element count otherwise. Any other location leaves it at 0.
        if (location == QELR_MAPTYPE_NODES)
        {
            for (int n : record->aiProcessorNodeCounts)
                items += n;
            if (items < 1)
                return true;
        }
        else if (location == QELR_MAPTYPE_ELEMENTS)
            items = elements;
        else if (location == QELR_MAPTYPE_ELEMENT_FACES)
            items = surfaceAndVolume ? static_cast<int64_t>(elements) * faces : elements;
        // Allocate takes an int, so the total of values must fit in one; for example 800 million
        // items of three components are refused.
        if (items * dimension > INT_MAX)
            return Fail(gzn::String("Error reading file"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        if (!values.Allocate(static_cast<int>(items), dimension, true))
            throw std::bad_alloc();
    }

    // The result's place among the accepted sections of the group's own files, which may list
    // more results, or list them in another order, than the first group's.
    const int local = group->m_aiResultIndices.Find(spec.resultId);
    if (local < 0)
        return true;  // the group's files do not hold the result: its values stay undefined

    // Each processor's values start at its own nodes or elements, whatever the processors
    // before it held.
    int64_t nodeBase = 0;
    int64_t elementBase = 0;
    int64_t surfaceBase = 0;
    // Each prefix is one processor's file for this state; the bases track where that processor's
    // nodes, elements and surface elements start in the combined result.
    for (int p = 0; p < group->m_asPrefixes.GetCount(); ++p)
    {
        std::FILE* file = OpenGroupFile(group, state, p, groupIndex);
        if (!file)
            return Fail(gzn::String("Error opening file"), WQ_ERR_OPEN, error, GZN_CODE_LOCATION);
        const auto fail = [&](const char* message, int code) {
            return Fail(file, gzn::String(message), code, error, GZN_CODE_LOCATION);
        };
        WqString keyword;
        WqString header;
        // A missing section in an undamaged file is not an error: count stays 0, nothing is read,
        // and the bases still advance for this processor.
        const bool found = FindResultSection(file, die, local, keyword, header);
        if (!found && FileDamaged())
            return fail("Error reading file", WQ_ERR_READ);
        const int count = found ? GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0) : 0;
        if (count >= 1)
        {
            WqString type = GetHeaderValue(header, WqString(L"TYPE"));
            // RE4 is assumed for a blank TYPE except for tensors, whose blank type goes to
            // GetFloatWidth as it stands; a width of 0 is refused.
            if (type.IsBlank() && dimension != 6)
                type = WqString(L"RE4");
            const int width = GetFloatWidth(type);
            if (width == 0)
                return fail("Illegal type (RE4/RE8) specified", WQ_ERR_READ);
            if (die)
            {
                // A die result holds the values of its section, whose count the block must hold
                // before it sizes the result (a tensor takes one value at least).
                const int64_t n = static_cast<int64_t>(count) * (dimension == 6 ? 1 : dimension);
                const bool fits = dimension == 6 ? n <= WqGetFileLength(file) / width
                                                 : n <= INT_MAX && CheckBlockLength(file, n, width);
                if (!fits || static_cast<int64_t>(count) * dimension > INT_MAX)
                    return fail("Error reading file", WQ_ERR_READ);
                if (!values.Allocate(count, dimension, true))
                    throw std::bad_alloc();
            }
            double* out = values.GetValues();
            // size counts doubles, not items; store drops any position outside it, so a file that
            // lists more values than the state's counts clips its values instead of writing past
            // the buffer.
            const int64_t size = static_cast<int64_t>(values.GetNumItems()) * values.GetNumComponents();
            // Stores one value where the result has room for it.
            const auto store = [&](int64_t position, double v) {
                if (position >= 0 && position < size)
                    out[position] = v;
            };
            // The h values of an element or face section, checked against the block first.
            std::vector<double> block;
            // In element and face sections NBVAL counts every float in the block, entry headers
            // included, so the whole block is read raw and then split into entries.
            const auto readBlock = [&]() {
                if (!CheckBlockLength(file, count, width))
                    return false;
                block.resize(static_cast<std::size_t>(count));
                return ReadFloatBlock(file, block.data(), count, type);
            };

            if (dimension == 6)
            {
                // At most h tensors, each of one value at least.
                const int room = static_cast<int>(std::min<int64_t>(count, WqGetFileLength(file) / width + 1));
                std::vector<WqSymmetricTensor> tensors(static_cast<std::size_t>(room));
                int read = room;
                if (!ReadFloatBlock(file, tensors.data(), read, type))
                    return fail("Error reading file", WQ_ERR_READ);
                // Tensors are six values wide. A die writes from 0, a node result from nodeBase
                // and any other location from elementBase; for example, nodeBase 1200 gives w =
                // 7200.
                int64_t w = 6 * (die ? 0 : location == QELR_MAPTYPE_NODES ? nodeBase : elementBase);
                for (int t = 0; t < read; ++t, w += 6)
                    for (int k = 0; k < 6; ++k)
                        store(w + k, tensors[static_cast<std::size_t>(t)][k]);
            }
            else if (location == QELR_MAPTYPE_NODES)
            {
                // With nodeBase 10, dimension 3 and count 5, w is 30 and n is 15. If 45 ≤ size the
                // floats go straight into the result; otherwise they go through block and store,
                // which drops the part that does not fit.
                const int64_t n = static_cast<int64_t>(count) * dimension;
                const int64_t w = die ? 0 : nodeBase * dimension;
                if (n > INT_MAX || !CheckBlockLength(file, n, width))
                    return fail("Error reading file", WQ_ERR_READ);
                if (w + n <= size)
                {
                    if (!ReadFloatBlock(file, out + w, static_cast<int>(n), type))
                        return fail("Error reading file", WQ_ERR_READ);
                }
                else
                {
                    block.resize(static_cast<std::size_t>(n));
                    if (!ReadFloatBlock(file, block.data(), static_cast<int>(n), type))
                        return fail("Error reading file", WQ_ERR_READ);
                    for (int64_t i = 0; i < n; ++i)
                        store(w + i, block[static_cast<std::size_t>(i)]);
                }
            }
            else if (dimension == 3 && (location == QELR_MAPTYPE_ELEMENTS || location == QELR_MAPTYPE_ELEMENT_FACES))
            {
                const bool onFaces = location == QELR_MAPTYPE_ELEMENT_FACES;
                // Face results need the surface-to-volume face map for this state, so it is
                // updated before the map is read below.
                if (onFaces && !group->MapSurfaceToVolumeFaces(state, groupIndex, error))
                    return fail("Update of 2D -> 3D mapping FAILED", WQ_ERR_INVALID);
                if (!readBlock())
                    return fail("Error reading file", WQ_ERR_READ);
                const std::vector<int>* map = onFaces ? &group->GetStateData(state)->aiSurfaceToVolumeFace : nullptr;
                // Entries: a count H, then H vectors; the entry's vector is their mean.
                int64_t entry = 0;
                // For the block [2, a,b,c, d,e,f, 1, g,h,i] (count 11), the first entry is the
                // mean of (a,b,c) and (d,e,f) and the second is (g,h,i). entry counts entries
                // within this processor only.
                for (int64_t i = 0; i < count; ++entry)
                {
                    const int64_t vectors = EntryCount(block[static_cast<std::size_t>(i++)]);
                    // The limit of MAX_VECTORS_PER_ENTRY applies only to per-element vectors; face
                    // entries are bounded only by what remains in the block.
                    if (!onFaces && (vectors < 0 || vectors > MAX_VECTORS_PER_ENTRY))
                        return fail("Illegal number-of-values in reading vector results", WQ_ERR_READ);
                    // An entry needs three floats per vector after its header; a larger count
                    // would read past the end of the block.
                    if (vectors < 0 || vectors > (count - i) / 3)
                        return fail("Error reading file", WQ_ERR_READ);
                    double sum[3] = {0.0, 0.0, 0.0};
                    for (int64_t v = 0; v < vectors; ++v)
                        for (double& s : sum)
                            s += block[static_cast<std::size_t>(i++)];
                    // One vector is stored as it is, and an entry with no vectors stores the zero
                    // vector.
                    if (vectors >= 2)
                        for (double& s : sum)
                            s /= static_cast<double>(vectors);
                    int64_t w;
                    if (onFaces)
                    {
                        // The map runs over all processors' surface elements, so the processor's
                        // surface offset is added to the entry number.
                        const int64_t s = surfaceBase + entry;
                        if (s >= static_cast<int64_t>(map->size()) || (*map)[static_cast<std::size_t>(s)] < 0)
                            continue;  // no volume face for this surface element
                        w = 3 * static_cast<int64_t>((*map)[static_cast<std::size_t>(s)]);
                    }
                    else
                        w = 3 * (elementBase + entry);
                    for (int k = 0; k < 3; ++k)
                        store(w + k, sum[k]);
                }
            }
            else if (dimension == 1 && (location == QELR_MAPTYPE_ELEMENTS || location == QELR_MAPTYPE_ELEMENT_FACES))
            {
                // Face values are mapped to volume faces only when the state has both surface and
                // volume elements; otherwise they are stored one per element, the same way element
                // values are.
                const bool mapped = location == QELR_MAPTYPE_ELEMENT_FACES && surfaceAndVolume;
                if (mapped && !group->MapSurfaceToVolumeFaces(state, groupIndex, error))
                    return fail("Update of 2D -> 3D mapping FAILED", WQ_ERR_INVALID);
                const WqString dim = GetHeaderValue(header, WqString(L"DIM"));
                // A blank DIM means one component. DIM 0 passes, reads one float per item and
                // takes it as the value, like DIM 1.
                const int components = dim.IsBlank() ? 1 : dim.ToInt(0);
                if (components < 0)
                    return fail("Error reading file", WQ_ERR_READ);
                const int64_t itemValues = std::max(components, 1);
                if (!readBlock())
                    return fail("Error reading file", WQ_ERR_READ);
                const std::vector<int>* map = mapped ? &group->GetStateData(state)->aiSurfaceToVolumeFace : nullptr;
                // Entries: a count n, then n items of DIM components; an item is its value, the
                // length of its three components or the mean of its components, and the entry
                // the mean of its items.
                int64_t entry = 0;
                // With DIM 3, the entry [2, 3,4,0, 0,0,5] has two items of length 5 each, so its
                // value is 5; with DIM 2, the item (1, 3) counts as its mean, 2.
                for (int64_t i = 0; i < count; ++entry)
                {
                    const int64_t items = EntryCount(block[static_cast<std::size_t>(i++)]);
                    if (items < 0 || items > (count - i) / itemValues)
                        return fail("Error reading file", WQ_ERR_READ);
                    double total = 0.0;
                    for (int64_t n = 0; n < items; ++n, i += itemValues)
                    {
                        const double* c = block.data() + i;
                        if (components <= 1)
                            total += c[0];
                        else if (components == 3)
                            total += std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
                        else
                        {
                            double mean = 0.0;
                            for (int k = 0; k < components; ++k)
                                mean += c[k];
                            total += mean / components;
                        }
                    }
                    // An entry with no items gives 0, which is stored for unmapped results but
                    // skipped for mapped faces.
                    const double value = items >= 2 ? total / static_cast<double>(items) : total;
                    if (mapped)
                    {
                        // A surface element without values keeps its face undefined.
                        const int64_t s = surfaceBase + entry;
                        if (items == 0 || s >= static_cast<int64_t>(map->size()) || (*map)[static_cast<std::size_t>(s)] < 0)
                            continue;
                        store((*map)[static_cast<std::size_t>(s)], value);
                    }
                    else
                        store(elementBase + entry, value);
                }
            }
            else if (dimension == 1)
                return fail("Illegal mapping", WQ_ERR_INVALID);
        }
        // The file is handed on only after its section is read; every failure path passes it to
        // Fail instead.
        AddOpenFile(file);
        // The bases advance even when this processor held no section, so each later processor's
        // values still start at its own nodes and elements.
        nodeBase += at(record->aiProcessorNodeCounts, p);
        elementBase += at(record->aiProcessorElementCounts, p);
        surfaceBase += at(record->aiProcessorSurfaceCounts, p);
    }
    return true;
}

// ---- Displacements and transformations --------------------------------------------------------

bool JdForgeReader::GetDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqProgress*,
                                     WqError* error)
{
    // Guarded runs ReadDisplacements with a context text; the progress argument is not used.
    return Guarded("reading displacements", error, [&] { return ReadDisplacements(spec, displacement, error); });
}

bool JdForgeReader::ReadDisplacements(const QelRResultSpec& spec, QelRDisplacement& displacement, WqError* error)
{
    if (spec.resultId == GEOMETRY_DISPLACEMENT_ID)
    {
        // The node positions of the state: the first state's mesh moved to them.
        YxForgeGeometry* geometry = GetGeometryAt(spec.modelId, error);
        if (!geometry)
            return false;
        for (std::size_t i = 0; i < geometry->m_aGroups.size(); ++i)
        {
            YxForgeGeometryGroup* group = geometry->m_aGroups[i].get();
            // Node positions per state exist only for analysis-type groups, so a die or other
            // group fails the whole request.
            if (!JdForgeIsAnalysisType(group->m_iFileType))
                return Fail(gzn::String("No remeshing not supported for this file type: %1").arg(group->m_iFileType),
                            WQ_ERR_NOT_FOUND, error, GZN_CODE_LOCATION);
            QelRNodeGroup nodes;
            if (!GetResultFileNodes(group, spec.stateId, &nodes, static_cast<int>(i), error))
                return false;
            auto positions = std::make_unique<QelRDisplacementGroup>(false);
            const int count = nodes.GetNumNodes();
            // The node array is handed over with ReleaseData, and absolutePositions marks the
            // values as positions rather than offsets from the mesh.
            positions->SetData(nodes.ReleaseData(), count);
            positions->absolutePositions = true;
            Append(displacement, positions.release());
        }
        return true;
    }

    // Any other result is read the normal way and copied group by group. A group with no items is
    // still appended, so displacement groups stay aligned with geometry groups.
    QelRResult result;
    if (!ReadResults(spec, result, error))
        return false;
    for (int g = 0; g < result.GetNumGroups(); ++g)
    {
        const QelRResultGroup* values = result.GetGroup(g);
        auto moved = std::make_unique<QelRDisplacementGroup>(false);
        if (values && values->GetNumItems() > 0)
        {
            if (values->GetNumComponents() != 3)
                return Fail(gzn::String("A displacement needs a result of three components"), WQ_ERR_INVALID, error,
                            GZN_CODE_LOCATION);
            // The values are copied because result is a local that frees its groups on return; the
            // copy holds three doubles per item.
            const std::size_t n = static_cast<std::size_t>(values->GetNumItems()) * 3;
            double* copy = new double[n];
            std::memcpy(copy, values->GetValues(), n * sizeof(double));
            moved->SetData(copy, values->GetNumItems());
        }
        Append(displacement, moved.release());
    }
    return true;
}

bool JdForgeReader::GetTransformations(const QelRResultSpec& spec, QelRTransformation& transformation, WqProgress*,
                                       WqError* error)
{
    return Guarded("reading die positions", error, [&] { return ReadTransformations(spec, transformation, error); });
}

bool JdForgeReader::ReadTransformations(const QelRResultSpec& spec, QelRTransformation& transformation, WqError* error)
{
    // Die positions are read from the state's result file at file and group index 0, whatever the
    // model.
    std::FILE* file = OpenStateResultFile(spec.stateId, 0, 0);
    if (!file)
        return Fail(gzn::String("Error opening file at state idx: '%1'").arg(spec.stateId), WQ_ERR_OPEN, error,
                    GZN_CODE_LOCATION);
    // One record of DIM values per die: translation, rotation vector, centre, and a second
    // rotation vector and centre.
    std::vector<float> records;
    int dies = 0;
    int dim = 0;
    if (FindKeywordBlock(file, WqString(L".POS_OUTILS"), nullptr))
    {
        WqString header;
        ReadBlockToChar(file, header);
        dies = GetHeaderValue(header, WqString(L"NBVAL")).ToInt(0);
        const WqString dimText = GetHeaderValue(header, WqString(L"DIM"));
        // A blank DIM means one value per die, so records then hold translations only in part;
        // missing values read as 0 below.
        dim = dimText.IsBlank() ? 1 : dimText.ToInt(0);
        WqString type = GetHeaderValue(header, WqString(L"TYPE"));
        if (type.IsBlank())
            type = WqString(L"RE4");
        // The product is formed in 64 bits so that a damaged NBVAL or DIM is caught by the INT_MAX
        // check instead of wrapping.
        const int64_t count = static_cast<int64_t>(dies) * dim;
        if (dies >= 1 && dim >= 1)
        {
            const int width = GetFloatWidth(type);
            if (count > INT_MAX || width == 0 || !CheckBlockLength(file, count, width))
                return Fail(file, gzn::String("Error reading block"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
            records.resize(static_cast<std::size_t>(count));
            if (!ReadFloatBlock(file, records.data(), static_cast<int>(count), type))
                return Fail(file, gzn::String("Error reading block"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
        }
    }
    else if (FileDamaged())
        return Fail(file, gzn::String("Error reading block"), WQ_ERR_READ, error, GZN_CODE_LOCATION);
    AddOpenFile(file);
    // Without a .POS_OUTILS block or values, no matrices are added and the call still succeeds.
    if (records.empty())
        return true;

    // Every die group of the analysis, in object and group order, takes the next record; dies
    // beyond the records stay where they are.
    int die = 0;
    // Die numbering runs over all geometries, so m is a global record index. If model 0 has two
    // die groups and model 1 one, model 1's die takes record 2, but only the requested model's
    // groups receive matrices.
    for (std::size_t g = 0; g < m_aGeometries.size(); ++g)
    {
        for (const auto& group : m_aGeometries[g]->m_aGroups)
        {
            if (!JdForgeIsDieType(group->m_iFileType))
                continue;
            const int m = die++;
            if (static_cast<int>(g) != spec.modelId)
                continue;
            WqMatrix4 matrix;
            // A die beyond the records gets the matrix as it was constructed.
            if (m < dies)
            {
                // Values beyond DIM read as 0, so with DIM 3 the rotation vector and centre are
                // zero and only the translation applies.
                const auto v = [&](int k) {
                    return k < dim ? static_cast<double>(records[static_cast<std::size_t>(m) * dim + k]) : 0.0;
                };
                const WqVector t(v(0), v(1), v(2));
                const WqVector r1(v(3), v(4), v(5));
                const WqVector c1(v(6), v(7), v(8));
                // The order is: move c1 to the origin, rotate by r1, move back, then translate by
                // t. The second rotation, about c2, comes only after the translation.
                matrix.Translate(-c1.x, -c1.y, -c1.z);
                RotateBy(matrix, r1);
                matrix.Translate(c1);
                matrix.Translate(t);
                // Only a DIM of exactly 15 applies the second rotation; other values of DIM ignore
                // values 9 to 14.
                if (dim == 15)
                {
                    const WqVector r2(v(9), v(10), v(11));
                    const WqVector c2(v(12), v(13), v(14));
                    matrix.Translate(-c2.x, -c2.y, -c2.z);
                    RotateBy(matrix, r2);
                    matrix.Translate(c2);
                }
            }
            // One matrix is added per die group of the requested model, in group order.
            if (transformation.AddMatrix(matrix) < 0)
                throw std::bad_alloc();
        }
    }
    return true;
}
