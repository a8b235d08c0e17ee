// The result blocks of a PERMAS deck: every $DATA statement of the results pass names a
// result container and feeds the datasets of the container's rows that apply to it. No
// value is loaded: each dataset keeps the positions and layouts of its blocks in its result
// table (vdm_PERMASResTab.h), and a read parses them again (vdm_PERMASLibValues.cpp). Also the
// state numbers, the nodal result systems ("DOF.CID.N:%d") and the element sections of
// layered element results ("ELEM.SECT.E:%d").
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <new>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/permas/vdm_PERMASElemTable.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASLibText.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/formats/permas/vdm_PERMASResTab.h"
#include "kit/formats/permas/vdm_PERMASResTable.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name under which Fail and the RSYS report below file their errors.
const char* const kOpen = "vdm_PERMASLibOpen";

// Complex parts of a block (the kit's complex modes).
enum { kReal = 0, kRealPart = 1, kAmplitude = 2, kImaginary = 3, kPhase = 4, kComplex = 5 };

// Node association 4: a node's own DOF system.
enum { kNodeSystem = 4 };

// Records the code in lib->ierr, reports it and returns it, so a caller can write `return
// Fail(...)` or use it in a comma expression that returns nullptr.
int Fail(vdm_PERMASLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

const char* Token(vdm_PERMASLib* lib, int k)
{
    return vdm_PERMASReaderTokenText(lib->reader, k);
}

// Linear search by exact name; a null result makes vdm_PERMASLib_DATA ignore the whole $DATA
// statement.
const vdm_PERMASContainer* FindContainer(const char* name)
{
    for (const vdm_PERMASContainer& c : vdm_PERMAS_Containers)
        if (std::strcmp(c.name, name) == 0)
            return &c;
    return nullptr;
}

// `value` starts at 0, so the answer is false when the library has no typesused dictionary.
bool TypeUsed(vdm_PERMASLib* lib, const char* name)
{
    int value = 0;
    if (lib->typesused)
        vsy_IntDictLookup(lib->typesused, name, &value);
    return value != 0;
}

// The rows 2, 3 and 5 of DISP, REAK and ACCE hold values only some element types have.
bool RowApplies(vdm_PERMASLib* lib, int position)
{
    // Positions other than 1, 2, 3 and 5 never apply; for example, position 4 of DISP is always
    // skipped.
    switch (position) {
    case 1:
        return true;
    case 2:
        return TypeUsed(lib, "BECOP") || TypeUsed(lib, "BEAM2W");
    case 3:
        return TypeUsed(lib, "FSCPIPE2");
    case 5:
        for (const char* name : {"TRIMS3", "TRIMS6", "QUAMS4", "QUAMS8", "QUAMS9"})
            if (TypeUsed(lib, name))
                return true;
        return false;
    default:
        return false;
    }
}

// What the parameters of a $DATA statement give.
struct Block
{
    // Set for any DTYPE other than ORIG; the block then feeds no dataset.
    bool skip = false;
    int lpat = 1;
    bool hasTime = false, hasFreq = false, hasFactor = false;
    float time = 0, freq = 0, factor = 0;
    // A `column` of 0 means the statement gave no COLUMN; `ncol` decides which rows the block
    // reaches.
    int mode = 0, ncol = 0, column = 0;
    char rsys[VDM_PERMASLIB_TEXT] = {};
    // A negative value marks a single part chosen by DATTYPE (IMAG, AMPLITUDE, PHASE); the sign is
    // dropped when the dataset mode is taken.
    int part = kReal;
    char eltype[VDM_PERMASLIB_TEXT] = {};
};

// The parameters from token 2 on; false after a reported error.
bool ScanData(vdm_PERMASLib* lib, int count, Block& b)
{
    // After a known keyword, `k` advances two tokens past the ones the value came from, so the
    // next pass lands on the following parameter name.
    for (int k = 2; k <= count; ++k) {
        const char* name = Token(lib, k);
        static const char* const names[] = {"DTYPE", "LPAT", "TIME", "FREQUENCY", "LD.SCAL.FAC.", "MODE",
                                            "NCOL", "COLUMN", "RSYS", "DATTYPE", "ELTYPE"};
        int which = -1;
        for (int n = 0; n < 11; ++n)
            if (std::strcmp(name, names[n]) == 0)
                which = n;
        // Unknown parameter names are passed over without consuming a value.
        if (which < 0)
            continue;
        const char* value = vdm_PERMASLib_Value(lib, "DATA", k, count);
        // The error has already been reported, so the statement is dropped.
        if (!value)
            return false;
        k += 2;
        double real = 0;
        switch (which) {
        case 0:
            if (std::strcmp(value, "ORIG") != 0)
                b.skip = true;
            break;
        case 1:
            vdm_PERMAS_LeadingInt(value, &b.lpat);
            break;
        case 2:
            // The flag records whether the parse succeeded; on failure the time stays 0 and is
            // left out of the state key and attributes.
            if ((b.hasTime = vdm_PERMAS_Real(value, &real)))
                b.time = static_cast<float>(real);
            break;
        case 3:
            if ((b.hasFreq = vdm_PERMAS_Real(value, &real)))
                b.freq = static_cast<float>(real);
            break;
        case 4:
            if ((b.hasFactor = vdm_PERMAS_Real(value, &real)))
                b.factor = static_cast<float>(real);
            break;
        case 5:
            vdm_PERMAS_LeadingInt(value, &b.mode);
            break;
        case 6:
            vdm_PERMAS_LeadingInt(value, &b.ncol);
            break;
        case 7:
            vdm_PERMAS_LeadingInt(value, &b.column);
            break;
        case 8:
            vsy_StringCopyN(value, b.rsys, sizeof b.rsys);
            break;
        case 9:
            // COMPLEX gives kComplex when lib->complexone is set and otherwise kRealPart, which
            // later adds an imaginary twin dataset. An unrecognised value leaves `part` unchanged.
            if (std::strcmp(value, "REAL") == 0)
                b.part = kReal;
            else if (std::strcmp(value, "IMAG") == 0)
                b.part = -kImaginary;
            else if (std::strcmp(value, "AMPLITUDE") == 0)
                b.part = -kAmplitude;
            else if (std::strcmp(value, "PHASE") == 0)
                b.part = -kPhase;
            else if (std::strcmp(value, "COMPLEX") == 0)
                b.part = lib->complexone ? kComplex : kRealPart;
            break;
        default:
            vsy_StringCopyN(value, b.eltype, sizeof b.eltype);
            break;
        }
    }
    return true;
}

// The state of a block: the mode of a frequency block with a mode, else the number of its
// (time, frequency, load factor) key, 0 without any of them.
int StateOf(vdm_PERMASLib* lib, const Block& b)
{
    // The three floats are copied bit for bit into the integer key, so only identical values share
    // a state; a missing value counts as 0.0. For example, TIME=2.5 alone keys as (2.5, 0, 0). The
    // first new key gets statecount+1, and later blocks with the same key get that same number
    // back.
    if (b.hasFreq && b.mode != 0)
        return b.mode;
    if (!b.hasTime && !b.hasFreq && !b.hasFactor)
        return 0;
    int key[3] = {};
    const float values[3] = {b.hasTime ? b.time : 0.0f, b.hasFreq ? b.freq : 0.0f, b.hasFactor ? b.factor : 0.0f};
    std::memcpy(key, values, sizeof key);
    int state = 0;
    vsy_IntVHashLookup(lib->statekeys, key, &state);
    // A lookup result of 0 means the key is new. Stored states are always the incremented counter.
    if (state == 0) {
        state = ++lib->statecount;
        vsy_IntVHashInsert(lib->statekeys, key, state);
    }
    return state;
}

// An empty ELTYPE skips the lookup and gives null.
const vdm_PERMASElemType* FindType(vdm_PERMASLib* lib, const char* name)
{
    void* found = nullptr;
    if (name[0])
        vsy_DictionaryLookup(lib->types, name, &found);
    return static_cast<const vdm_PERMASElemType*>(found);
}

// Shape indices outside 0..7 yield 1.
int CornerCount(int shape)
{
    static const int corners[] = {1, 2, 3, 4, 4, 5, 6, 8};
    return shape >= 0 && shape < 8 ? corners[shape] : 1;
}

// A dataset of the row for the block (mode the complex part); its result table is the one
// of the dataset of that name when the library holds one. Null after a reported error.
vdm_Dataset* DefineDataset(vdm_PERMASLib* lib, const vdm_PERMASContainer* container, const vdm_PERMASResRow* row,
                           const Block& b, int state, int mode, const char* text, bool imaginary)
{
    // The dataset is built by its row's location. Element-node rows get the connection's total
    // element-node count times ncomp as their length.
    vdm_Dataset* d = nullptr;
    const char* label = text[0] ? text : nullptr;
    if (row->location == VDM_PERMASRES_NODE) {
        vdm_ResultDefNodeSec(0, row->rtype, row->nqual, row->qual, label, 0, mode, 0, 0, row->ncomp,
                             lib->numnodes, b.lpat, state, 0, &d);
    } else if (row->location == VDM_PERMASRES_ELEM) {
        vdm_ResultDefElemSec(0, row->rtype, row->nqual, row->qual, label, 0, mode, 0, 0, 0, row->ncomp,
                             lib->numelems, b.lpat, state, 0, &d);
    } else {
        std::int64_t length = 0;
        vis_ConnectLngElemNode(lib->connect, &length);
        vdm_ResultDefElemNodeSec(0, row->rtype, row->nqual, row->qual, label, 0, mode, 0, 0, 0,
                                 length * row->ncomp, row->ncomp, lib->numelems, b.lpat, state, 0, &d);
    }
    if (!d) {
        Fail(lib, SYS_ERROR_MEMORY, "Result dataset");
        return nullptr;
    }
    // Blocks that map to an existing dataset name reuse that dataset, so its result table collects
    // every block of the same row, state and part. The new definition is discarded.
    char name[256];
    vdm_DatasetGetName(d, name);
    void* found = nullptr;
    vsy_DictionaryLookup(lib->resnames, name, &found);
    if (found) {
        vdm_DatasetEnd(d);
        return static_cast<vdm_Dataset*>(found);
    }
    vdm_PERMASResTab* table = vdm_PERMASResTabBegin();
    if (!table) {
        vdm_DatasetEnd(d);
        Fail(lib, SYS_ERROR_MEMORY, "Result dataset");
        return nullptr;
    }
    table->mode = b.mode;
    // 3 for blocks read as complex pairs (COMPLEX), 1 otherwise.
    table->tokens = b.part == kRealPart || b.part == kComplex ? 3 : 1;
    vdm_DatasetSetUserPtr(d, table);
    // Id -1 marks the result datasets of this reader; vdm_PERMASLib_FinishResults selects datasets
    // by it.
    vdm_DatasetSetId(d, -1);
    vdm_DatasetAddAttValc(d, "DataSource", container->name);
    if (b.hasTime)
        vdm_DatasetAddAttValfv(d, "Time", 1, &b.time);
    if (b.hasFreq)
        vdm_DatasetAddAttValfv(d, "Frequency", 1, &b.freq);
    // The imaginary twin carries Time and Frequency but not LoadFactor or StrainType.
    if (b.hasFactor && !imaginary)
        vdm_DatasetAddAttValfv(d, "LoadFactor", 1, &b.factor);
    if (row->rtype == 30 && row->ncomp == 6 && !imaginary)
        vdm_DatasetAddAttValc(d, "StrainType", "Engineering");
    // Until the library holds `d`, a failure ends both the dataset and its table.
    if (int code = vsy_ObjectError(d)) {
        vdm_DatasetEnd(d);
        vdm_PERMASResTabEnd(table);
        return Fail(lib, code, "Result dataset"), nullptr;
    }
    vdm_LibraryAddDataset(lib->library, d);
    if (int code = vsy_ObjectError(lib->library)) {
        vdm_DatasetEnd(d);
        vdm_PERMASResTabEnd(table);
        return Fail(lib, code, "Result dataset"), nullptr;
    }
    vsy_DictionaryInsert(lib->resnames, name, d);
    if (int code = vsy_ObjectError(lib->resnames))
        return Fail(lib, code, "Result dataset"), nullptr;
    return d;
}

// The result table is stored as the dataset's user pointer by DefineDataset.
vdm_PERMASResTab* TableOf(vdm_Dataset* d)
{
    void* user = nullptr;
    vdm_DatasetGetUserPtr(d, &user);
    return static_cast<vdm_PERMASResTab*>(user);
}

// The system that an RSYS value gives a node (-2 for a value that names nothing known).
struct SystemRule
{
    // Used when RSYS is a whole integer, e.g. "12" gives system 12 to every listed node.
    int number = 0;         // a system number for every node
    bool own = false;       // ROTB: the node's own DOF system
    vis_IdTran* table = nullptr; // a registered $NTRSYS table
};

// Tried in order: ROTB, a whole integer, then a name in lib->ntrsys. Something like "12A" is not a
// whole integer, so it is looked up as a name. False when none of these match.
bool ParseSystem(vdm_PERMASLib* lib, const char* value, SystemRule& rule)
{
    if (std::strcmp(value, "ROTB") == 0) {
        rule.own = true;
        return true;
    }
    if (vdm_PERMAS_WholeInt(value, &rule.number))
        return true;
    void* found = nullptr;
    if (lib->ntrsys)
        vsy_DictionaryLookup(lib->ntrsys, value, &found);
    rule.table = static_cast<vis_IdTran*>(found);
    return rule.table != nullptr;
}

// Queries node association kNodeSystem for the single node `index` (1-based).
int NodeSystem(vdm_PERMASLib* lib, int index)
{
    int system = 0;
    vis_ConnectNodeAssoc(lib->connect, kNodeSystem, 1, &index, &system);
    return system;
}

// Gives the dataset (and its twin) a per-node system table, completing a pending one first.
bool PendSystems(vdm_PERMASLib* lib, vdm_Dataset* d, vdm_Dataset* twin)
{
    // A dataset that already has a systems array is still pending, and later blocks add to the
    // same array.
    vdm_PERMASResTab* table = TableOf(d);
    if (table->systems)
        return true;
    // Only one dataset pair can be pending, so the previous one gets its Link.Cid before this one
    // takes its place.
    vdm_PERMASLib_FinishDOF(lib);
    int* systems = static_cast<int*>(vsy_MallocArray(lib->numnodes, sizeof(int)));
    if (!systems) {
        Fail(lib, SYS_ERROR_MEMORY, "Result systems");
        return false;
    }
    // -1 marks a node no block has given a system; vdm_PERMASLib_FinishDOF lets such nodes match
    // any system.
    for (int i = 0; i < lib->numnodes; ++i)
        systems[i] = -1;
    table->systems = systems;
    lib->pending[0] = d;
    lib->pending[1] = twin;
    return true;
}

// A dataset the block feeds, with what its rows need of the block's data lines.
struct Fed
{
    vdm_Dataset* d;
    vdm_Dataset* twin;
    const vdm_PERMASResRow* row;
    // Layer count from NCOL, used as an upper bound per element.
    int layers;            // H of a layered row, else 0
    // Columns per layer times points per entity.
    std::int64_t perlayer; // values of one layer of a line
};

// The block's data lines, read once where they follow the statement: the layers of the
// elements of layered rows (an element has no more layers than its line has values for, so
// that NCOL alone cannot size a dataset beyond what the file holds) and the result system of
// each node listed (pairs of node index and system appended to `systems`). False without
// memory.
bool ReadBlockLines(vdm_PERMASLib* lib, Fed* fed, int nfed, const SystemRule* rule, int** systems, int* nsystems)
{
    // Reads data lines until the reader reports a count of 0 or less, i.e. the next statement.
    // Lines whose first token is not a whole integer are skipped.
    int count = 0, capacity = 0;
    while (vdm_PERMASReaderNextData(lib->reader, &count), count > 0) {
        int number = 0;
        if (!vdm_PERMAS_WholeInt(Token(lib, 1), &number))
            continue;
        int element = 0;
        vis_IdTranIndex(lib->elemids, number, &element);
        // Ids not known as elements give no index in 1..numelems and leave layer counts untouched.
        for (int f = 0; f < nfed && element >= 1 && element <= lib->numelems; ++f) {
            if (fed[f].layers <= 0)
                continue;
            // Values after the id token, in whole layers. For example, with count 13 and perlayer
            // 4, held is 3; with NCOL giving 5 layers, the element gets 3.
            const std::int64_t held = (count - 1) / fed[f].perlayer;
            const int layers = static_cast<int>(held < fed[f].layers ? held : fed[f].layers);
            vis_IdTranSetId(TableOf(fed[f].d)->counts, element, layers);
            if (fed[f].twin)
                vis_IdTranSetId(TableOf(fed[f].twin)->counts, element, layers);
        }
        int node = 0;
        if (!rule)
            continue;
        // The same id is then looked up as a node.
        vis_IdTranIndex(lib->nodeids, number, &node);
        if (node < 1 || node > lib->numnodes)
            continue;
        int system = rule->number;
        if (rule->own)
            system = NodeSystem(lib, node);
        else if (rule->table)
            vis_IdTranGetId(rule->table, node, &system);
        // Grows the pair array by doubling, starting at 64 ints (32 pairs). On failure the old
        // block stays in *systems for the caller to free.
        if (2 * *nsystems + 2 > capacity) {
            capacity = capacity ? 2 * capacity : 64;
            void* grown = vsy_ReallocArray(*systems, capacity, sizeof(int));
            if (!grown)
                return false;
            *systems = static_cast<int*>(grown);
        }
        (*systems)[2 * *nsystems] = node;
        (*systems)[2 * *nsystems + 1] = system;
        ++*nsystems;
    }
    return true;
}

} // namespace

// One statement per call. This records where the block's data lines start, appends an entry to
// each dataset the block feeds, and reads the lines only when layer counts or node systems are
// needed.
void vdm_PERMASLib_DATA(vdm_PERMASLib* lib, int count)
{
    if (count < 1)
        return;
    const vdm_PERMASContainer* container = FindContainer(Token(lib, 1));
    if (!container)
        return;
    // Keeps the container name in lib->text.
    vsy_StringCopyN(container->name, lib->text, VDM_PERMASLIB_TEXT);
    const bool filtered = std::strcmp(container->name, "DISP") == 0 || std::strcmp(container->name, "REAK") == 0 ||
                          std::strcmp(container->name, "ACCE") == 0;
    Block b;
    if (!ScanData(lib, count, b) || b.skip)
        return;
    // Uses the state-key hash, whose error is checked right after.
    const int state = StateOf(lib, b);
    if (vsy_ObjectError(lib->statekeys)) {
        Fail(lib, SYS_ERROR_MEMORY, "States");
        return;
    }
    const vdm_PERMASElemType* eltype = FindType(lib, b.eltype);
    const char* file = "";
    std::int64_t offset = 0;
    int line = 0;
    // The file, offset and line of the data lines let later reads parse the block again.
    vdm_PERMASReaderTell(lib->reader, &file, &offset, &line);
    Fed fed[VDM_PERMAS_MAXROWS];
    int nfed = 0;
    bool used = false, nodeRows = false, layered = false;
    for (int position = 1; position <= container->count; ++position) {
        const vdm_PERMASResRow* row = &vdm_PERMAS_ResRows[container->first + position - 1];
        // Containers selected by column feed only the row at position COLUMN.
        if (container->bycolumn && position != b.column)
            continue;
        if (filtered && !RowApplies(lib, position))
            continue;
        if (row->eltype) {
            // A "!" row is used only when no earlier row of this block was used; once one was, the
            // loop stops there.
            if (std::strcmp(row->eltype, "!") == 0) {
                if (used)
                    break;
            } else if (std::strcmp(row->eltype, b.eltype) != 0) {
                continue;
            }
        }
        // A row is used when any of its columns lies within NCOL.
        bool reaches = false;
        for (int j = 0; j < row->ncol; ++j)
            reaches = reaches || row->cols[j] <= b.ncol;
        if (!reaches)
            continue;
        used = true;
        // Points per entity and layers.
        int points = 1;
        // Element-node rows count corners or all nodes of the block's element type; without a
        // known type, points stays 1.
        if (row->location == VDM_PERMASRES_ELEMNODE && eltype)
            points = (row->flag & VDM_PERMASRES_CORNERS) ? CornerCount(eltype->shape) : eltype->numnodes;
        int layers = 1, rowcols = 0;
        if (row->flag & VDM_PERMASRES_LAYERS) {
            rowcols = row->ncol;
            // For example, NCOL 48 with 6 columns and 4 points gives 2 layers; complex pairs hold
            // two values per entry, so the count is halved to 1.
            layers = b.ncol / (rowcols * points);
            if (b.part == kRealPart || b.part == kComplex)
                layers /= 2;
            // A block too short for one layer has no values to give.
            if (layers <= 0)
                continue;
        }
        // The name text, with the column when COLUMN does not select the row.
        char text[VDM_PERMASLIB_TEXT];
        // When COLUMN is given but does not select the row, the name gets ",COL=n" (or just
        // "COL=n" for an unnamed row), which keeps datasets of different columns apart.
        if (b.column != 0 && !container->bycolumn) {
            if (row->name[0])
                std::snprintf(text, sizeof text, "%s,COL=%d", row->name, b.column);
            else
                std::snprintf(text, sizeof text, "COL=%d", b.column);
        } else {
            vsy_StringCopyN(row->name, text, sizeof text);
        }
        const int mode = b.part < 0 ? -b.part : b.part;
        vdm_Dataset* d = DefineDataset(lib, container, row, b, state, mode, text, false);
        vdm_Dataset* twin = nullptr;
        if (d && b.part == kRealPart)
            twin = DefineDataset(lib, container, row, b, state, kImaginary, text, true);
        // A failure in either definition has already been reported.
        if (!d || (b.part == kRealPart && !twin))
            return;
        if (row->flag & VDM_PERMASRES_LAYERS) {
            for (vdm_Dataset* each : {d, twin}) {
                if (!each)
                    continue;
                vdm_PERMASResTab* table = TableOf(each);
                // Each layered dataset gets one count table, zeroed for every element;
                // ReadBlockLines then raises the entries of elements listed in the block.
                if (!table->counts) {
                    table->counts = vis_IdTranBegin();
                    if (table->counts)
                        vis_IdTranDef(table->counts, lib->numelems);
                    if (!table->counts || vsy_ObjectError(table->counts)) {
                        Fail(lib, SYS_ERROR_MEMORY, "Element layers");
                        return;
                    }
                    for (int e = 1; e <= lib->numelems; ++e)
                        vis_IdTranSetId(table->counts, e, 0);
                }
            }
            layered = true;
        }
        vdm_PERMASResEntry entry = {file, offset, line, eltype, b.column, b.ncol, 0, layers, rowcols, row};
        if (vdm_PERMASResTabAppend(TableOf(d), &entry) != 0) {
            Fail(lib, SYS_ERROR_MEMORY, "Result blocks");
            return;
        }
        if (twin) {
            // Entries in the twin are marked with part 2.
            entry.part = 2;
            if (vdm_PERMASResTabAppend(TableOf(twin), &entry) != 0) {
                Fail(lib, SYS_ERROR_MEMORY, "Result blocks");
                return;
            }
        }
        nodeRows = nodeRows || row->location == VDM_PERMASRES_NODE;
        fed[nfed++] = {d, twin, row, (row->flag & VDM_PERMASRES_LAYERS) ? layers : 0,
                       static_cast<std::int64_t>(rowcols) * points};
    }
    // Nodal results in other systems than the nodes' own.
    SystemRule rule;
    // Systems apply only when the block feeds nodal rows and RSYS is given.
    const bool systems = nodeRows && b.rsys[0];
    if (systems && !ParseSystem(lib, b.rsys, rule)) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "RSYS: Unknown system= %s", b.rsys);
        return;
    }
    if (!layered && !systems)
        return; // the data lines are passed over with the next statement
    int* pairs = nullptr;
    int npairs = 0;
    if (!ReadBlockLines(lib, fed, nfed, systems ? &rule : nullptr, &pairs, &npairs)) {
        vsy_Free(pairs);
        Fail(lib, SYS_ERROR_MEMORY, "Result systems");
        return;
    }
    // Each nodal dataset writes the system of every listed node into its pending table; a later
    // block overwrites the nodes it lists again.
    for (int f = 0; systems && f < nfed; ++f) {
        if (fed[f].row->location != VDM_PERMASRES_NODE)
            continue;
        if (!PendSystems(lib, fed[f].d, fed[f].twin))
            break;
        int* table = TableOf(fed[f].d)->systems;
        for (int k = 0; k < npairs; ++k)
            table[pairs[2 * k] - 1] = pairs[2 * k + 1];
    }
    vsy_Free(pairs);
}

// Detaches the pending systems array and turns it into a Link.Cid attribute on the dataset and its
// twin. If every set node uses its own system, the link is plain "DOF.CID.N". Otherwise it reuses
// the first registered table that agrees at every set node, or registers a new one as
// "DOF.CID.N:k".
void vdm_PERMASLib_FinishDOF(vdm_PERMASLib* lib)
{
    vdm_Dataset* d = lib->pending[0];
    if (!d)
        return;
    vdm_Dataset* twin = lib->pending[1];
    vdm_PERMASResTab* table = TableOf(d);
    int* systems = table->systems;
    table->systems = nullptr;
    lib->pending[0] = lib->pending[1] = nullptr;
    char link[64] = "DOF.CID.N";
    bool own = true;
    // Unset nodes (-1) count as agreeing, so a block listing no nodes keeps the own-system link.
    for (int i = 0; i < lib->numnodes && own; ++i)
        own = systems[i] == -1 || systems[i] == NodeSystem(lib, i + 1);
    if (!own) {
        int match = 0;
        for (int k = 1; k <= lib->dofcount && match == 0; ++k) {
            void* found = nullptr;
            vsy_HashTableLookup(lib->dofsys, k, &found);
            auto* registered = static_cast<vis_IdTran*>(found);
            bool equal = registered != nullptr;
            for (int i = 0; i < lib->numnodes && equal; ++i) {
                int system = 0;
                vis_IdTranGetId(registered, i + 1, &system);
                equal = systems[i] == -1 || systems[i] == system;
            }
            if (equal)
                match = k;
        }
        if (match == 0) {
            vis_IdTran* registered = vis_IdTranBegin();
            vdm_Dataset* cid = vdm_DatasetBegin();
            if (registered)
                vis_IdTranDef(registered, lib->numnodes);
            if (!registered || !cid || vsy_ObjectError(registered)) {
                if (registered)
                    vis_IdTranEnd(registered);
                if (cid)
                    vdm_DatasetEnd(cid);
                vsy_Free(systems);
                Fail(lib, SYS_ERROR_MEMORY, "Result systems");
                return;
            }
            for (int i = 0; i < lib->numnodes; ++i)
                vis_IdTranSetId(registered, i + 1, systems[i]);
            // Tables are numbered 1..dofcount in lib->dofsys, which is the range the search above
            // covers.
            match = lib->dofcount + 1;
            vsy_HashTableInsert(lib->dofsys, match, registered);
            if (vsy_ObjectError(lib->dofsys)) {
                vis_IdTranEnd(registered);
                vdm_DatasetEnd(cid);
                vsy_Free(systems);
                Fail(lib, SYS_ERROR_MEMORY, "Result systems");
                return;
            }
            lib->dofcount = match;
            std::snprintf(link, sizeof link, "DOF.CID.N:%d", match);
            vdm_DatasetDef(cid, link, lib->numnodes, 1, lib->numnodes, SYS_INTEGER);
            // Id -2 keeps this dataset out of the id -1 pass in vdm_PERMASLib_FinishResults.
            vdm_DatasetSetId(cid, -2);
            vdm_DatasetSetInt(cid, 1, match);
            vdm_LibraryAddDataset(lib->library, cid);
            if (const int code = vsy_ObjectError(lib->library)) {
                vdm_DatasetEnd(cid);
                vsy_Free(systems);
                Fail(lib, code, "Result systems");
                return;
            }
        }
        std::snprintf(link, sizeof link, "DOF.CID.N:%d", match);
    }
    vsy_Free(systems);
    vdm_DatasetAddAttValc(d, "Link.Cid", link);
    if (twin)
        vdm_DatasetAddAttValc(twin, "Link.Cid", link);
}

// Finishes the last pending systems, then an earlier error wins.
int vdm_PERMASLib_FinishResults(vdm_PERMASLib* lib)
{
    vdm_PERMASLib_FinishDOF(lib);
    if (lib->ierr != 0)
        return lib->ierr;
    int count = 0;
    vdm_LibraryGetNumDataset(lib->library, &count);
    for (int idst = 0; idst < count; ++idst) {
        vdm_Dataset* d = nullptr;
        vdm_LibraryGetDataset(lib->library, idst, &d);
        int id = 0;
        vdm_DatasetGetId(d, &id);
        if (id != -1)
            continue;
        // Only layered datasets have counts.
        vdm_PERMASResTab* table = TableOf(d);
        if (!table || !table->counts)
            continue;
        int largest = 0;
        std::int64_t values = 0;
        int enttype = 0, subtype = 0;
        vdm_DatasetGetEntType(d, &enttype, &subtype);
        // For example, layers 2, 3 and 0 on three 4-node elements of an element-node dataset
        // (subtype 1) give values 20 and largest 3.
        for (int e = 1; e <= lib->numelems; ++e) {
            int layers = 0, nodes = 1;
            vis_IdTranGetId(table->counts, e, &layers);
            if (layers > largest)
                largest = layers;
            if (subtype == 1)
                vis_ConnectElemNum(lib->connect, 1, e, &nodes);
            values += static_cast<std::int64_t>(layers) * nodes;
        }
        // With at most one layer per element, no section is defined and the dataset keeps its
        // length.
        if (largest > 1) {
            // The dataset holds each element's layers one after the other.
            char text[256];
            std::int64_t length = 0;
            int rows = 0, columns = 0, datatype = 0;
            vdm_DatasetInq(d, text, &length, &rows, &columns, &datatype);
            vdm_DatasetSetLength(d, values * rows);
            char name[256] = {};
            vdm_LibraryDefElemSect(lib->library, lib->sections, lib->numelems, 0, &lib->sectcount, table->counts,
                                   name, nullptr, nullptr);
            vdm_DatasetAddAttValc(d, "Link.Section", name);
            const int code = vsy_ObjectError(lib->library) ? SYS_ERROR_MEMORY : vsy_ObjectError(d);
            if (code != 0)
                return Fail(lib, code, "Element sections");
        }
        // The counts are released whether or not a section was made.
        vis_IdTranEnd(table->counts);
        table->counts = nullptr;
    }
    return 0;
}

// The state-key hash uses 3 ints, matching the key StateOf builds.
int vdm_PERMASLib_ResultsBegin(vdm_PERMASLib* lib)
{
    lib->statekeys = vsy_IntVHashBegin();
    lib->resnames = vsy_DictionaryBegin();
    if (!lib->statekeys || !lib->resnames)
        return SYS_ERROR_MEMORY;
    vsy_IntVHashDef(lib->statekeys, 3, 100);
    // A library with a parent continues the parent's state numbering and creates no DOF or section
    // tables of its own.
    lib->statecount = lib->parent ? lib->parent->statecount : 0;
    if (!lib->parent) {
        lib->dofsys = vsy_HashTableBegin();
        lib->sections = vsy_DictionaryBegin();
        if (!lib->dofsys || !lib->sections)
            return SYS_ERROR_MEMORY;
    }
    return vsy_ObjectError(lib->statekeys);
}

namespace {
// Callback that ends each vis_IdTran held in lib->dofsys and lib->sections.
void EndIdTran(void* p)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(p));
}
} // namespace

void vdm_PERMASLib_ResultsEnd(vdm_PERMASLib* lib)
{
    if (lib->statekeys) {
        vsy_IntVHashEnd(lib->statekeys);
        lib->statekeys = nullptr;
    }
    if (lib->resnames) {
        vsy_DictionaryEnd(lib->resnames);
        lib->resnames = nullptr;
    }
    // A dataset still pending at this point loses its systems array without getting a Link.Cid.
    if (lib->pending[0]) {
        vdm_PERMASResTab* table = TableOf(lib->pending[0]);
        vsy_Free(table->systems);
        table->systems = nullptr;
    }
    lib->pending[0] = lib->pending[1] = nullptr;
    // Only the library without a parent ends the tables held in dofsys and sections; a child only
    // clears its pointers.
    if (!lib->parent) {
        if (lib->dofsys) {
            vsy_HashTableForEach(lib->dofsys, EndIdTran);
            vsy_HashTableEnd(lib->dofsys);
        }
        if (lib->sections) {
            vsy_DictionaryForEach(lib->sections, EndIdTran);
            vsy_DictionaryEnd(lib->sections);
        }
    }
    lib->dofsys = nullptr;
    lib->sections = nullptr;
    lib->dofcount = lib->sectcount = 0;
    vsy_Free(lib->scratch);
    lib->scratch = nullptr;
    lib->scratchcap = 0;
    vsy_Free(lib->select);
    lib->select = nullptr;
    lib->selectcap = 0;
    // Frees every dataset's result table through vdm_PERMASResTabFree.
    if (lib->library)
        vdm_LibraryFreeUserPtr(lib->library, vdm_PERMASResTabFree);
}
