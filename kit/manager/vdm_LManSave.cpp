// The save side of the library manager: the dispatch of vdm_LManSaveModel by library type,
// vdm_LManSaveState, and the group and attribute helpers every saver uses. The model body
// lives in vdm_LManSaveModel.cpp.
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <vector>

#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_NameUtil.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

using i64 = std::int64_t;

// Saves a model or a result state through the library manager's interface object, and gives every
// saver the helpers that open and close groups and attach attributes. vdm_LManSaveModel and
// vdm_LManSaveState both reset lman->ierr, check the interface object, then branch on the type the
// attached library reports: some types use the library's own writer, native and memory types get
// the standard datasets, and all others are refused. On native and memory libraries a state
// becomes one dataset under "Results", optionally inside "Case" and "Mode" groups, followed by its
// attributes and link datasets. Callers pass the same flag to vdm_LManSaveGroupCase and
// vdm_LManSaveGroupEnd so that opens and closes pair up.
const char* const kSaveModel = "vdm_LManSaveModel";
const char* const kSaveState = "vdm_LManSaveState";

// True when type equals any entry of types; an empty list gives false.
bool OneOf(int type, std::initializer_list<int> types)
{
    for (int t : types)
        if (t == type)
            return true;
    return false;
}

// The library types whose datasets this file and vdm_LManSaveModelBody write directly; every other
// type goes to the library's own writer or is refused.
bool NativeOrMemory(int type) { return type == 1 || type == 54 || type == 55; }

// The library behind the interface object and its type (-1 without one).
int LibraryType(vdm_DataFun* datafun)
{
    // A missing library gives -1, and so does an inquiry that leaves the type untouched; -1
    // matches no list below, so the save is then refused as not writeable.
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(datafun, &library);
    if (!library)
        return -1;
    char name[256];
    int type = -1;
    vdm_LibraryInq(library, name, &type);
    return type;
}

// Indexed by category number: entry 0 is the empty name for no category, and entries 1 to 10 are
// the names written as the "Category" attribute and matched back by vdm_LManCategoryFind.
const char* const kCategories[] = {"",           "Buckling",         "Vibration",       "Static",
                                   "Transient",  "Constraint",       "ConcentratedLoad", "DistributedLoad",
                                   "EquivalentInertia", "EffectiveInertia", "RigidMode"};

// The value type of a result property whose name is `name`, -1 when none.
int ValueTypeOf(vis_RProp* rprop, const char* name)
{
    // Walks every value slot of the property and compares its name exactly; the first match wins.
    for (int type = 0; type < VIS_RPROP_NVALUE; ++type) {
        char text[64];
        vis_RPropValueName(rprop, type, text);
        if (std::strcmp(text, name) == 0)
            return type;
    }
    return -1;
}

// The text of a set value of the property ("" when not set).
bool ValueText(vis_RProp* rprop, const char* name, char* text)
{
    // text is cleared first, so callers see "" on every false return, including for a name the
    // property does not know.
    text[0] = 0;
    const int type = ValueTypeOf(rprop, name);
    int flag = 0;
    if (type >= 0)
        vis_RPropValueFlag(rprop, type, &flag);
    if (!flag)
        return false;
    vis_RPropValueString(rprop, type, text);
    return true;
}

// Values per entity point of a state's data type.
int ValuesOf(int datatype)
{
    // Example: datatype 1 gives 3 and datatype 13 gives 3 through the default (13 - 10); datatype
    // 4 or 10 falls to 1.
    switch (datatype) {
    case 0: return 1;
    case 1: return 3;
    case 2: return 6;
    case 3: return 9;
    case 5: return 8;
    case 9: return 6;
    default: return datatype > 10 ? datatype - 10 : 1;
    }
}

// Keeps the first refusal of the library in the manager's flag; true while none.
bool Accepted(vdm_LMan* lman, vdm_DataFun* datafun)
{
    // Only the first nonzero code is kept, so a later, different failure never replaces the one
    // that stopped the save; the return stays false after any earlier failure.
    const int code = vdm_DataFunError(datafun);
    if (code != 0 && lman->ierr == 0)
        lman->ierr = code;
    return lman->ierr == 0;
}

// An integer dataset named `name` unless the library holds one of that name already.
void WriteLink(vdm_DataFun* datafun, const char* name, const std::vector<int>& values)
{
    vdm_Library* library = nullptr;
    vdm_DataFunGetLibrary(datafun, &library);
    int count = 0, index = -1;
    // Without a library the search is skipped, count stays 0 and the dataset is written.
    if (library)
        vdm_LibrarySearch(library, name, 1, &index, &count);
    // Every state saved to the same library can name the same link dataset, so the first writer
    // wins; an empty value list writes nothing.
    if (count > 0 || values.empty())
        return;
    const int n = static_cast<int>(values.size());
    vdm_DataFunDefDataset(datafun, name, n, 1, n, SYS_INTEGER, &index);
    vdm_DataFunWriteDataset(datafun, index, values.data());
}

} // namespace

// Numbers out of range, 0 included, give "" instead of reading past the table.
const char* vdm_LManCategoryName(int category)
{
    return category >= 1 && category <= 10 ? kCategories[category] : "";
}

int vdm_LManCategoryFind(const char* name)
{
    // Only 1 to 10 are searched, so the empty entry 0 is never matched; a null or unknown name
    // gives 0, which vdm_LManSaveContents treats as no category.
    for (int c = 1; c <= 10; ++c)
        if (name && std::strcmp(name, kCategories[c]) == 0)
            return c;
    return 0;
}

void vdm_LManSaveGroupName(vdm_DataFun* datafun, int objecttype)
{
    // Opens the group that vdm_GroupName names for objecttype; callers close it with
    // vdm_LManSaveGroupEnd(datafun, 1).
    char name[64];
    vdm_GroupName(objecttype, name);
    vdm_DataFunOpenGroup(datafun, name);
}

void vdm_LManSaveGroupCase(vdm_DataFun* datafun, int flag, int id)
{
    // With flag 0 nothing is opened, and a vdm_LManSaveGroupEnd given the same flag closes
    // nothing. Example: id 3 opens "Case 3".
    if (!flag)
        return;
    char name[64];
    vsy_StringFormat(name, sizeof name, "Case %d", id);
    vdm_DataFunOpenGroup(datafun, name);
}

void vdm_LManSaveGroupEnd(vdm_DataFun* datafun, int flag)
{
    // Closes only the innermost open group, so each call pairs with one open made under the same
    // flag.
    if (flag)
        vdm_DataFunCloseGroup(datafun);
}

int vdm_LManSaveAttribute(vdm_DataFun* datafun, int index, const char* name, int length, int datatype,
                          const void* value)
{
    // For text the caller's length is ignored and replaced by the string length plus its
    // terminator; for example, "Position" is written with length 9.
    if (datatype == SYS_HOLLERITH)
        length = static_cast<int>(std::strlen(static_cast<const char*>(value))) + 1;
    int attindex = -1;
    vdm_DataFunDefAttribute(datafun, index, name, length, datatype, &attindex);
    vdm_DataFunSetAttVal(datafun, index, attindex, value);
    // Returns the interface object's error field after both calls; the value call is made whether
    // or not the definition succeeded.
    return datafun->ierr;
}

void vdm_LManSaveDesc(vdm_DataFun* datafun, int index, int objecttype, const char* description)
{
    char group[64];
    vdm_GroupName(objecttype, group);
    // Model carries the group name of objecttype, so each dataset shows the family it belongs to.
    vdm_LManSaveAttribute(datafun, index, "Model", 0, SYS_HOLLERITH, group);
    vdm_LManSaveAttribute(datafun, index, "Description", 0, SYS_HOLLERITH, description);
}

void vdm_LManSaveContents(vdm_DataFun* datafun, int index, int rtype, int ncomp, const int* comps,
                          const char* extra, int category)
{
    char label[512];
    // vis_RTypeLabel builds the label from the result type, its components and the extra text.
    vis_RTypeLabel(rtype, ncomp, comps, extra, label);
    // Only Buckling (1) and Vibration (2) get a mode suffix. Example: label "Displacement" in
    // category 2 becomes "Displacement - Vibration mode", which is copied back into label and cut
    // to fit it.
    if (category == 1 || category == 2) {
        char full[600];
        vsy_StringFormat(full, sizeof full, "%s - %s mode", label, kCategories[category]);
        vsy_StringCopyN(full, label, static_cast<int>(sizeof label) - 1);
    }
    vdm_LManSaveAttribute(datafun, index, "Contents", 0, SYS_HOLLERITH, label);
    // Category is written only for 1 to 10, so the 0 that vdm_LManCategoryFind gives for no match
    // adds no attribute.
    if (category >= 1 && category <= 10)
        vdm_LManSaveAttribute(datafun, index, "Category", 0, SYS_HOLLERITH, kCategories[category]);
}

void vdm_LManSaveModel(vdm_LMan* lman, vis_Model* model)
{
    // The flag is reset first, so a failure left by an earlier call does not show up as this
    // save's.
    lman->ierr = SYS_ERROR_NONE;
    if (!lman->datafun) {
        lman->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kSaveModel, SYS_ERROR_NULLOBJECT, "DataFun object");
        return;
    }
    const int type = LibraryType(lman->datafun);
    // Native and memory libraries get the standard dataset layout through vdm_LManSaveModelBody,
    // with the manager's model-precision and case-group parameters.
    if (NativeOrMemory(type)) {
        vdm_LManSaveModelBody(model, lman->param[LMAN_SAVEMODELPRECISION], lman->param[LMAN_CASEGROUPS],
                              lman->datafun, kSaveModel, lman);
        return;
    }
    if (OneOf(type, {8, 9, 10, 11, 12, 13, 14, 18, 20, 21, 22, 23, 25, 26, 28, 30, 40, 41, 56, 57})) {
        // The library's own writer keeps its failure in the interface object.
        vdm_DataFunWriteModel(lman->datafun, model);
        return;
    }
    // Any other type, including -1 for no library, is refused.
    lman->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReport(kSaveModel, SYS_ERROR_OPERATION, "Library type not writeable");
}

void vdm_LManSaveState(vdm_LMan* lman, vis_State* state, vis_RProp* rprop)
{
    lman->ierr = SYS_ERROR_NONE;
    // Checks run in a fixed order: result type, interface object, library type, then the state's
    // entity type. None of them changes the state, so these returns need no restore.
    if (rprop->type == -1) {
        lman->ierr = SYS_ERROR_ENUM;
        vsy_ErrorReportf(kSaveState, SYS_ERROR_ENUM, "Result type= %d", rprop->type);
        return;
    }
    if (!lman->datafun) {
        lman->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kSaveState, SYS_ERROR_NULLOBJECT, "DataFun object");
        return;
    }
    vdm_DataFun* df = lman->datafun;
    const int libtype = LibraryType(df);
    // These library types take the state through their own writer, and on this path their error is
    // copied into lman->ierr.
    if (OneOf(libtype, {8, 9, 10, 14, 18, 21, 23, 26, 28})) {
        vdm_DataFunWriteState(df, rprop, state);
        lman->ierr = vdm_DataFunError(df);
        return;
    }
    if (!NativeOrMemory(libtype)) {
        lman->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReport(kSaveState, SYS_ERROR_OPERATION, "Library type not writeable");
        return;
    }
    int nument = 0, parent = 0, child = 0, datatype = 0;
    vis_StateInq(state, &nument, &parent, &child, &datatype);
    // Only states on entity types 1, 4, 13 and 14 are written; any other parent type is refused
    // before the state's settings change.
    if (parent != 1 && parent != 4 && parent != 13 && parent != 14) {
        lman->ierr = SYS_ERROR_OPERATION;
        vsy_ErrorReportf(kSaveState, SYS_ERROR_OPERATION, "Improper state entity type= %d", parent);
        return;
    }

    // Every value of the state as stored: its own data type, all sections, both parts.
    const bool complex = state->complexflag != 0;
    // The current derive, section and complex mode are kept so that restore can put them back on
    // every later return.
    int derive = 0, section = 0, cmode = 0;
    vis_StateGetDerive(state, &derive);
    vis_StateGetSection(state, &section);
    if (complex)
        vis_StateGetComplexMode(state, &cmode);
    vis_StateSetDerive(state, datatype);
    vis_StateSetSection(state, 0);
    if (complex)
        vis_StateSetComplexMode(state, 5);
    // restore runs on each exit after the settings change: when there are no entities, when memory
    // runs out, and at the normal end.
    auto restore = [&] {
        vis_StateSetDerive(state, derive);
        vis_StateSetSection(state, section);
        if (complex)
            vis_StateSetComplexMode(state, cmode);
    };

    char text[VIS_RPROP_TEXT + 8];
    // indexed is set when the property carries a set Link.Index value; then only defined entities
    // are saved, and their ids go out as the index link.
    const int linkIndexType = ValueTypeOf(rprop, "Link.Index");
    int indexed = 0;
    if (linkIndexType >= 0)
        vis_RPropValueFlag(rprop, linkIndexType, &indexed);
    std::vector<int> entities;
    std::vector<int> words; // per entity
    i64 total = 0;
    // status has nument + 1 slots so that entity ids 1..nument index it directly; slot 0 stays 0.
    std::vector<int> status(static_cast<std::size_t>(nument) + 1, 0);
    for (int id = 1; id <= nument; ++id) {
        vis_StateDataStat(state, 1, &id, &status[static_cast<std::size_t>(id)]);
        // Without an index link every entity keeps its place, defined or not, so entry k of the
        // dataset is entity id k.
        if (indexed && !status[static_cast<std::size_t>(id)])
            continue;
        int ndata = 0, npoints = 0, nsect = 0;
        vis_StateDataNum(state, id, &ndata, &npoints, &nsect);
        entities.push_back(id);
        // words[k] is the value count ndata of entities[k]; total, which is 64-bit, adds them up
        // to size the value buffer.
        words.push_back(ndata);
        total += ndata;
    }
    // With no entity to write, nothing is opened, the state is restored and lman->ierr stays none.
    if (entities.empty()) {
        restore();
        return;
    }

    vdm_DataFunOpenGroup(df, "Results");
    // A precision parameter of 2 forces single precision, 0 follows the state's own precision, and
    // any other value gives double. Example: parameter 0 with state precision 2 writes SYS_FLOAT,
    // or SYS_COMPLEX for a complex state.
    const int single = lman->param[LMAN_SAVESTATEPRECISION] == 2 ||
                       (lman->param[LMAN_SAVESTATEPRECISION] == 0 && state->precision == 2);
    const int dstype = single ? (complex ? SYS_COMPLEX : SYS_FLOAT) : (complex ? SYS_DOUBLECOMPLEX : SYS_DOUBLE);
    std::vector<double> dvalues;
    std::vector<float> fvalues;
    // Only the buffer for the chosen precision is sized to total words; if that allocation fails,
    // the state is restored and the "Results" group just opened is closed.
    try {
        if (single)
            fvalues.assign(static_cast<std::size_t>(total), 0.0f);
        else
            dvalues.assign(static_cast<std::size_t>(total), 0.0);
    } catch (const std::bad_alloc&) {
        restore();
        lman->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport(kSaveState, SYS_ERROR_MEMORY, "values");
        vdm_DataFunCloseGroup(df);
        return;
    }
    // pos is the running offset of entity k in the buffer and advances by its n words whether or
    // not values were read. Example: counts 6, 6 and 3 place the entities at 0, 6 and 12.
    i64 pos = 0;
    for (std::size_t k = 0; k < entities.size(); ++k) {
        const int id = entities[k];
        const int n = words[k];
        if (!status[static_cast<std::size_t>(id)]) {
            // The undefined marker (every bit set in the width of the written type), whatever
            // the manager's undefined-value setting: the entity keeps its place, and a zero
            // would read back as a value.
            if (single)
                std::memset(&fvalues[static_cast<std::size_t>(pos)], 0xFF, sizeof(float) * static_cast<std::size_t>(n));
            else
                std::memset(&dvalues[static_cast<std::size_t>(pos)], 0xFF, sizeof(double) * static_cast<std::size_t>(n));
        } else if (status[static_cast<std::size_t>(id)] && n > 0) {
            if (single)
                vis_StateData(state, 1, &id, &fvalues[static_cast<std::size_t>(pos)]);
            else
                vis_StateDatadv(state, 1, &id, &dvalues[static_cast<std::size_t>(pos)]);
        }
        pos += n;
    }

    // id1 names the case group and id2 the mode group below.
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    const int groups = lman->param[LMAN_STATEGROUPS];
    // A state-groups parameter of 1 or more puts the dataset in "Case id1"; 2 or more can also add
    // a mode group further down.
    vdm_LManSaveGroupCase(df, groups >= 1, id1);

    char name[VIS_RPROP_NAME];
    vis_RPropGetDatasetName(rprop, name);
    // For a complex state each value takes two words, so the dataset length is half the word
    // count; for example, 600 words give length 300.
    const i64 length = complex ? total / 2 : total;
    const int count = static_cast<int>(entities.size());
    int index = -1;
    // Rows come from ValuesOf for the state's data type, and there is one column per saved entity.
    vdm_DataFunDefDataset(df, name, length, ValuesOf(datatype), count, dstype, &index);
    if (single)
        vdm_DataFunWriteDataset(df, index, fvalues.data());
    else
        vdm_DataFunWriteDataset(df, index, dvalues.data());
    // From here on, every attribute and link step is skipped once the library has refused
    // anything.
    bool ok = Accepted(lman, df);

    // child 1 marks element-node data, which is recorded for the reader as Structure ElementNode.
    if (ok && child == 1)
        vdm_LManSaveAttribute(df, index, "Structure", 0, SYS_HOLLERITH, "ElementNode");
    int ntypes = 0, types[VIS_RPROP_NVALUE];
    vis_RPropValueTypes(rprop, &ntypes, types);
    // Each value type the property lists becomes an attribute of the matching type; the integer
    // and double buffers hold at least one element even for length 0.
    for (int t = 0; ok && t < ntypes; ++t) {
        char vname[64];
        int vlength = 0, vtype = 0;
        vis_RPropValueName(rprop, types[t], vname);
        vis_RPropValueParams(rprop, types[t], &vlength, &vtype);
        if (std::strcmp(vname, "StrainType") == 0)
            continue; // written below from the state's own flag
        if (vtype == 1) {
            std::vector<int> v(static_cast<std::size_t>(vlength > 0 ? vlength : 1), 0);
            vis_RPropValueInteger(rprop, types[t], v.data());
            vdm_LManSaveAttribute(df, index, vname, vlength, SYS_INTEGER, v.data());
        } else if (vtype == 2) {
            std::vector<double> v(static_cast<std::size_t>(vlength > 0 ? vlength : 1), 0.0);
            vis_RPropValueDouble(rprop, types[t], v.data());
            vdm_LManSaveAttribute(df, index, vname, vlength, SYS_DOUBLE, v.data());
        } else if (vtype == 3) {
            vis_RPropValueString(rprop, types[t], text);
            vdm_LManSaveAttribute(df, index, vname, 0, SYS_HOLLERITH, text);
        }
    }
    // category stays "" when the property has no Category value, and vdm_LManCategoryFind maps
    // that to 0.
    char category[VIS_RPROP_TEXT + 8];
    ValueText(rprop, "Category", category);
    // A Contents or DataType value held by the property is used as is; one is built here only when
    // it is missing.
    if (ok && !ValueText(rprop, "Contents", text)) {
        int ncomp = 0, comps[4];
        char comptext[VIS_RPROP_NAME];
        vis_RPropGetComp(rprop, &ncomp, comps, comptext);
        vdm_LManSaveContents(df, index, rprop->type, ncomp, comps, comptext, vdm_LManCategoryFind(category));
    }
    if (ok && !ValueText(rprop, "DataType", text)) {
        vis_DataTypeName(datatype, text);
        vdm_LManSaveAttribute(df, index, "DataType", 0, SYS_HOLLERITH, text);
    }
    // StrainType is written only when the property has it set, and its text then comes from the
    // state's strain flag, not from the property.
    if (ok && ValueText(rprop, "StrainType", text))
        vdm_LManSaveAttribute(df, index, "StrainType", 0, SYS_HOLLERITH,
                              state->strainflag ? "Engineering" : "Tensor");
    if (ok && complex)
        vdm_LManSaveAttribute(df, index, "Complex", 0, SYS_HOLLERITH,
                              state->magphaseflag ? "MagnitudePhase" : "RealImaginary");
    // Picks up a failure from any of the attribute writes above.
    ok = ok && Accepted(lman, df);

    // A mode group needs state-groups 2 or more and a Buckling, Vibration or RigidMode category;
    // the same flag is used below to close it.
    const bool modal = groups >= 2 && (std::strcmp(category, "Buckling") == 0 ||
                                       std::strcmp(category, "Vibration") == 0 ||
                                       std::strcmp(category, "RigidMode") == 0);
    if (modal) {
        char mode[64];
        vsy_StringFormat(mode, sizeof mode, "Mode %d", id2);
        vdm_DataFunOpenGroup(df, mode);
    }

    // The link datasets the property names, each once per library.
    if (ok && ValueText(rprop, "Link.Cid", text)) {
        // ids stays all zero when the state has no id translation object, so the link still has
        // one entry per saved entity.
        std::vector<int> ids(entities.size(), 0);
        vis_IdTran* idtran = nullptr;
        vis_StateGetObject(state, 2110, reinterpret_cast<void**>(&idtran));
        for (std::size_t k = 0; idtran && k < entities.size(); ++k)
            vis_IdTranGetId(idtran, entities[k], &ids[k]);
        WriteLink(df, text, ids);
    }
    if (ok && ValueText(rprop, "Link.Section", text)) {
        // packed holds one word per entity with its layer position and section count; layers holds
        // one packed word per section of each entity, and at least one for an entity with no
        // sections.
        std::vector<int> packed(entities.size(), 0);
        std::vector<int> layers;
        for (std::size_t k = 0; k < entities.size(); ++k) {
            int id = entities[k], nsect = 0, laypos = 0;
            vis_StateDataSect(state, 1, &id, &nsect);
            vis_StateDataLayPos(state, 1, &id, &laypos);
            vis_LayPosPack(laypos, nsect, &packed[k]);
            std::vector<int> codes(static_cast<std::size_t>(nsect > 0 ? nsect : 1), 0);
            std::vector<int> lays(codes.size(), 0);
            vis_StateDataLayers(state, id, codes.data(), lays.data());
            for (std::size_t s = 0; s < codes.size(); ++s) {
                int word = 0;
                vis_LayPosPack(codes[s], lays[s], &word);
                layers.push_back(word);
            }
        }
        WriteLink(df, text, packed);
        // Layers are written only together with a section link.
        if (ValueText(rprop, "Link.Layers", text))
            WriteLink(df, text, layers);
    }
    if (ok && indexed && ValueText(rprop, "Link.Index", text))
        WriteLink(df, text, entities);
    // The return value is not needed here; the call only records a failure of the link writes.
    Accepted(lman, df);

    // The closes match the opens: one for the case group, one for the mode group and one for
    // "Results", each done only under the flag it was opened with.
    restore();
    vdm_LManSaveGroupEnd(df, groups >= 1);
    vdm_LManSaveGroupEnd(df, modal);
    vdm_DataFunCloseGroup(df);
}
