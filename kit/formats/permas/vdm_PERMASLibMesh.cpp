// The mesh statements of PERMAS files: $COOR (nodes), $ELEMENT (elements of one type),
// $NSET and $ESET (sets and their rules), $INCLUDE, and at the end of the model pass the
// turning of set members into indices and the resolution of the set rules. Node and
// element numbers stay in the connectivity and the sets until the end of the pass; the id
// translations map them, so that no array is ever sized by a number read from the file.
#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/permas/vdm_PERMASElemTable.h"
#include "kit/formats/permas/vdm_PERMASLibText.h"
#include "kit/formats/permas/vdm_PERMASLib.h"
#include "kit/formats/permas/vdm_PERMASReader.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"

namespace {

// Every error of these statements is reported under this name, either through Fail or directly
// with vsy_ErrorReportf.
const char* const kOpen = "vdm_PERMASLibOpen";

// Element associations of the element statement.
enum { kAssocSpecial = 12, kAssocTwoD = 25, kAssocNameA = 31, kAssocNameB = 32, kAssocSystem = 9 };

// Set rules.
enum { kItem = 0, kAll = 1, kRange = 2, kBoolean = 3 };

// Fail stores the code in lib->ierr as well as reporting it. The set statement checks lib->ierr
// after its data lines, so a failure in FindSet or AddMember there stops it before any rule is
// recorded.
void Fail(vdm_PERMASLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
}

const char* Token(vdm_PERMASLib* lib, int k)
{
    return vdm_PERMASReaderTokenText(lib->reader, k);
}

// Scans the parameters for "NAME = value" pairs of the two names; a name with fewer than
// two tokens after it ends the scan. Returns false (reported) when a name is not followed
// by "=".
bool ScanParameters(vdm_PERMASLib* lib, int count, const char* const names[2], const char* const errors[2],
                    const char* values[2])
{
    values[0] = values[1] = nullptr;
    for (int k = 1; k <= count;) {
        const char* token = Token(lib, k);
        int which = -1;
        for (int w = 0; w < 2; ++w)
            if (std::strcmp(token, names[w]) == 0)
                which = w;
        if (which < 0) {
            ++k;
            continue;
        }
        // With the tokens "NSET = A" and count 3, k is 1 and count - k is 2, so the pair is taken.
        // With only "NSET =" the scan stops and the value stays null, which the callers read as
        // "not given".
        if (count - k < 2)
            break;
        if (std::strcmp(Token(lib, k + 1), "=") != 0) {
            Fail(lib, SYS_ERROR_FILE, errors[which]);
            return false;
        }
        // The value is the reader's token text, and the callers use it before any data line is
        // read.
        values[which] = Token(lib, k + 2);
        k += 3;
    }
    return true;
}

// The node list scratch of at least n entries, zeroed.
int* NodeList(vdm_PERMASLib* lib, std::int64_t n)
{
    // A count over VIS_CONNECT_MAXNODES and a failed growth both give null. The element statement
    // reports either as a memory error for that element.
    if (n > VIS_CONNECT_MAXNODES)
        return nullptr;
    if (n > lib->nodecap) {
        void* grown = vsy_Realloc(lib->nodes, sizeof(int) * static_cast<std::size_t>(n));
        if (!grown)
            return nullptr;
        lib->nodes = static_cast<int*>(grown);
        lib->nodecap = static_cast<int>(n);
    }
    // The whole length is zeroed, not just the grown part. This makes every node a line leaves out
    // read as 0, in the file part and in the kit part alike.
    std::memset(lib->nodes, 0, sizeof(int) * static_cast<std::size_t>(n));
    return lib->nodes;
}

// The set of the name in the table, created (with the next identifying number) when the
// table holds none; null when memory runs out (reported).
vis_IdTran* FindSet(vdm_PERMASLib* lib, vdm_PERMASSetTable* table, const char* fullname)
{
    // The name is cut to VDM_PERMASLIB_NAME - 1 characters, so two names that differ only after
    // that many characters share one set.
    char name[VDM_PERMASLIB_NAME];
    const std::size_t n = std::min<std::size_t>(std::strlen(fullname), VDM_PERMASLIB_NAME - 1);
    std::memcpy(name, fullname, n);
    name[n] = '\0';
    void* found = nullptr;
    vsy_DictionaryLookup(table->names, name, &found);
    if (found)
        return static_cast<vis_IdTran*>(found);
    vis_IdTran* set = vis_IdTranBegin();
    // The count check keeps ident = count + 1 from overflowing. A set begun before the check is
    // ended so that it is not left without an owner.
    if (!set || table->count == INT_MAX) {
        if (set)
            vis_IdTranEnd(set);
        Fail(lib, SYS_ERROR_MEMORY, "Set");
        return nullptr;
    }
    // Identifying numbers run 1, 2, 3 in the order names are first seen, whether as NAME or as a
    // BOOLEAN operand. They key the hash table, and they are negated later to mark a set whose
    // rule still waits.
    const int ident = table->count + 1;
    vis_IdTranSetName(set, name);
    vis_IdTranSetIdent(set, ident);
    vsy_HashTableInsert(table->sets, ident, set);
    if (vsy_ObjectError(table->sets) != 0) {
        vis_IdTranEnd(set);
        Fail(lib, SYS_ERROR_MEMORY, "Set");
        return nullptr;
    }
    vsy_DictionaryInsert(table->names, name, set);
    table->count = ident;
    if (vsy_ObjectError(table->names) != 0) {
        Fail(lib, SYS_ERROR_MEMORY, "Set");
        return nullptr;
    }
    return set;
}

bool AddMember(vdm_PERMASLib* lib, vis_IdTran* set, int number)
{
    vis_IdTranAddId(set, number);
    if (const int code = vsy_ObjectError(set)) {
        Fail(lib, code, "Set");
        return false;
    }
    return true;
}

// The set's members become the ascending indices whose flag passes the test.
template <typename Keep> bool SetMembers(vis_IdTran* set, int n, const unsigned char* flags, Keep keep)
{
    // Redefining the set with zero entries empties it before the kept indices are appended. With
    // no flags, each test receives 0.
    vis_IdTranDef(set, 0);
    for (int i = 1; i <= n; ++i)
        if (keep(flags ? flags[i] : 0))
            vis_IdTranAddId(set, i);
    return vsy_ObjectError(set) == 0;
}

// Adds to the set every number from first to last that an entity carries, ascending.
bool AddRange(vis_IdTran* set, vis_IdTran* ids, int count, int first, int last)
{
    // The span is computed in 64 bits, so a range such as 1 to INT_MAX gives a span of INT_MAX
    // instead of overflowing.
    const std::int64_t span = static_cast<std::int64_t>(last) - first + 1;
    if (span <= 0)
        return true;
    // Example: with 100 entities, the range 1 to 1000 gives span 1000, which is not over 1224, so
    // all 1000 numbers are added whether or not an entity carries them. The range 1 to 1000000
    // instead scans the 100 numbers the model carries.
    if (span <= 2 * static_cast<std::int64_t>(count) + 1024) {
        for (std::int64_t number = first; number <= last; ++number)
            vis_IdTranAddId(set, static_cast<int>(number));
        return vsy_ObjectError(set) == 0;
    }
    // A range far wider than the model: only the numbers the model holds.
    vsy_IntVec* found = vsy_IntVecBegin();
    if (!found)
        return false;
    for (int i = 1; i <= count; ++i) {
        int number = 0;
        vis_IdTranGetId(ids, i, &number);
        if (number >= first && number <= last)
            vsy_IntVecAppend(found, number);
    }
    int n = 0;
    vsy_IntVecCount(found, &n);
    int* numbers = nullptr;
    vsy_IntVecGetPtr(found, &numbers);
    if (n > 0 && numbers) {
        // Sorting and then skipping equal neighbours keeps the added numbers ascending and each
        // one once, as on the short path, even when two entities carry the same number.
        std::sort(numbers, numbers + n);
        for (int k = 0; k < n; ++k)
            if (k == 0 || numbers[k] != numbers[k - 1])
                vis_IdTranAddId(set, numbers[k]);
    }
    const bool ok = vsy_ObjectError(found) == 0 && vsy_ObjectError(set) == 0;
    vsy_IntVecEnd(found);
    return ok;
}

// The key is the positive identifying number. The result is null when no set has it.
vis_IdTran* SetOf(vdm_PERMASSetTable* table, int key)
{
    void* value = nullptr;
    vsy_HashTableLookup(table->sets, key, &value);
    return static_cast<vis_IdTran*>(value);
}

} // namespace

// ------------------------------------------------------------------ set tables

int vdm_PERMASLib_SetTableBegin(vdm_PERMASSetTable* table)
{
    *table = vdm_PERMASSetTable{};
    // The table is zeroed first, so vdm_PERMASLib_SetTableEnd can be called on a table whose Begin
    // failed part way.
    table->sets = vsy_HashTableBegin();
    table->names = vsy_DictionaryBegin();
    table->ranges = vsy_IntVecBegin();
    return table->sets && table->names && table->ranges ? 0 : SYS_ERROR_MEMORY;
}

// Each member is ended only when present, and the table is zeroed again afterwards, so a second
// call does nothing.
void vdm_PERMASLib_SetTableEnd(vdm_PERMASSetTable* table)
{
    if (table->sets)
        vdm_UtilFreeObjHash(table->sets);
    if (table->names)
        vsy_DictionaryEnd(table->names);
    if (table->ranges)
        vsy_IntVecEnd(table->ranges);
    *table = vdm_PERMASSetTable{};
}

// ------------------------------------------------------------------ $COOR

void vdm_PERMASLib_COOR(vdm_PERMASLib* lib, int count)
{
    static const char* const names[2] = {"RSYS", "NSET"};
    static const char* const errors[2] = {"COOR RSYS not followed by =", "COOR NSET not followed by ="};
    const char* values[2];
    if (!ScanParameters(lib, count, names, errors, values))
        return;
    int rsys = 0;
    // An RSYS value that does not start with an integer leaves rsys at 0, and 0 means no system
    // association is set on the nodes.
    if (values[0])
        vdm_PERMAS_LeadingInt(values[0], &rsys);
    vis_IdTran* set = nullptr;
    // When NSET is given, each node of the statement is also added to that set, which is created
    // here if this is the first time it is named.
    if (values[1] && !(set = FindSet(lib, &lib->nodesets, values[1])))
        return;
    vis_Connect* connect = lib->connect;
    int n = 0;
    for (vdm_PERMASReaderNextData(lib->reader, &n); n > 0; vdm_PERMASReaderNextData(lib->reader, &n)) {
        int number = 0;
        // A node number must be a whole positive integer. Anything else ends the statement with a
        // file error.
        if (!vdm_PERMAS_WholeInt(Token(lib, 1), &number) || number < 1) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "COOR invalid node number= %s", Token(lib, 1));
            return;
        }
        if (lib->numnodes == INT_MAX) {
            Fail(lib, SYS_ERROR_OVERFLOW, "Too many nodes");
            return;
        }
        double x[3] = {0.0, 0.0, 0.0};
        // Missing coordinates stay 0. For example, the line "7 1.5 2.5" has n = 3, so x is (1.5,
        // 2.5, 0).
        for (int c = 0; c < 3 && c + 2 <= n; ++c)
            x[c] = vdm_PERMAS_LeadingReal(Token(lib, c + 2));
        // Nodes are stored at consecutive indices in reading order. The file's number goes into
        // the user id association and into nodeids, which later maps numbers to indices.
        const int index = lib->numnodes + 1;
        vis_ConnectSetCoordsdv(connect, index, x);
        vis_ConnectSetNodeAssoc(connect, VIS_ASSOC_USERID, index, number);
        if (rsys != 0)
            vis_ConnectSetNodeAssoc(connect, kAssocSystem, index, rsys);
        vis_IdTranSetId(lib->nodeids, index, number);
        const int failed = vis_ConnectError(connect);
        // The connect object's error is taken first, then that of nodeids. numnodes is advanced
        // only after both succeed, so a failed node is not counted.
        if (const int code = failed ? failed : vsy_ObjectError(lib->nodeids)) {
            Fail(lib, code, "Node");
            return;
        }
        lib->numnodes = index;
        // The set receives the node number, not its index; vdm_PERMASLib_SetsToIndex converts the
        // members at the end of the pass.
        if (set && !AddMember(lib, set, number))
            return;
    }
}

// ------------------------------------------------------------------ $ELEMENT

void vdm_PERMASLib_ELEMENT(vdm_PERMASLib* lib, int count)
{
    static const char* const names[2] = {"TYPE", "ESET"};
    static const char* const errors[2] = {"ELEMENT TYPE not followed by =", "ELEMENT ESET not followed by ="};
    const char* values[2];
    if (!ScanParameters(lib, count, names, errors, values))
        return;
    if (!values[0]) {
        Fail(lib, SYS_ERROR_FILE, "ELEMENT TYPE not found");
        return;
    }
    const char* type = values[0];
    // Each element type named is recorded in typesused with value 1, whether or not the type table
    // knows it.
    vsy_IntDictInsert(lib->typesused, type, 1);
    // The type name's first eight characters, blank padded, as two words.
    char padded[8] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    // Names longer than eight characters are cut and shorter ones are padded with blanks. For
    // example, "TRIA3" gives "TRIA3   ", whose bytes form the two name associations.
    std::memcpy(padded, type, std::min<std::size_t>(std::strlen(type), 8));
    int words[2];
    std::memcpy(words, padded, sizeof words);

    // The data lines overwrite the parameter tokens: everything is taken from them first.
    void* found = nullptr;
    // A type absent from the type table leaves row null, and then each element of the statement
    // becomes a point element.
    vsy_DictionaryLookup(lib->types, type, &found);
    const auto* row = static_cast<const vdm_PERMASElemType*>(found);
    vis_IdTran* set = nullptr;
    if (values[1] && !(set = FindSet(lib, &lib->elemsets, values[1])))
        return;
    int kitnodes = 0;
    if (row)
        vis_ShapeNumNode(row->shape, row->maxi, row->maxj, row->maxk, &kitnodes);
    int source = kitnodes;
    // When the type has a node map, the list read from the file must be long enough for the
    // highest file position the map reads. That position can exceed the kit node count.
    if (row && row->map != 0)
        source = std::max(source, lib->connmap->source[row->shape][row->map]);

    vis_Connect* connect = lib->connect;
    int n = 0;
    for (vdm_PERMASReaderNextData(lib->reader, &n); n > 0; vdm_PERMASReaderNextData(lib->reader, &n)) {
        int number = 0;
        if (!vdm_PERMAS_WholeInt(Token(lib, 1), &number) || number < 1) {
            lib->ierr = SYS_ERROR_FILE;
            vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "ELEMENT invalid element number= %s", Token(lib, 1));
            return;
        }
        if (lib->numelems == INT_MAX) {
            Fail(lib, SYS_ERROR_OVERFLOW, "Too many elements");
            return;
        }
        const int listed = n - 1;
        // A type not in the table is a point element of the line's nodes.
        const int shape = row ? row->shape : VIS_SHAPE_POINT;
        // Example for an unknown type: a line with an element number and three nodes gives listed
        // 3, so the element is a point element of maxi 3 with three nodes. A line with no nodes
        // still gets maxi 1.
        const int maxi = row ? row->maxi : std::max(listed, 1);
        const int nodecount = row ? kitnodes : maxi;
        // The scratch holds a file part sized to the largest of listed, source and nodecount,
        // followed by a kit part of nodecount entries. With listed 8, source 10 and nodecount 8,
        // the length is 18: file is entries 0 to 9 and kit is entries 10 to 17.
        const std::int64_t length = std::max<std::int64_t>(std::max(listed, source), nodecount) + nodecount;
        int* file = NodeList(lib, length);
        if (!file) {
            lib->ierr = SYS_ERROR_MEMORY;
            vsy_ErrorReportf(kOpen, SYS_ERROR_MEMORY, "ELEMENT nodes, element= %d", number);
            return;
        }
        int* kit = file + (length - nodecount);
        // Tokens 2 to n are the nodes in file order. A token that is not an integer leaves its
        // entry at 0.
        for (int k = 0; k < listed; ++k)
            vdm_PERMAS_LeadingInt(Token(lib, k + 2), &file[k]);
        // With a map, vdm_ConnMapApply writes the kit order into the kit part from the file part.
        // Without one, the first nodecount file entries are taken in the order read.
        if (row && row->map != 0)
            vdm_ConnMapApply(lib->connmap, nodecount, shape, row->map, file, kit);
        else
            std::memcpy(kit, file, sizeof(int) * static_cast<std::size_t>(nodecount));
        const int index = lib->numelems + 1;
        // A type with no table row gets maxj and maxk of 0, and class and special associations of
        // 0.
        vis_ConnectSetTopology(connect, index, shape, maxi, row ? row->maxj : 0, row ? row->maxk : 0);
        vis_ConnectSetElemNode(connect, index, kit);
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_USERID, index, number);
        vis_ConnectSetElemAssoc(connect, VIS_ASSOC_CLASS, index, row ? row->kind : 0);
        vis_ConnectSetElemAssoc(connect, kAssocSpecial, index, row ? row->special : 0);
        vis_ConnectSetElemAssoc(connect, kAssocNameA, index, words[0]);
        vis_ConnectSetElemAssoc(connect, kAssocNameB, index, words[1]);
        // The two-dimensional association is set only for rows with a nonzero twod value; other
        // elements get none here.
        if (row && row->twod != 0)
            vis_ConnectSetElemAssoc(connect, kAssocTwoD, index, row->twod);
        vis_IdTranSetId(lib->elemids, index, number);
        const int failed = vis_ConnectError(connect);
        // As for nodes, the connect error is taken first, then that of elemids, and numelems
        // advances only after both succeed.
        if (const int code = failed ? failed : vsy_ObjectError(lib->elemids)) {
            Fail(lib, code, "Element");
            return;
        }
        lib->numelems = index;
        if (set && !AddMember(lib, set, number))
            return;
    }
}

// ------------------------------------------------------------------ $NSET and $ESET

void vdm_PERMASLib_SET(vdm_PERMASLib* lib, int count, int kind)
{
    // NSET statements use the node set table, and every other kind uses the element set table.
    vdm_PERMASSetTable* table = kind == VDM_PERMASLIB_NSET ? &lib->nodesets : &lib->elemsets;
    const char* const word = kind == VDM_PERMASLIB_NSET ? "NSET" : "ESET";
    vis_IdTran* set = nullptr;
    // ITEM is the rule when the statement gives no RULE. A RULE value that is not recognised keeps
    // the rule already chosen.
    int rule = kItem;
    for (int k = 1; k <= count;) {
        const char* token = Token(lib, k);
        const bool isName = std::strcmp(token, "NAME") == 0;
        const bool isRule = std::strcmp(token, "RULE") == 0;
        if (!isName && !isRule) {
            ++k;
            continue;
        }
        if (count - k < 2)
            break;
        if (std::strcmp(Token(lib, k + 1), "=") != 0) {
            lib->ierr = SYS_ERROR_FILE;
            if (isName)
                vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "%s NAME not followed by =", word);
            else
                vsy_ErrorReport(kOpen, SYS_ERROR_FILE, "NSET RULE not followed by =");
            return;
        }
        const char* value = Token(lib, k + 2);
        if (isName) {
            // Finding the set by name means a set first met as a BOOLEAN operand is the same
            // object that its own statement later fills.
            if (!(set = FindSet(lib, table, value)))
                return;
        } else if (std::strcmp(value, "ITEM") == 0) {
            rule = kItem;
        } else if (std::strcmp(value, "ALL") == 0) {
            rule = kAll;
        } else if (std::strcmp(value, "RANGE") == 0) {
            rule = kRange;
        } else if (std::strcmp(value, "BOOLEAN") == 0) {
            rule = kBoolean;
        }
        k += 3;
    }
    // Without NAME there is no set to fill, so the data lines are left unread and the statement
    // fails.
    if (!set) {
        Fail(lib, SYS_ERROR_FILE, "NSET with no NAME");
        return;
    }

    int ident = 0;
    vis_IdTranGetIdent(set, &ident);
    int first = 0, last = 0, ranged = 0;
    int a = 0, b = 0;
    char op[16] = "";
    int n = 0;
    for (vdm_PERMASReaderNextData(lib->reader, &n); n > 0; vdm_PERMASReaderNextData(lib->reader, &n)) {
        if (rule == kItem) {
            for (int k = 1; k <= n; ++k) {
                int number = 0;
                // Under ITEM, each whole-integer token of a line is a member number; other tokens
                // are passed over.
                if (vdm_PERMAS_WholeInt(Token(lib, k), &number) && !AddMember(lib, set, number))
                    return;
            }
        } else if (rule == kRange) {
            // Each RANGE line overwrites the pair, so only the last line's first and last are
            // recorded. They are recorded only when at least one line was read.
            first = last = 0;
            vdm_PERMAS_LeadingInt(Token(lib, 1), &first);
            vdm_PERMAS_LeadingInt(Token(lib, 2), &last);
            ranged = 1;
        } else if (rule == kBoolean) {
            // The operator is every token between the first and the last, joined.
            op[0] = '\0';
            // Example: the line "S1 AND NOT S2" joins tokens 2 and 3 into "ANDNOT".
            std::size_t used = 0;
            for (int k = 2; k < n; ++k) {
                const char* part = Token(lib, k);
                const std::size_t length = std::strlen(part);
                if (used + length >= sizeof op) {
                    // An operator that does not fit becomes "?". That matches none of the four
                    // operator names, so the rule fails below.
                    used = sizeof op; // too long for any operator
                    break;
                }
                std::memcpy(op + used, part, length + 1);
                used += length;
            }
            if (used >= sizeof op)
                std::strcpy(op, "?");
            // Operands not yet known are created here, empty, so that a BOOLEAN rule may name sets
            // defined later. vdm_PERMASLib_ResolveSets then fills them in dependency order.
            vis_IdTran* left = FindSet(lib, table, Token(lib, 1));
            vis_IdTran* right = left ? FindSet(lib, table, Token(lib, n)) : nullptr;
            if (!right)
                return;
            vis_IdTranGetIdent(left, &a);
            vis_IdTranGetIdent(right, &b);
            // Operand numbers are made positive because a set whose own rule waits carries its
            // number negated.
            a = a < 0 ? -a : a;
            b = b < 0 ? -b : b;
        }
    }
    // A failure in FindSet or AddMember during the data lines has already been reported, and in
    // that case nothing of the rule is recorded.
    if (lib->ierr != 0)
        return;
    const int positive = ident < 0 ? -ident : ident;
    // A negative identifying number marks a set whose members vdm_PERMASLib_ResolveSets must still
    // compute. Operands of 0 and 0 there mean every index from 1 to the count.
    if (rule == kAll) {
        vis_IdTranSetType(set, 0);
        vis_IdTranSetSpec(set, 0);
        vis_IdTranSetIdent(set, -positive);
    } else if (rule == kBoolean) {
        // The operator is stored as the signs of the two operand numbers, which
        // vdm_PERMASLib_ResolveSets decodes: AND as (-a, -b), OR as (a, -b), XOR as (a, b) and
        // ANDNOT as (-a, b).
        int ta = 0, tb = 0;
        if (std::strcmp(op, "AND") == 0) {
            ta = -a;
            tb = -b;
        } else if (std::strcmp(op, "OR") == 0) {
            ta = a;
            tb = -b;
        } else if (std::strcmp(op, "XOR") == 0) {
            ta = a;
            tb = b;
        } else if (std::strcmp(op, "ANDNOT") == 0) {
            ta = -a;
            tb = b;
        } else {
            Fail(lib, SYS_ERROR_FILE, "NSET with invalid BOOLEAN value");
            return;
        }
        vis_IdTranSetType(set, ta);
        vis_IdTranSetSpec(set, tb);
        vis_IdTranSetIdent(set, -positive);
    } else if (rule == kRange && ranged) {
        // Ranges are kept as triples of set number, first and last. vdm_PERMASLib_SetsToIndex
        // expands them into members once every node and element number is known.
        vsy_IntVecAppend(table->ranges, positive);
        vsy_IntVecAppend(table->ranges, first);
        vsy_IntVecAppend(table->ranges, last);
        if (const int code = vsy_ObjectError(table->ranges))
            Fail(lib, code, "Set");
    }
}

// ------------------------------------------------------------------ $INCLUDE

void vdm_PERMASLib_INCLUDE(vdm_PERMASLib* lib, int count)
{
    // The statement needs FILE, "=" and a name as its first three tokens.
    if (count < 3) {
        Fail(lib, SYS_ERROR_FILE, "INCLUDE: Missing file name");
        return;
    }
    if (std::strcmp(Token(lib, 1), "FILE") != 0) {
        Fail(lib, SYS_ERROR_FORMAT, "INCLUDE: Missing FILE parameter");
        return;
    }
    if (std::strcmp(Token(lib, 2), "=") != 0) {
        Fail(lib, SYS_ERROR_FORMAT, "INCLUDE: Invalid syntax");
        return;
    }
    const char* name = Token(lib, 3);
    // Included names are taken relative to the folder of the first file; an absolute name
    // stands as it is. A name of another case is found when no file has it exactly.
    char path[VDM_PERMASLIB_PATH];
    int relative = 1;
    vsy_PathIsRelative(name, &relative);
    int result = 1;
    // An absolute name, or an empty directory, uses the name as given if it fits the buffer. A
    // name that is too long keeps result at 1 and is reported as a file that cannot be opened.
    if (relative == 0 || lib->directory[0] == '\0')
        result = std::strlen(name) < sizeof path ? (std::strcpy(path, name), 0) : 1;
    else
        result = vsy_PathJoin(lib->directory, name, path, sizeof path);
    if (result == 0) {
        // The two opens only probe the path and close it at once. The reader then opens the path
        // itself, and a nonzero result is reported with the name as written.
        if (std::FILE* exact = vsy_FileOpen(path, "rb")) {
            std::fclose(exact);
        } else if (std::FILE* other = vsy_FileOpenAnyCase(path, sizeof path, "rb")) {
            std::fclose(other);
        }
        vdm_PERMASReaderInclude(lib->reader, path, &result);
    }
    if (result != 0) {
        lib->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FILE, "Unable to open file= %s", name);
    }
}

// ------------------------------------------------------------------ the end of the model pass

int vdm_PERMASLib_SetsToIndex(vdm_PERMASLib* lib)
{
    // The element tables come first, then the node tables, each with its own translation and
    // entity count.
    vdm_PERMASSetTable* tables[2] = {&lib->elemsets, &lib->nodesets};
    vis_IdTran* ids[2] = {lib->elemids, lib->nodeids};
    const int counts[2] = {lib->numelems, lib->numnodes};
    for (int t = 0; t < 2; ++t) {
        vdm_PERMASSetTable* table = tables[t];
        int n = 0;
        vsy_IntVecCount(table->ranges, &n);
        int* ranges = nullptr;
        vsy_IntVecGetPtr(table->ranges, &ranges);
        // The ranges vector holds triples. A trailing incomplete triple is not read, and a triple
        // naming no set is passed over.
        for (int r = 0; r + 2 < n && ranges; r += 3) {
            vis_IdTran* set = SetOf(table, ranges[r]);
            // Ranges become member numbers here, before the table is converted, because the
            // conversion maps numbers to indices through the same translation.
            if (set && !AddRange(set, ids[t], counts[t], ranges[r + 1], ranges[r + 2])) {
                Fail(lib, SYS_ERROR_MEMORY, "Set");
                return lib->ierr;
            }
        }
        // A table with no sets is left unchanged.
        if (table->count > 0) {
            if (const int code = vdm_SetTableToIndex(table->sets, ids[t])) {
                Fail(lib, code, "Set");
                return code;
            }
        }
    }
    return 0;
}

// A set whose rule waits for its operands is resolved after them: the operands are followed
// depth first along one path at a time (a path back to a set on it is a cycle), so that every
// set is resolved once, whatever the order the sets were defined in.
int vdm_PERMASLib_ResolveSets(vdm_PERMASLib* lib, vdm_PERMASSetTable* table, int n)
{
    // flags is indexed 1 to n by entity index. The path holds one set number per depth, and depth
    // never exceeds count + 1 because a deeper path is reported as an error.
    unsigned char* flags = static_cast<unsigned char*>(vsy_Malloc(static_cast<std::size_t>(n) + 1));
    int* path = static_cast<int*>(vsy_MallocArray(static_cast<std::int64_t>(table->count) + 1, sizeof(int)));
    if (!flags || !path) {
        vsy_Free(flags);
        vsy_Free(path);
        Fail(lib, SYS_ERROR_MEMORY, "Set");
        return lib->ierr;
    }
    int code = 0;
    // Each set is taken in turn as the start of a walk. Sets already resolved, either by an
    // earlier walk or because they have no rule, are popped at once.
    vsy_HashTableInitIter(table->sets);
    while (code == 0) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(table->sets, &key, &value);
        if (!value)
            break;
        int depth = 0;
        path[depth++] = key;
        while (depth > 0 && code == 0) {
            vis_IdTran* set = SetOf(table, path[depth - 1]);
            int ident = 0, a = 0, b = 0;
            vis_IdTranGetIdent(set, &ident);
            // A set with a non-negative number already has its members, so it is popped.
            if (ident >= 0) {
                --depth;
                continue;
            }
            // This mark lets a walk that comes back to the set see a cycle. It is cleared when the
            // set is resolved.
            vis_IdTranSetUserInt(set, 1); // on the path
            vis_IdTranGetType(set, &a);
            vis_IdTranGetSpec(set, &b);
            vis_IdTran* left = a != 0 ? SetOf(table, a < 0 ? -a : a) : nullptr;
            vis_IdTran* right = b != 0 ? SetOf(table, b < 0 ? -b : b) : nullptr;
            // The first operand still waiting is followed first.
            int waiting = 0;
            for (vis_IdTran* operand : {left, right}) {
                int opident = 0, onpath = 0;
                if (!operand || waiting)
                    continue;
                vis_IdTranGetIdent(operand, &opident);
                vis_IdTranGetUserInt(operand, &onpath);
                if (opident >= 0)
                    continue;
                // An operand that is still waiting and already on the path closes a cycle, for
                // example S1 = S2 AND S3 together with S2 = S1 OR S4. The depth limit bounds the
                // path array in any case.
                if (onpath || depth > table->count) {
                    code = SYS_ERROR_FILE;
                    break;
                }
                waiting = opident < 0 ? -opident : opident;
            }
            if (code != 0)
                break;
            // An operand number with no set in the table cannot be resolved, and it fails the
            // whole walk.
            if ((a != 0 && !left) || (b != 0 && !right)) {
                code = SYS_ERROR_FILE;
                break;
            }
            // The waiting operand is pushed, and the current set is examined again after that
            // operand resolves.
            if (waiting) {
                path[depth++] = waiting;
                continue;
            }
            bool ok = true;
            // Both operands being 0 is the ALL rule, which gives every index from 1 to n.
            if (a == 0 && b == 0) {
                ok = SetMembers(set, n, nullptr, [](unsigned char) { return true; });
            } else {
                // Members outside 1 to n are ignored.
                std::memset(flags, 0, static_cast<std::size_t>(n) + 1);
                // Membership as bits: 1 in the first operand, 2 in the second.
                vis_IdTran* operands[2] = {left, right};
                for (int o = 0; o < 2; ++o) {
                    if (!operands[o])
                        continue;
                    int last = 0;
                    vis_IdTranCount(operands[o], 0, &last);
                    for (int k = 1; k <= last; ++k) {
                        int index = 0;
                        vis_IdTranGetId(operands[o], k, &index);
                        if (index >= 1 && index <= n)
                            flags[index] = static_cast<unsigned char>(flags[index] | (1 << o));
                    }
                }
                // Example with first operand {1, 2} and second operand {2, 3}: the flags are 1, 3
                // and 2 for indices 1, 2 and 3. So AND gives {2}, OR gives {1, 2, 3}, XOR gives
                // {1, 3} and ANDNOT gives {1}.
                if (a < 0 && b < 0)
                    ok = SetMembers(set, n, flags, [](unsigned char f) { return f == 3; });
                else if (a > 0 && b < 0)
                    ok = SetMembers(set, n, flags, [](unsigned char f) { return f != 0; });
                else if (a > 0 && b > 0)
                    ok = SetMembers(set, n, flags, [](unsigned char f) { return f == 1 || f == 2; });
                else
                    ok = SetMembers(set, n, flags, [](unsigned char f) { return f == 1; });
            }
            if (!ok) {
                code = SYS_ERROR_MEMORY;
                break;
            }
            // Negating the negative number makes it positive, which marks the set resolved.
            // Clearing type, spec and the path mark leaves it like a set with no rule.
            vis_IdTranSetIdent(set, -ident);
            vis_IdTranSetType(set, 0);
            vis_IdTranSetSpec(set, 0);
            vis_IdTranSetUserInt(set, 0);
            --depth;
        }
    }
    vsy_Free(flags);
    vsy_Free(path);
    // A memory failure is reported as such; every other code is a cycle or a missing operand.
    if (code == SYS_ERROR_MEMORY)
        Fail(lib, code, "Set");
    else if (code != 0)
        Fail(lib, code, "Unable to resolve set dependencies");
    return code;
}
