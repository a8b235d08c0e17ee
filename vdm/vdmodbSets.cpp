// What an output database says about groups of its mesh, read after the mesh: element sets and
// section assignments, beam and material orientations, node sets, datum systems on node sets,
// face and edge sets of surfaces and analytic surfaces; then the model datasets and the set,
// coordinate-system, property and analytic-surface datasets of the library, in that order.
//
// Sets are gathered under their keys ("<part>_<set>" for a set of an instance, the set's own
// name for one of the root assembly) in one dictionary, so that a set listed by the database and
// the region of a section assignment of the same name are one set. A label that its part lacks
// is left out of its set (the database names no such element or node), with one warning per set.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_ElemDat.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_ASurf.h"
#include "kit/model/objects/vis_EProp.h"
#include "kit/model/objects/vis_UProp.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "vdm/vdmodbParts.h"
#include "vdm/vdmodbState.h"

namespace {

enum { kKeySize = 2 * VDM_ODB_NAME + 8 };

// Entity types of set members.
enum { kNodes = 1, kEdges = 2, kFaces = 3, kElements = 4 };

// Kit element associations the sets set.
enum { kAssocMaterialSystem = 13, kAssocMaterialFlag = 14, kAssocNodeSystem = 4 };

// The element system of an element whose beam vector the element data hold.
const int kBeamSystem = -4;

// The generated set names whose number the highest generated set number follows.
const char* const kElemSetPrefix = "zphElemSet";
const char* const kNodeSetPrefix = "zphNodeSet";

// The sets of one gathering, by key. The dictionary owns the sets until they are numbered into
// a table of the state; whatever is left when it ends (an interrupted or failed open) is ended.
struct SetDictionary
{
    vsy_Dictionary* dict = vsy_DictionaryBegin();
    SetDictionary() = default;
    SetDictionary(const SetDictionary&) = delete;
    SetDictionary& operator=(const SetDictionary&) = delete;
    ~SetDictionary()
    {
        clear();
        if (dict)
            vsy_DictionaryEnd(dict);
    }
    void clear()
    {
        if (!dict)
            return;
        vsy_DictionaryForEach(dict, [](void* set) {
            vis_IdTranEndUProp(static_cast<vis_IdTran*>(set));
            vis_IdTranEnd(static_cast<vis_IdTran*>(set));
        });
        vsy_DictionaryClear(dict);
    }
    vis_IdTran* find(const char* key) const
    {
        void* set = nullptr;
        vsy_DictionaryLookup(dict, key, &set);
        return static_cast<vis_IdTran*>(set);
    }
};

void MakeKey(char* key, const char* part, const char* name)
{
    std::snprintf(key, kKeySize, "%s_%s", part, name);
}

// The number after a generated set name's prefix raises the highest generated set number; a
// name with anything else after the prefix does not.
void NoteGenerated(vdm_odbState* st, const char* name, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    if (std::strncmp(name, prefix, n) != 0)
        return;
    int number = 0;
    char extra = 0;
    if (std::sscanf(name + n, "%d%c", &number, &extra) == 1 && number > st->setnumber)
        st->setnumber = number;
}

// A new set with the entity types, entered under the key; null when memory ran out (reported).
vis_IdTran* NewSet(vdm_ABALib* lib, SetDictionary& sets, const char* key, int parent, int child)
{
    vis_IdTran* set = vis_IdTranBegin();
    if (!set) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sets");
        return nullptr;
    }
    vis_IdTranSetEntType(set, parent, child);
    vis_IdTranSetName(set, key);
    vsy_DictionaryInsert(sets.dict, key, set);
    if (vsy_ObjectError(sets.dict)) {
        vis_IdTranEnd(set);
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sets");
        return nullptr;
    }
    return set;
}

// Replaces the set's user values by "Internal" = 1 (when internal) and, when given, "Section"
// = the section name, in that order; a second "Section" goes into the next slot when asked for.
int SetUserValues(vdm_ABALib* lib, vis_IdTran* set, bool internal, const char* section, bool sectionTwice)
{
    vis_UProp* uprop = vis_UPropBegin();
    if (!uprop)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Set user values");
    int slot = 0;
    if (internal) {
        vis_UPropSetType(uprop, ++slot, "Internal", 1, 1);
        vis_UPropSetValuei(uprop, slot, 1);
    }
    const int length = section ? static_cast<int>(std::strlen(section)) + 1 : 0;
    if (section) {
        vis_UPropSetType(uprop, ++slot, "Section", length, 3);
        vis_UPropSetValuec(uprop, slot, section);
    }
    if (section && sectionTwice && slot < 2) {
        vis_UPropSetType(uprop, 2, "Section", length, 3);
        vis_UPropSetValuec(uprop, 2, section);
    }
    if (const int code = vsy_ObjectError(uprop)) {
        vis_UPropEnd(uprop);
        return vdm_odb_Fail(lib, code, "Set user values");
    }
    vis_IdTranEndUProp(set);
    vis_IdTranSetUProp(set, uprop);
    return 0;
}

// Counts the labels of a set that their part lacks; one warning per set.
struct Missing
{
    int count = 0;
    void report(const char* what, const char* key)
    {
        if (count > 0)
            vsy_ErrorReportf("vdm_odbOpen", SYS_ERROR_NONE,
                             "%s \"%s\": %d labels that their part does not have are left out", what, key, count);
        count = 0;
    }
};

// The part number of each instance name of a set of the root assembly (the root assembly's
// for an empty name or one no part has), or the instance's own number.
int MemberPart(vdm_odbState* st, int p, bool root, const odb_String& instance)
{
    return root ? vdm_odb_PartNumber(st, instance.cStr()) : p;
}

// The element data of the beam vectors: doubles, one vector per element.
vis_ElemDat* BeamVectors(vdm_ABALib* lib, vdm_odbState* st)
{
    void* object = nullptr;
    vsy_HashTableLookup(st->elemdat, VDM_ODB_ELEMDAT_BEAMVECTORS, &object);
    if (object)
        return static_cast<vis_ElemDat*>(object);
    vis_ElemDat* data = vis_ElemDatBegin();
    if (!data) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Beam orientations");
        return nullptr;
    }
    vis_ElemDatPre(data, 4);
    vis_ElemDatDef(data, lib->numelems, kElements, 0, VIS_VECTOR);
    vis_ElemDatSetObject(data, 2070, st->gridfun);
    if (const int code = vsy_ObjectError(data)) {
        vis_ElemDatEnd(data);
        vdm_odb_Fail(lib, code, "Beam orientations");
        return nullptr;
    }
    if (vdm_odb_Keep(st->elemdat, VDM_ODB_ELEMDAT_BEAMVECTORS, data,
                     [](void* p) { vis_ElemDatEnd(static_cast<vis_ElemDat*>(p)); })) {
        vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Beam orientations");
        return nullptr;
    }
    return data;
}

// The element property of a section name: the one of that name without its 8-character prefix,
// or a new one of the element's kind named after the set key. Its id is also the part id.
int FindProperty(vdm_ABALib* lib, vdm_odbState* st, const char* section, int element, const char* key, int* id)
{
    const std::size_t length = std::strlen(section);
    const char* name = length > 8 ? section + 8 : "";
    void* found = nullptr;
    vsy_DictionaryLookup(st->epropsbyname, name, &found);
    vis_EProp* eprop = static_cast<vis_EProp*>(found);
    if (!eprop) {
        eprop = vis_EPropBegin();
        if (!eprop)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element properties");
        int kind = 0;
        vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &element, &kind);
        if (kind > 0)
            vis_EPropDef(eprop, kind);
        vis_EPropSetId(eprop, st->numeprops + 1);
        vis_EPropSetName(eprop, key);
        if (vdm_odb_Keep(st->eprops, st->numeprops + 1, eprop,
                         [](void* p) { vis_EPropEnd(static_cast<vis_EProp*>(p)); }))
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element properties");
        ++st->numeprops;
        vsy_DictionaryInsert(st->epropsbyname, name, eprop);
        if (vsy_ObjectError(st->epropsbyname) || vsy_ObjectError(eprop))
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element properties");
    }
    vis_EPropGetId(eprop, id);
    if (!(lib->options & VDM_ODB_OPT_INSTANCEPARTS)) {
        // A composite section's property has no name: its part keeps the section's name.
        char propertyName[VDM_ODB_NAME] = "";
        vis_EPropGetName(eprop, propertyName);
        if (propertyName[0])
            vis_ConnectSetPartName(lib->connect, *id, propertyName);
    }
    return 0;
}

// Property id (and part id unless parts are instances) of an element.
void AssignProperty(vdm_ABALib* lib, int element, int id)
{
    vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_PROPERTY, element, id);
    if (!(lib->options & VDM_ODB_OPT_INSTANCEPARTS))
        vis_ConnectSetElemAssoc(lib->connect, VIS_ASSOC_PART, element, id);
}

struct SetPass
{
    vdm_ABALib* lib;
    vdm_odbState* st;
    SetDictionary sets;
};

// Appends the elements of a database set (of part p's entity, per instance name for the root
// assembly) to the set; each appended element also gets `each` called, told whether it is the
// first of its instance.
template <typename Each>
void AppendElements(SetPass& pass, int p, bool root, const odb_Set& set, vis_IdTran* target, Missing& missing,
                    Each each)
{
    const odb_SequenceString instances = root ? set.instanceNames() : odb_SequenceString();
    const int groups = root ? instances.size() : 1;
    for (int i = 0; i < groups; ++i) {
        const int q = root ? MemberPart(pass.st, p, true, instances[i]) : p;
        const odb_SequenceElement elements = root ? set.elements(instances[i]) : set.elements();
        bool first = true;
        for (int k = 0; k < elements.size(); ++k) {
            const int g = vdm_odb_ElemIndex(pass.st, q, elements.element(k).label());
            if (g <= 0) {
                ++missing.count;
                continue;
            }
            vis_IdTranAddId(target, g);
            each(g, first);
            first = false;
        }
    }
}

// The gathered set of a database set of part p (its key into `key`): found under its key, or
// made with the entity type and entered, with "Internal" = 1 for an internal set. A set of the
// root assembly with a generated name raises the highest generated number. Null when memory ran
// out (reported).
vis_IdTran* SetOf(SetPass& pass, int p, const odb_Set& set, const char* generatedPrefix, int entityType, char* key)
{
    vdm_odbState* st = pass.st;
    const odb_String name = set.name();
    if (p == st->numparts) {
        vsy_StringCopyN(name.cStr(), key, kKeySize);
        NoteGenerated(st, key, generatedPrefix);
    } else {
        MakeKey(key, st->parts[p - 1].name, name.cStr());
    }
    vis_IdTran* target = pass.sets.find(key);
    if (target)
        return target;
    target = NewSet(pass.lib, pass.sets, key, entityType, 0);
    if (target && set.isInternal() && SetUserValues(pass.lib, target, true, nullptr, false) != 0)
        return nullptr;
    return target;
}

// 1, 3. The element sets of a part, with the beam vectors of an instance.
int ElementSets(SetPass& pass, int p, const odb_DiscreteEntity& entity, vsy_Dictionary* beams)
{
    vdm_odbState* st = pass.st;
    const bool root = p == st->numparts;
    const odb_SetRepository& repository = entity.elementSets();
    odb_SetRepositoryIT it(repository);
    for (it.first(); !it.isDone(); it.next()) {
        const odb_Set& set = it.currentValue();
        const odb_String name = set.name();
        char key[kKeySize];
        vis_IdTran* target = SetOf(pass, p, set, kElemSetPrefix, kElements, key);
        if (!target)
            return pass.lib->ierr;
        void* vector = nullptr;
        if (beams)
            vsy_DictionaryLookup(beams, name.cStr(), &vector);
        vis_ElemDat* data = vector ? BeamVectors(pass.lib, st) : nullptr;
        if (vector && !data)
            return pass.lib->ierr;
        Missing missing;
        AppendElements(pass, p, root, set, target, missing, [&](int g, bool) {
            if (!data)
                return;
            const float* v = static_cast<const float*>(vector);
            const double d[3] = {v[0], v[1], v[2]};
            vis_ElemDatSetDatadv(data, g, 1, d);
            vis_ConnectSetElemAssoc(pass.lib->connect, VIS_ASSOC_CSYS, g, kBeamSystem);
        });
        missing.report("Element set", key);
        if (vsy_ObjectError(target) || (data && vsy_ObjectError(data)))
            return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Element sets");
    }
    return 0;
}

// 4. The section assignments of a part.
int SectionAssignments(SetPass& pass, int p, const odb_SequenceSectionAssignment& assignments)
{
    vdm_odbState* st = pass.st;
    vdm_ABALib* lib = pass.lib;
    const bool root = p == st->numparts;
    for (int a = 0; a < assignments.size(); ++a) {
        const odb_SectionAssignment& assignment = assignments[a];
        const odb_Set& region = assignment.region();
        const odb_String regionName = region.name();
        if (regionName.empty())
            continue;
        const odb_String sectionText = assignment.sectionName();
        const char* section = sectionText.cStr();
        char key[kKeySize];
        if (root)
            vsy_StringCopyN(regionName.cStr(), key, kKeySize);
        else
            MakeKey(key, st->parts[p - 1].name, regionName.cStr());
        vis_IdTran* target = pass.sets.find(key);
        const bool fresh = target == nullptr;
        if (fresh) {
            target = NewSet(lib, pass.sets, key, kElements, 0);
            if (!target)
                return lib->ierr;
        }
        if (const int code = SetUserValues(lib, target, region.isInternal(), section, fresh))
            return code;
        if (fresh) {
            Missing missing;
            int id = 0;
            int code = 0;
            AppendElements(pass, p, root, region, target, missing, [&](int g, bool first) {
                if (code != 0)
                    return;
                if (first)
                    code = FindProperty(lib, st, section, g, key, &id);
                if (code == 0)
                    AssignProperty(lib, g, id);
            });
            missing.report("Section region", key);
            if (code != 0)
                return code;
            if (vsy_ObjectError(target))
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Element sets");
            continue;
        }
        int n = 0;
        vis_IdTranCount(target, 0, &n);
        if (n < 1)
            continue;
        int first = 0, id = 0;
        vis_IdTranGetId(target, 1, &first);
        if (const int code = FindProperty(lib, st, section, first, key, &id))
            return code;
        for (int i = 1; i <= n; ++i) {
            int g = 0;
            vis_IdTranGetId(target, i, &g);
            if (g > 0)
                AssignProperty(lib, g, id);
        }
    }
    return 0;
}

// 5. The material orientations of an instance.
void MaterialOrientations(SetPass& pass, int p, const odb_Instance& instance)
{
    vdm_odbState* st = pass.st;
    vdm_ABALib* lib = pass.lib;
    const odb_SequenceMaterialOrientation& orientations = instance.materialOrientations();
    for (int o = 0; o < orientations.size() && lib->ierr == 0; ++o) {
        const odb_MaterialOrientation& orientation = orientations[o];
        st->orientation = 1;
        vdm_odb_AddCoordSys(lib, orientation.localCsys(), orientation.axis(), orientation.angle());
        char key[kKeySize];
        MakeKey(key, st->parts[p - 1].name, orientation.region().name().cStr());
        vis_IdTran* set = pass.sets.find(key);
        if (!set)
            continue;
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int g = 0;
            vis_IdTranGetId(set, i, &g);
            if (g <= 0)
                continue;
            vis_ConnectSetElemAssoc(lib->connect, kAssocMaterialSystem, g, st->numsystems);
            vis_ConnectSetElemAssoc(lib->connect, kAssocMaterialFlag, g, 1);
        }
    }
}

int ReadElementSets(SetPass& pass, odb_Assembly& assembly)
{
    vdm_odbState* st = pass.st;
    vsy_Dictionary* beams = vsy_DictionaryBegin();
    if (!beams)
        return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Beam orientations");
    const int code = vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        const bool root = p == st->numparts;
        vsy_DictionaryClear(beams);
        if (!root) {
            const odb_SequenceBeamOrientation& orientations =
                static_cast<const odb_Instance&>(entity).beamOrientations();
            for (int b = 0; b < orientations.size(); ++b) {
                const odb_BeamOrientation& orientation = orientations[b];
                if (orientation.method() == 0)
                    vsy_DictionaryInsert(beams, orientation.region().name().cStr(),
                                         const_cast<float*>(orientation.vector()));
            }
            if (vsy_ObjectError(beams))
                return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Beam orientations");
            if (orientations.size() > 0 && !BeamVectors(pass.lib, st))
                return pass.lib->ierr;
        }
        if (const int failed = ElementSets(pass, p, entity, root ? nullptr : beams))
            return failed;
        const odb_SequenceSectionAssignment& assignments =
            root ? static_cast<const odb_Assembly&>(entity).sectionAssignments()
                 : static_cast<const odb_Instance&>(entity).sectionAssignments();
        if (const int failed = SectionAssignments(pass, p, assignments))
            return failed;
        if (!root)
            MaterialOrientations(pass, p, static_cast<const odb_Instance&>(entity));
        return pass.lib->ierr;
    });
    vsy_DictionaryEnd(beams);
    if (code != 0)
        return code;
    if (const int error = vis_ConnectError(pass.lib->connect))
        return vdm_odb_Fail(pass.lib, error, "Element sets");
    return 0;
}

// Numbers the gathered sets in the dictionary's slot order into the table (which then owns
// them); the dictionary is left empty. With `names`, each set is also entered there under its
// key (not owned).
int NumberSets(SetPass& pass, vsy_HashTable* table, vsy_Dictionary* names = nullptr)
{
    int number = 0;
    vsy_HashTableCount(table, &number);
    const char* key = nullptr;
    void* value = nullptr;
    vsy_DictionaryInitIter(pass.sets.dict);
    for (vsy_DictionaryNextIter(pass.sets.dict, &key, &value); key;
         vsy_DictionaryNextIter(pass.sets.dict, &key, &value)) {
        if (!value)
            continue;
        vsy_HashTableInsert(table, ++number, value);
        if (vsy_ObjectError(table)) {
            // A table whose growth failed holds the set all the same: it is the table's then.
            if (vdm_odb_Holds(table, number, value))
                vsy_DictionaryInsert(pass.sets.dict, key, nullptr);
            return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Sets");
        }
        if (names)
            vsy_DictionaryInsert(names, key, value);
        // The table owns it now.
        vsy_DictionaryInsert(pass.sets.dict, key, nullptr);
    }
    vsy_DictionaryClear(pass.sets.dict);
    if (names && vsy_ObjectError(names))
        return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Sets");
    return 0;
}

int LibraryError(vdm_ABALib* lib, const char* what)
{
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_odb_Fail(lib, code, what);
    return 0;
}

// 2. The model datasets.
int DefineModel(vdm_ABALib* lib, vdm_odbState* st, odb_Odb& odb)
{
    int dimension = 3;
    vis_ConnectDimension(lib->connect, &dimension);
    int nodeFlags = 0x1;
    if (lib->options & VDM_ODB_OPT_COORDDOUBLE)
        nodeFlags |= 0x10;
    if (lib->options & VDM_ODB_OPT_INSTANCEPARTS)
        nodeFlags |= 0x400;
    int elemFlags = 0x1 | 0x2 | 0x10 | 0x400;
    if (st->orientation)
        elemFlags |= 0x4;
    if (dimension == 2)
        elemFlags |= 0x20;
    if ((lib->options & VDM_ODB_OPT_INTPOINTCOUNT) && vdm_odb_CountIntPoints(lib, odb)) {
        elemFlags |= 0x200000;
        st->intpoints = 1;
    }
    vdm_LibraryDefModel(lib->connect, lib->library, nodeFlags, elemFlags);
    return LibraryError(lib, "Model datasets");
}

// 4. Node sets.
int ReadNodeSets(SetPass& pass, odb_Assembly& assembly)
{
    vdm_odbState* st = pass.st;
    return vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        const bool root = p == st->numparts;
        odb_SetRepositoryIT it(entity.nodeSets());
        for (it.first(); !it.isDone(); it.next()) {
            const odb_Set& set = it.currentValue();
            char key[kKeySize];
            vis_IdTran* target = SetOf(pass, p, set, kNodeSetPrefix, kNodes, key);
            if (!target)
                return pass.lib->ierr;
            Missing missing;
            const odb_SequenceString instances = root ? set.instanceNames() : odb_SequenceString();
            const int groups = root ? instances.size() : 1;
            for (int i = 0; i < groups; ++i) {
                const int q = MemberPart(st, p, root, root ? instances[i] : odb_String());
                const odb_SequenceNode nodes = root ? set.nodes(instances[i]) : set.nodes();
                for (int k = 0; k < nodes.size(); ++k) {
                    const int g = vdm_odb_NodeIndex(st, q, nodes.node(k).label());
                    if (g > 0)
                        vis_IdTranAddId(target, g);
                    else
                        ++missing.count;
                }
            }
            missing.report("Node set", key);
            if (vsy_ObjectError(target))
                return vdm_odb_Fail(pass.lib, SYS_ERROR_MEMORY, "Node sets");
        }
        return 0;
    });
}

// 5. Datum coordinate systems applied to the node sets named like them.
int DatumSystems(vdm_ABALib* lib, vdm_odbState* st, odb_Assembly& assembly, vsy_Dictionary* nodeSets)
{
    auto NodeSetNamed = [nodeSets](const char* key) {
        void* set = nullptr;
        vsy_DictionaryLookup(nodeSets, key, &set);
        return static_cast<vis_IdTran*>(set);
    };
    cow_BtreeIterator<odb_String, odb_DatumCsys> it(assembly.datumCsyses());
    for (it.First(); !it.isDone(); it.Next()) {
        const odb_DatumCsys& csys = it.value();
        const odb_String name = csys.name();
        vis_IdTran* set = NodeSetNamed(name.cStr());
        for (int p = 1; p <= st->numparts && !set; ++p) {
            char key[kKeySize];
            if (p == st->numparts)
                vsy_StringCopyN(name.cStr(), key, kKeySize);
            else
                MakeKey(key, st->parts[p - 1].name, name.cStr());
            set = NodeSetNamed(key);
        }
        if (!set)
            continue;
        vdm_odb_AddCoordSys(lib, csys, 2, 0.0f);
        if (lib->ierr)
            return lib->ierr;
        int n = 0;
        vis_IdTranCount(set, 0, &n);
        for (int i = 1; i <= n; ++i) {
            int g = 0;
            vis_IdTranGetId(set, i, &g);
            if (g > 0)
                vis_ConnectSetNodeAssoc(lib->connect, kAssocNodeSystem, g, st->numsystems);
        }
    }
    if (const int error = vis_ConnectError(lib->connect))
        return vdm_odb_Fail(lib, error, "Coordinate systems");
    return 0;
}

// 6. Face and edge sets of the surfaces.
int Surfaces(SetPass& pass, odb_Assembly& assembly)
{
    vdm_odbState* st = pass.st;
    vdm_ABALib* lib = pass.lib;
    return vdm_odb_ForEachPart(st, assembly, [&](int p, const odb_DiscreteEntity& entity) {
        const bool root = p == st->numparts;
        const char* partName = st->parts[p - 1].name;
        odb_SetRepositoryIT it(entity.surfaces());
        for (it.first(); !it.isDone(); it.next()) {
            const odb_Set& surface = it.currentValue();
            const odb_String name = surface.name();
            char faceKey[kKeySize], edgeKey[kKeySize];
            if (std::strstr(name.cStr(), partName))
                vsy_StringCopyN(name.cStr(), faceKey, kKeySize);
            else
                MakeKey(faceKey, partName, name.cStr());
            std::snprintf(edgeKey, kKeySize, "%s_%s EDGE", partName, name.cStr());
            vis_IdTran* faces = pass.sets.find(faceKey);
            vis_IdTran* edges = pass.sets.find(edgeKey);
            const bool newFaces = !faces, newEdges = !edges;
            if (newFaces && !(faces = vis_IdTranBegin()))
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Surface sets");
            if (newEdges && !(edges = vis_IdTranBegin())) {
                if (newFaces)
                    vis_IdTranEnd(faces);
                return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Surface sets");
            }
            if (newFaces) {
                vis_IdTranSetEntType(faces, kElements, kFaces);
                vis_IdTranSetName(faces, faceKey);
            }
            if (newEdges) {
                vis_IdTranSetEntType(edges, kElements, kEdges);
                vis_IdTranSetName(edges, edgeKey);
            }
            int faceCount = 0, edgeCount = 0;
            vis_IdTranCount(faces, 0, &faceCount);
            vis_IdTranCount(edges, 0, &edgeCount);
            Missing missing;
            const odb_SequenceString instances = root ? surface.instanceNames() : odb_SequenceString();
            const int groups = root ? instances.size() : 1;
            for (int i = 0; i < groups; ++i) {
                const int q = MemberPart(st, p, root, root ? instances[i] : odb_String());
                const odb_SequenceElementFace codes = root ? surface.faces(instances[i]) : surface.faces();
                const odb_SequenceElement elements = root ? surface.elements(instances[i]) : surface.elements();
                const int n = elements.size() < codes.size() ? elements.size() : codes.size();
                for (int j = 0; j < n; ++j) {
                    const int g = vdm_odb_ElemIndex(st, q, elements.element(j).label());
                    if (g <= 0) {
                        ++missing.count;
                        continue;
                    }
                    int number = 0, kind = kFaces;
                    vdm_odb_FaceCode(lib, static_cast<int>(codes[j]), g, &number, &kind);
                    if (number == 0)
                        continue;
                    if (kind == kFaces) {
                        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
                        vis_ConnectTopology(lib->connect, g, &shape, &maxi, &maxj, &maxk);
                        vis_IdTranSetId(faces, ++faceCount, g);
                        vis_IdTranSetEnt(faces, faceCount, vdm_odb_FaceMap(shape, number));
                    } else {
                        vis_IdTranSetId(edges, ++edgeCount, g);
                        vis_IdTranSetEnt(edges, edgeCount, number);
                    }
                }
            }
            missing.report("Surface", faceKey);
            // Sets without members are not kept.
            int code = 0;
            for (int k = 0; k < 2; ++k) {
                vis_IdTran* set = k == 0 ? faces : edges;
                const bool made = k == 0 ? newFaces : newEdges;
                const int count = k == 0 ? faceCount : edgeCount;
                if (vsy_ObjectError(set))
                    code = SYS_ERROR_MEMORY;
                if (!made)
                    continue;
                if (count == 0 || code != 0) {
                    vis_IdTranEnd(set);
                    continue;
                }
                vsy_DictionaryInsert(pass.sets.dict, k == 0 ? faceKey : edgeKey, set);
                if (vsy_ObjectError(pass.sets.dict)) {
                    vis_IdTranEnd(set);
                    code = SYS_ERROR_MEMORY;
                }
            }
            if (code != 0)
                return vdm_odb_Fail(lib, code, "Surface sets");
        }
        return 0;
    });
}

// 7. Analytic surfaces of the instances.
int AnalyticSurfaces(vdm_ABALib* lib, vdm_odbState* st, odb_Assembly& assembly)
{
    int p = 0;
    cow_BtreeIterator<odb_String, odb_Instance> it(assembly.instances());
    for (it.First(); !it.isDone() && p < st->numparts - 1; it.Next()) {
        ++p;
        const odb_Instance& instance = it.value();
        if (!instance.hasAnalyticSurface())
            continue;
        const odb_AnalyticSurface& surface = instance.analyticSurface();
        const odb_String typeText = surface.type();
        const char* t = typeText.cStr();
        const int type = std::strcmp(t, "SEGMENTS") == 0     ? 1
                         : std::strcmp(t, "CYLINDER") == 0   ? 2
                         : std::strcmp(t, "REVOLUTION") == 0 ? 3
                                                             : 0;
        if (type == 0)
            continue;
        vis_ASurf* asurf = vis_ASurfBegin();
        if (!asurf)
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Analytic surfaces");
        vis_ASurfDef(asurf, type);
        char name[kKeySize];
        MakeKey(name, st->parts[p - 1].name, surface.name().cStr());
        vis_ASurfSetName(asurf, name);
        vis_ASurfSetSegmentParam(asurf, surface.filletRadius());
        const odb_SequenceAnalyticSurfaceSegment& segments = surface.segments();
        int points = 0, count = 0;
        bool skipped = false;
        for (int s = 0; s < segments.size(); ++s) {
            const odb_AnalyticSurfaceSegment& segment = segments[s];
            const odb_String segmentType = segment.type();
            const char* kind = segmentType.cStr();
            const odb_SequenceSequenceFloat& rows = segment.data();
            auto point = [&](int row) {
                double xyz[3] = {0.0, 0.0, 0.0};
                if (row < rows.size()) {
                    const odb_SequenceFloat& values = rows.get(row);
                    for (int k = 0; k < 2 && k < values.size(); ++k)
                        xyz[k] = values.get(k);
                }
                vis_ASurfSetPointdv(asurf, ++points, xyz);
                return points;
            };
            const bool line = std::strcmp(kind, "LINE") == 0;
            const bool arc = std::strcmp(kind, "CIRCLE") == 0 || std::strcmp(kind, "PARABOLA") == 0;
            if (std::strcmp(kind, "START") == 0) {
                point(0);
            } else if ((line || arc) && points == 0) {
                // A segment with no point to start from has no place in the profile.
                skipped = true;
            } else if (line) {
                const int ids[2] = {points, point(0)};
                vis_ASurfSegSegment(asurf, ++count, 1, ids);
            } else if (arc) {
                const int start = points;
                const int end = point(0);
                const int centre = point(1);
                const int ids[3] = {start, end, centre};
                vis_ASurfSegSegment(asurf, ++count, kind[0] == 'C' ? 2 : 3, ids);
            }
        }
        const odb_SequenceSequenceFloat& local = surface.localCoordData();
        if (local.size() >= 3 && local.get(0).size() >= 3 && local.get(1).size() >= 3 && local.get(2).size() >= 3) {
            double r[3][3];
            for (int i = 0; i < 3; ++i)
                for (int k = 0; k < 3; ++k)
                    r[i][k] = local.get(i).get(k);
            if (type == 2) {
                const double c[3] = {r[0][0] + r[2][0], r[0][1] + r[2][1], r[0][2] + r[2][2]};
                const double u[3] = {r[1][0] - r[0][0], r[1][1] - r[0][1], r[1][2] - r[0][2]};
                const double w[3] = {u[1] * r[2][2] - u[2] * r[2][1], u[2] * r[2][0] - u[0] * r[2][2],
                                     u[0] * r[2][1] - u[1] * r[2][0]};
                // Points that span no system give the kit no rule to keep.
                if (w[0] != 0.0 || w[1] != 0.0 || w[2] != 0.0)
                    vis_ASurfSetSegmentRuledv(asurf, r[0], r[1], c);
                else
                    skipped = true;
            } else if (type == 3) {
                const double d[3] = {r[1][0] - r[0][0], r[1][1] - r[0][1], r[1][2] - r[0][2]};
                const double ax = std::fabs(d[0]), ay = std::fabs(d[1]), az = std::fabs(d[2]);
                const bool noAxis = ax == 0.0 && ay == 0.0 && az == 0.0;
                skipped = skipped || noAxis;
                int axis = 2;
                if (ay > ax)
                    axis = az > ax ? 0 : 2;
                else
                    axis = az > ay ? 1 : 2;
                double e[3] = {0.0, 0.0, 0.0};
                e[axis] = 1.0;
                const double b[3] = {r[0][0] + d[1] * e[2] - d[2] * e[1], r[0][1] + d[2] * e[0] - d[0] * e[2],
                                     r[0][2] + d[0] * e[1] - d[1] * e[0]};
                if (!noAxis)
                    vis_ASurfSetSegmentRevdv(asurf, r[0], b, r[1]);
            }
        }
        if (skipped)
            vsy_ErrorReportf("vdm_odbOpen", SYS_ERROR_NONE,
                             "Analytic surface \"%s\": a segment or the axis that the surface cannot be drawn "
                             "with is left out",
                             name);
        // A surface whose definition the kit refuses all the same is left out; the model
        // converts without it.
        if (vsy_ObjectError(asurf)) {
            vis_ASurfEnd(asurf);
            continue;
        }
        if (vdm_odb_Keep(st->asurfs, st->numasurfs + 1, asurf,
                         [](void* p) { vis_ASurfEnd(static_cast<vis_ASurf*>(p)); }))
            return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Analytic surfaces");
        ++st->numasurfs;
    }
    return 0;
}

} // namespace

int vdm_odb_ImportSets(vdm_ABALib* lib, odb_Odb& odb)
{
    vdm_odbState* st = vdm_odb_State(lib);
    odb_Assembly& assembly = odb.rootAssembly();
    const bool sets = !(lib->options & VDM_ODB_OPT_NOSETS);
    SetPass pass{lib, st, {}};
    if (!pass.sets.dict)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Sets");

    // 1. Element sets, section assignments, orientations.
    if (vdm_odb_Progress(lib, "Element sets"))
        return -1;
    if (sets)
        if (const int code = ReadElementSets(pass, assembly))
            return code;
    // 2. Model datasets.
    if (const int code = DefineModel(lib, st, odb))
        return code;
    // 3. Element-set datasets.
    if (vdm_odb_Progress(lib, "Element sets"))
        return -1;
    if (const int code = NumberSets(pass, st->elemsets))
        return code;
    vdm_LibraryDefSet(st->elemsets, lib->library, 1019);
    if (const int code = LibraryError(lib, "Element sets"))
        return code;
    // 4. Node sets.
    if (vdm_odb_Progress(lib, "Node sets"))
        return -1;
    if (sets)
        if (const int code = ReadNodeSets(pass, assembly))
            return code;
    struct Names
    {
        vsy_Dictionary* dict = vsy_DictionaryBegin();
        ~Names()
        {
            if (dict)
                vsy_DictionaryEnd(dict);
        }
    } nodeSets;
    if (!nodeSets.dict)
        return vdm_odb_Fail(lib, SYS_ERROR_MEMORY, "Node sets");
    if (const int code = NumberSets(pass, st->nodesets, nodeSets.dict))
        return code;
    vdm_LibraryDefSet(st->nodesets, lib->library, 1021);
    if (const int code = LibraryError(lib, "Node sets"))
        return code;
    // 5. Datum systems.
    if (vdm_odb_Progress(lib, "Coordinate systems"))
        return -1;
    if (const int code = DatumSystems(lib, st, assembly, nodeSets.dict))
        return code;
    // 6. Surfaces.
    if (vdm_odb_Progress(lib, "Surface sets"))
        return -1;
    if (const int code = Surfaces(pass, assembly))
        return code;
    if (const int code = NumberSets(pass, st->entsets))
        return code;
    vdm_LibraryDefSetEnt(st->entsets, lib->library);
    if (const int code = LibraryError(lib, "Surface sets"))
        return code;
    // 7. Analytic surfaces.
    if (vdm_odb_Progress(lib, "Analytic surfaces"))
        return -1;
    if (const int code = AnalyticSurfaces(lib, st, assembly))
        return code;
    // 8. Property datasets.
    vdm_LibraryDefCoordSys(st->systems, lib->library, (lib->options & VDM_ODB_OPT_COORDDOUBLE) ? 1 : 0);
    vdm_LibraryDefMProp(st->mprops, lib->library);
    vdm_LibraryDefEProp(st->eprops, lib->library);
    vdm_LibraryDefTCurve(st->tcurves, lib->library);
    vdm_LibraryDefASurf(st->asurfs, lib->library);
    return LibraryError(lib, "Properties");
}

void vdm_odb_CreationTime(const char* text, char* time, char* date)
{
    time[0] = '\0';
    date[0] = '\0';
    if (!text)
        return;
    const std::size_t limit = 80;
    std::size_t timeLength = 0, dateLength = 0;
    auto add = [&](char* out, std::size_t& length, const char* from, std::size_t n) {
        for (std::size_t i = 0; i < n && length < limit; ++i)
            out[length++] = from[i];
        out[length] = '\0';
    };
    // Words 1 and 2 with the blanks after them, then the text after the last blank; word 3 the
    // time.
    const char* p = text;
    for (int word = 0; *p; ++word) {
        const char* start = p;
        while (*p && *p != ' ')
            ++p;
        const char* end = p;
        while (*p == ' ')
            ++p;
        if (word == 1 || word == 2)
            add(date, dateLength, start, static_cast<std::size_t>(p - start));
        else if (word == 3)
            add(time, timeLength, start, static_cast<std::size_t>(end - start));
    }
    const char* last = std::strrchr(text, ' ');
    if (last)
        add(date, dateLength, last + 1, std::strlen(last + 1));
}
