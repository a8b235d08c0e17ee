// Writing new output databases: the model writer, the section writer of written element
// groups, the result state writer and its element part (vdmodbWrite.h).
#include "vdm/vdmodbWrite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_List.h"
#include "kit/elements/functions/vis_Gauss.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_MProp.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_SProp.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateMap.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "platform/odbapi/odbApi.h"
#include "vdm/vdmodb.h"
#include "vdm/vdmodbState.h"

namespace {

// The error names that every failure of the model writer and of the state writer reports.
const char* const kModel = "vdm_ABALibWriteModel";
const char* const kState = "vdm_ABALibWriteState";

// Kit association types of nodes and elements used here.
enum { kAssocKind = 0, kAssocProp = 2, kAssocPart = 3, kAssocUser = 10, kAssocPlanar = 25 };

// A set written to the database: its name and members (owned).
struct WrittenSet
{
    std::string name;
    // The set is ended by the vdm_odbWrite destructor, so a set handed to elemSets or nodeSets
    // must not be ended by anyone else.
    vis_IdTran* set;
};

} // namespace

// What the model writer leaves for the state writers.
struct vdm_odbWrite
{
    vis_Connect* connect = nullptr; // the written model's connectivity (the model's)
    // 2 for a planar or axisymmetric model: it sets the number of vector components written and
    // the coordinate count.
    int dimension = 3;
    // The planar association of element 1, read only for a 2-D model. A value of 3 switches
    // Components to its axisymmetric rule.
    int planar = 0;
    std::unordered_map<int, int> partIndex; // part id -> 1-based index
    std::vector<int> partIds;               // by index - 1
    std::vector<std::string> partNames;
    // Stays -1 when no element has a node of another part. In that case no part is the assembly,
    // and every part becomes an instance.
    int assemblyId = -1;
    int assemblyIndex = -1;
    // Groups are numbered from 1 in the order of first appearance. Group 0 elements are written
    // neither to the model nor as results.
    std::vector<int> group; // per element (index - 1): group number, 0 when not written
    // Sorted by (group, user id), so each group is a consecutive run; both model and state element
    // writers walk elements in this order.
    std::vector<int> order; // element index at each sorted position
    std::vector<char> skip; // per element: 1 when not written
    std::vector<WrittenSet> elemSets;
    std::vector<WrittenSet> nodeSets;
    // The key puts the part id in the high 32 bits and the label's bit pattern in the low 32. The
    // value locates the element in its entity's element sequence, from which the section category
    // is taken.
    std::unordered_map<long long, int> positions; // (part id, label) -> 1-based position
    // The positions map is filled on the first element state written after the model, once the
    // database holds every element.
    bool positionsBuilt = false;
    // The frame number made last, so several states of one frame add their outputs to one frame
    // rather than creating it again.
    int lastFrame = -1;

    // Ends every set in both lists, including the copies of model sets and the sets that result
    // writes created.
    ~vdm_odbWrite()
    {
        for (WrittenSet& s : elemSets)
            vis_IdTranEnd(s.set);
        for (WrittenSet& s : nodeSets)
            vis_IdTranEnd(s.set);
    }
};

namespace {

// The code stays in lib->ierr for the caller, besides being reported.
void Fail(vdm_ABALib* lib, const char* name, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail);
}

// Null when the library has no bridge state or no model has been written.
vdm_odbWrite* Write(vdm_ABALib* lib)
{
    vdm_odbState* st = vdm_odb_State(lib);
    return st ? static_cast<vdm_odbWrite*>(st->write) : nullptr;
}

odb_Odb* Database(vdm_ABALib* lib)
{
    return static_cast<odb_Odb*>(lib->odb);
}

int ElemAssoc(vis_Connect* c, int type, int element)
{
    // Starts at 0 and is returned as the kit call leaves it. A node or element without the
    // association therefore reads as 0.
    int value = 0;
    vis_ConnectElemAssoc(c, type, 1, &element, &value);
    return value;
}

int NodeAssoc(vis_Connect* c, int type, int node)
{
    int value = 0;
    vis_ConnectNodeAssoc(c, type, 1, &node, &value);
    return value;
}

// The sets of a table in ascending key order.
std::vector<std::pair<int, vis_IdTran*>> SetsOf(vsy_HashTable* table)
{
    std::vector<std::pair<int, vis_IdTran*>> sets;
    if (!table)
        return sets;
    vsy_HashTableInitIterOrder(table);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table, &key, &value);
        if (!value)
            break;
        sets.emplace_back(key, static_cast<vis_IdTran*>(value));
    }
    return sets;
}

bool Equal(vis_IdTran* a, vis_IdTran* b)
{
    int equal = 0;
    vis_IdTranEqual(a, b, &equal);
    return equal != 0;
}

int Count(vis_IdTran* set)
{
    int n = 0;
    vis_IdTranCount(set, 0, &n);
    return n;
}

// Members are read with k from 1 to Count, as every loop here does.
int Member(vis_IdTran* set, int k)
{
    int id = 0;
    vis_IdTranGetId(set, k, &id);
    return id;
}

// The first set of the model's table equal to the set, its name stripped; empty when none.
std::string EqualSetName(vdm_ABALib* lib, vsy_HashTable* table, vis_IdTran* set, int source)
{
    for (const auto& entry : SetsOf(table)) {
        if (Equal(entry.second, set)) {
            char name[81] = "";
            vis_IdTranGetName(entry.second, name);
            // The name is stripped in place before copying, so an instance-qualified name such as
            // "PART-1.TOP" comes back as "TOP".
            vdm_odb_StripSetName(lib, name, source);
            return name;
        }
    }
    return std::string();
}

// Returns null when no set could be begun, and the caller then keeps nothing.
vis_IdTran* Copy(vis_IdTran* set)
{
    vis_IdTran* copy = vis_IdTranBegin();
    if (copy)
        vis_IdTranCopy(copy, set);
    return copy;
}

odb_SequenceFloat Row(const float* values, int n)
{
    odb_SequenceFloat row;
    for (int k = 0; k < n; ++k)
        row.append(values[k]);
    return row;
}

// The instance of a part (the root assembly for the assembly part).
odb_DiscreteEntity& Entity(odb_Odb& odb, vdm_odbWrite& w, int partId, odb_Instance& holder)
{
    if (partId == w.assemblyId)
        return odb.rootAssembly();
    char name[81] = "";
    vis_ConnectPartName(w.connect, partId, name);
    holder = odb.rootAssembly().instances()[odb_String(name)];
    return holder;
}

std::string PartName(vdm_odbWrite& w, int partId)
{
    char name[81] = "";
    vis_ConnectPartName(w.connect, partId, name);
    return name;
}

// Room for the values of a property's type: every row of it, and at least n.
std::size_t Room(vis_EProp* eprop, int type, int n)
{
    int nval = 0, rows = 0, datatype = 0;
    vis_EPropValueParams(eprop, type, &nval, &rows, &datatype);
    const long long all = static_cast<long long>(std::max(nval, 1)) * std::max(rows, 1);
    return static_cast<std::size_t>(std::max<long long>(all, std::max(n, 1)));
}

} // namespace

// A null state does nothing. Clearing st->write makes a second call do nothing too, and makes
// Write return null afterwards.
void vdm_odb_EndWrite(vdm_odbState* st)
{
    if (!st)
        return;
    delete static_cast<vdm_odbWrite*>(st->write);
    st->write = nullptr;
}

void vdm_odb_StripSetName(vdm_ABALib* lib, char* name, int source)
{
    // Only a source code of 13 with the instance-parts option strips; any other name is left as it
    // is.
    if (source != 13 || (lib->options & VDM_ODB_OPT_INSTANCEPARTS) == 0)
        return;
    const char* dot = std::strrchr(name, '.');
    // memmove because the tail and the name's start share one buffer. Everything through the last
    // dot goes, so "A.B.C" becomes "C".
    if (dot)
        std::memmove(name, dot + 1, std::strlen(dot + 1) + 1);
}

// ---- Sections of written element groups.

void vdm_odb_WriteSections(vdm_ABALib* lib, odb_SectionCategory& category, int propertyId, vsy_HashTable* eprops,
                           int elementKind)
{
    vdm_odbState* st = vdm_odb_State(lib);
    odb_Odb& odb = *Database(lib);
    kseO_ApiExtension extension;
    odb.extendApi(1, extension);
    const odb_String name = category.name();
    vis_EProp* eprop = nullptr;
    if (eprops) {
        void* found = nullptr;
        vsy_HashTableLookup(eprops, propertyId, &found);
        eprop = static_cast<vis_EProp*>(found);
    }
    // Returns the fallback when there is no property or its value is unset. The buffer is sized by
    // Room, so a type holding several values does not overrun, and only the first is used.
    auto intValue = [&](int type, int fallback) {
        int flag = 0;
        if (eprop)
            vis_EPropValueFlag(eprop, type, &flag);
        if (!flag)
            return fallback;
        std::vector<int> values(Room(eprop, type, 1), fallback);
        vis_EPropValueInteger(eprop, type, values.data());
        return values[0];
    };
    // Always returns max(n, 1) values: the property's first n when set, otherwise n copies of the
    // fallback.
    auto intValues = [&](int type, int n, int fallback) {
        std::vector<int> values(static_cast<std::size_t>(std::max(n, 1)), fallback);
        int flag = 0;
        if (eprop)
            vis_EPropValueFlag(eprop, type, &flag);
        if (flag) {
            std::vector<int> all(Room(eprop, type, n), fallback);
            vis_EPropValueInteger(eprop, type, all.data());
            std::copy(all.begin(), all.begin() + n, values.begin());
        }
        return values;
    };
    auto doubleValues = [&](int type, int n, double fallback) {
        std::vector<double> values(static_cast<std::size_t>(std::max(n, 1)), fallback);
        int flag = 0;
        if (eprop)
            vis_EPropValueFlag(eprop, type, &flag);
        if (flag) {
            std::vector<double> all(Room(eprop, type, n), fallback);
            vis_EPropValueDouble(eprop, type, all.data());
            std::copy(all.begin(), all.begin() + n, values.begin());
        }
        return values;
    };
    // An id of 0, a missing table or an unknown id gives the fallback name.
    auto materialName = [&](int id, std::string fallback) {
        void* found = nullptr;
        if (st && st->mprops && id != 0)
            vsy_HashTableLookup(st->mprops, id, &found);
        if (found) {
            char text[256] = "";
            vis_MPropGetName(static_cast<vis_MProp*>(found), text);
            return std::string(text);
        }
        return fallback;
    };
    const odb_String none("NONE");
    // Kind 1 gets a homogeneous solid section whose material comes from the property's value type
    // 0; without one it is "NO_MATERIAL_DEFINED".
    if (elementKind == 1) {
        const int material = intValue(0, 0);
        const std::string text = materialName(material, "NO_MATERIAL_DEFINED");
        extension.HomogeneousSolidSection(name, odb_String(text), 1.0f);
        return;
    }
    if (elementKind == 2) {
        // The default three section points, kept when the shell branches below find nothing else.
        std::vector<double> points = {-1.0, 0.0, 1.0};
        if (eprop) {
            const int shellKind = intValue(89, 0);
            if (shellKind == 2) {
                const int layers = intValue(96, 0);
                if (layers > 0) {
                    const std::vector<int> counts = intValues(100, layers, 2);
                    const std::vector<double> thickness = doubleValues(97, layers, 0.0);
                    const std::vector<int> materials = intValues(99, layers, 0);
                    const int rule = intValue(6, 1);
                    kseO_SequenceSectionLayer layup;
                    // A layer whose material id is 0 repeats the previous layer's material name.
                    std::string previous; // the first layer without a material: no name
                    std::vector<double> positions;
                    // The thickness below the current layer, which offsets the positions of its
                    // points.
                    double below = 0.0;
                    for (int i = 0; i < layers; ++i) {
                        std::string material = previous;
                        if (materials[static_cast<std::size_t>(i)] != 0) {
                            char text[64];
                            std::snprintf(text, sizeof text, "MATERIAL_LAYER_%d_NOT_DEFINED", i + 1);
                            material = materialName(materials[static_cast<std::size_t>(i)], text);
                        }
                        previous = material;
                        const double t = thickness[static_cast<std::size_t>(i)];
                        layup.append(kseO_SectionLayer(t, odb_String(material), odb_Union(0.0), 3,
                                                       odb_String("AXIS_3"), 0.0, odb_String("ROTATION_NONE"),
                                                       odb_String(), odb_DatumCsys(), odb_String()));
                        const int n = counts[static_cast<std::size_t>(i)];
                        for (int j = 0; j < n; ++j) {
                            double x = 0.0, weight = 0.0;
                            vis_Gauss1D(rule, j, n, &x, &weight);
                            // Maps the Gauss abscissa x in [-1, 1] into the layer. Example: t 0.2,
                            // below 0.5 and x 0 give 0.6, the layer's middle.
                            positions.push_back((x + 1.0) * t * 0.5 + below);
                        }
                        below += t;
                    }
                    extension.CompositeShellSection(name, layup, false, odb_String(), odb_String("UNIFORM"), false,
                                                    odb_String("DEFAULT"), 0.5, odb_String("SIMPSON"),
                                                    odb_String("GRADIENT"), odb_String("NO_IDEALIZATION"),
                                                    odb_Union(none), odb_Union(none), false, 0.0, odb_String(),
                                                    odb_String());
                    // These positions are absolute through-thickness coordinates, not fractions,
                    // yet they are named below with the same "fraction" wording.
                    if (!positions.empty())
                        points = positions;
                }
            } else if (shellKind == 0) {
                int count = 3;
                if (intValue(96, 0) != 0)
                    count = intValue(100, 3);
                // Example: count 4 gives -1, -1/3, 1/3, 1. A count of 0 or less leaves the default
                // three points.
                if (count == 1)
                    points = {0.0};
                else if (count == 2)
                    points = {-std::sqrt(3.0) / 2.0, std::sqrt(3.0) / 2.0};
                else if (count != 3 && count > 1) {
                    points.clear();
                    for (int i = 0; i < count; ++i)
                        points.push_back(-1.0 + 2.0 * i / (count - 1));
                }
                // A thickness of 1.0 applies when the property has none.
                const double thickness = doubleValues(7, 1, 1.0)[0];
                extension.HomogeneousShellSection(name, thickness, odb_String(count), 5, odb_String("UNIFORM"), false,
                                                  odb_String("DEFAULT"), 0.5, odb_String("SIMPSON"),
                                                  odb_String("GRADIENT"), odb_String("NO_IDEALIZATION"),
                                                  odb_Union(none), odb_Union(none), false, 0.0, odb_String(),
                                                  odb_String());
            }
        }
        // Every shell category gets section points 1 to count. For 3 points the names are SNEG,
        // Mid and SPOS; a single point is named SNEG only.
        const int count = static_cast<int>(points.size());
        for (int i = 1; i <= count; ++i) {
            const double value = points[static_cast<std::size_t>(i - 1)];
            char text[96];
            if (i == 1)
                std::snprintf(text, sizeof text, "SNEG, (fraction = -1.0)");
            else if (i == count)
                std::snprintf(text, sizeof text, "SPOS, (fraction = 1.0)");
            else if (i == (count + 1) / 2 && value == 0.0)
                std::snprintf(text, sizeof text, "Mid, (fraction = 0.0)");
            else
                vsy_StringFormat(text, sizeof text, "Section, (fraction = %f)", value);
            category.SectionPoint(i, odb_String(text));
        }
        return;
    }
    // Kind 4 gets four section points. Each takes its two coordinates from value types 30 to 33,
    // or from a corner of (±1, ±1) when that value is unset.
    if (elementKind == 4) {
        const double defaults[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (int i = 0; i < 4; ++i) {
            std::vector<double> v = doubleValues(30 + i, 2, 0.0);
            int flag = 0;
            if (eprop)
                vis_EPropValueFlag(eprop, 30 + i, &flag);
            if (!flag)
                v = {defaults[i][0], defaults[i][1]};
            char text[128];
            vsy_StringFormat(text, sizeof text, "(1-coordinate = %f, 2-coordinate = %f)", v[0], v[1]);
            category.SectionPoint(i + 1, odb_String(text));
        }
    }
}

// ---- The model writer.

namespace {

struct ModelWrite
{
    vdm_ABALib* lib;
    vdm_odbWrite* w;
    vis_Connect* c;
    // Stays -1 when the general property gives no source, so StripSetName never strips in that
    // case.
    int source = -1;
    int analysis = 1;
    // Holds the database dimension enum's value; WriteNodes checks it against 2 to move z into an
    // empty y.
    int dimenum = 0;
    int ncoords = 3;
    vsy_HashTable* eprops = nullptr;
    vsy_HashTable* nodesets = nullptr;
    vsy_HashTable* elemsets = nullptr;
    vsy_HashTable* csys = nullptr;
};

// The database at the write file name, entered in the register of open files. False (the
// error reported, the bridge closed) when the API refuses it.
bool Create(vdm_ABALib* lib, const char* title, const char* name)
{
    vdm_odbState* st = vdm_odb_State(lib);
    try {
        odb_Odb& odb = Odb(odb_String(st->writefile), odb_String(title), odb_String(), odb_String(st->writefile), 0);
        lib->odb = &odb;
    } catch (const nex_Exception& e) {
        // The library is closed: it holds no database to write into.
        lib->odb = nullptr;
        const odb_String text = e.text();
        Fail(lib, name, SYS_ERROR_FILE, text.cStr());
        vdm_odbClose(lib);
        lib->opentype = 0;
        return false;
    }
    vdm_odb_RegisterFile(st->writefile);
    // Clearing the write file name marks the database as made. A second model write is then
    // refused by the check at the top of vdm_odbWriteModel.
    st->writefile[0] = '\0';
    return true;
}

// Sorts positions by group, then each run of a group by user id.
void SortElements(vdm_odbWrite& w, vis_Connect* c)
{
    const int n = static_cast<int>(w.group.size());
    std::vector<std::pair<int, int>> keys(static_cast<std::size_t>(n));
    for (int e = 1; e <= n; ++e)
        keys[static_cast<std::size_t>(e - 1)] = {w.group[static_cast<std::size_t>(e - 1)], ElemAssoc(c, kAssocUser, e)};
    w.order.resize(static_cast<std::size_t>(n));
    for (int e = 0; e < n; ++e)
        w.order[static_cast<std::size_t>(e)] = e + 1;
    std::stable_sort(w.order.begin(), w.order.end(), [&](int a, int b) {
        return keys[static_cast<std::size_t>(a - 1)] < keys[static_cast<std::size_t>(b - 1)];
    });
}

void WriteNodes(ModelWrite& m, odb_Odb& odb, std::vector<odb_Part*>& parts)
{
    vdm_odbWrite& w = *m.w;
    const int numparts = static_cast<int>(w.partIds.size());
    int numnodes = 0;
    vis_ConnectNumber(m.c, 1, &numnodes);
    std::vector<odb_SequenceInt> labels(static_cast<std::size_t>(numparts));
    std::vector<odb_SequenceSequenceFloat> coords(static_cast<std::size_t>(numparts));
    std::vector<vis_IdTran*> sets(static_cast<std::size_t>(numparts), nullptr);
    for (int p = 0; p < numparts; ++p) {
        sets[static_cast<std::size_t>(p)] = vis_IdTranBegin();
        vis_IdTranSetEntType(sets[static_cast<std::size_t>(p)], 1, 0);
    }
    // A node is placed in its part's run. Nodes whose part id is not among the connection's parts
    // are not written.
    for (int node = 1; node <= numnodes; ++node) {
        const auto found = w.partIndex.find(NodeAssoc(m.c, kAssocPart, node));
        if (found == w.partIndex.end())
            continue;
        const std::size_t p = static_cast<std::size_t>(found->second - 1);
        float x[3];
        vis_ConnectCoords(m.c, 1, &node, x);
        // With that dimension value, a node lying in the x-z plane (y exactly 0) has its z moved
        // into y before the two coordinates are kept.
        if (m.dimenum == 2 && x[1] == 0.0f)
            x[1] = x[2];
        labels[p].append(NodeAssoc(m.c, kAssocUser, node));
        // Row keeps only ncoords values, so a 2-D model drops the third coordinate.
        coords[p].append(Row(x, m.ncoords));
        vis_IdTranAddId(sets[p], node);
    }
    for (int p = 0; p < numparts; ++p) {
        vis_IdTran* set = sets[static_cast<std::size_t>(p)];
        // A part without nodes gets no nodes and no set; its empty set is ended here.
        if (Count(set) == 0) {
            vis_IdTranEnd(set);
            continue;
        }
        const bool assembly = w.partIds[static_cast<std::size_t>(p)] == w.assemblyId;
        // The node set of a part is named after an equal model node set if one exists. Otherwise
        // it gets a default name, which depends on whether the part is the assembly.
        std::string name = EqualSetName(m.lib, m.nodesets, set, m.source);
        if (name.empty())
            name = assembly ? "ALL_ASSEMBLY_NODES" : "ALL_INSTANCE_NODES";
        vis_IdTranSetName(set, name.c_str());
        w.nodeSets.push_back({name, set});
        if (assembly)
            odb.rootAssembly().addNodes(labels[static_cast<std::size_t>(p)], coords[static_cast<std::size_t>(p)],
                                        odb_String(name));
        else
            parts[static_cast<std::size_t>(p)]->addNodes(labels[static_cast<std::size_t>(p)],
                                                        coords[static_cast<std::size_t>(p)], odb_String(name));
    }
}

void WriteElements(ModelWrite& m, odb_Odb& odb, std::vector<odb_Part*>& parts)
{
    vdm_odbWrite& w = *m.w;
    vis_Connect* c = m.c;
    int maxnodes = 0;
    vis_ConnectMaxElemNode(c, &maxnodes);
    std::vector<int> nodes(static_cast<std::size_t>(std::max(maxnodes, 1)));
    std::vector<int> ordered(nodes.size());
    // Pass 0 writes the groups of ordinary parts and then makes their instances. Pass 1 writes the
    // assembly's groups, whose connectivity names each node's instance, so those instances already
    // exist.
    for (int pass = 0; pass < 2; ++pass) {
        std::size_t k = 0;
        while (k < w.order.size()) {
            const int first = w.order[k];
            const int g = w.group[static_cast<std::size_t>(first - 1)];
            // end marks the end of the run of equal group starting at k; the whole run is written
            // as one element block.
            std::size_t end = k;
            while (end < w.order.size() && w.group[static_cast<std::size_t>(w.order[end] - 1)] == g)
                ++end;
            const int partId = ElemAssoc(c, kAssocPart, first);
            const bool assembly = partId == w.assemblyId;
            // Group 0 and groups that belong to the other pass are skipped in whole.
            if (g == 0 || assembly != (pass == 1)) {
                k = end;
                continue;
            }
            // The type, property and kind come from the run's first element; the group key holds
            // all of them, so they hold for the run.
            int shape = 0, maxi = 0, maxj = 0, maxk = 0;
            vis_ConnectTopology(c, first, &shape, &maxi, &maxj, &maxk);
            const int prop = ElemAssoc(c, kAssocProp, first);
            const int kind = ElemAssoc(c, kAssocKind, first);
            char type[16] = "";
            int variant = -1;
            vdm_ABALib_ElemTypeName(shape, maxi, maxj, maxk, m.analysis, kind, ElemAssoc(c, kAssocPlanar, first), type,
                                    &variant);
            // The type name is cut at its first blank, which drops any padding before it is used.
            if (char* blank = std::strchr(type, ' '))
                *blank = '\0';
            vis_IdTran* set = vis_IdTranBegin();
            vis_IdTranSetEntType(set, 4, 0);
            odb_SequenceInt labels;
            odb_SequenceSequenceInt connectivity;
            odb_Sequence<odb_SequenceString> instanceNames;
            for (std::size_t i = k; i < end; ++i) {
                const int e = w.order[i];
                int n = 0;
                vis_ConnectElemNode(c, e, &n, nodes.data());
                // When the element type has a variant, the kit node order is mapped back to the
                // database's node order before labels are taken.
                if (variant != -1)
                    vdm_ConnMapApplyInverse(m.lib->connmap, n, shape, variant, nodes.data(), ordered.data());
                else
                    std::copy(nodes.begin(), nodes.begin() + n, ordered.begin());
                odb_SequenceInt row;
                odb_SequenceString names;
                for (int j = 0; j < n; ++j) {
                    const int node = ordered[static_cast<std::size_t>(j)];
                    row.append(NodeAssoc(c, kAssocUser, node));
                    if (pass == 1) {
                        const int nodePart = NodeAssoc(c, kAssocPart, node);
                        // Connectivity written at assembly level names the instance of each node,
                        // with an empty name for the assembly's own nodes.
                        names.append(odb_String(nodePart == w.assemblyId ? std::string() : PartName(w, nodePart)));
                    }
                }
                connectivity.append(row);
                instanceNames.append(names);
                labels.append(ElemAssoc(c, kAssocUser, e));
                vis_IdTranAddId(set, e);
            }
            // The group's element set takes the name of an equal model element set. Otherwise it
            // is "eset-" followed by the group number.
            std::string name = EqualSetName(m.lib, m.elemsets, set, m.source);
            if (name.empty()) {
                char text[32];
                std::snprintf(text, sizeof text, "eset-%d", g);
                name = text;
            }
            vis_IdTranSetName(set, name.c_str());
            w.elemSets.push_back({name, set});
            // Each group has its own section category under the set's name, and the elements of
            // the group are added with that category.
            odb_SectionCategory& category = odb.SectionCategory(odb_String(name), odb_String(name));
            vdm_odb_WriteSections(m.lib, category, prop, m.eprops, kind);
            if (pass == 0)
                parts[static_cast<std::size_t>(w.partIndex[partId] - 1)]->addElements(
                    labels, connectivity, odb_String(type), odb_String(name), category, odb_ElemCtrlParams());
            else
                odb.rootAssembly().addElements(labels, connectivity, instanceNames, odb_String(type),
                                               odb_String(name), category, odb_ElemCtrlParams());
            k = end;
        }
        if (pass == 0) {
            // Each ordinary part is instanced under its own name, which Entity and PartName look
            // up later.
            for (std::size_t p = 0; p < w.partIds.size(); ++p) {
                if (w.partIds[p] != w.assemblyId)
                    odb.rootAssembly().Instance(odb_String(w.partNames[p]), *parts[p], odb_SequenceSequenceFloat());
            }
        }
    }
}

// Model node (entityType 1) or element (4) sets, in ascending set number.
void WriteModelSets(ModelWrite& m, odb_Odb& odb, int entityType)
{
    vdm_odbWrite& w = *m.w;
    const bool nodes = entityType == 1;
    std::vector<WrittenSet>& written = nodes ? w.nodeSets : w.elemSets;
    for (const auto& entry : SetsOf(nodes ? m.nodesets : m.elemsets)) {
        vis_IdTran* set = entry.second;
        char name[96] = "";
        vis_IdTranGetName(set, name);
        // A set without a name gets "nodeset-N" or "elemset-N", where N is its table key.
        if (!name[0])
            std::snprintf(name, sizeof name, nodes ? "nodeset-%d" : "elemset-%d", entry.first);
        vdm_odb_StripSetName(m.lib, name, m.source);
        bool known = false;
        for (const WrittenSet& s : written)
            known = known || (s.name == name && Equal(s.set, set));
        // A set already written under the same name with equal members (a part or group set) is
        // not written again.
        if (known)
            continue;
        // The copy is kept so that result writes can find this set by membership and reuse its
        // name.
        vis_IdTran* copy = Copy(set);
        if (copy)
            written.push_back({name, copy});
        // Runs of members of one part, each with its instance name.
        odb_SequenceString instances;
        odb_SequenceSequenceInt lists;
        int common = 0;
        bool first = true;
        int runPart = 0;
        odb_SequenceInt run;
        const int n = Count(set);
        for (int k = 1; k <= n; ++k) {
            const int entity = Member(set, k);
            if (entity < 1)
                continue;
            // Element members outside the connection or not written to the model are dropped, so a
            // set can end up smaller than the model's.
            if (!nodes && (entity > static_cast<int>(w.skip.size()) || w.skip[static_cast<std::size_t>(entity - 1)]))
                continue;
            const int part = nodes ? NodeAssoc(m.c, kAssocPart, entity) : ElemAssoc(m.c, kAssocPart, entity);
            const int label = nodes ? NodeAssoc(m.c, kAssocUser, entity) : ElemAssoc(m.c, kAssocUser, entity);
            // common becomes the assembly id as soon as two members differ in part.
            if (first) {
                common = part;
                first = false;
            } else if (part != common) {
                common = w.assemblyId;
            }
            // Members are split into runs of one part. Example: members of parts A, A, B, A give
            // three runs, [A: 2], [B: 1] and [A: 1], each with its instance name.
            if (run.size() > 0 && part != runPart) {
                instances.append(odb_String(runPart == w.assemblyId ? std::string() : PartName(w, runPart)));
                lists.append(run);
                run = odb_SequenceInt();
            }
            runPart = part;
            run.append(label);
        }
        // A set with no members left writes nothing to the database, though its copy stays in the
        // written list.
        if (run.size() == 0)
            continue;
        instances.append(odb_String(runPart == w.assemblyId ? std::string() : PartName(w, runPart)));
        lists.append(run);
        // A mixed set, an assembly set or a set of several runs goes to the root assembly with
        // instance names. Otherwise it goes to the one instance of its part.
        if (common == w.assemblyId || lists.size() > 1) {
            if (nodes)
                odb.rootAssembly().NodeSet(odb_String(name), instances, lists, false, false);
            else
                odb.rootAssembly().ElementSet(odb_String(name), instances, lists, false);
        } else {
            odb_Instance& instance =
                const_cast<odb_Instance&>(odb.rootAssembly().instances()[odb_String(PartName(w, common))]);
            if (nodes)
                instance.NodeSet(odb_String(name), lists[0], false, false);
            else
                instance.ElementSet(odb_String(name), lists[0], false);
        }
    }
}

// Only systems of type 1 to 3 are written. The type value is passed straight on as the datum
// system's type.
void WriteSystems(ModelWrite& m, odb_Odb& odb)
{
    if (!m.csys)
        return;
    vsy_HashTableInitIter(m.csys);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(m.csys, &key, &value);
        if (!value)
            break;
        vis_CoordSys* cs = static_cast<vis_CoordSys*>(value);
        if (cs->type < 1 || cs->type > 3)
            continue;
        float origin[3], cosines[9];
        vis_CoordSysGetOriginVectors(cs, origin, cosines);
        float p1[3], p2[3];
        // Each system becomes three points: the origin, the origin plus the first axis and the
        // origin plus the second axis. Example: origin (1,0,0) with first axis (0,1,0) gives p1
        // (1,1,0).
        for (int k = 0; k < 3; ++k) {
            p1[k] = origin[k] + cosines[k];
            p2[k] = origin[k] + cosines[3 + k];
        }
        int id = 0;
        vis_CoordSysGetId(cs, &id);
        char name[48];
        std::snprintf(name, sizeof name, "TRANSFORMATION-%d", id);
        odb.rootAssembly().DatumCsysByThreePoints(odb_String(name),
                                                  static_cast<odb_Enum::odb_DatumCsysTypeEnum>(cs->type), origin, p1,
                                                  p2);
    }
}

} // namespace

void vdm_odbWriteModel(vdm_ABALib* lib, vis_Model* model)
{
    vdm_odbState* st = vdm_odb_State(lib);
    // An empty write file name means the library was not opened as new, or a model has already
    // been written.
    if (!st || !st->writefile[0]) {
        Fail(lib, kModel, SYS_ERROR_FILE, "File not opened with VDM_STATUS_NEW");
        return;
    }
    void* object = nullptr;
    if (model)
        vis_ModelGetObject(model, 2080, &object);
    vis_Connect* c = static_cast<vis_Connect*>(object);
    if (!c) {
        Fail(lib, kModel, SYS_ERROR_OPERATION, "No nodes and elements");
        return;
    }
    int numnodes = 0, numelems = 0;
    vis_ConnectNumber(c, 1, &numnodes);
    vis_ConnectNumber(c, 4, &numelems);
    if (numnodes <= 0 || numelems <= 0) {
        Fail(lib, kModel, SYS_ERROR_OPERATION, "No nodes or elements");
        return;
    }
    ModelWrite m;
    m.lib = lib;
    m.c = c;
    char title[256] = "";
    object = nullptr;
    // The general property's string 3 becomes the database title, and its integer 2 becomes the
    // source code that set names are stripped by.
    vis_ModelGetObject(model, 2674, &object);
    if (vis_GProp* gprop = static_cast<vis_GProp*>(object)) {
        int flag = 0;
        vis_GPropValueFlag(gprop, 3, &flag);
        if (flag)
            vis_GPropValueString(gprop, 3, title);
        flag = 0;
        vis_GPropValueFlag(gprop, 2, &flag);
        if (flag)
            vis_GPropValueInteger(gprop, 2, &m.source);
    }
    vsy_List* sprops = nullptr;
    // The analysis value comes only from the first solution property, and it defaults to 1.
    vis_ModelGetList(model, 2280, &sprops);
    if (sprops) {
        void* first = nullptr;
        vsy_ListGet(sprops, 1, &first);
        int flag = 0;
        if (first)
            vis_SPropValueFlag(static_cast<vis_SProp*>(first), 0, &flag);
        if (flag)
            vis_SPropValueInteger(static_cast<vis_SProp*>(first), 0, &m.analysis);
    }
    vis_ModelGetHashTable(model, 2300, &m.eprops);
    vis_ModelGetHashTable(model, 2113, &m.nodesets);
    vis_ModelGetHashTable(model, 2114, &m.elemsets);
    vis_ModelGetHashTable(model, 2100, &m.csys);

    if (!Create(lib, title, kModel))
        return;
    odb_Odb& odb = *Database(lib);
    // Any write state left from before is dropped (its sets ended) only after the new database
    // exists.
    vdm_odb_EndWrite(st);
    vdm_odbWrite* w = new vdm_odbWrite;
    st->write = w;
    m.w = w;
    w->connect = c;
    // The counter restarts, so generated result-set names begin again at 1.
    st->setnumber = 0;

    vis_ConnectDimension(c, &w->dimension);
    odb_Enum::odb_DimensionEnum dimension = odb_Enum::THREE_D;
    // Planar values 1 and 2 make a planar database and any other value an axisymmetric one; both
    // write two coordinates per node.
    if (w->dimension == 2) {
        w->planar = ElemAssoc(c, kAssocPlanar, 1);
        dimension = w->planar == 1 || w->planar == 2 ? odb_Enum::TWO_D_PLANAR : odb_Enum::AXISYMMETRIC;
        m.ncoords = 2;
    } else if (w->dimension != 3) {
        dimension = odb_Enum::UNKNOWN_DIMENSION;
    }
    m.dimenum = dimension;

    int numparts = 0;
    vis_ConnectNumPart(c, &numparts);
    if (numparts <= 0) {
        Fail(lib, kModel, SYS_ERROR_OPERATION, "No VIS_PARTID defined");
        return;
    }
    for (int p = 1; p <= numparts; ++p) {
        int id = 0;
        char name[81] = "";
        vis_ConnectPartIdName(c, p, &id, name);
        w->partIndex[id] = p;
        w->partIds.push_back(id);
        w->partNames.push_back(name);
    }
    // The assembly part: the part of the elements with a node of another part.
    int maxnodes = 0;
    vis_ConnectMaxElemNode(c, &maxnodes);
    std::vector<int> nodes(static_cast<std::size_t>(std::max(maxnodes, 1)));
    // The first element with a node of another part makes its own part the assembly. Example: an
    // element of part 3 with a node of part 1 makes part 3 the assembly. A second such part fails
    // the write.
    for (int e = 1; e <= numelems; ++e) {
        const int part = ElemAssoc(c, kAssocPart, e);
        int n = 0;
        vis_ConnectElemNode(c, e, &n, nodes.data());
        bool joins = false;
        for (int k = 0; k < n && !joins; ++k)
            joins = NodeAssoc(c, kAssocPart, nodes[static_cast<std::size_t>(k)]) != part;
        if (!joins || part == w->assemblyId)
            continue;
        if (w->assemblyId != -1) {
            Fail(lib, kModel, SYS_ERROR_OPERATION, "Multiple VIS_PARTID values qualify as Assembly");
            return;
        }
        w->assemblyId = part;
        w->assemblyIndex = w->partIndex[part];
    }
    std::vector<odb_Part*> parts(static_cast<std::size_t>(numparts), nullptr);
    // The assembly has no part object; its slot stays null, and its nodes and elements go to the
    // root assembly.
    for (int p = 0; p < numparts; ++p) {
        if (w->partIds[static_cast<std::size_t>(p)] != w->assemblyId)
            parts[static_cast<std::size_t>(p)] =
                &odb.Part(odb_String(w->partNames[static_cast<std::size_t>(p)]), dimension, 0);
    }
    WriteNodes(m, odb, parts);

    // Element groups: equal type, property, part and kind.
    w->group.assign(static_cast<std::size_t>(numelems), 0);
    // Every element starts as skipped and is cleared only once it gets a group.
    w->skip.assign(static_cast<std::size_t>(numelems), 1);
    std::map<std::string, int> groups;
    for (int e = 1; e <= numelems; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        const int kind = ElemAssoc(c, kAssocKind, e);
        char type[16] = "";
        int variant = -1;
        vdm_ABALib_ElemTypeName(shape, maxi, maxj, maxk, m.analysis, kind, ElemAssoc(c, kAssocPlanar, e), type,
                                &variant);
        // An element of unknown type, or of a kind other than 1, 2, 3, 4, 9 or 13, stays in group
        // 0 and is not written.
        if (std::strcmp(type, "UNKNOWN ") == 0 ||
            !(kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 9 || kind == 13))
            continue;
        if (char* blank = std::strchr(type, ' '))
            *blank = '\0';
        // Example: type T with property 5, part 2 and kind 1 gives the key "T 5 2 1". Elements
        // with equal keys share one group.
        char key[96];
        std::snprintf(key, sizeof key, "%s %d %d %d", type, ElemAssoc(c, kAssocProp, e), ElemAssoc(c, kAssocPart, e),
                      kind);
        // emplace keeps an existing key's number. A new key gets the next number, so groups count
        // 1, 2, ... in order of first appearance.
        const auto found = groups.emplace(key, static_cast<int>(groups.size()) + 1).first;
        w->group[static_cast<std::size_t>(e - 1)] = found->second;
        w->skip[static_cast<std::size_t>(e - 1)] = 0;
    }
    SortElements(*w, c);
    WriteElements(m, odb, parts);
    WriteModelSets(m, odb, 1);
    WriteModelSets(m, odb, 4);
    WriteSystems(m, odb);
    // Nothing reaches the file until this save; state writes save again after each state.
    odb.save(odb_String(), 0);
}

// ---- The result state writer.

namespace {

struct ResultRow
{
    int type;
    const char* description;
    const char* name;
    const char* rotDescription;
    const char* rotName;
};

// Result types with their field output's description and name (and, for vectors with
// rotations, the rotation output's).
const ResultRow kResultTable[17] = {
    {1, "Spatial displacement", "U", "Rotational displacement", "UR"},
    {4, "Spatial velocity", "V", "Rotational velocity", "VR"},
    {5, "Spatial acceleration", "A", "Rotational acceleration", "AR"},
    {3, "Reaction force", "RF", "Reaction moment", "RM"},
    {2, "Point loads", "CF", "Point moments", "CM"},
    {18, "Total residual force", "TF", "Total residual moment", "TM"},
    {15, "Temperature", "NT", nullptr, nullptr},
    {81, "Reaction fluxes", "RFL", nullptr, nullptr},
    {119, "Point fluxes", "CFLOW", nullptr, nullptr},
    {35, "Stress components", "S", nullptr, nullptr},
    {30, "Strain components", "E", nullptr, nullptr},
    {6, "Heat flux vector", "HFL", nullptr, nullptr},
    {0, "Coordinate", "COORD", nullptr, nullptr},
    {98, "Strain energy", "ELSE", nullptr, nullptr},
    {97, "Kinetic energy", "ELKE", nullptr, nullptr},
    {51, "Strain energy density", "ESEDEN", nullptr, nullptr},
    {60, "Kinetic energy density", "EKEDEN", nullptr, nullptr},
};

// The field output of a state: name, description, ODB data type, labels and invariants; for
// data type 9 the rotation output too. The components: for each label the source value (-1
// none, -2 - k the negated value k).
struct Definition
{
    // name and rotName also serve as the field outputs' lookup keys in a frame.
    std::string name, description, rotName, rotDescription;
    int odbType = 0;
    odb_SequenceString labels, rotLabels;
    odb_Sequence<odb_InvariantEnum> invariants;
    // Only the first dim entries are used for a vector, so a 2-D model writes two of the three.
    std::vector<int> sources;
    bool vector = false; // rows carry the model dimension's components
};

bool TextValue(vis_RProp* rprop, int type, char* text)
{
    int flag = 0;
    vis_RPropValueFlag(rprop, type, &flag);
    if (!flag)
        return false;
    vis_RPropValueString(rprop, type, text);
    return true;
}

odb_Sequence<odb_InvariantEnum> Invariants(std::initializer_list<int> values)
{
    odb_Sequence<odb_InvariantEnum> sequence;
    for (int v : values)
        sequence.append(static_cast<odb_InvariantEnum>(v));
    return sequence;
}

// Example: name "U" with count 2 gives U1 and U2; suffixes past count are ignored.
odb_SequenceString Labels(const std::string& name, std::initializer_list<const char*> suffixes, int count)
{
    odb_SequenceString labels;
    int k = 0;
    for (const char* suffix : suffixes)
        if (k++ < count)
            labels.append(odb_String(name + suffix));
    return labels;
}

// False when the state writes nothing.
bool Define(vdm_ABALib* lib, vis_RProp* rprop, int datatype, int parent, int kind, Definition& d)
{
    vdm_odbWrite& w = *Write(lib);
    const int type = rprop->type;
    int ncomp = 0, codes[4] = {0, 0, 0, 0};
    char qualifier[256] = "";
    vis_RPropGetComp(rprop, &ncomp, codes, qualifier);
    const ResultRow* row = nullptr;
    for (const ResultRow& r : kResultTable)
        if (r.type == type && !row)
            row = &r;
    if (type == 28 && qualifier[0]) {
        d.description = qualifier;
        char squeezed[16];
        vsy_StringAbbrev(qualifier, 10, squeezed);
        d.name = d.rotName = squeezed;
    } else if (row) {
        d.description = row->description;
        d.name = row->name;
        if (row->rotName) {
            d.rotDescription = row->rotDescription;
            d.rotName = row->rotName;
        }
    } else {
        char text[256] = "", abbr[16] = "";
        vis_RTypeDesc(type, text);
        vis_RTypeAbbr(type, 10, abbr);
        d.description = text;
        d.name = abbr;
    }
    // Example: a result named "X" with rotations and no rotation name gets "XR".
    if (datatype == 9 && d.rotName.empty()) {
        d.rotDescription = d.description + " for rotations";
        d.rotName = d.name + "R";
    }
    const int dim = w.dimension == 2 ? 2 : 3;
    switch (datatype) {
    case 0:
        d.odbType = odb_Enum::SCALAR;
        d.sources = {0};
        return true;
    case 1:
    case 9:
        d.odbType = odb_Enum::VECTOR;
        d.invariants = Invariants({8});
        d.labels = Labels(d.name, {"1", "2", "3"}, dim);
        d.rotLabels = Labels(d.rotName, {"1", "2", "3"}, dim);
        d.sources = {0, 1, 2};
        d.vector = true;
        return true;
    // Tensors are refused at nodes (parent 1). The sources swap the last two components, like the
    // full tensor map of the value copiers.
    case 2:
        if (parent == 1)
            return false;
        d.odbType = odb_Enum::TENSOR_3D_FULL;
        d.invariants = Invariants({4, 1, 2, 3, 5, 6, 7});
        d.labels = Labels(d.name, {"11", "22", "33", "12", "13", "23"}, 6);
        d.sources = {0, 1, 2, 3, 5, 4};
        return true;
    case 5: {
        // Section resultants are written only for result types 94 (forces) and 95, and only for
        // kinds 1 to 4.
        if (kind == 0 || kind == 5 || (type != 94 && type != 95))
            return false;
        const bool forces = type == 94;
        if (kind == 1 || kind == 2) {
            d.name = kind == 1 ? (forces ? "SF" : "SE") : (forces ? "SM" : "SK");
            d.odbType = odb_Enum::TENSOR_3D_FULL;
            d.invariants = Invariants({4, 1, 2, 3, 5, 6, 7});
            d.labels = Labels(d.name, {"11", "22", "33", "12", "13", "23"}, 6);
            // The shell sources read the eight-slot element layout of the resultant mapper. Forces
            // take slots 0, 1, 2, 6 and 7 with no 33 component, and moments take slots 3 to 5 into
            // the first three components.
            d.sources = kind == 1 ? std::vector<int>{0, 1, -1, 2, 6, 7} : std::vector<int>{3, 4, 5, -1, -1, -1};
            return true;
        }
        d.name = kind == 3 ? (forces ? "SF" : "SE") : (forces ? "SM" : "SK");
        d.odbType = odb_Enum::VECTOR;
        d.invariants = Invariants({8});
        d.labels = Labels(d.name, {"1", "2", "3"}, 3);
        // The -2 - 2 entry writes slot 2 negated. A beam moment's second component is therefore
        // stored negated and turned back here.
        d.sources = kind == 3 ? std::vector<int>{0, 5, 4} : std::vector<int>{1, -2 - 2, 3};
        d.vector = true;
        return true;
    }
    default:
        return false;
    }
}

// One row of components from an entity's values.
odb_SequenceFloat Components(const Definition& d, const double* v, int nv, int dim, int planar, int offset)
{
    odb_SequenceFloat row;
    // A vector writes dim components, and every other type writes one per source.
    const int n = d.vector ? dim : static_cast<int>(d.sources.size());
    for (int k = 0; k < n; ++k) {
        int source = d.sources[static_cast<std::size_t>(k)];
        double value = 0.0;
        // A source of -1 writes 0.
        if (source >= 0 || source <= -2) {
            const bool negate = source <= -2;
            const int at = (negate ? -2 - source : source) + offset;
            // A component past the delivered values writes 0. With offset 3 (the rotation row)
            // source 0 reads v[3].
            value = at < nv ? (negate ? -v[at] : v[at]) : 0.0;
            // Axisymmetric: a second component of 0 takes the value after it.
            if (d.vector && planar == 3 && k == 1 && value == 0.0 && at + 1 < nv)
                value = negate ? -v[at + 1] : v[at + 1];
        }
        row.append(static_cast<float>(value));
    }
    return row;
}

odb_Frame Frame(vdm_ABALib* lib, vis_RProp* rprop, odb_Step& stepOut)
{
    odb_Odb& odb = *Database(lib);
    vdm_odbWrite& w = *Write(lib);
    char name[256] = "";
    // With no step name in value type 18, the step is named "step-" followed by lib->lastid1.
    if (!TextValue(rprop, 18, name))
        std::snprintf(name, sizeof name, "step-%d", lib->lastid1);
    if (odb.steps().isMember(odb_String(name))) {
        stepOut = odb.steps()[odb_String(name)];
    } else {
        char description[256] = "";
        if (!TextValue(rprop, 30, description))
            std::strcpy(description, "no description");
        // A new step starts with a null frame 0 and resets the frame count to 1, so its first
        // result frame is 1.
        odb_Step& step = odb.Step(odb_String(name), odb_String(description), odb_Enum::TIME, 1.0, odb_String(),
                                  odb_String(), -1.0, true);
        step.Frame(0, 0.0f, odb_String("Null frame"));
        w.lastFrame = -1;
        lib->frame = 1;
        stepOut = step;
    }
    // A frame is made only when lib->frame has changed since the last state. Later states of the
    // same frame add outputs to the frame already made.
    if (lib->frame != w.lastFrame) {
        w.lastFrame = lib->frame;
        double value = 0.0;
        int flag = 0;
        vis_RPropValueFlag(rprop, 3, &flag);
        if (flag)
            vis_RPropValueDouble(rprop, 3, &value);
        char description[256] = "";
        vdm_odbState* st = vdm_odb_State(lib);
        // The frame description, when the result has one, is also kept in the bridge state's
        // sub-label.
        if (TextValue(rprop, 19, description))
            vsy_StringCopyN(description, st->sublabel, static_cast<int>(sizeof st->sublabel));
        else
            std::strcpy(description, "frame description");
        stepOut.Frame(lib->frame, static_cast<float>(value), odb_String(description));
    }
    return stepOut.frames()[lib->frame];
}

odb_FieldOutput Field(odb_Frame& frame, const std::string& name, const std::string& description, int type,
                      const odb_SequenceString& labels, const odb_Sequence<odb_InvariantEnum>& invariants)
{
    // Created only when absent, so several states of one frame (nodes, then element passes) add
    // data to one field output.
    if (!frame.fieldOutputs().isMember(odb_String(name)))
        frame.FieldOutput(odb_String(name), odb_String(description), static_cast<odb_Enum::odb_DataTypeEnum>(type),
                          labels, invariants, false);
    return frame.fieldOutputs()[odb_String(name)];
}

bool Defined(vis_State* state, int entity)
{
    int stat = 0;
    vis_StateDataStat(state, 1, &entity, &stat);
    return stat != 0;
}

// The written set equal to the set (its name), or empty.
std::string WrittenName(const std::vector<WrittenSet>& written, vis_IdTran* set)
{
    for (const WrittenSet& s : written)
        if (Equal(s.set, set))
            return s.name;
    return std::string();
}

std::string NewSetName(vdm_ABALib* lib, vis_RProp* rprop, const char* pattern)
{
    char name[256] = "";
    if (!TextValue(rprop, 29, name)) {
        vdm_odbState* st = vdm_odb_State(lib);
        // With no name in value type 29 the bridge counter names the set, so the first one is
        // "zphNodeSet1"; the counter is shared with element sets.
        std::snprintf(name, sizeof name, pattern, ++st->setnumber);
    }
    return name;
}

void WriteNodes(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state, const Definition& d, odb_Frame& frame,
                odb_Step& step, int datatype)
{
    odb_Odb& odb = *Database(lib);
    vdm_odbWrite& w = *Write(lib);
    vis_Connect* c = w.connect;
    int nument = 0, parent = 0, child = 0, dt = 0;
    vis_StateInq(state, &nument, &parent, &child, &dt);
    const std::size_t numparts = w.partIds.size();
    std::vector<vis_IdTran*> sets(numparts, nullptr);
    // Only defined nodes of a known part are written, and each part gets its own set and region.
    for (int node = 1; node <= nument; ++node) {
        if (!Defined(state, node))
            continue;
        const auto found = w.partIndex.find(NodeAssoc(c, kAssocPart, node));
        if (found == w.partIndex.end())
            continue;
        vis_IdTran*& set = sets[static_cast<std::size_t>(found->second - 1)];
        if (!set) {
            set = vis_IdTranBegin();
            vis_IdTranSetEntType(set, 1, 0);
        }
        vis_IdTranAddId(set, node);
    }
    odb_FieldOutput field = Field(frame, d.name, d.description, d.odbType, d.labels, d.invariants);
    // A result of type 1 (the table's displacement) becomes the step's default deformed field.
    if (rprop->type == 1)
        step.setDefaultDeformedField(field);
    int nvalues = 0, npoints = 0, nsect = 0;
    vis_StateDataMax(state, &nvalues, &npoints, &nsect);
    // Room for any one entity's delivery (values x points x sections).
    std::vector<double> values(
        static_cast<std::size_t>(std::max<long long>(1LL * std::max(nvalues, 1) * std::max(npoints, 1) * std::max(nsect, 1), 6)),
        0.0);
    const int dim = w.dimension == 2 ? 2 : 3;
    for (std::size_t p = 0; p < numparts; ++p) {
        vis_IdTran* set = sets[p];
        if (!set)
            continue;
        const int partId = w.partIds[p];
        const bool assembly = partId == w.assemblyId;
        odb_Instance holder;
        odb_DiscreteEntity& entity = Entity(odb, w, partId, holder);
        std::string name = WrittenName(w.nodeSets, set);
        const bool known = !name.empty();
        if (!known) {
            name = NewSetName(lib, rprop, "zphNodeSet%d");
            vis_IdTranSetName(set, name.c_str());
            w.nodeSets.push_back({name, set});
        }
        odb_SequenceInt labels;
        odb_SequenceSequenceFloat rows, rotations;
        const int n = Count(set);
        for (int k = 1; k <= n; ++k) {
            const int node = Member(set, k);
            labels.append(NodeAssoc(c, kAssocUser, node));
            // The buffer is cleared for each node, so values a node does not deliver read as 0.
            std::fill(values.begin(), values.end(), 0.0);
            vis_StateDatadv(state, 1, &node, values.data());
            rows.append(Components(d, values.data(), static_cast<int>(values.size()), dim, w.planar, 0));
            if (datatype == 9)
                rotations.append(Components(d, values.data(), static_cast<int>(values.size()), dim, w.planar, 3));
        }
        odb_Set region;
        // A reused set names an existing database region, and the temporary set is ended. A new
        // set is created in the database and kept, owned by nodeSets.
        if (known) {
            region = entity.nodeSets()[odb_String(name)];
        } else if (assembly) {
            // At assembly level the node labels go in one list under an empty instance name.
            odb_SequenceString names;
            names.append(odb_String());
            odb_SequenceSequenceInt lists;
            lists.append(labels);
            region = odb.rootAssembly().NodeSet(odb_String(name), names, lists, true, false);
        } else {
            region = static_cast<odb_Instance&>(entity).NodeSet(odb_String(name), labels, false, false);
        }
        if (known)
            vis_IdTranEnd(set);
        // Fetched again by name so that data goes to the frame's stored field output.
        field = frame.fieldOutputs()[odb_String(d.name)];
        field.addData(odb_Enum::NODAL, region, rows, odb_SectionPoint(), odb_SequenceSequenceFloat());
        if (datatype == 9) {
            odb_FieldOutput rotation =
                Field(frame, d.rotName, d.rotDescription, odb_Enum::VECTOR, d.rotLabels, d.invariants);
            rotation.addData(odb_Enum::NODAL, region, rotations, odb_SectionPoint(), odb_SequenceSequenceFloat());
        }
    }
}

// One batch of element values (Part of the element result writer).
struct Batch
{
    // The members of the batch, ended on flush or handed to elemSets.
    vis_IdTran* set = nullptr;
    odb_SequenceString instances;
    odb_SequenceSequenceInt lists;
    // The run of labels in the current part, closed into lists on a part change or on write.
    odb_SequenceInt open;
    odb_SequenceSequenceFloat rows;
    // The category of the batch's first element; its section points choose where the data goes.
    odb_SectionCategory category;
    int part = -1;
    // The section point code: 0 for none, -1 the first point, -2 the last, otherwise that point's
    // number.
    int code = 0;
    int taken = 0;
};

void WriteElemData(vdm_ABALib* lib, vis_RProp* rprop, Batch& b, int child, odb_Frame& frame, const Definition& d)
{
    odb_Odb& odb = *Database(lib);
    vdm_odbWrite& w = *Write(lib);
    if (b.open.size() > 0)
        b.lists.append(b.open);
    const bool assembly = b.part == w.assemblyId;
    odb_Instance holder;
    odb_DiscreteEntity& entity = Entity(odb, w, b.part, holder);
    std::string name = WrittenName(w.elemSets, b.set);
    odb_Set region;
    // A batch equal to a written set uses that set's database region, and its temporary set is
    // ended.
    if (!name.empty()) {
        vis_IdTranEnd(b.set);
        b.set = nullptr;
        char stripped[256];
        vsy_StringCopyN(name.c_str(), stripped, static_cast<int>(sizeof stripped));
        region = entity.elementSets()[odb_String(stripped)];
    } else {
        name = NewSetName(lib, rprop, "zphElemSet%d");
        vis_IdTranSetName(b.set, name.c_str());
        w.elemSets.push_back({name, b.set});
        b.set = nullptr;
        if (assembly)
            region = odb.rootAssembly().ElementSet(odb_String(name), b.instances, b.lists, true);
        else
            region = static_cast<odb_Instance&>(entity).ElementSet(odb_String(name), b.lists[0], false);
    }
    // A child type of 1 writes element-nodal rows, one per node; any other child type writes one
    // row per element at the centroid.
    const odb_Enum::odb_ResultPositionEnum position = child == 1 ? odb_Enum::ELEMENT_NODAL : odb_Enum::CENTROID;
    const int p = b.category.sectionPoints().size();
    // Example: a category with 5 section points and code -2 gives point 5; code -1 gives point 1.
    const int dpoint = b.code == -1 ? 1 : b.code == -2 ? p : b.code;
    odb_FieldOutput field = frame.fieldOutputs()[odb_String(d.name)];
    // A category without points, or a code of 0, writes with no section point. A point outside 1
    // to p writes nothing.
    if (p == 0 || dpoint == 0) {
        field.addData(position, region, b.rows, odb_SectionPoint(), odb_SequenceSequenceFloat());
    } else if (dpoint >= 1 && dpoint <= p) {
        try {
            field.addData(position, region, b.rows, b.category.sectionPoints(dpoint - 1), odb_SequenceSequenceFloat());
        } catch (const nex_Exception& e) {
            const odb_String text = e.text();
            Fail(lib, kState, SYS_ERROR_OPERATION, text.cStr());
        }
    }
}

// Result kinds 1 to 5 take only the element kinds listed; kind 0 and any other kind take every
// element.
bool KindTakes(int resultKind, int elementKind)
{
    switch (resultKind) {
    case 1:
        return elementKind == 2 || elementKind == 3;
    case 2:
        return elementKind == 2;
    case 3:
        return elementKind == 4 || elementKind == 5;
    case 4:
        return elementKind == 4;
    case 5:
        return elementKind == 9;
    default:
        return true;
    }
}

void WriteElements(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state, const Definition& d, odb_Frame& frame,
                   int resultKind)
{
    odb_Odb& odb = *Database(lib);
    vdm_odbWrite& w = *Write(lib);
    vis_Connect* c = w.connect;
    if (!w.positionsBuilt) {
        for (std::size_t p = 0; p < w.partIds.size(); ++p) {
            odb_Instance holder;
            const odb_SequenceElement elements = Entity(odb, w, w.partIds[p], holder).elements();
            // Positions are 1-based within each entity's element sequence.
            for (int k = 0; k < elements.size(); ++k)
                w.positions[(static_cast<long long>(w.partIds[p]) << 32) | static_cast<unsigned>(elements[k].label())] =
                    k + 1;
        }
        w.positionsBuilt = true;
    }
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    child = rprop->childtype;
    int nvalues = 0, npoints = 0, nsect = 0;
    vis_StateDataMax(state, &nvalues, &npoints, &nsect);
    // With several sections, each section is written in its own pass. Elements with fewer sections
    // than the pass drop out of it.
    const bool sections = nsect > 1;
    const int passes = std::max(nsect, 1);
    std::vector<double> values(
        static_cast<std::size_t>(std::max<long long>(1LL * std::max(nvalues, 1) * std::max(npoints, 1) * std::max(nsect, 1), 8)),
        0.0);
    int maxnodes = 0;
    vis_ConnectMaxElemNode(c, &maxnodes);
    std::vector<int> index(static_cast<std::size_t>(std::max(maxnodes, 1))), inverse(index.size());
    const int dim = w.dimension == 2 ? 2 : 3;
    for (int s = 1; s <= passes; ++s) {
        vis_StateSetSection(state, s);
        Batch b;
        int lastGroup = -1;
        auto flush = [&]() {
            if (b.taken > 0)
                WriteElemData(lib, rprop, b, child, frame, d);
            if (b.set)
                vis_IdTranEnd(b.set);
            b = Batch();
        };
        // Batches never span two groups, so each batch shares one section category and each set
        // matches a group's run.
        for (const int e : w.order) {
            const int g = w.group[static_cast<std::size_t>(e - 1)];
            if (g != lastGroup) {
                flush();
                lastGroup = g;
            }
            // Elements not written to the model, past the state's entities or without data are
            // left out.
            if (w.skip[static_cast<std::size_t>(e - 1)] || e > nument || !Defined(state, e))
                continue;
            int count = 1, laypos = 0;
            vis_StateDataSect(state, 1, &e, &count);
            vis_StateDataLayPos(state, 1, &e, &laypos);
            if (count < s)
                continue;
            const int kind = ElemAssoc(c, kAssocKind, e);
            int code = sections ? s : 0;
            // For shells with sections, listed layer positions send the first section to the first
            // section point (-1) and the last section to the last point (-2).
            if (sections && kind == 2) {
                if ((laypos == 7 || laypos == 2 || laypos == 5 || laypos == 3) && s == 1)
                    code = -1;
                else if ((laypos == 2 || laypos == 3 || laypos == 8) && s == count)
                    code = -2;
            }
            if (!KindTakes(resultKind, kind))
                continue;
            b.code = code;
            const int part = ElemAssoc(c, kAssocPart, e);
            const int label = ElemAssoc(c, kAssocUser, e);
            odb_Instance holder;
            odb_DiscreteEntity& entity = Entity(odb, w, part, holder);
            const auto pos = w.positions.find((static_cast<long long>(part) << 32) | static_cast<unsigned>(label));
            // An element missing from the database's element sequences is left out of the batch.
            if (pos == w.positions.end())
                continue;
            if (b.taken == 0) {
                b.set = vis_IdTranBegin();
                vis_IdTranSetEntType(b.set, 4, 0);
                b.category = entity.elements()[pos->second - 1].sectionCategory();
            }
            // A part change opens a new run under that part's instance name; assembly elements get
            // an empty name.
            if (part != b.part) {
                b.instances.append(odb_String(part == w.assemblyId ? std::string() : PartName(w, part)));
                if (b.open.size() > 0)
                    b.lists.append(b.open);
                b.open = odb_SequenceInt();
                b.part = part;
            }
            b.open.append(label);
            vis_IdTranAddId(b.set, e);
            ++b.taken;
            std::fill(values.begin(), values.end(), 0.0);
            vis_StateDatadv(state, 1, &e, values.data());
            // The node order comes from the inverse connectivity map applied to the indices 0 to n
            // - 1. Node j then reads its values at inverse[j] times per.
            if (child == 1) {
                int shape = 0, maxi = 0, maxj = 0, maxk = 0, n = 0;
                vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
                vis_ConnectElemNum(c, 1, e, &n);
                char type[16];
                int variant = -1;
                vdm_ABALib_ElemTypeName(shape, maxi, maxj, maxk, 1, kind, ElemAssoc(c, kAssocPlanar, e), type,
                                        &variant);
                for (int k = 0; k < n; ++k)
                    index[static_cast<std::size_t>(k)] = k;
                if (variant != -1)
                    vdm_ConnMapApplyInverse(lib->connmap, n, shape, variant, index.data(), inverse.data());
                else
                    std::copy(index.begin(), index.begin() + n, inverse.begin());
                // The values of one node: the entity's delivery over its points.
                int ndata = 0, points = 0, sects = 0;
                vis_StateDataNum(state, e, &ndata, &points, &sects);
                // Example: 24 values over 4 points and 1 section give 6 values per node. The
                // quotient is never below 1.
                const int per = std::max(1, ndata / std::max(1, points * std::max(1, sects)));
                for (int j = 0; j < n; ++j)
                    b.rows.append(Components(d, values.data() + static_cast<std::size_t>(inverse[j]) * per, per, dim,
                                             w.planar, 0));
            } else {
                b.rows.append(Components(d, values.data(), static_cast<int>(values.size()), dim, w.planar, 0));
            }
        }
        // The last group's batch is written at the end of each pass.
        flush();
    }
}

} // namespace

// Flag k is set when a defined element's kind would be taken by result kind k in KindTakes. Flag 0
// is never set, and every flag stays 0 without a written model.
void vdm_odb_ResultKinds(vdm_ABALib* lib, vis_State* state, int flags[6])
{
    for (int k = 0; k < 6; ++k)
        flags[k] = 0;
    vdm_odbWrite* w = Write(lib);
    if (!w)
        return;
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    int numelems = 0;
    vis_ConnectNumber(w->connect, 4, &numelems);
    for (int e = 1; e <= nument && e <= numelems; ++e) {
        if (!Defined(state, e))
            continue;
        switch (ElemAssoc(w->connect, kAssocKind, e)) {
        case 2:
            flags[1] = flags[2] = 1;
            break;
        case 3:
            flags[1] = 1;
            break;
        case 4:
            flags[3] = flags[4] = 1;
            break;
        case 5:
            flags[3] = 1;
            break;
        case 9:
            flags[5] = 1;
            break;
        default:
            break;
        }
    }
}

void vdm_odbWriteState(vdm_ABALib* lib, vis_RProp* rprop, vis_State* state, int kind)
{
    // Imaginary parts are not written.
    if (rprop->imag)
        return;
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    if (parent == 1 && datatype == 2) {
        Fail(lib, kState, SYS_ERROR_OPERATION, "Nodal tensor data not supported");
        return;
    }
    vdm_odbWrite* w = Write(lib);
    if (!w || !Database(lib))
        return;
    // The result property's parent and child types override the state's for the choice below; the
    // data type stays the state's.
    parent = rprop->parenttype;
    child = rprop->childtype;
    odb_Step step;
    // The step and frame are made before Define, so a frame exists even for a result that writes
    // nothing.
    odb_Frame frame = Frame(lib, rprop, step);
    Definition d;
    if (!Define(lib, rprop, datatype, parent, kind, d))
        return;
    Field(frame, d.name, d.description, d.odbType, d.labels, d.invariants);
    if (datatype == 9)
        Field(frame, d.rotName, d.rotDescription, odb_Enum::VECTOR, d.rotLabels, d.invariants);
    int system = 0;
    vis_StateGetSystem(state, &system);
    // Vector and tensor data in a local system is moved to the global system (0) while it is
    // written, and put back afterwards.
    const bool local = system != 0 && (datatype == 1 || datatype == 2 || datatype == 9);
    if (local)
        vis_StateTransform(state, 0, nullptr);
    // Nodal results with a child type are not written; element results are written in every child
    // type.
    if (parent == 1 && child == 0)
        WriteNodes(lib, rprop, state, d, frame, step, datatype);
    else if (parent == 4)
        WriteElements(lib, rprop, state, d, frame, kind);
    if (local)
        vis_StateTransform(state, system, nullptr);
    // Each written state is saved at once, so the database holds every state written so far.
    if (parent == 1 || parent == 4)
        Database(lib)->save(odb_String(), 0);
}
