// The node and block commands of ANSYS input files: N, NBLOCK, E and EN (with EMORE),
// EBLOCK (solid and short forms), CMBLOCK and RLBLOCK. Block data are fixed-format lines
// described by the format line after the command; a line that does not fit the format ends
// the block and is read again as a command. Counts in block headers never size anything:
// every array grows with what the lines give.
#include <climits>
#include <cstring>
#include <new>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/ansys/input/vdm_ANSFil.h"
#include "kit/formats/ansys/input/vdm_ANSFilio.h"
#include "kit/formats/ansys/vdm_ANSNumbers.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"
#include "kit/writers/ansys/vis_ANSElem.h"

namespace {

// Element routines with adjustments of their EBLOCK node lists.
enum { kSHELL63 = 63, kBEAM188 = 188, kBEAM189 = 189 };

// Copies the text of field i of the current command; every caller here passes a buffer of
// VDM_ANSFILIO_FIELD bytes.
void Text(vdm_ANSFil* fil, int i, char* text)
{
    vdm_ANSFilioFieldText(fil->io, i, text);
}

bool Begins(const char* text, const char* lead)
{
    // An empty lead matches every text, since strncmp then compares zero bytes; with version
    // fields, "R5.1" begins with "R5" as well as with "R5.1".
    return std::strncmp(text, lead, std::strlen(lead)) == 0;
}

// Where the next record begins, to read it again.
struct Mark
{
    std::int64_t position = 0;
    int line = 0;
};

// Takes the byte position and the line number together, so Back restores both and messages about
// later lines keep their right line numbers after a record is read again.
Mark Here(vdm_ANSFil* fil)
{
    Mark m;
    vdm_ANSFilioTell(fil->io, &m.position);
    vdm_ANSFilioGetLine(fil->io, 1, &m.line);
    return m;
}

void Back(vdm_ANSFil* fil, const Mark& m)
{
    vdm_ANSFilioSeek(fil->io, m.position);
    vdm_ANSFilioSetLine(fil->io, m.line);
}

// The format line after a block command made the format in force: 1; 0 when the reading
// failed (reported); -1 when the next record is no format line (warning -6 recorded, the
// record left to be read as a command).
int ReadFormat(vdm_ANSFil* fil)
{
    // The position before the read lets a record that is no format line go back to the command
    // dispatcher from its start.
    const Mark before = Here(fil);
    const int status = vdm_ANSFil_Read(fil, VDM_ANSFILIO_FORMAT);
    // A failed read has already been reported by vdm_ANSFil_Read, which set fil->ierr.
    if (fil->ierr != 0)
        return 0;
    if (status != VDM_ANSFILIO_FORMATLINE) {
        Back(fil, before);
        // When the warning cannot be kept its memory error is already reported, and 0 stops the
        // caller instead of -1.
        return vdm_ANSFil_Warning(fil, VDM_ANSFIL_NOFORMAT) == 0 ? -1 : 0;
    }
    int n = 0;
    int kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
    // The format the line described is read back and made the one fixed-format reads use; a format
    // the reader refuses is an error under vdm_ANSFil_ReadInput.
    vdm_ANSFilioGetFormat(fil->io, &n, kinds, widths);
    if (!vdm_ANSFilioSetFormat(fil->io, n, kinds, widths)) {
        vdm_ANSFil_Error(fil, "vdm_ANSFil_ReadInput", SYS_ERROR_FORMAT, "");
        return 0;
    }
    return 1;
}

// A record of block data: the status; a command line is left to be read again (status 1).
int ReadData(vdm_ANSFil* fil)
{
    // The position is taken first because a command record must be reread from its start by the
    // dispatcher; callers stop on any status other than VDM_ANSFILIO_DATA.
    const Mark before = Here(fil);
    const int status = vdm_ANSFil_Read(fil, VDM_ANSFILIO_FIXED);
    if (status == VDM_ANSFILIO_RECORD)
        Back(fil, before);
    return status;
}

// ---------------------------------------------------------------- nodes

// The system of three rotation angles (degrees), made in the first pass; null without
// memory (reported).
vis_CoordSys* AngleSystem(vdm_ANSFil* fil, const double* angles, bool make)
{
    char name[96];
    // The name is the three angles with five decimals in fields of width 10, so nodes whose angles
    // agree to that precision share one system.
    vsy_StringFormat(name, sizeof name, "%10.5f%10.5f%10.5f", angles[0], angles[1], angles[2]);
    // Looking up without making first means the second pass, where make is false, only finds
    // systems the first pass made and gets null for any other.
    vis_CoordSys* cs = vdm_ANSFil_System(fil, name, false);
    if (cs || !make)
        return cs;
    cs = vdm_ANSFil_System(fil, name, true);
    if (!cs)
        return nullptr;
    double cosines[9];
    int flag = 0;
    // The new system sits at the origin with axes given by the direction cosines vsy_EulerToMat
    // builds from the three angles.
    vsy_EulerToMat(cosines, 3, angles, &flag);
    const double origin[3] = {0.0, 0.0, 0.0};
    vis_CoordSysSetOriginVectorsdv(cs, origin, cosines);
    return cs;
}

void NodeAngles(vdm_ANSFil* fil, int id, const double* angles)
{
    // Angles all zero leave the node in the global system; no system is made or looked up.
    if (angles[0] == 0.0 && angles[1] == 0.0 && angles[2] == 0.0)
        return;
    // The first pass only makes the system: systems get their ids after the first pass, so the
    // node is tied to its system in the second pass, once the id exists.
    vis_CoordSys* cs = AngleSystem(fil, angles, fil->pass == 1);
    if (!cs || fil->pass == 1)
        return;
    int index = 0;
    // Index 0 means the node number was never read; the number is reported as the parameter of the
    // error.
    vis_IdTranIndex(fil->nodeids, id, &index);
    if (index == 0) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", id);
        vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
        return;
    }
    int csid = 0;
    vis_CoordSysGetId(cs, &csid);
    vis_ConnectSetNodeAssoc(fil->connect, 4, index, csid);
}

void AddNode(vdm_ANSFil* fil, int id, const double* x)
{
    // The new index is numnodes + 1, so INT_MAX nodes is the limit and the index cannot overflow.
    if (fil->numnodes == INT_MAX) {
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_OVERFLOW, "Too many nodes");
        return;
    }
    const int index = fil->numnodes + 1;
    vis_IdTranSetId(fil->nodeids, index, id);
    vis_ConnectSetCoordsdv(fil->connect, index, x);
    vis_ConnectSetNodeAssoc(fil->connect, VIS_ASSOC_USERID, index, id);
    // The connectivity's error is taken first, then the id table's; numnodes advances only when
    // both succeeded, so a failed node is never counted.
    const int failed = vis_ConnectError(fil->connect);
    if (const int code = failed ? failed : vsy_ObjectError(fil->nodeids)) {
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", code, "Node");
        return;
    }
    fil->numnodes = index;
    if (x[2] != 0.0)
        fil->offplane = 1;
}

// ---------------------------------------------------------------- components

} // namespace

vdm_ANSNumbers* vdm_ANSFil_Numbers(vdm_ANSFil* fil, bool nodes)
{
    // References to the node or element fields let one body serve both entities and update the
    // chosen fields in place.
    vdm_ANSNumbers*& numbers = nodes ? fil->nodenumbers : fil->elemnumbers;
    int& made = nodes ? fil->nodenumbered : fil->elemnumbered;
    const int count = nodes ? fil->numnodes : fil->numelems;
    if (!numbers) {
        // The object is built in place in kit memory; made = -1 forces the first build below.
        void* block = vsy_Malloc(sizeof(vdm_ANSNumbers));
        if (block)
            numbers = new (block) vdm_ANSNumbers;
        made = -1;
    }
    // The sorted numbers are rebuilt only when the count changed since the last build: built at
    // 100 nodes, a later NBLOCK adding 50 gives made 100 against count 150 and a rebuild; at an
    // equal count the old build is reused.
    if (numbers && made != count) {
        if (!numbers->build(nodes ? fil->nodeids : fil->elemids)) {
            // A failed build leaves made at -1, so the next call tries again.
            made = -1;
            vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Component");
            return nullptr;
        }
        made = count;
    }
    // Null here only when the object itself could not be allocated.
    if (!numbers)
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Component");
    return numbers;
}

vis_IdTran* vdm_ANSFil_Component(vdm_ANSFil* fil, const char* name, bool nodes)
{
    vsy_Dictionary* names = nodes ? fil->nodecompnames : fil->elemcompnames;
    void* value = nullptr;
    vsy_DictionaryLookup(names, name, &value);
    // A name seen before is emptied and reused with its number, so defining it again adds no
    // component.
    if (auto* comp = static_cast<vis_IdTran*>(value)) {
        vis_IdTranDef(comp, 0);
        return comp;
    }
    int& number = nodes ? fil->numnodecomps : fil->numelemcomps;
    vsy_HashTable* table = nodes ? fil->nodecomps : fil->elemcomps;
    vis_IdTran* comp = vis_IdTranBegin();
    if (comp) {
        vis_IdTranDef(comp, 0);
        vis_IdTranSetName(comp, name);
        // A new component takes the next number, count + 1, and is entered by number and by name;
        // entity type 1 is nodes, 4 elements.
        vis_IdTranSetIdent(comp, number + 1);
        vis_IdTranSetEntType(comp, nodes ? 1 : 4, 0);
        vsy_HashTableInsert(table, number + 1, comp);
        vsy_DictionaryInsert(names, name, comp);
    }
    // On any failure both entries are removed and the component freed; the count grows only on
    // success, so numbers run 1 .. count without gaps.
    if (!comp || vsy_ObjectError(table) || vsy_ObjectError(names)) {
        if (comp) {
            vsy_HashTableRemove(table, number + 1);
            vsy_DictionaryRemove(names, name);
            vis_IdTranEnd(comp);
        }
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Component");
        return nullptr;
    }
    ++number;
    return comp;
}

namespace {

// ---------------------------------------------------------------- element node lists

// Appends the integer fields from..to (inclusive, at most the fields there are) to the
// element's list up to want nodes; false when the list would pass the limit (reported).
bool TakeNodes(vdm_ANSFil* fil, int from, int to, int want, int* got, bool stopAtZero)
{
    // For example from 3 and to 10 on a record of six fields reads fields 3 to 5 only.
    int n = 0;
    vdm_ANSFilioNumFields(fil->io, &n);
    for (int i = from; i <= to && i < n && *got < want; ++i) {
        const int node = vdm_ANSFil_Int(fil, i);
        // With stopAtZero a zero node field ends this record's list; the short EBLOCK form relies
        // on it.
        if (stopAtZero && node == 0)
            break;
        // The limit is checked before each write, so elemnodes never gets more than
        // VDM_ANSFIL_MAXNODES nodes; with want = VDM_ANSFIL_MAXNODES + 1 one node too many reaches
        // this error.
        if (*got >= VDM_ANSFIL_MAXNODES) {
            vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_FORMAT, "Too many nodes of an element");
            return false;
        }
        fil->elemnodes[(*got)++] = node;
    }
    return true;
}

// The current type, or the default type of an element of n nodes entered for it; null when
// neither exists (the error reported).
int* TypeOrDefault(vdm_ANSFil* fil, int n)
{
    // An undefined current type is entered with the default routine for n nodes, so later elements
    // of that type reuse it; its KEYOPT entries stay zero.
    if (int* type = vdm_ANSFil_Type(fil, fil->curtype))
        return type;
    const int routine = vdm_ANSFil_DefaultType(fil, n);
    if (routine >= 0) {
        int* type = vdm_ANSFil_MakeType(fil, fil->curtype);
        if (type)
            type[0] = routine;
        return type;
    }
    char text[16];
    vsy_StringFormat(text, sizeof text, "%d", fil->curtype);
    vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
    return nullptr;
}

void BlockEnd(vdm_ANSFil* fil)
{
    // The block's end is remembered for the second pass, and a body part set by a comment applies
    // no further than this block.
    vdm_ANSFil_MarkBlockEnd(fil);
    fil->bodypart = 0;
}

void SolidBlock(vdm_ANSFil* fil)
{
    // Each element starts with a data record; the loop ends on any other record, a negative first
    // field or an error.
    while (fil->ierr == 0) {
        const int status = ReadData(fil);
        if (status != VDM_ANSFILIO_DATA)
            return;
        const int material = vdm_ANSFil_Int(fil, 0);
        // A negative material field marks the block's terminator record.
        if (material < 0)
            return;
        int fields[19];
        for (int k = 0; k < 19; ++k)
            fields[k] = vdm_ANSFil_Int(fil, k);
        // Field 8 is the node count and fields 11 to 18 the first eight nodes; field 10 is the
        // element number, 4 its system, 1 to 3 type, real set and section, 7 the shape flag.
        const int count = fields[8];
        if (count < 0 || count > VDM_ANSFIL_MAXNODES) {
            char text[16];
            vsy_StringFormat(text, sizeof text, "%d", count);
            vdm_ANSFil_ErrorValue(fil, text);
            return;
        }
        int got = 0;
        for (int k = 11; k < 19 && got < count; ++k)
            fil->elemnodes[got++] = fields[k];
        // Each further record gives up to 19 nodes; a record that is not data ends the list early,
        // and the element is made with what it has. A count of 30 takes 8, then 19, then 3.
        while (got < count && fil->ierr == 0) {
            if (ReadData(fil) != VDM_ANSFILIO_DATA)
                break;
            if (!TakeNodes(fil, 0, 18, count, &got, false))
                return;
        }
        // The attributes become current before the type is looked up, so TypeOrDefault and
        // vdm_ANSFil_CreateElement use this record's values, and they stay in force for later
        // commands.
        fil->curmat = material;
        fil->curtype = fields[1];
        fil->curreal = fields[2];
        fil->cursec = fields[3];
        fil->curshape = fields[7];
        int* type = TypeOrDefault(fil, got);
        if (!type)
            return;
        const int routine = type[0] + 1;
        // A stored routine of -1 gives routine 0: no element is made and the next record is read.
        if (routine == 0)
            continue;
        // Some routines get a node the count leaves out: a three-node SHELL63 repeats its third
        // node (i, j, k, k); a two-node BEAM188 adds field 13, so nodes 5, 6 with field 13 = 9
        // become 5, 6, 9; a three-node BEAM189 adds field 14.
        if (routine == kSHELL63 && got == 3)
            fil->elemnodes[got++] = fil->elemnodes[2];
        else if (routine == kBEAM188 && got == 2)
            fil->elemnodes[got++] = fields[13];
        else if (routine == kBEAM189 && got == 3)
            fil->elemnodes[got++] = fields[14];
        vdm_ANSFil_CreateElement(fil, fields[10], got, fil->elemnodes, fields[4]);
    }
}

void ShortBlock(vdm_ANSFil* fil)
{
    // pending is the number of the element whose nodes are being gathered (0 none), got its nodes
    // so far and esys its system.
    int pending = 0, got = 0, esys = 0;
    auto create = [&]() {
        // The pending element is made only with no earlier error and with a type or default; the
        // pending state is cleared either way.
        if (pending != 0 && fil->ierr == 0 && TypeOrDefault(fil, got))
            vdm_ANSFil_CreateElement(fil, pending, got, fil->elemnodes, esys);
        pending = 0;
        got = 0;
    };
    while (fil->ierr == 0) {
        if (ReadData(fil) != VDM_ANSFILIO_DATA)
            break;
        // Field 0 is the element number: negative ends the block, nonzero starts an element, zero
        // continues the pending one.
        const int id = vdm_ANSFil_Int(fil, 0);
        if (id < 0)
            break;
        if (id != 0) {
            // The pending element is made before this record's attributes replace the current
            // ones, because it is built with the attributes in force.
            create();
            if (fil->ierr != 0)
                return;
            pending = id;
            // Short form: type in field 1, real set in 2, material in 3, system in 4, nodes from
            // field 5.
            fil->curtype = vdm_ANSFil_Int(fil, 1);
            fil->curreal = vdm_ANSFil_Int(fil, 2);
            fil->curmat = vdm_ANSFil_Int(fil, 3);
            esys = vdm_ANSFil_Int(fil, 4);
        }
        // Nodes come from fields 5 to 14 of each record, ending at a zero field; with no pending
        // element a zero-number record is ignored.
        if (pending != 0 && !TakeNodes(fil, 5, 14, VDM_ANSFIL_MAXNODES + 1, &got, true))
            return;
    }
    // The last pending element is made when the block ends.
    create();
}

} // namespace

// ---------------------------------------------------------------- N and NBLOCK

void vdm_ANSFil_N(vdm_ANSFil* fil)
{
    char second[VDM_ANSFILIO_FIELD];
    Text(fil, 1, second);
    // An "R4" version field is rewritten to "R5" in place ("R4.0" becomes "R5.0"), so both are
    // read by one form.
    if (Begins(second, "R4"))
        second[1] = '5';
    int id = 0;
    double x[3] = {0.0, 0.0, 0.0}, angles[3] = {0.0, 0.0, 0.0};
    bool create = true, rotate = true;
    if (Begins(second, "R5")) {
        char form[VDM_ANSFILIO_FIELD];
        Text(fil, 2, form);
        // Field 2 names the form and field 3 the node; the three values start at field 4 for R5.0,
        // 5 for R5.1 and 6 for any other R5 version.
        const int at = Begins(second, "R5.0") ? 4 : Begins(second, "R5.1") ? 5 : 6;
        id = vdm_ANSFil_Int(fil, 3);
        // LOC gives only coordinates, so no rotation is applied; ANG gives only angles, so no node
        // is created.
        if (std::strcmp(form, "LOC") == 0) {
            vdm_ANSFilioFieldVector(fil->io, at, x);
            rotate = false;
        } else if (std::strcmp(form, "ANG") == 0) {
            vdm_ANSFilioFieldVector(fil->io, at, angles);
            create = false;
        } else {
            vdm_ANSFil_ErrorValue(fil, form);
            return;
        }
    } else {
        // Plain form: node in field 1, X, Y, Z from field 2 and the three angles from field 5.
        id = vdm_ANSFil_Int(fil, 1);
        vdm_ANSFilioFieldVector(fil->io, 2, x);
        vdm_ANSFilioFieldVector(fil->io, 5, angles);
    }
    if (id <= 0)
        return;
    // Nodes are created only in the first pass; in another pass the command only applies the
    // node's rotation.
    if (create && fil->pass == 1) {
        AddNode(fil, id, x);
        if (fil->ierr != 0)
            return;
    }
    if (rotate)
        NodeAngles(fil, id, angles);
}

void vdm_ANSFil_NBLOCK(vdm_ANSFil* fil)
{
    // Without a format line (warning -6) or after a failed read the block is not read; its lines
    // are then left to the command reader.
    if (ReadFormat(fil) <= 0)
        return;
    int nformat = 0;
    int kinds[VDM_ANSFILIO_MAXFORMAT], widths[VDM_ANSFILIO_MAXFORMAT];
    vdm_ANSFilioGetFormat(fil->io, &nformat, kinds, widths);
    // A four-field format (number and three coordinates) has no angles and puts X at field 1; any
    // other format puts X at field 3 and the angles at field 6.
    const int at = nformat == 4 ? 1 : 3;
    while (fil->ierr == 0) {
        const int status = vdm_ANSFil_Read(fil, VDM_ANSFILIO_FIXED);
        if (status == VDM_ANSFILIO_DATA) {
            const int id = vdm_ANSFil_Int(fil, 0);
            // A node number of 0 or less ends the block.
            if (id <= 0)
                break;
            double x[3], angles[3] = {0.0, 0.0, 0.0};
            vdm_ANSFilioFieldVector(fil->io, at, x);
            if (nformat != 4)
                vdm_ANSFilioFieldVector(fil->io, 6, angles);
            // As with N, the node is added in the first pass while NodeAngles runs in each pass,
            // making the system in the first and tying it to the node in the second.
            if (fil->pass == 1)
                AddNode(fil, id, x);
            if (fil->ierr == 0)
                NodeAngles(fil, id, angles);
            continue;
        }
        // The command record is not put back: the terminator is consumed by the block, and any
        // other command is reported as SYS_ERROR_VALUE naming field 3 of an N command, or else the
        // keyword.
        if (status == VDM_ANSFILIO_RECORD) {
            // The block must end with "N,R5.0,LOC,     -1,".
            char keyword[VDM_ANSFILIO_FIELD];
            Text(fil, 0, keyword);
            if (std::strcmp(keyword, "N") != 0 || vdm_ANSFil_Int(fil, 3) != -1) {
                char parameter[VDM_ANSFILIO_FIELD];
                if (std::strcmp(keyword, "N") == 0)
                    Text(fil, 3, parameter);
                else
                    std::memcpy(parameter, keyword, sizeof parameter);
                vdm_ANSFil_ErrorParam(fil, SYS_ERROR_VALUE, parameter);
            }
        }
        break;
    }
}

// ---------------------------------------------------------------- E, EN

void vdm_ANSFil_E(vdm_ANSFil* fil)
{
    char second[VDM_ANSFILIO_FIELD];
    Text(fil, 1, second);
    if (Begins(second, "R5")) {
        char attr[VDM_ANSFILIO_FIELD];
        Text(fil, 2, attr);
        // Only ATTR is taken after an R5 version; any other third field ends the reading.
        if (std::strcmp(attr, "ATTR") != 0) {
            char text[VDM_ANSFIL_KEYWORD + 48];
            vsy_StringFormat(text, sizeof text, "Command out of place, keyword= %s", fil->keyword);
            vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_OPERATION, text);
            return;
        }
        const int count = vdm_ANSFil_Int(fil, 3);
        fil->curmat = vdm_ANSFil_Int(fil, 4);
        fil->curtype = vdm_ANSFil_Int(fil, 5);
        fil->curreal = vdm_ANSFil_Int(fil, 6);
        int id = 0, esys = 0;
        // R5.0 and R5.1 give the element number in field 7 and its system in 8; later versions put
        // the section in 7, the system in 8 and the number in 9.
        if (Begins(second, "R5.0") || Begins(second, "R5.1")) {
            id = vdm_ANSFil_Int(fil, 7);
            esys = vdm_ANSFil_Int(fil, 8);
        } else {
            fil->cursec = vdm_ANSFil_Int(fil, 7);
            esys = vdm_ANSFil_Int(fil, 8);
            id = vdm_ANSFil_Int(fil, 9);
        }
        // A count of -1 only sets the attributes and makes no element.
        if (count == -1)
            return;
        if (count < 0 || count > VDM_ANSFIL_MAXNODES) {
            vdm_ANSFil_ErrorValue(fil, second);
            return;
        }
        int got = 0;
        // Each following record, read in free form, gives up to eight nodes from fields 3 to 10,
        // until count nodes are held or a read gives no record.
        while (got < count && fil->ierr == 0) {
            if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE) != VDM_ANSFILIO_RECORD)
                break;
            if (!TakeNodes(fil, 3, 10, count, &got, false))
                return;
        }
        // The element is made with the nodes that arrived, which may be fewer than count.
        if (fil->ierr == 0 && TypeOrDefault(fil, got))
            vdm_ANSFil_CreateElement(fil, id, got, fil->elemnodes, esys);
        return;
    }
    // EN gives the element number in field 1 and nodes from field 2; E numbers the element
    // numelems + 1 and takes nodes from field 1.
    const bool numbered = std::strcmp(fil->keyword, "EN") == 0;
    // Unlike the blocks, E and EN need a defined type; no default type is entered.
    int* type = vdm_ANSFil_Type(fil, fil->curtype);
    if (!type) {
        char text[16];
        vsy_StringFormat(text, sizeof text, "%d", fil->curtype);
        vdm_ANSFil_ErrorParam(fil, SYS_ERROR_OPERATION, text);
        return;
    }
    int shape = 0, maxi = 0, maxj = 0, maxk = 0, count = 0, surface = 0;
    // The node count comes from the topology of the type's routine, its KEYOPTs and the current
    // shape flag when positive; MESH200 may then replace it from its KEYOPT(1).
    vis_ANSElemTopology(type[0] + 1, type, fil->curshape > 0 ? fil->curshape : 0, &shape, &maxi, &maxj, &maxk,
                        &count, &surface);
    int planar = 0;
    vdm_ANSFil_Mesh200(fil, type[0] + 1, type, &shape, &maxi, &maxj, &maxk, &count, &planar);
    // A topology without nodes makes no element and no message; a count above VDM_ANSFIL_MAXNODES
    // is cut to the limit.
    if (count <= 0)
        return;
    if (count > VDM_ANSFIL_MAXNODES)
        count = VDM_ANSFIL_MAXNODES;
    const int id = numbered ? vdm_ANSFil_Int(fil, 1) : fil->numelems + 1;
    const int first = numbered ? 2 : 1;
    int got = 0;
    // The command gives up to eight nodes and each EMORE record eight more from fields 1 to 8; a
    // 20-node element takes 8, 8 and 4.
    if (!TakeNodes(fil, first, first + 7, count, &got, false))
        return;
    while (got < count && fil->ierr == 0) {
        const Mark before = Here(fil);
        const int status = vdm_ANSFil_Read(fil, VDM_ANSFILIO_FREE);
        char keyword[VDM_ANSFILIO_FIELD];
        Text(fil, 0, keyword);
        // The first record that is not EMORE ends the list and, if it is a command, is put back to
        // be read next.
        if (status != VDM_ANSFILIO_RECORD || std::strcmp(keyword, "EMORE") != 0) {
            if (status == VDM_ANSFILIO_RECORD)
                Back(fil, before);
            break;
        }
        if (!TakeNodes(fil, 1, 8, count, &got, false))
            return;
    }
    // The system is the current element system, not a field of the command.
    if (fil->ierr == 0)
        vdm_ANSFil_CreateElement(fil, id, got, fil->elemnodes, fil->curesys);
}

// ---------------------------------------------------------------- EBLOCK

void vdm_ANSFil_EBLOCK(vdm_ANSFil* fil)
{
    // Field 1 chooses the form: 19 the solid form, 10 the short form; any other value ends the
    // reading with an error.
    const int form = vdm_ANSFil_Int(fil, 1);
    if (form != 19 && form != 10) {
        char text[VDM_ANSFILIO_FIELD];
        Text(fil, 1, text);
        vdm_ANSFil_ErrorValue(fil, text);
        return;
    }
    // 0 is a failure; -1, a missing format line, reads no data but still marks the block end
    // below.
    const int got = ReadFormat(fil);
    if (got == 0)
        return;
    if (got > 0) {
        if (form == 19)
            SolidBlock(fil);
        else
            ShortBlock(fil);
    }
    // Each EBLOCK read without error leaves one remembered end, so the second pass's skips stay in
    // step with the blocks in file order.
    if (fil->ierr == 0)
        BlockEnd(fil);
}

// ---------------------------------------------------------------- CMBLOCK

void vdm_ANSFil_CMBLOCK(vdm_ANSFil* fil)
{
    char name[VDM_ANSFILIO_FIELD], entity[VDM_ANSFILIO_FIELD];
    // Field 1 is the name, field 2 the entity (text beginning NODE for nodes, anything else
    // elements), field 3 the number of entries.
    Text(fil, 1, name);
    Text(fil, 2, entity);
    const bool nodes = std::strncmp(entity, "NODE", 4) == 0;
    const int items = vdm_ANSFil_Int(fil, 3);
    // The component is made or emptied first, so even a block without entries leaves an empty
    // component of that name.
    vis_IdTran* comp = vdm_ANSFil_Component(fil, name, nodes);
    if (!comp)
        return;
    if (items <= 0) {
        // A format line is passed over; any other line stays to be read.
        const Mark before = Here(fil);
        // After a failed read nothing is put back; fil->ierr ends the reading.
        if (vdm_ANSFil_Read(fil, VDM_ANSFILIO_FORMAT) != VDM_ANSFILIO_FORMATLINE && fil->ierr == 0)
            Back(fil, before);
        return;
    }
    if (ReadFormat(fil) <= 0)
        return;
    vdm_ANSNumbers* numbers = vdm_ANSFil_Numbers(fil, nodes);
    if (!numbers)
        return;
    const int count = nodes ? fil->numnodes : fil->numelems;
    vis_Group* group = vis_GroupBegin();
    if (!group) {
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Component");
        return;
    }
    // The group holds one flag per entity read so far, so entries can name only nodes or elements
    // read before this block.
    vis_GroupDef(group, count, nodes ? 1 : 4, 0);
    const auto flag = [group](int, int index) { vis_GroupSetIndex(group, index, 1); };
    long long previous = 0;
    int read = 0;
    while (read < items && fil->ierr == 0) {
        if (ReadData(fil) != VDM_ANSFILIO_DATA)
            break;
        int n = 0;
        vdm_ANSFilioNumFields(fil->io, &n);
        // items counts entries, one per field, range ends included.
        for (int k = 0; k < n && read < items; ++k, ++read) {
            const long long v = vdm_ANSFil_Int(fil, k);
            // A positive entry flags that number; a negative one after a positive flags the range
            // from the previous number + 1 to its absolute value, so 5, -8 flags 5 and then 6 to
            // 8. A negative after a negative or zero is ignored; long long keeps previous + 1 from
            // overflowing.
            if (v > 0)
                numbers->one(static_cast<int>(v), flag);
            else if (previous > 0)
                numbers->range(previous + 1, -v, flag);
            previous = v;
        }
    }
    numbers->reset();
    // The group's flags fill the component; its name and entity type are then set once more.
    vis_IdTranGroup(comp, group);
    vis_IdTranSetName(comp, name);
    vis_IdTranSetEntType(comp, nodes ? 1 : 4, 0);
    // The errors of the group and the component are taken before the group is freed; one is
    // reported only if no earlier error was.
    const int failed = vsy_ObjectError(group) | vsy_ObjectError(comp);
    vis_GroupEnd(group);
    if (failed && fil->ierr == 0)
        vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Component");
}

// ---------------------------------------------------------------- RLBLOCK

void vdm_ANSFil_RLBLOCK(vdm_ANSFil* fil)
{
    // Field 1 is the number of sets; two format lines follow, the first for a set's first record
    // and the second for its continuation records.
    const int sets = vdm_ANSFil_Int(fil, 1);
    int n1 = 0, n2 = 0;
    int kinds1[VDM_ANSFILIO_MAXFORMAT], widths1[VDM_ANSFILIO_MAXFORMAT];
    int kinds2[VDM_ANSFILIO_MAXFORMAT], widths2[VDM_ANSFILIO_MAXFORMAT];
    int got = ReadFormat(fil);
    if (got > 0) {
        vdm_ANSFilioGetFormat(fil->io, &n1, kinds1, widths1);
        got = ReadFormat(fil);
        if (got > 0)
            vdm_ANSFilioGetFormat(fil->io, &n2, kinds2, widths2);
    }
    // A failed read ends here; a missing format line (-1) skips the sets but still marks the block
    // end.
    if (got == 0)
        return;
    for (int s = 0; got > 0 && s < sets && fil->ierr == 0; ++s) {
        // Each set switches back to the first format, since the previous set's continuation
        // records left the second in force.
        vdm_ANSFilioSetFormat(fil->io, n1, kinds1, widths1);
        if (ReadData(fil) != VDM_ANSFILIO_DATA)
            break;
        // Field 0 is the set number and field 1 its count; the first record gives up to six values
        // from fields 2 to 7, each continuation up to seven from fields 0 to 6, so a count of 10
        // takes 6 and then 4.
        const int number = vdm_ANSFil_Int(fil, 0);
        const int count = vdm_ANSFil_Int(fil, 1);
        if (count < 0) {
            char text[16];
            vsy_StringFormat(text, sizeof text, "%d", count);
            vdm_ANSFil_ErrorValue(fil, text);
            return;
        }
        // The values grow with the lines that give them.
        int capacity = 8, have = 0;
        // One slot more than capacity because values are stored from index 1, as vdm_ANSFilReal
        // keeps them; the array doubles each time have reaches capacity: 8, 16, 32 and so on.
        double* values = static_cast<double*>(vsy_MallocArray(capacity + 1, sizeof(double)));
        bool ok = values != nullptr;
        auto take = [&](int from, int upto) {
            for (int k = from; k < upto && have < count && ok; ++k) {
                if (have == capacity) {
                    capacity *= 2;
                    auto* grown = static_cast<double*>(vsy_ReallocArray(values, capacity + 1, sizeof(double)));
                    if (!grown) {
                        ok = false;
                        return;
                    }
                    values = grown;
                }
                values[++have] = vdm_ANSFil_Real(fil, k);
            }
        };
        take(2, 8);
        vdm_ANSFilioSetFormat(fil->io, n2, kinds2, widths2);
        // A record that is not data ends the set early with the values read so far.
        while (ok && have < count) {
            if (ReadData(fil) != VDM_ANSFILIO_DATA)
                break;
            take(0, 7);
        }
        void* old = nullptr;
        // A set number given before is replaced and its old values freed; a new set is entered
        // zeroed and dropped again when the table reports an error.
        vsy_HashTableLookup(fil->reals, number, &old);
        auto* set = static_cast<vdm_ANSFilReal*>(old);
        if (ok && !set) {
            set = static_cast<vdm_ANSFilReal*>(vsy_Malloc(sizeof(vdm_ANSFilReal)));
            if (set) {
                *set = vdm_ANSFilReal{};
                vsy_HashTableInsert(fil->reals, number, set);
                if (vsy_ObjectError(fil->reals)) {
                    vsy_Free(set);
                    set = nullptr;
                }
            }
            ok = set != nullptr;
        }
        // On failure the gathered values are freed and the reading ends with a memory error.
        if (!ok) {
            vsy_Free(values);
            vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Real constants");
            return;
        }
        vsy_Free(set->values);
        set->values = values;
        set->count = have;
    }
    // The end is marked once after all sets, so each RLBLOCK, like each EBLOCK, leaves one
    // remembered position.
    if (fil->ierr == 0)
        vdm_ANSFil_MarkBlockEnd(fil);
}

// ---------------------------------------------------------------- block positions

int vdm_ANSFil_MarkBlockEnd(vdm_ANSFil* fil)
{
    // Positions and line numbers grow together, 16 entries first and then doubling; the guard
    // keeps the doubled capacity within int.
    if (fil->numblocks == fil->blockcapacity) {
        if (fil->blockcapacity > INT_MAX / 2) {
            return vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Blocks");
        }
        const int capacity = fil->blockcapacity > 0 ? 2 * fil->blockcapacity : 16;
        auto* ends = static_cast<std::int64_t*>(vsy_ReallocArray(fil->blockends, capacity, sizeof(std::int64_t)));
        // Each reallocated array is kept as soon as it succeeds, so a failure of the second leaves
        // both arrays valid; the capacity is raised only when both grew.
        if (ends)
            fil->blockends = ends;
        int* lines = ends ? static_cast<int*>(vsy_ReallocArray(fil->blocklines, capacity, sizeof(int))) : nullptr;
        if (lines)
            fil->blocklines = lines;
        if (!ends || !lines)
            return vdm_ANSFil_Error(fil, "vdm_ANSFilOpen", SYS_ERROR_MEMORY, "Blocks");
        fil->blockcapacity = capacity;
    }
    // The reader stands after the block's data here, because the data reads put back any command
    // record they met.
    vdm_ANSFilioTell(fil->io, &fil->blockends[fil->numblocks]);
    vdm_ANSFilioGetLine(fil->io, 1, &fil->blocklines[fil->numblocks]);
    ++fil->numblocks;
    return 0;
}

void vdm_ANSFil_SkipBlock(vdm_ANSFil* fil)
{
    // With no remembered block left the reader stays where it is.
    if (fil->nextblock >= fil->numblocks)
        return;
    // Restoring the line number with the position keeps second-pass messages on the same line
    // numbers as the first; nextblock advances, so blocks are taken in file order.
    vdm_ANSFilioSeek(fil->io, fil->blockends[fil->nextblock]);
    vdm_ANSFilioSetLine(fil->io, fil->blocklines[fil->nextblock]);
    ++fil->nextblock;
}
