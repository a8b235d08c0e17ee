// The scan of a universal file at open: one walk from the start, dataset by dataset. Model
// datasets are read at once into the library's model objects; before the first result
// dataset, or at the end of the file, the model is completed and its datasets defined.
// Result datasets are entered in the directory as they come (vdm_SDRCLibResult.cpp).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/elements/functions/vis_ShapeFun.h"
#include "kit/elements/functions/vis_ShapeJac.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ideas/vdm_SDRCElemTable.h"
#include "kit/formats/ideas/vdm_SDRCLib.h"
#include "kit/formats/ideas/vdm_SDRCLibInternal.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_CoordSys.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/objects/vis_Units.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Routine name given to every error report from this scan. Every report path also stores its code
// in lib->ierr.
const char* const kOpen = "vdm_SDRCLibOpen";

// Element and node association types.
enum {
    // Association slot numbers passed to the connectivity. kAssocCsys holds a node's display
    // system on nodes and the row's system on elements.
    kAssocKind = 0,
    kAssocMaterial = 1,
    kAssocProperty = 2,
    kAssocPart = 3,
    kAssocCsys = 4,
    kAssocColor = 5,
    kAssocDescriptor = 8,
    kAssocUserId = 10,
    kAssocForeEnd = 15,
    kAssocTwoD = 25
};

// Model dataset flags: nodes (double-precision coordinates), elements of 3-D and 2-D models.
const int kNodeFlags = 257;
// Used instead of kNodeFlags when lib->doubleprec is set, in EndOfModel.
const int kNodeFlagsDouble = 273;
// EndOfModel picks one of these four by the model's dimension and by whether both shells and
// thickness were seen, then ORs in the property flags.
const int kElemFlags3D = 1281;
const int kElemFlags2D = 1313;
const int kElemFlagsShell3D = 3329;
const int kElemFlagsShell2D = 3361;
// Set ids under which EndOfModel defines the node groups and the element groups.
const int kNodeSetId = 1021;
const int kElemSetId = 1019;

// Element node labels come eight to a text line; ReadLabels also uses this for its byte estimate.
const int kLabelsPerLine = 8;
const int kLabelRoom = 1000;  // labels the buffer holds beyond an element's node count
// Size of the local node and coordinate buffers in AddElement and FlipInvertedSolids.
const int kMaxShapeNodes = 64; // nodes of any element that is not a Point

// State of one walk through the file, built in vdm_SDRCLib_Scan. line is overwritten by every Line
// call, so a text reader uses it only until its next read.
struct Scan
{
    // The library being filled; its model objects and error code are what every reader writes to.
    vdm_SDRCLib* lib;
    vdm_File* file;
    bool binary;
    std::int64_t position; // just after the dataset number
    std::int64_t end;      // binary: where the dataset ends
    char line[VDM_FILE_LINE];
};

// Stores the code in lib->ierr and reports it, then returns it, so a caller fails with a single
// return statement.
int Stop(vdm_SDRCLib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kOpen, code, detail);
    return code;
}

// Every short or malformed read becomes a format error with the detail "Read".
int StopRead(Scan& s)
{
    return Stop(s.lib, SYS_ERROR_FORMAT, "Read");
}

// A line of the dataset; false at the end of the file.
bool Line(Scan& s)
{
    // A zero result from the file layer means success for this and the three reader wrappers
    // below.
    return vdm_FileReadLine(s.file, s.line) == 0;
}

bool Ints(Scan& s, int count, int* values)
{
    return vdm_FileReadInts(s.file, count, values) == 0;
}

bool Reals(Scan& s, int count, double* values)
{
    return vdm_FileReadReals(s.file, count, values) == 0;
}

bool Text(Scan& s, int n, char* text)
{
    return vdm_FileReadText(s.file, n, text) == 0;
}

// The rest of a text dataset up to its closing line.
int SkipRest(Scan& s)
{
    // A nonzero result from skipping becomes a reported read error; 0 means the dataset's closing
    // line was passed.
    return vdm_FileSkipDataset(s.file) ? StopRead(s) : 0;
}

// Bytes left in the file after the current position.
std::int64_t Remaining(Scan& s)
{
    // A position outside 0..size counts as nothing left. Any later size test then fails instead of
    // using that position.
    const std::int64_t at = vdm_FileTell(s.file, nullptr);
    return at < 0 || at > s.file->size ? 0 : s.file->size - at;
}

// The text of a line without trailing blanks and line ends, at most n characters.
void LineText(const char* line, char* text, int n)
{
    // Copies at most n characters, then drops trailing blanks and line ends, so an 80-column
    // record becomes a plain C string.
    vsy_StringCopyLen(line, n, text);
    vsy_StringTrimRight(text);
}

// The field of `width` characters at the 0-based column without blanks around it (empty
// when the line is shorter).
void Field(const char* line, int column, int width, char* text, int size)
{
    // Starts empty, so a line that ends before the column yields an empty field rather than stale
    // text.
    char trimmed[257];
    trimmed[0] = '\0';
    if (static_cast<int>(std::strlen(line)) > column)
        vdm_UtilTrimText(line + column, width, trimmed);
    vsy_StringCopyN(trimmed, text, size);
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

// Callback for vsy_HashTableForEach in ResetModel; it ends each stored coordinate system before
// the table is cleared.
void EndCoordSys(void* cs)
{
    vis_CoordSysEnd(static_cast<vis_CoordSys*>(cs));
}

// ---------------------------------------------------------------- nodes

// The failure of an entity's storing in the connectivity or its id translation: 0, or the
// code reported.
int Stored(vdm_SDRCLib* lib, vis_IdTran* ids, const char* what)
{
    // A connectivity error takes precedence; the id translation's code is used only when the
    // connectivity has none.
    int code = vis_ConnectError(lib->connect);
    if (const int idcode = vsy_ObjectError(ids))
        code = code ? code : idcode;
    return code ? Stop(lib, code, what) : 0;
}

int AddNode(vdm_SDRCLib* lib, int label, int dispsys, int color, const double x[3])
{
    // Nodes are numbered 1, 2, 3… in file order. A label of 0 takes its index as user id, so the
    // third node with label 0 gets id 3.
    const int index = lib->numnodes + 1;
    const int id = label != 0 ? label : index;
    vis_Connect* c = lib->connect;
    vis_ConnectSetCoordsdv(c, index, x);
    vis_ConnectSetNodeAssoc(c, kAssocCsys, index, dispsys);
    vis_ConnectSetNodeAssoc(c, kAssocColor, index, color);
    vis_ConnectSetNodeAssoc(c, kAssocUserId, index, id);
    // This index-to-label map is what EndOfModel uses to turn element node labels into node
    // indices.
    vis_IdTranSetId(lib->nodeids, index, id);
    if (const int code = Stored(lib, lib->nodeids, "Node"))
        return code;
    // The count moves on only after the node was stored, so a failed node leaves numnodes
    // unchanged.
    lib->numnodes = index;
    return 0;
}

// Datasets 15, 781 and 2411 up to their closing record.
int ReadNodes(Scan& s, int number)
{
    // One node per pass: label, then three integers, then three coordinates. Label -1 in binary,
    // or the delimiter line in text, ends the dataset.
    for (;;) {
        int v[4] = {0, 0, 0, 0};
        double x[3] = {0.0, 0.0, 0.0};
        // Dataset 15 is read line by line even in a binary file; the other two use binary integers
        // and reals there.
        if (s.binary && number != 15) {
            if (!Ints(s, 1, v))
                return StopRead(s);
            if (v[0] == -1)
                return 0;
            if (!Ints(s, 3, v + 1) || !Reals(s, 3, x))
                return StopRead(s);
        } else {
            if (!Line(s))
                return StopRead(s);
            if (vdm_FileIsDelimiter(s.line))
                return 0;
            const char* rest = nullptr;
            // rest points past the four 10-wide fields. Dataset 15 has its 13-wide coordinates on
            // the same line, the others on the next line.
            if (vdm_FileScanInts(s.line, 10, 4, v, &rest) < 4)
                return StopRead(s);
            if (number == 15) {
                if (vdm_FileScanReals(rest, 13, 3, x) < 3)
                    return StopRead(s);
            } else {
                int converted = 0;
                if (vdm_FileReadRealLine(s.file, 3, x, &converted) || converted < 3)
                    return StopRead(s);
            }
        }
        // v[2] becomes the node's display system and v[3] its colour.
        if (const int code = AddNode(s.lib, v[0], v[2], v[3], x))
            return code;
    }
}

// ---------------------------------------------------------------- elements

// Room for n labels in the library's buffer.
bool LabelRoom(vdm_SDRCLib* lib, int n)
{
    // Grows only when n exceeds the capacity, and then by kLabelRoom more: capacity 0 and n = 20
    // give room for 1020 labels. On failure, lib->labels and labelcap are left unchanged.
    if (n <= lib->labelcap)
        return true;
    const std::int64_t want = static_cast<std::int64_t>(n) + kLabelRoom;
    int* grown = static_cast<int*>(vsy_ReallocArray(lib->labels, want, sizeof(int)));
    if (!grown)
        return false;
    lib->labels = grown;
    lib->labelcap = static_cast<int>(want);
    return true;
}

// Descriptors whose element record is followed by an extra beam record in datasets 780 and 2412.
// Descriptor 25 has one only in 2412.
bool HasBeamRecord(int number, int descriptor)
{
    const bool beam = descriptor == 11 || (descriptor >= 21 && descriptor <= 24) || descriptor == 31 ||
                      descriptor == 32;
    return beam || (number == 2412 && descriptor == 25);
}

// The nodes of a solid whose non-corner nodes may be missing, reordered and the missing
// ones left out.
struct ElementNodes
{
    int shape, maxi, maxj, maxk;
    int count;          // nodes in the kit's list
    const int* nodes;
};

// Same effect as Stop, but the message names the element id and its node count.
int ImproperNodes(vdm_SDRCLib* lib, int label, int count)
{
    lib->ierr = SYS_ERROR_FORMAT;
    vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Improper number of nodes, element= %d, nodes= %d", label, count);
    return SYS_ERROR_FORMAT;
}

// An element's labels (`count` of them in the buffer) into its kit topology and node list.
int AddElement(Scan& s, int label, int descriptor, int property, int material, int color, int count,
               int foreEnd)
{
    // Each element is added in file order at the next 1-based index. Its descriptor selects a
    // table row giving topology, kind, system and node map.
    vdm_SDRCLib* lib = s.lib;
    const vdm_SDRCElemRow* row = vdm_SDRCElemRowOf(descriptor);
    if (!row)
        return StopRead(s);
    const int index = lib->numelems + 1;
    const int id = label != 0 ? label : index;
    // Any planar row switches the whole model to 2-D. The planar kind of the last such row is
    // kept.
    if (row->planar != 0) {
        lib->dimension = 2;
        lib->planarkind = row->planar;
    }
    int shape = row->shape, maxi = row->maxi, maxj = row->maxj, maxk = row->maxk, map = row->map;
    int nnodes = 0;
    // Point rows with no fixed size take their size from the record: a count of 5 gives maxi 5 and
    // five nodes.
    if (shape == VIS_SHAPE_POINT && maxi == 0) {
        nnodes = count;
        maxi = count;
    } else {
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &nnodes);
    }
    // The record must list every node of its topology.
    if (nnodes < 1 || count < nnodes)
        return ImproperNodes(lib, id, count);
    int* labels = lib->labels;
    if (row->kind == VDM_SDRCELEM_SHELL)
        lib->shellseen = 1;
    // A two-node beam whose second label is 0 is stored as a single-node point. The check above
    // guarantees that labels[1] was read.
    if (row->kind == VDM_SDRCELEM_BEAM && nnodes == 2 && labels[1] == 0) {
        shape = VIS_SHAPE_POINT;
        maxi = 1;
        nnodes = 1;
    }
    // Solid shapes: the number of absent labels (zero or negative) lets vdm_SDRCLib_ElemMap choose
    // a different node map.
    if (shape >= VIS_SHAPE_TET && shape <= VIS_SHAPE_HEX) {
        int missing = 0;
        for (int k = 0; k < nnodes; ++k)
            missing += labels[k] <= 0;
        map = vdm_SDRCLib_ElemMap(lib, row, shape, maxi, missing > 0);
    }
    int ordered[kMaxShapeNodes];
    const int* nodes = labels;
    if (shape != VIS_SHAPE_POINT) {
        // Reorders the file's labels into the kit's node order for this shape and map. Points keep
        // the file order.
        vdm_ConnMapApply(lib->connmap, nnodes, shape, map, labels, ordered);
        nodes = ordered;
        // Missing midside nodes of quadratic solids and shells leave the list and mark
        // their edge.
        if ((row->kind == VDM_SDRCELEM_SOLID || row->kind == VDM_SDRCELEM_SHELL) && maxi == 3 && maxk == 0) {
            int corners = 0;
            vis_ShapeNumCorn(shape, 0, &corners);
            int kept = corners;
            for (int k = 0; corners + k < nnodes; ++k) {
                const int node = ordered[corners + k];
                if (node <= 0)
                    maxj |= 1 << (16 + k);
                else
                    ordered[kept++] = node;
            }
        }
    }
    vis_Connect* c = lib->connect;
    vis_ConnectSetTopology(c, index, shape, maxi, maxj, maxk);
    vis_ConnectSetElemNode(c, index, nodes);
    vis_ConnectSetElemAssoc(c, kAssocKind, index, row->kind);
    // Negative material ids are stored as 0.
    vis_ConnectSetElemAssoc(c, kAssocMaterial, index, material < 0 ? 0 : material);
    vis_ConnectSetElemAssoc(c, kAssocProperty, index, property);
    // The property id serves as both the property and the part association.
    vis_ConnectSetElemAssoc(c, kAssocPart, index, property);
    vis_ConnectSetElemAssoc(c, kAssocCsys, index, row->csys);
    vis_ConnectSetElemAssoc(c, kAssocColor, index, color);
    vis_ConnectSetElemAssoc(c, kAssocDescriptor, index, descriptor);
    vis_ConnectSetElemAssoc(c, kAssocUserId, index, id);
    // Set only when a beam record was read for this element.
    if (foreEnd >= 0)
        vis_ConnectSetElemAssoc(c, kAssocForeEnd, index, foreEnd);
    if (lib->dimension == 2)
        vis_ConnectSetElemAssoc(c, kAssocTwoD, index, row->planar);
    vis_IdTranSetId(lib->elemids, index, id);
    if (const int code = Stored(lib, lib->elemids, "Element"))
        return code;
    lib->numelems = index;
    // Label 0 never raises the maximum element id; these maxima are kept for later use by the
    // property code.
    if (label > lib->maxelemid)
        lib->maxelemid = label;
    if (property > lib->maxpropid)
        lib->maxpropid = property;
    return 0;
}

// The node labels of an element: eight to a line, or integers in the binary form.
int ReadLabels(Scan& s, int label, int count)
{
    // No element has more nodes than the kit holds; every label takes four bytes of a
    // binary file and every line of eight at least one byte of a text file: a count the
    // rest of the file cannot hold ends it before the buffer grows.
    if (count < 0 || count > VIS_CONNECT_MAXNODES)
        return ImproperNodes(s.lib, label, count);
    // Smallest size the labels can occupy: 20 labels need 80 bytes in binary, or 3 lines of at
    // least one byte each in text.
    const std::int64_t need = s.binary ? 4 * static_cast<std::int64_t>(count)
                                       : (static_cast<std::int64_t>(count) + kLabelsPerLine - 1) / kLabelsPerLine;
    if (need > Remaining(s))
        return StopRead(s);
    if (!LabelRoom(s.lib, count))
        return Stop(s.lib, SYS_ERROR_MEMORY, "Element node labels");
    int* labels = s.lib->labels;
    if (s.binary)
        return Ints(s, count, labels) ? 0 : StopRead(s);
    // Lines of eight with the remainder last, so 20 labels are read as 8, 8 and 4. A delimiter
    // inside the labels is a read error.
    for (int done = 0; done < count;) {
        const int n = count - done < kLabelsPerLine ? count - done : kLabelsPerLine;
        if (!Line(s) || vdm_FileIsDelimiter(s.line) || vdm_FileScanInts(s.line, 10, n, labels + done) < n)
            return StopRead(s);
        done += n;
    }
    return 0;
}

// Datasets 71, 780 and 2412 up to their closing record.
int ReadElements(Scan& s, int number)
{
    // The fixed fields of 2412 keep their value where a field is blank.
    int fixed[6] = {0, 0, 0, 0, 0, 0};
    for (;;) {
        int label = 0, descriptor = 0, property = 0, material = 0, color = 0, count = 0;
        // Binary 2412 records are six integers: label, descriptor, property, material, colour,
        // node count. Label -1 ends the dataset.
        if (s.binary && number == 2412) {
            int v[6];
            if (!Ints(s, 1, v))
                return StopRead(s);
            if (v[0] == -1)
                return 0;
            if (!Ints(s, 5, v + 1))
                return StopRead(s);
            label = v[0], descriptor = v[1], property = v[2], material = v[3], color = v[4], count = v[5];
        } else {
            if (!Line(s))
                return StopRead(s);
            if (vdm_FileIsDelimiter(s.line))
                return 0;
            int v[8];
            // Dataset 71 takes its fields from columns 0 and 2–6 of seven; 780 from columns 0, 1,
            // 3, 5, 6 and 7 of eight.
            if (number == 71) {
                if (vdm_FileScanInts(s.line, 10, 7, v) < 7)
                    return StopRead(s);
                label = v[0], descriptor = v[2], property = v[3], material = v[4], color = v[5], count = v[6];
            } else if (number == 780) {
                if (vdm_FileScanInts(s.line, 10, 8, v) < 8)
                    return StopRead(s);
                label = v[0], descriptor = v[1], property = v[3], material = v[5], color = v[6], count = v[7];
            } else {
                for (int k = 0; k < 6; ++k)
                    vdm_FileFixedField(s.line, 10 * k, 10, &fixed[k]);
                label = fixed[0], descriptor = fixed[1], property = fixed[2], material = fixed[3];
                color = fixed[4], count = fixed[5];
            }
        }
        // -1 means no fore-end section, so none is stored.
        int foreEnd = -1;
        // Dataset 71 never has a beam record.
        if (number != 71 && HasBeamRecord(number, descriptor)) {
            // 780: orientation node, -, fore-end section, -, aft-end section;
            // 2412: orientation node, fore-end section, aft-end section.
            int beam[5] = {0, 0, 0, 0, 0};
            const int fields = number == 780 ? 5 : 3;
            if (s.binary && number == 2412) {
                if (!Ints(s, 3, beam))
                    return StopRead(s);
            } else if (!Line(s) || vdm_FileScanInts(s.line, 10, fields, beam) < fields) {
                return StopRead(s);
            }
            foreEnd = number == 780 ? beam[2] : beam[1];
        }
        // An oversized descriptor stops the scan before its labels are read.
        if (descriptor > VDM_SDRCELEM_MAXDESCRIPTOR)
            return StopRead(s);
        if (const int code = ReadLabels(s, label, count))
            return code;
        if (const int code = AddElement(s, label, descriptor, property, material, color, count, foreEnd))
            return code;
    }
}

// ---------------------------------------------------------------- coordinate systems

// The system of a label in the table, made at its first use.
vis_CoordSys* SystemOf(vdm_SDRCLib* lib, int label)
{
    // Systems are keyed by their file label. A label defined again gets the same object, which is
    // defined once more.
    void* value = nullptr;
    vsy_HashTableLookup(lib->coordsys, label, &value);
    if (value)
        return static_cast<vis_CoordSys*>(value);
    vis_CoordSys* cs = vis_CoordSysBegin();
    if (!cs)
        return nullptr;
    // If insertion fails the new system is ended, and nothing is counted.
    if (!vdm_SDRCLib_TableInsert(lib->coordsys, label, cs)) {
        vis_CoordSysEnd(cs);
        return nullptr;
    }
    vis_CoordSysSetId(cs, label);
    // The system is linked to the table that holds all systems of the file.
    vis_CoordSysSetObject(cs, VIS_OBJ_HASHTABLE, lib->coordsys);
    ++lib->numcoordsys;
    return cs;
}

// Kit type (universal type + 1: rectangular, cylindrical, spherical) of a new definition.
int DefineSystem(Scan& s, int label, int type, vis_CoordSys** system)
{
    // Only universal types 0, 1 and 2 are accepted; any other value is a format error naming the
    // type.
    if (type < 0 || type > 2) {
        s.lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kOpen, SYS_ERROR_FORMAT, "Coordinate system type= %d", type);
        return SYS_ERROR_FORMAT;
    }
    vis_CoordSys* cs = SystemOf(s.lib, label);
    if (!cs)
        return Stop(s.lib, SYS_ERROR_MEMORY, "Coordinate system");
    vis_CoordSysDef(cs, type + 1);
    *system = cs;
    return 0;
}

// Dataset 18: origin, a point on the x axis and a point in the x-z plane, given in the
// reference system.
int ReadCoordSys18(Scan& s)
{
    for (;;) {
        if (!Line(s))
            return StopRead(s);
        if (vdm_FileIsDelimiter(s.line))
            return 0;
        int v[5] = {0, 0, 0, 0, 0};
        // Label, type and reference system are required; the other two fields may be missing.
        if (vdm_FileScanInts(s.line, 10, 5, v) < 3)
            return StopRead(s);
        double p[9] = {};
        // The first line after the label record is skipped. The next holds origin and x-axis point
        // (six reals), and the third the x-z plane point.
        if (!Line(s) || !Line(s) || vdm_FileScanReals(s.line, 13, 6, p) < 6 || !Line(s) ||
            vdm_FileScanReals(s.line, 13, 3, p + 6) < 3)
            return StopRead(s);
        // Read as single-precision reals.
        for (double& value : p)
            value = static_cast<float>(value);
        vis_CoordSys* cs = nullptr;
        if (const int code = DefineSystem(s, v[0], v[1], &cs))
            return code;
        // v[2] is the system these points are given in.
        vis_CoordSysSetCoordsdv(cs, 1, p, v[2]);
    }
}

// Dataset 2420: direction cosines by rows and the origin.
int ReadCoordSys2420(Scan& s)
{
    // Before the systems: in binary, an integer and an 80-character name, both discarded; in text,
    // two lines skipped.
    char name[VDM_FILE_TEXTCHARS + 1];
    if (s.binary) {
        int part = 0;
        if (!Ints(s, 1, &part) || !Text(s, 80, name))
            return StopRead(s);
    } else if (vdm_FileSkipLines(s.file, 2)) {
        return StopRead(s);
    }
    // Each system: label, type and one more integer, a name (skipped in text), then twelve reals.
    // In text these are four lines of three: the three rows of direction cosines, then the origin.
    for (;;) {
        int v[3] = {0, 0, 0};
        double rows[12] = {};
        if (s.binary) {
            if (!Ints(s, 1, v))
                return StopRead(s);
            if (v[0] == -1)
                return 0;
            if (!Ints(s, 2, v + 1) || !Text(s, 80, name) || !Reals(s, 12, rows))
                return StopRead(s);
        } else {
            if (!Line(s))
                return StopRead(s);
            if (vdm_FileIsDelimiter(s.line))
                return 0;
            if (vdm_FileScanInts(s.line, 10, 3, v) < 2 || vdm_FileSkipLines(s.file, 1))
                return StopRead(s);
            for (int r = 0; r < 4; ++r) {
                int converted = 0;
                if (vdm_FileReadRealLine(s.file, 3, rows + 3 * r, &converted) || converted < 3)
                    return StopRead(s);
            }
        }
        vis_CoordSys* cs = nullptr;
        if (const int code = DefineSystem(s, v[0], v[1], &cs))
            return code;
        // The origin is the last three reals, rows + 9; the vectors are the first nine.
        vis_CoordSysSetOriginVectorsdv(cs, rows + 9, rows);
        if (const int code = vsy_ObjectError(cs))
            return Stop(s.lib, code, "Coordinate system");
    }
}

// ---------------------------------------------------------------- header, units, colours

int ReadHeader(Scan& s)
{
    // Both forms fill the library's name, description, program, date, time and version, then copy
    // them into the global properties.
    vdm_SDRCLib* lib = s.lib;
    if (s.binary) {
        char text[VDM_FILE_TEXTCHARS + 1];
        int ints[5];
        // Fields not kept are read into the scratch text buffer so the reads stay aligned with the
        // record.
        if (!Text(s, 80, text) || !Text(s, 80, lib->modelname) || !Text(s, 80, lib->description) ||
            !Text(s, 10, text) || !Text(s, 10, text) || !Ints(s, 3, ints) || !Text(s, 10, text) ||
            !Text(s, 10, text) || !Text(s, 80, lib->program) || !Text(s, 10, lib->date) || !Text(s, 10, lib->time) ||
            !Ints(s, 5, ints))
            return StopRead(s);
        // In binary, the version text is the release number printed as an integer: release 6 gives
        // "6".
        lib->release = ints[0];
        lib->versionnum = ints[1];
        std::snprintf(lib->version, sizeof lib->version, "%d", lib->release);
        // The durability flag changes solid node maps in vdm_SDRCLib_ElemMap for bud files.
        if (StartsWith(lib->program, "NXAdvancedDurability"))
            lib->durability = 1;
        for (char* t : {lib->modelname, lib->description, lib->program, lib->date, lib->time})
            vsy_StringTrimBlankNull(t, static_cast<int>(std::strlen(t)));
        // One further integer closes the binary header and is not kept.
        if (!Ints(s, 1, ints))
            return StopRead(s);
    } else {
        // Text header lines, in order: model name, description, creator, two skipped lines,
        // program, then a line of date, time and version.
        char creator[81];
        if (!Line(s))
            return StopRead(s);
        LineText(s.line, lib->modelname, 80);
        if (!Line(s))
            return StopRead(s);
        LineText(s.line, lib->description, 80);
        if (!Line(s))
            return StopRead(s);
        LineText(s.line, creator, 80);
        // A creator beginning "Actran" marks the file as acoustic.
        if (StartsWith(creator, "Actran"))
            lib->acoustic = 1;
        if (vdm_FileSkipLines(s.file, 2) || !Line(s))
            return StopRead(s);
        LineText(s.line, lib->program, 80);
        if (!Line(s))
            return StopRead(s);
        Field(s.line, 0, 10, lib->date, sizeof lib->date);
        Field(s.line, 10, 10, lib->time, sizeof lib->time);
        Field(s.line, 20, 5, lib->version, sizeof lib->version);
        // Release and version number are parsed only when the line reaches columns 20 and 25.
        const int length = static_cast<int>(std::strlen(s.line));
        if (length > 20)
            vdm_FileScanInts(s.line + 20, 32, 1, &lib->release);
        if (length > 25)
            vdm_FileScanInts(s.line + 25, 32, 1, &lib->versionnum);
        // The text header consumes its closing delimiter here, so the scan loop does not skip it
        // again.
        if (const int code = SkipRest(s))
            return code;
    }
    // Header strings go into the global properties object, which is defined in the library at end
    // of model.
    vis_GPropSetValuec(lib->gprop, 3, lib->modelname);
    vis_GPropSetValuec(lib->gprop, 5, lib->program);
    vis_GPropSetValuec(lib->gprop, 6, lib->version);
    vis_GPropSetValuec(lib->gprop, 7, lib->time);
    vis_GPropSetValuec(lib->gprop, 8, lib->date);
    if (const int code = vsy_ObjectError(lib->gprop))
        return Stop(lib, code, "Header");
    return 0;
}

bool Near(double a, double b, double relative)
{
    // Relative to b: when b is 0, only an exact 0 matches.
    return std::fabs(a - b) <= relative * std::fabs(b);
}

// The first unit of the codes whose SI factor is the value to a relative 2e-7; the fallback
// when none is.
template <int N>
int MatchingUnit(vis_Units* units, int type, const int (&codes)[N], double value, int fallback)
{
    // Codes are tried in the order given, and the first whose SI factor matches wins.
    for (int code : codes) {
        double si = 0.0;
        vis_UnitsGetSIFactor(units, type, code, &si);
        if (Near(si, value, 2e-7))
            return code;
    }
    return fallback;
}

// Dataset 164: the units of lengths, forces and temperatures.
int ReadUnits(Scan& s)
{
    vdm_SDRCLib* lib = s.lib;
    // These defaults stand when a text record leaves its fields out: mode 2, factors 1, 1, 1 and
    // offset 0.
    int code = 0, mode = 2;
    double f[4] = {1.0, 1.0, 1.0, 0.0}; // length, force, temperature factors, temperature offset
    if (s.binary) {
        char text[VDM_FILE_TEXTCHARS + 1];
        int last = 0;
        if (!Ints(s, 1, &code) || !Text(s, 20, text) || !Ints(s, 1, &mode) || !Reals(s, 4, f) || !Ints(s, 1, &last))
            return StopRead(s);
    } else {
        int converted = 0;
        if (!Line(s))
            return StopRead(s);
        vdm_FileFixedField(s.line, 0, 10, &code);
        if (static_cast<int>(std::strlen(s.line)) > 30)
            vdm_FileScanInts(s.line + 30, 10, 1, &mode);
        // Three reals on one line (length, force, temperature factors), then the temperature
        // offset on the next.
        if (vdm_FileReadRealLine(s.file, 3, f, &converted) || vdm_FileReadRealLine(s.file, 1, f + 3, &converted))
            return StopRead(s);
        if (const int failed = SkipRest(s))
            return failed;
    }
    // A units code outside 1..10 leaves the library without a units object for this dataset.
    if (code < 1 || code > 10)
        return 0;
    if (!lib->units) {
        lib->units = vis_UnitsBegin();
        if (!lib->units)
            return Stop(lib, SYS_ERROR_MEMORY, "Units");
    }
    // Indexed by code - 1. The value 11 sends the length through the search below.
    static const int kLengthOfCode[10] = {1, 9, 1, 9, 3, 2, 8, 3, 11, 3};
    // Units the kit accepts as conversion units, searched for a user-defined length.
    static const int kLengths[] = {1, 2, 3, 4, 8, 9};
    static const int kForces[] = {101, 102, 103, 104, 105, 106, 107, 108};
    // The factors are inverted: f[0] = 1000 gives a length factor of 0.001. With f[1] = 1, force
    // is 1000 / 1 = 1000. A zero factor gives 0.
    const double length = f[0] != 0.0 ? 1.0 / f[0] : 0.0;
    const double force = f[1] != 0.0 ? f[0] / f[1] : 0.0;
    vis_Units* u = lib->units;
    int lengthUnit = kLengthOfCode[code - 1];
    if (lengthUnit == 11)
        lengthUnit = MatchingUnit(u, VIS_UNITS_LENGTH, kLengths, length, 11);
    // The force unit is searched among the kForces codes, with 109 when none matches, and is set
    // under the kit's mass type.
    const int forceUnit = MatchingUnit(u, VIS_UNITS_MASS, kForces, force, 109);
    int temperatureUnit = 0;
    // Mode 2 chooses the temperature unit by how close the offset is to 273.15. Otherwise it
    // chooses by whether the factor is 1.
    if (mode == 2)
        temperatureUnit = std::fabs(f[3] - 273.15) <= 5.463e-5 ? 302 : 304;
    else
        temperatureUnit = std::fabs(f[2] - 1.0) <= 2e-7 ? 301 : 303;
    // Base units are fixed; only the conversion units and factors depend on the dataset.
    vis_UnitsSetBase(u, VIS_UNITS_LENGTH, 1);
    vis_UnitsSetBase(u, VIS_UNITS_MASS, 101);
    vis_UnitsSetBase(u, VIS_UNITS_TEMPERATURE, 301);
    vis_UnitsSetConv(u, VIS_UNITS_LENGTH, lengthUnit);
    vis_UnitsSetConv(u, VIS_UNITS_MASS, forceUnit);
    vis_UnitsSetConv(u, VIS_UNITS_TEMPERATURE, temperatureUnit);
    vis_UnitsSetFactor(u, VIS_UNITS_LENGTH, length);
    vis_UnitsSetFactor(u, VIS_UNITS_MASS, force);
    vis_UnitsSetFactor(u, VIS_UNITS_TEMPERATURE, f[2]);
    vis_UnitsSetFactor(u, VIS_UNITS_TEMPERATURE_OFFSET, f[3]);
    if (const int failed = vsy_ObjectError(u))
        return Stop(lib, failed, "Units");
    return 0;
}

// Dataset 436: one colour of the 16-colour table.
int ReadColors(Scan& s)
{
    vdm_SDRCLib* lib = s.lib;
    // The first colour dataset creates a location record for the colour-map dataset and defines it
    // in the library. Later 436 datasets only fill entries.
    if (!lib->colormapflag) {
        vdm_SDRCLoc* loc = static_cast<vdm_SDRCLoc*>(vsy_Malloc(sizeof(vdm_SDRCLoc)));
        if (!loc)
            return Stop(lib, SYS_ERROR_MEMORY, "Color map");
        *loc = vdm_SDRCLoc{};
        loc->position = s.position;
        loc->kind = VDM_SDRCLIB_READ_COLORMAP;
        loc->number = 436;
        vdm_Dataset* dataset = nullptr;
        vdm_LibraryDefOne(lib->library, VDM_SDRCLIB_READ_COLORMAP, "COLORMAP.T", 3 * VDM_SDRCLIB_COLORS, 3,
                          VDM_SDRCLIB_COLORS, SYS_FLOAT, &dataset);
        if (!dataset) {
            vsy_Free(loc);
            const int code = vsy_ObjectError(lib->library);
            return Stop(lib, code ? code : SYS_ERROR_MEMORY, "Color map");
        }
        // The location record now belongs to the dataset through its user pointer; on failure
        // above it is freed here instead.
        vdm_DatasetSetUserPtr(dataset, loc);
        // Entries no 436 dataset sets stay zero.
        std::memset(lib->colormap, 0, sizeof lib->colormap);
        lib->colormapflag = 1;
    }
    int index = -1;
    double rgb[3] = {0.0, 0.0, 0.0};
    if (!Line(s) || vdm_FileScanInts(s.line, 10, 1, &index) < 1 || !Line(s) ||
        vdm_FileScanReals(s.line, 13, 3, rgb) < 3)
        return StopRead(s);
    // Indices outside the table are read but ignored.
    if (index >= 0 && index < VDM_SDRCLIB_COLORS)
        for (int k = 0; k < 3; ++k)
            lib->colormap[3 * index + k] = static_cast<float>(rgb[k]);
    // In a binary file the scan loop moves to the dataset's end itself.
    return s.binary ? 0 : SkipRest(s);
}

// ---------------------------------------------------------------- groups

// The group of a number in a table, made at its first member.
vis_IdTran* GroupOf(vdm_SDRCLib* lib, bool elements, int number, const char* name)
{
    // Node groups and element groups are kept in separate tables, keyed by group number.
    vsy_HashTable* table = elements ? lib->elemgroups : lib->nodegroups;
    void* value = nullptr;
    vsy_HashTableLookup(table, number, &value);
    if (value)
        return static_cast<vis_IdTran*>(value);
    vis_IdTran* group = vis_IdTranBegin();
    if (!group)
        return nullptr;
    // On failed insertion the new group is ended and nothing is counted.
    if (!vdm_SDRCLib_TableInsert(table, number, group)) {
        vis_IdTranEnd(group);
        return nullptr;
    }
    vis_IdTranSetName(group, name);
    vis_IdTranSetEntType(group, elements ? 4 : 1, 0);
    vis_IdTranSetIdent(group, number);
    ++(elements ? lib->numelemgroups : lib->numnodegroups);
    return group;
}

int AddMember(Scan& s, int number, const char* name, int type, int tag)
{
    // Only entry types 7 (node) and 8 (element) become members; any other type is passed over
    // without error.
    if (type != 7 && type != 8)
        return 0;
    vis_IdTran* group = GroupOf(s.lib, type == 8, number, name);
    if (!group)
        return Stop(s.lib, SYS_ERROR_MEMORY, "Permanent group");
    vis_IdTranAddId(group, tag);
    if (const int code = vsy_ObjectError(group))
        return Stop(s.lib, code, "Permanent group");
    return 0;
}

// Datasets 752 and 2417, 2429, 2430, 2432, 2435, 2452, 2467, 2477: permanent groups of
// nodes and elements.
int ReadGroups(Scan& s, int number)
{
    // Datasets 752 and 2417 are read as text even in a binary file.
    const bool text = !s.binary || number == 752 || number == 2417;
    // The member count is always the last header field: sixth, seventh or eighth.
    const int headerFields = number == 752 ? 6 : number == 2417 ? 7 : 8;
    // Entries of (type, tag) or (type, tag, -, -), per line.
    const bool wide = number == 2435 || number == 2452 || number == 2467 || number == 2477;
    // Narrow datasets hold four (type, tag) pairs per line. Wide ones hold two entries of four
    // fields, of which only the first two are used.
    const int perLine = wide ? 2 : 4;
    const int fields = wide ? 4 : 2;
    for (;;) {
        int h[8] = {0, 0, 0, 0, 0, 0, 0, 0};
        char name[VDM_FILE_TEXTCHARS + 1] = "";
        if (text) {
            if (!Line(s))
                return StopRead(s);
            if (vdm_FileIsDelimiter(s.line))
                return 0;
            if (vdm_FileScanInts(s.line, 10, headerFields, h) < headerFields)
                return Stop(s.lib, SYS_ERROR_FORMAT, "Read Permanent group");
            if (!Line(s))
                return StopRead(s);
            LineText(s.line, name, 80);
        } else {
            if (!Ints(s, 1, h))
                return StopRead(s);
            if (h[0] == -1)
                return 0;
            if (!Ints(s, 7, h + 1) || !Text(s, 40, name))
                return StopRead(s);
            // Binary headers are eight integers and a 40-character name.
            vsy_StringTrimBlankNull(name, static_cast<int>(std::strlen(name)));
        }
        const int group = h[0];
        const int count = h[headerFields - 1];
        for (int done = 0; done < count;) {
            // Nine narrow members are read as lines of 4, 4 and 1.
            const int n = count - done < perLine ? count - done : perLine;
            int v[8] = {0, 0, 0, 0, 0, 0, 0, 0};
            if (text) {
                if (!Line(s) || vdm_FileIsDelimiter(s.line) || vdm_FileScanInts(s.line, 10, n * fields, v) < n * fields)
                    return StopRead(s);
            } else if (!Ints(s, n * fields, v)) {
                return StopRead(s);
            }
            for (int k = 0; k < n; ++k)
                if (const int code = AddMember(s, group, name, v[fields * k], v[fields * k + 1]))
                    return code;
            done += n;
        }
    }
}

// ---------------------------------------------------------------- end of model

} // namespace

// 1-based permutations that turn an inverted solid over: node k of the new list is old node
// perm[k]. kHex8 swaps the bottom and top faces. Node counts with no table give null.
const int* vdm_SDRCLib_FlipOf(int shape, int maxk, int n)
{
    static const int kTet4[] = {1, 3, 2, 4};
    static const int kTet10[] = {1, 3, 2, 4, 7, 6, 5, 8, 10, 9};
    static const int kWed6[] = {4, 5, 6, 1, 2, 3};
    static const int kWed15[] = {4, 5, 6, 1, 2, 3, 10, 11, 12, 7, 8, 9, 13, 14, 15};
    static const int kHex8[] = {5, 6, 7, 8, 1, 2, 3, 4};
    static const int kHex20[] = {5, 6, 7, 8, 1, 2, 3, 4, 13, 14, 15, 16, 9, 10, 11, 12, 17, 18, 19, 20};
    // Layered forms list their base face layer by layer: the two layers change places.
    static const int kWedLayers12[] = {7, 8, 9, 10, 11, 12, 1, 2, 3, 4, 5, 6};
    static const int kHexLayers16[] = {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8};
    switch (shape) {
    // Only 4- and 10-node tets have a table; other counts give null.
    case VIS_SHAPE_TET: return n == 4 ? kTet4 : n == 10 ? kTet10 : nullptr;
    case VIS_SHAPE_WED:
        if (maxk == 2)
            return n == 12 ? kWedLayers12 : nullptr;
        return n == 6 ? kWed6 : n == 15 ? kWed15 : nullptr;
    case VIS_SHAPE_HEX:
        if (maxk == 2)
            return n == 16 ? kHexLayers16 : nullptr;
        return n == 8 ? kHex8 : n == 20 ? kHex20 : nullptr;
    default: return nullptr;
    }
}

int vdm_SDRCLib_ElemMap(const vdm_SDRCLib* lib, const vdm_SDRCElemRow* row, int shape, int maxi, bool missing)
{
    // Non-solid rows keep the row's map.
    int map = row->map;
    if (shape < VIS_SHAPE_TET || shape > VIS_SHAPE_HEX)
        return map;
    // Solids with missing nodes use a map chosen by shape alone.
    if (missing)
        map = shape == VIS_SHAPE_TET ? 2 : shape == VIS_SHAPE_PYR ? 1 : 5;
    // For bud files the choice below replaces the one above. Durability files depend on shape and
    // order; others change only quadratic tets.
    if (lib->bud) {
        if (lib->durability) {
            if (shape == VIS_SHAPE_TET)
                map = maxi == 3 ? 2 : 3;
            else if (shape == VIS_SHAPE_WED || shape == VIS_SHAPE_HEX)
                map = maxi == 3 ? 5 : 6;
        } else if (shape == VIS_SHAPE_TET && maxi == 3) {
            map = 4;
        }
    }
    return map;
}

namespace {

// Solids whose Jacobian at the centre is negative get their nodes reordered and a flip
// flag. The derivatives at the centre are those of the last topology met, kept.
int FlipInvertedSolids(vdm_SDRCLib* lib, bool flags)
{
    vis_Connect* c = lib->connect;
    const int numelem = lib->numelems;
    // One byte per element, at least one byte, all zero, owned by this library so ResetModel frees
    // it.
    if (flags) {
        lib->flipflags = static_cast<unsigned char*>(vsy_MallocArray(numelem > 0 ? numelem : 1, 1));
        if (!lib->flipflags)
            return Stop(lib, SYS_ERROR_MEMORY, "Element flip flags");
        lib->ownflipflags = 1;
        std::memset(lib->flipflags, 0, static_cast<std::size_t>(numelem > 0 ? numelem : 1));
    }
    int last[4] = {-1, -1, -1, -1};
    int n = 0;
    double D[3 * kMaxShapeNodes];
    double x[3 * kMaxShapeNodes];
    int nodes[kMaxShapeNodes];
    for (int e = 1; e <= numelem; ++e) {
        int shape = 0, maxi = 0, maxj = 0, maxk = 0;
        vis_ConnectTopology(c, e, &shape, &maxi, &maxj, &maxk);
        // Skips non-solids, solids with missing midside nodes (bits above 16 of maxj), and orders
        // other than 0, 2 and 3.
        if (shape < VIS_SHAPE_TET || shape > VIS_SHAPE_HEX || (maxj >> 16) != 0 || !(maxi == 0 || maxi == 2 || maxi == 3))
            continue;
        // Derivatives at the shape centre are recomputed only when the topology differs from the
        // previous element's, so a run of 8-node hexes computes them once.
        if (shape != last[0] || maxi != last[1] || maxj != last[2] || maxk != last[3]) {
            double centre[3] = {0.0, 0.0, 0.0};
            vis_ShapeCenterdv(shape, centre);
            n = vis_ShapeFun3Ddv(2, shape, maxi, maxj, maxk, centre, nullptr, D);
            last[0] = shape, last[1] = maxi, last[2] = maxj, last[3] = maxk;
        }
        int count = 0;
        vis_ConnectNumElemNode(c, e, &count);
        // An element whose stored node count differs from the shape function count is left alone.
        if (n <= 0 || n > kMaxShapeNodes || count != n)
            continue;
        vis_ConnectElemNode(c, e, &count, nodes);
        vis_ConnectCoordsdv(c, n, nodes, x);
        double rows[9], det = 0.0;
        vis_ShapeJacSoliddv(n, D, x, rows);
        vis_JacInvSoliddv(1, rows, nullptr, &det);
        // Only a strictly negative Jacobian determinant at the centre counts; zero or a NaN skips
        // the element.
        if (!(det < 0.0))
            continue;
        // With a permutation the nodes are rewritten. A pyramid without one is still flagged;
        // other shapes without a table are neither changed nor flagged.
        if (const int* perm = vdm_SDRCLib_FlipOf(shape, maxk, n)) {
            int flipped[kMaxShapeNodes];
            for (int k = 0; k < n; ++k)
                flipped[k] = nodes[perm[k] - 1];
            vis_ConnectSetElemNode(c, e, flipped);
        } else if (shape != VIS_SHAPE_PYR) {
            continue;
        }
        if (flags)
            lib->flipflags[e - 1] = 1;
    }
    // Connectivity errors from the rewrites are checked once, after all elements.
    if (const int code = vis_ConnectError(c))
        return Stop(lib, code, "Element flip");
    return 0;
}

// The systems that depend on others are resolved once the whole file's systems are known;
// a system whose reference never resolves is reported.
int ResolveSystems(vdm_SDRCLib* lib)
{
    int status = 0;
    // Dependent systems are resolved against the node ids and grid functions. A nonzero status
    // leads to a report for each unresolved system.
    vdm_ConnectResolveCoordSys(lib->coordsys, lib->nodeids, lib->gridfun, &status);
    if (status == 0)
        return 0;
    // Walks the table in order until a null value. Every unresolved system is reported with its
    // label before lib->ierr is returned.
    vsy_HashTableInitIterOrder(lib->coordsys);
    for (;;) {
        int key = 0;
        void* value = nullptr;
        vsy_HashTableNextIter(lib->coordsys, &key, &value);
        if (!value)
            return lib->ierr;
        vis_CoordSys* cs = static_cast<vis_CoordSys*>(value);
        vsy_ObjectError(cs); // reported by the system itself
        if (!cs->resolved) {
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReportf(kOpen, SYS_ERROR_OPERATION, "Coordinate system not resolved, id= %d", key);
        }
    }
}

int TakeLibraryError(vdm_SDRCLib* lib)
{
    // Moves the library object's error into lib->ierr so the open fails with it.
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    return 0;
}

int EndOfModel(vdm_SDRCLib* lib)
{
    // A model needs both nodes and elements; a file with neither still fails here.
    if (lib->numnodes == 0 || lib->numelems == 0)
        return Stop(lib, SYS_ERROR_OPERATION, "No nodes or elements defined");
    int elem = 0, nodeid = 0;
    // Element node labels become node indices. The first undefined label is reported with its
    // element and returned.
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kOpen);
        return lib->ierr;
    }
    // Runs after the mapping, because the Jacobian needs coordinates looked up by node index.
    if (const int code = FlipInvertedSolids(lib, true))
        return code;
    if (const int code = vdm_SDRCLib_FinishProps(lib))
        return code;
    if (const int code = ResolveSystems(lib))
        return code;
    // Definitions go into the library only after properties and systems are finished. The
    // library's error is checked after the model definitions and again after the sets.
    vdm_LibraryDefCoordSys(lib->coordsys, lib->library, lib->doubleprec);
    // A 2-D model with both shells and thickness seen gets kElemFlagsShell2D, and the property
    // flags are ORed in.
    int elemflags = lib->dimension == 2 ? kElemFlags2D : kElemFlags3D;
    if (lib->shellseen && lib->thicknessseen)
        elemflags = lib->dimension == 2 ? kElemFlagsShell2D : kElemFlagsShell3D;
    elemflags |= vdm_SDRCLib_PropElemFlags(lib);
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags, elemflags);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (lib->units)
        vdm_LibraryDefUnits(lib->units, lib->library);
    vdm_SDRCLib_DefineProps(lib);
    if (const int code = TakeLibraryError(lib))
        return code;
    // Group members are stored as user ids and are changed to indices before the sets are defined.
    if (const int code = vdm_SetTableToIndex(lib->nodegroups, lib->nodeids))
        return Stop(lib, code, "Permanent group");
    vdm_LibraryDefSet(lib->nodegroups, lib->library, kNodeSetId);
    if (const int code = vdm_SetTableToIndex(lib->elemgroups, lib->elemids))
        return Stop(lib, code, "Permanent group");
    vdm_LibraryDefSet(lib->elemgroups, lib->library, kElemSetId);
    if (const int code = TakeLibraryError(lib))
        return code;
    lib->openstate = VDM_SDRCLIB_STATE_COMPLETE;
    return 0;
}

// ---------------------------------------------------------------- the scan

// Model state of an earlier open is forgotten before a file is scanned.
void ResetModel(vdm_SDRCLib* lib)
{
    // The file's binary, bud and byte-swap flags are copied so later reads of the library follow
    // this file.
    lib->binary = lib->file->binary;
    lib->bud = lib->file->bud;
    lib->swap = lib->file->swap;
    lib->numnodes = 0;
    lib->numelems = 0;
    lib->dimension = 3;
    lib->numdof = 6;
    lib->discipline = 0;
    lib->analysistype = 0;
    lib->nonlinear = 0;
    lib->planarkind = 0;
    lib->shellseen = 0;
    lib->maxpropid = 0;
    lib->maxelemid = 0;
    lib->modelname[0] = lib->description[0] = lib->program[0] = '\0';
    lib->time[0] = lib->date[0] = lib->version[0] = '\0';
    lib->release = 0;
    lib->versionnum = 0;
    lib->acoustic = 0;
    lib->durability = 0;
    lib->colormapflag = 0;
    lib->thermal = 0;
    lib->acoustickind = 0;
    lib->engine = 0;
    lib->numtimetexts = 0;
    vsy_IntDictClear(lib->timetexts);
    vsy_IntDictClear(lib->indexednames);
    // Stored systems and groups are ended before their tables are cleared, not just dropped.
    vsy_HashTableForEach(lib->coordsys, EndCoordSys);
    vsy_HashTableClear(lib->coordsys);
    lib->numcoordsys = 0;
    vsy_HashTableForEach(lib->elemgroups, vdm_SDRCLib_EndGroup);
    vsy_HashTableClear(lib->elemgroups);
    vsy_HashTableForEach(lib->nodegroups, vdm_SDRCLib_EndGroup);
    vsy_HashTableClear(lib->nodegroups);
    vdm_SDRCLib_ClearProps(lib);
    lib->numelemgroups = 0;
    lib->numnodegroups = 0;
    vis_IdTranDef(lib->nodeids, 0);
    vis_IdTranDef(lib->elemids, 0);
    // Flip flags borrowed from a shared library are only let go, never freed.
    if (lib->ownflipflags)
        vsy_Free(lib->flipflags);
    lib->flipflags = nullptr;
    lib->ownflipflags = 0;
    lib->openstate = VDM_SDRCLIB_STATE_OPENING;
}

// A given connectivity: its counts and user ids, and the flip flags of the shared library
// (or computed here).
int UseGivenConnect(vdm_SDRCLib* lib)
{
    // The given connectivity replaces reading nodes and elements: counts come from it, and ids
    // come from its user-id association, with 0 mapped to the index.
    vis_Connect* c = lib->givenconnect;
    lib->connect = c;
    vis_ConnectInq(c, &lib->numnodes, &lib->numelems);
    for (int pass = 0; pass < 2; ++pass) {
        const bool elements = pass == 1;
        const int n = elements ? lib->numelems : lib->numnodes;
        vis_IdTran* ids = elements ? lib->elemids : lib->nodeids;
        vis_IdTranDef(ids, n);
        for (int i = 1; i <= n; ++i) {
            int id = 0;
            if (elements)
                vis_ConnectElemAssoc(c, kAssocUserId, 1, &i, &id);
            else
                vis_ConnectNodeAssoc(c, kAssocUserId, 1, &i, &id);
            vis_IdTranSetId(ids, i, id != 0 ? id : i);
        }
        if (const int code = vsy_ObjectError(ids))
            return Stop(lib, code, "Ids");
    }
    // Flags of a shared library are borrowed and not owned. Otherwise the flip pass runs on the
    // given connectivity and owns its flags.
    if (lib->shared && lib->shared->flipflags) {
        lib->flipflags = lib->shared->flipflags;
        lib->ownflipflags = 0;
        return 0;
    }
    return FlipInvertedSolids(lib, true);
}

int SetUp(vdm_SDRCLib* lib)
{
    // Global properties are created first, so ReadHeader and EndOfModel always have an object to
    // fill.
    lib->gprop = vis_GPropBegin();
    if (!lib->gprop)
        return Stop(lib, SYS_ERROR_MEMORY, "Global property");
    vis_GPropSetValuei(lib->gprop, 2, VDM_SDRCLIB_TYPE);
    if (lib->givenconnect) {
        if (const int code = UseGivenConnect(lib))
            return code;
    } else {
        lib->connect = vis_ConnectBegin();
        if (!lib->connect)
            return Stop(lib, SYS_ERROR_MEMORY, "Connect");
        // Set before vis_ConnectDef when the library asked for double precision.
        if (lib->doubleprec)
            vis_ConnectPre(lib->connect, 4);
        vis_ConnectDef(lib->connect, 0, 0);
    }
    lib->gridfun = vis_GridFunBegin();
    if (!lib->gridfun)
        return Stop(lib, SYS_ERROR_MEMORY, "Grid functions");
    // The grid functions are attached to the connectivity; ResolveSystems uses them for dependent
    // systems.
    vis_ConnectGridFun(lib->connect, lib->gridfun);
    vdm_ConnMapSetFormat(lib->connmap, VDM_SDRCLIB_TYPE);
    if (const int code = vis_ConnectError(lib->connect))
        return Stop(lib, code, "Connect");
    return 0;
}

bool IsResult(int number)
{
    // Result datasets: the first one met ends the model. Each is entered through
    // vdm_SDRCLib_DefineResult rather than read here.
    return number == 55 || number == 56 || number == 57 || number == 2414;
}

bool IsGroup(int number)
{
    switch (number) {
    case 752:
    case 2417:
    case 2429:
    case 2430:
    case 2432:
    case 2435:
    case 2452:
    case 2467:
    case 2477: return true;
    default: return false;
    }
}

// One model dataset; 0 when it was read or is not one the scan reads.
int Dispatch(Scan& s, int number, bool* handled)
{
    // handled stays true for every dataset a reader has consumed through its end, so the scan loop
    // does not skip it again.
    vdm_SDRCLib* lib = s.lib;
    *handled = true;
    switch (number) {
    case 15:
    case 781:
    case 2411:
        // A second node dataset, or a second element dataset, after one with entries means a
        // second model, which is refused.
        if (lib->numnodes > 0)
            return Stop(lib, SYS_ERROR_FORMAT, "Multiple models not supported");
        return ReadNodes(s, number);
    case 71:
    case 780:
    case 2412:
        if (lib->numelems > 0)
            return Stop(lib, SYS_ERROR_FORMAT, "Multiple models not supported");
        return ReadElements(s, number);
    case 18: return ReadCoordSys18(s);
    case 2420: return ReadCoordSys2420(s);
    case 151: return ReadHeader(s);
    case 164: return ReadUnits(s);
    case 436: return ReadColors(s);
    default:
        if (IsGroup(number))
            return ReadGroups(s, number);
        // Property datasets get the binary end position so their reader can check bounds against
        // it.
        if (vdm_SDRCLib_IsPropDataset(number))
            return vdm_SDRCLib_ReadProp(lib, number, s.end);
        *handled = false;
        return 0;
    }
}

} // namespace

int vdm_SDRCLib_Scan(vdm_SDRCLib* lib)
{
    // Walks the file dataset by dataset until its end, or until dataset 2400 after the model is
    // complete. Model datasets are read through Dispatch and result datasets are defined.
    Scan s;
    s.lib = lib;
    s.file = lib->file;
    s.position = 0;
    s.end = 0;
    s.line[0] = '\0';
    // A file whose form cannot be detected fails before any model state is touched.
    if (vdm_FileDetect(lib->file))
        return Stop(lib, SYS_ERROR_FORMAT, "");
    s.binary = lib->file->binary != 0;
    ResetModel(lib);
    if (const int code = SetUp(lib))
        return code;
    // With a given connectivity the model is complete from the start, so results need no
    // EndOfModel.
    bool complete = lib->givenconnect != nullptr;
    for (;;) {
        int number = 0;
        std::int64_t count = 0;
        // Binary datasets start with -1, a byte count and the dataset number. The end of the file
        // at any of these ends the walk.
        if (s.binary) {
            int mark = 0;
            if (!Ints(s, 1, &mark))
                break;
            if (mark != -1)
                return Stop(lib, SYS_ERROR_FORMAT, "Read dataset type");
            if (vdm_FileReadCount(s.file, &count) || !Ints(s, 1, &number))
                break;
        } else {
            // Text lines are passed over until a delimiter; the next line's first 6-character
            // field is the dataset number.
            if (!Line(s))
                break;
            if (!vdm_FileIsDelimiter(s.line))
                continue;
            if (!Line(s))
                break;
            vdm_FileScanInts(s.line, 6, 1, &number);
        }
        std::snprintf(lib->progress, sizeof lib->progress, "dataset %d", number);
        s.position = vdm_FileTell(s.file, nullptr);
        // Text datasets have count 0, so end equals position there.
        s.end = s.position + count;
        // The dataset's bytes must lie in the file before anything of it is read.
        if (s.binary && (count < 0 || count > s.file->size - s.position))
            return StopRead(s);

        // The first result dataset completes the model before it is defined. Dataset 2400 after
        // completion ends the walk.
        if (IsResult(number) && !complete) {
            if (const int code = EndOfModel(lib))
                return code;
            complete = true;
        } else if (number == 2400 && complete) {
            break;
        }
        bool handled = false;
        // With a given connectivity only the header is read; other model datasets are skipped.
        if (IsResult(number)) {
            if (const int code = vdm_SDRCLib_DefineResult(lib, number, s.position))
                return code;
            handled = true;
        } else if (!lib->givenconnect || number == 151) {
            if (const int code = Dispatch(s, number, &handled))
                return code;
        }
        // Binary datasets are always skipped to position + count, whatever the reader consumed.
        // Text ones are skipped only when unread.
        if (s.binary) {
            if (vdm_FileSkipDatasetBinary(s.file, s.position, count))
                return StopRead(s);
        } else if (!handled) {
            if (const int code = SkipRest(s))
                return code;
        }
    }
    // A file with no result dataset completes its model here.
    if (!complete)
        return EndOfModel(lib);
    lib->openstate = VDM_SDRCLIB_STATE_COMPLETE;
    return 0;
}

bool vdm_SDRCLib_TableInsert(vsy_HashTable* table, int key, void* object)
{
    // On a failed insertion, the key is removed only if it now maps to this object, so an earlier
    // entry stays. The caller keeps ownership of object on false: SystemOf and GroupOf end it.
    vsy_HashTableInsert(table, key, object);
    if (vsy_ObjectError(table) == 0)
        return true;
    void* stored = nullptr;
    vsy_HashTableLookup(table, key, &stored);
    if (stored == object)
        vsy_HashTableRemove(table, key);
    vsy_ObjectError(table);
    return false;
}
