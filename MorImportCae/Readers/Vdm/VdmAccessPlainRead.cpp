// The direct read of a plain result: a dataset whose values the kit would only copy from its
// read buffer into a result state and deliver again unchanged (one value set per node or
// element, or per node of every element; no entity index, no sections, no local systems;
// single or double precision). Such a dataset is read straight into the array the caller
// gets, single precision widened to doubles in place (or kept as floats when the caller
// writes them in single precision anyway), instead of through the kit's read
// buffer and the state's storage: for a large model that spares two copies of the result
// and the memory they take, once per result and state.
//
// What the values are does not change: the kit's library manager marks the entities the
// library reports undefined (their first word all ones while the library's undefined mode
// is on) and delivers them as zeros; so does this read. Where the entities' defined status
// is asked for (OpenFOAM, and readers that ask), the state load gives an undefined entity
// DBL_MAX in every value; so does this read, in doubles only. Anything else, and any
// failure, is left to the state load, which reports.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/qpProcess.h"
#include "LibUnstructGrid/base/WqNumeric.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmAccess.h"
#include "MorImportCae/Readers/Vdm/VdmDataset.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"
#include "kit/datasets/vdm_Attribute.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/system/vsy_System.h"

namespace {

bool HasAttribute(vdm_Dataset* ds, const char* name)
{
    int index = -1, count = 0;
    vdm_DatasetSearchAttribute(ds, name, 1, &index, &count);
    return count > 0;
}

// The data type the library manager gives a state of this dataset ("DataType", a scalar
// set by its rows, a six-value vector as six degrees of freedom); -1 without "DataType".
int StateDataType(vdm_Dataset* ds, int rows)
{
    char text[VDM_ATTRIBUTE_VALUE];
    int type = -1;
    vdm_DatasetGetDataType(ds, text, &type);
    if (text[0] == '\0')
        return -1;
    if (type == VIS_SCALARS)
        return VIS_SCALARS + rows;
    if (type == VIS_VECTOR && rows == 6)
        return VIS_SIXDOF;
    return type;
}

// Whether the state load delivers the dataset's values as they are stored: a data type
// whose values the state hands on unchanged, the dataset's rows being one point's values.
bool DeliveredAsStored(vdm_Dataset* ds)
{
    const int dataType = StateDataType(ds, ds->rows);
    int perValue = 0;
    vis_DataTypeNumVals(dataType, &perValue);
    return (dataType == VIS_SCALAR || dataType == VIS_VECTOR || dataType == VIS_TENSOR || dataType == VIS_SIXDOF) &&
           perValue == ds->rows;
}

// The points of element e of an element-node result, its node count; 0 when the state load
// would lay it out otherwise (an element without nodes gets the layout of its connectivity
// from the state load, not nothing).
int ElementNodePoints(vis_GridFun* grid, int e)
{
    const int points = vis_GridFun_NumElemNode(grid, e);
    return points >= 1 && points == vis_GridFun_ElemNum(grid, 1, e) ? points : 0;
}

// Reads the whole dataset into the buffer with the library's undefined values marked, as
// the library manager asks for them; the mode is put back whatever the read gave. False
// after any kit error (dropped: the state load reads again and reports).
bool ReadMarked(vdm_DataFun* dataFun, int index, void* buffer)
{
    const bool mode = vdm_DataFunIsSet(dataFun, VDM_DATAFUN_SETMODE) != 0;
    if (mode)
        vdm_DataFunSetMode(dataFun, 1, 1);
    bool failed = vdm_DataFunError(dataFun) != 0;
    if (!failed) {
        vdm_DataFunReadDataset(dataFun, index, buffer);
        failed = vdm_DataFunError(dataFun) != 0;
    }
    if (mode) {
        vdm_DataFunSetMode(dataFun, 1, 0);
        failed = (vdm_DataFunError(dataFun) != 0) | failed;
    }
    if (failed)
        VdmAccess::kitErrorPending(nullptr);
    return !failed;
}

// Doubles [at, at + n) of the buffer set to one value.
void FillDoubles(unsigned char* base, std::int64_t at, std::int64_t n, double value)
{
    if (value == 0) {
        std::memset(base + 8 * at, 0, static_cast<std::size_t>(n) * sizeof(double));
        return;
    }
    for (std::int64_t k = 0; k < n; ++k)
        std::memcpy(base + 8 * (at + k), &value, sizeof value);
}

// Widens the floats of entity values [from, from + n) in place (float j at byte
// 4 * total + 4 * j of the buffer, double j at byte 8 * j); an undefined run gets the value
// given instead.
void Widen(unsigned char* base, std::int64_t total, std::int64_t from, std::int64_t n, bool undefined,
           double undefinedValue = 0)
{
    if (undefined)
        FillDoubles(base, from, n, undefinedValue);
    else
        VdmDataset::widenFloatsInPlace(base, total, from, n);
}

// Floats kept as floats: a signalling NaN becomes quiet, as widening it to a double and
// narrowing it back for the output would make it, so that what is written is the same.
void QuietNaNs(unsigned char* at, std::int64_t n)
{
    for (std::int64_t k = 0; k < n; ++k) {
        std::uint32_t bits;
        std::memcpy(&bits, at + 4 * k, sizeof bits);
        if ((bits & 0x7f800000u) == 0x7f800000u && (bits & 0x007fffffu) != 0 && !(bits & 0x00400000u)) {
            bits |= 0x00400000u;
            std::memcpy(at + 4 * k, &bits, sizeof bits);
        }
    }
}

// Each node's first three values less its first coordinates (the model's node coordinates,
// widened to doubles as the state load widens them); false when they cannot be read or do
// not cover every node.
bool SubtractFirstCoordinates(const VdmDataset& coordinates, double* values, int count, std::int64_t rows)
{
    if (coordinates.numRows() != 3 || coordinates.length() % 3 != 0)
        return false;
    WqFloatArray floats;
    WqVectorArray doubles;
    const bool single = coordinates.readFloats(floats);
    if (!single && !coordinates.read(doubles)) {
        VdmAccess::kitErrorPending(nullptr);
        return false;
    }
    if ((single ? floats.GetCount() / 3 : doubles.GetCount()) < count)
        return false;
    const float* f = floats.GetData();
    const WqVector* d = doubles.GetData();
    for (int e = 0; e < count; ++e) {
        double* v = values + e * rows;
        if (single) {
            v[0] -= static_cast<double>(f[3 * e]);
            v[1] -= static_cast<double>(f[3 * e + 1]);
            v[2] -= static_cast<double>(f[3 * e + 2]);
        } else {
            v[0] -= d[e].x;
            v[1] -= d[e].y;
            v[2] -= d[e].z;
        }
    }
    return true;
}

// The entities of a result's "Link.Index" list of one row: 1-based, each within the count;
// false for any other list.
bool ReadEntityList(VdmAccess& access, vdm_Dataset* ds, int count, std::vector<int>& list)
{
    std::string name;
    if (!VdmDataset(ds, &access).attributeString("Link.Index", name))
        return false;
    const VdmDataset index = access.dataset(name);
    if (!index.isValid() || index.numRows() != 1 || index.kitDataset()->columns != index.length() ||
        !index.read(list) || static_cast<std::int64_t>(list.size()) != index.length())
        return false;
    for (int id : list)
        if (id < 1 || id > count)
            return false;
    return true;
}

} // namespace

bool VdmAccess::readPlainFloats(const VdmResultInfo* info, WqFloatArray& floats)
{
    if (!info || !m_dataFun)
        return false;
    WqRealArray unused;
    if (readPlainResult(datasetIndex(info->datasetName()), info, unused, &floats) != kPlainRead)
        return false;
    freeState();
    return true;
}

int VdmAccess::readPlainResult(int datasetIndexOfResult, const VdmResultInfo* info, WqRealArray& values,
                               WqFloatArray* floats)
{
    vdm_Library* lib = library();
    vdm_Dataset* ds = nullptr;
    if (lib && datasetIndexOfResult >= 0)
        vdm_LibraryGetDataset(lib, datasetIndexOfResult, &ds);
    if (!ds || ds->hist || ds->length <= 0 || ds->rows < 1 || ds->columns < 0)
        return kPlainNotPlain;
    const bool singles = ds->datatype == SYS_FLOAT;
    if ((!singles && ds->datatype != SYS_DOUBLE) || (floats && !singles))
        return kPlainNotPlain;
    int entityType = 0, subType = 0;
    vdm_DatasetGetEntType(ds, &entityType, &subType);
    const bool nodes = entityType == 1 && subType == 0;
    const bool elementNodes = entityType == 4 && subType == 1;
    if (!nodes && !elementNodes && !(entityType == 4 && subType == 0))
        return kPlainNotPlain;
    if (!DeliveredAsStored(ds))
        return kPlainNotPlain;
    // Entity lists, sections, layers and local systems are the state's business; so are
    // results whose undefined entities are asked for (their status) and displacements
    // made from coordinates.
    // A plain list of the nodes or elements that carry values ("Link.Index" of one row) is
    // read here too: the listed entities get their values, the others none (zeros).
    for (const char* link : {"Link.Section", "Link.Layers", "Link.Cid", "Link.RotAng"})
        if (HasAttribute(ds, link))
            return kPlainNotPlain;
    const bool listed = HasAttribute(ds, "Link.Index");
    // Undefined entities asked for read as DBL_MAX, which floats cannot hold. Displacements
    // made from coordinates are the positions read less the first coordinates, in doubles.
    const bool checkDefined = (m_entitiesMayLackValues || m_useDefinedStatus) && info->resultKind() != 3;
    const bool fromCoordinates = m_displacementFromCoordinates && info->resultKind() == 3;
    if ((checkDefined && floats) || (fromCoordinates && (floats || !nodes || ds->rows < 3)) ||
        (listed && (checkDefined || fromCoordinates || elementNodes)))
        return kPlainNotPlain;
    const double undefinedValue = checkDefined ? DBL_MAX : 0.0;

    // The entities the state would hold and the values of each.
    int count = 0;
    vdm_DataFunGetNumEntities(m_dataFun, nodes ? 1 : 4, &count);
    if (vdm_DataFunError(m_dataFun) || count < 0) {
        kitErrorPending(nullptr);
        return kPlainNotPlain;
    }
    vis_GridFun* grid = elementNodes ? gridFun() : nullptr;
    if (elementNodes && !grid)
        return kPlainNotPlain;
    std::int64_t total = 0;
    if (elementNodes) {
        for (int e = 1; e <= count; ++e) {
            const int points = ElementNodePoints(grid, e);
            if (points < 1)
                return kPlainNotPlain;
            total += static_cast<std::int64_t>(points) * ds->rows;
        }
    } else {
        total = static_cast<std::int64_t>(count) * ds->rows;
    }
    // The listed entities (1-based, each in the model); the dataset holds their values in
    // list order.
    std::vector<int> list;
    if (listed && !ReadEntityList(*this, ds, count, list))
        return kPlainNotPlain;
    // Exactly the dataset's values: a dataset longer than its entities need, or shorter,
    // is the state load's to take or to refuse.
    if ((listed ? static_cast<std::int64_t>(list.size()) * ds->rows : total) != ds->length || total > INT_MAX)
        return kPlainNotPlain;
    // A state's largest result cannot use the holes that the model's read left in the heap.
    qplatform::releaseHolesBeforeLargeBlock(static_cast<std::size_t>(total) * (floats ? 4 : 8));
    // A listed dataset leaves the entities it does not list at zero; otherwise the read
    // writes every value.
    const int slots = static_cast<int>(total);
    if (listed ? (floats ? !floats->Alloc(slots, -1, true) : !values.Alloc(slots, -1, true))
               : (floats ? !floats->AllocForOverwrite(slots) : !values.AllocForOverwrite(slots)))
        return kPlainFailed;

    // The read (ReadMarked). Floats kept as floats lie at the front of their own buffer (as
    // if total were 0 in the widening's layout).
    auto* base = floats ? reinterpret_cast<unsigned char*>(floats->GetData())
                        : reinterpret_cast<unsigned char*>(values.GetData());
    const std::int64_t floatsAt = floats ? 0 : 4 * total;
    // The values of a list are read apart and go to their entities after the read.
    void* read = singles ? base + floatsAt : base;
    std::unique_ptr<unsigned char[], void (*)(void*)> listValues(nullptr, std::free);
    if (listed) {
        listValues.reset(static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(ds->length) * (singles ? 4 : 8) + 8)));
        if (!listValues)
            return kPlainFailed;
        read = listValues.get();
    }
    if (!ReadMarked(m_dataFun, datasetIndexOfResult, read))
        return kPlainNotPlain; // the state load reads again and reports
    if (listed) {
        // As the library manager sets them: an entity whose first word is all ones is left
        // without values (a later listing of it still sets them); the array is zeros.
        const std::size_t width = singles ? 4 : 8;
        const std::size_t rowBytes = static_cast<std::size_t>(ds->rows) * width;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const unsigned char* w = listValues.get() + k * rowBytes;
            const std::int64_t at = static_cast<std::int64_t>(list[k] - 1) * ds->rows;
            if (singles) {
                std::uint32_t first;
                std::memcpy(&first, w, sizeof first);
                if (first == ~std::uint32_t(0))
                    continue;
                if (floats) {
                    std::memcpy(base + 4 * at, w, rowBytes);
                    QuietNaNs(base + 4 * at, ds->rows);
                } else {
                    for (int j = 0; j < ds->rows; ++j) {
                        float f;
                        std::memcpy(&f, w + 4 * j, sizeof f);
                        const double d = f;
                        std::memcpy(base + 8 * (at + j), &d, sizeof d);
                    }
                }
            } else {
                std::uint64_t first;
                std::memcpy(&first, w, sizeof first);
                if (first == ~std::uint64_t(0))
                    continue;
                std::memcpy(base + 8 * at, w, rowBytes);
            }
        }
        return kPlainRead;
    }

    // Entity by entity: an entity whose first word is all ones is undefined and reads as
    // zeros; the others keep their values. Floats are widened a run of defined entities at a
    // time: the floats after the run are not reached before their entity is looked at.
    std::int64_t p = 0;
    std::int64_t run = 0;  // the first value of the defined entities not widened yet
    for (int e = 1; e <= count; ++e) {
        const std::int64_t n = elementNodes ? static_cast<std::int64_t>(vis_GridFun_NumElemNode(grid, e)) * ds->rows
                                            : ds->rows;
        if (n == 0)
            continue;
        if (floats) {
            std::uint32_t first;
            std::memcpy(&first, base + 4 * p, sizeof first);
            if (first == ~std::uint32_t(0))
                std::memset(base + 4 * p, 0, static_cast<std::size_t>(n) * sizeof(float));
            else
                QuietNaNs(base + 4 * p, n);
        } else if (singles) {
            std::uint32_t first;
            std::memcpy(&first, base + 4 * total + 4 * p, sizeof first);
            if (first == ~std::uint32_t(0)) {
                Widen(base, total, run, p - run, false);
                Widen(base, total, p, n, true, undefinedValue);
                run = p + n;
            }
        } else {
            std::uint64_t first;
            std::memcpy(&first, base + 8 * p, sizeof first);
            if (first == ~std::uint64_t(0))
                FillDoubles(base, p, n, undefinedValue);
        }
        p += n;
    }
    if (singles && !floats)
        Widen(base, total, run, p - run, false);
    if (fromCoordinates && !SubtractFirstCoordinates(dataset("X.N"), values.GetData(), count, ds->rows))
        return kPlainNotPlain; // the state load reads again and reports
    return kPlainRead;
}

bool VdmAccess::readPlainSectionFloats(int sectionId, const VdmResultInfo* info,
                                       const VdmResultSectionInfoManager* sections, WqFloatArray& floats)
{
    if (!info || !sections || !m_dataFun)
        return false;
    const VdmResultSectionInfo* wanted = sections->findById(sectionId);
    if (!wanted || wanted->index() < 0 || wanted->index() >= INT_MAX)
        return false;
    const std::int64_t section = wanted->index() + 1;
    vdm_Library* lib = library();
    const int index = datasetIndex(info->datasetName());
    vdm_Dataset* ds = nullptr;
    if (lib && index >= 0)
        vdm_LibraryGetDataset(lib, index, &ds);
    if (!ds || ds->hist || ds->length <= 0 || ds->rows < 1 || ds->datatype != SYS_FLOAT || !DeliveredAsStored(ds))
        return false;
    int entityType = 0, subType = 0;
    vdm_DatasetGetEntType(ds, &entityType, &subType);
    if (entityType != 4 || (subType != 0 && subType != 1))
        return false;
    // Sections by element and nothing else the state would act on: no entity list, no layers,
    // no local systems; no defined status asked for, no displacement made from coordinates.
    for (const char* link : {"Link.Index", "Link.Layers", "Link.Cid", "Link.RotAng"})
        if (HasAttribute(ds, link))
            return false;
    const bool checkDefined = (m_entitiesMayLackValues || m_useDefinedStatus) && info->resultKind() != 3;
    const bool fromCoordinates = m_displacementFromCoordinates && info->resultKind() == 3;
    if (checkDefined || fromCoordinates)
        return false;
    int count = 0;
    vdm_DataFunGetNumEntities(m_dataFun, 4, &count);
    if (vdm_DataFunError(m_dataFun) || count < 1) {
        kitErrorPending(nullptr);
        return false;
    }
    // Each element's section word: its section count in the low 24 bits, one at least (the
    // state load lays out a section for an element the dataset gives no words).
    std::string sectionName;
    if (!VdmDataset(ds, this).attributeString("Link.Section", sectionName))
        return false;
    const VdmDataset sectionWords = dataset(sectionName);
    std::vector<int> packed;
    if (!sectionWords.isValid() || sectionWords.kitDataset()->datatype != SYS_INTEGER ||
        sectionWords.length() < count || !sectionWords.read(packed) ||
        static_cast<std::int64_t>(packed.size()) < count)
        return false;
    vis_GridFun* grid = subType == 1 ? gridFun() : nullptr;
    if (subType == 1 && !grid)
        return false;
    const std::int64_t rows = ds->rows;
    auto pointsOf = [&](int e) -> std::int64_t { return grid ? ElementNodePoints(grid, e) : 1; };
    // Exactly the dataset's values, element after element, section after section.
    std::int64_t stored = 0, total = 0;
    for (int e = 1; e <= count; ++e) {
        const std::int64_t block = pointsOf(e) * rows;
        const std::int64_t sectionCount = packed[static_cast<std::size_t>(e - 1)] & 0xFFFFFF;
        if (block < 1 || sectionCount < 1 || block > ds->length || sectionCount > (ds->length - stored) / block)
            return false;
        stored += block * sectionCount;
        total += block;
    }
    if (stored != ds->length || total > INT_MAX)
        return false;

    // The whole dataset is read into one buffer; each element's values of the section then
    // move to the front (an element's values of the section never lie before its place in
    // the result), and the tail is given back.
    qplatform::releaseHolesBeforeLargeBlock(static_cast<std::size_t>(stored) * sizeof(float));
    std::unique_ptr<float, void (*)(void*)> buffer(
        static_cast<float*>(std::malloc(static_cast<std::size_t>(stored) * sizeof(float))), std::free);
    if (!buffer)
        return false;
    if (!ReadMarked(m_dataFun, index, buffer.get()))
        return false; // the state load reads again and reports
    // As readResult gives them: an element the section manager gives no such section is
    // undefined (the largest double, as a float); one the library marks undefined (its first
    // word all ones) or that has fewer sections reads zeros.
    const float undefined = WqNarrowToFloat(DBL_MAX);
    float* values = buffer.get();
    std::int64_t in = 0, out = 0;
    for (int e = 1; e <= count; ++e) {
        const std::int64_t block = pointsOf(e) * rows;
        const std::int64_t sectionCount = packed[static_cast<std::size_t>(e - 1)] & 0xFFFFFF;
        const VdmResultSectionInfo* own = sections->elementSection(e - 1);
        std::uint32_t first;
        std::memcpy(&first, values + in, sizeof first);
        if (!own || own->kind() != wanted->kind() || own->count() < section) {
            std::fill(values + out, values + out + block, undefined);
        } else if (sectionCount < section || first == ~std::uint32_t(0)) {
            std::fill(values + out, values + out + block, 0.0f);
        } else {
            std::memmove(values + out, values + in + (section - 1) * block,
                         static_cast<std::size_t>(block) * sizeof(float));
            QuietNaNs(reinterpret_cast<unsigned char*>(values + out), block);
        }
        in += sectionCount * block;
        out += block;
    }
    const std::size_t keep = static_cast<std::size_t>(std::max<std::int64_t>(total, 1)) * sizeof(float);
    if (void* kept = std::realloc(buffer.get(), keep)) {
        buffer.release();
        buffer.reset(static_cast<float*>(kept));
    }
    floats.Adopt(buffer.release(), static_cast<int>(total));
    freeState();
    return true;
}
