#pragma once
// What the keyword handlers of the input-deck library share (vdm_ABAFil.h): the keyword
// error reporter and the log recorders, parameter matching, the services that define
// nodes and elements, resolve references and build sets, the scoped names of sets, and
// the handlers themselves with the dispatch rows of the three scans (vdm_ABAFilRead.cpp).
//
// A handler is called with the current object (the main library object, or a part's own
// object between *PART and *END PART) after the keyword line was read. It walks the
// keyword's parameters (vdm_ABAFil_Param), reads its data lines until the reader reports
// something other than a data line (that line stays with the reader) and leaves the rest
// to the scan, which skips what the handler did not read. It fails by setting the
// object's error code, mostly through vdm_ABAFil_Report, which ends the reading.
//
// References: a node or element number is turned into a model index through the current
// node or element hash (the main model's, or those of the instance whose lines are read);
// a set name through the scoped lookup of the set dictionaries.
//
// To add a keyword: write its handler (vdm_ABAFil_kw<KEYWORD>(fil, arg)), declare it
// below and add a row to the table of its scan in vdm_ABAFilRead.cpp.
#include <cstdint>

#include "kit/formats/abaqus/deck/vdm_ABAFil.h"

struct vdm_ABAElemTypeRow;

// ------------------------------------------------------------------ handlers and dispatch

typedef void (*vdm_ABAFilHandler)(vdm_ABAFil* fil, int arg);

// A row of a scan's dispatch table: the keyword as the reader gives it (upper case, no
// blanks), its handler and the handler's argument.
struct vdm_ABAFilKeywordRow
{
    const char* keyword;
    vdm_ABAFilHandler handler;
    int arg;
};

// Nodes and node sets (first scan).
void vdm_ABAFil_kwNODE(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNCOPY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNFILL(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNGEN(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNMAP(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwNSET(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwSYSTEM(vdm_ABAFil* fil, int arg);
// Elements and element sets (first scan).
void vdm_ABAFil_kwELEMENT(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELCOPY(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELGEN(vdm_ABAFil* fil, int arg);
void vdm_ABAFil_kwELSET(vdm_ABAFil* fil, int arg);

// Reads the deck in its three scans (vdm_ABAFilRead.cpp); the error code says whether it
// succeeded. partbased: -1 undecided, 0 flat, 1 part-based (decided by the first model
// keyword).
void vdm_ABAFil_ReadInput(vdm_ABAFil* fil, int* partbased);
// Defines the model's datasets after a successful read; reads one of them
// (vdm_ABAFilDatasets.cpp). Both return 0 or the code they reported.
int vdm_ABAFil_DefineDatasets(vdm_ABAFil* fil);
int vdm_ABAFil_ReadModelDataset(vdm_ABAFil* fil, int index, void* data);

// ------------------------------------------------------------------ reports and the log

// Keyword error codes of vdm_ABAFil_Report.
enum {
    VDM_ABAFIL_SETNOTFOUND = 1,  // error 1 "Set not found, keyword= %s, set= %s"
    VDM_ABAFIL_MISSINGPARAM = 2, // error 1 "keyword= %s, parameter= %s"
    VDM_ABAFIL_NODATA = 3,       // error 8 "Data line missing, keyword= %s"
    VDM_ABAFIL_UNRESOLVED = 4,   // no error: the location lines only
    VDM_ABAFIL_BADVALUE = 5,     // error 1 "Improper value, keyword= %s"
    VDM_ABAFIL_BADFILE = 6,      // error 6 "Improper file, filename= %s"
    VDM_ABAFIL_BADLEVEL = 7,     // error 8 "Improper level, keyword= %s"
    VDM_ABAFIL_NOINSTANCE = 8,   // error 1 "Instance not found, keyword= %s, set= %s"
    VDM_ABAFIL_NOPART = 9,       // error 1 "Part not found, keyword= %s, part= %s"
    VDM_ABAFIL_NOAMPLITUDE = 10  // error 1 "Amplitude not found, keyword= %s, set= %s"
};

// The keyword error reporter: sets the object's error code and reports under
// "vdm_ABAFilOpen" with the current keyword (at most 87 characters shown) and the text,
// then the two location lines of the last line read (vdm_ABAFil_ReportLocation). Code 4
// (and any code of no error) reports the location lines only.
void vdm_ABAFil_Report(vdm_ABAFil* fil, int code, const char* text);
// The two location reports of the last line read: "filename:%s, line:%d" and
// "card image:%s", with no name and code 0.
void vdm_ABAFil_ReportLocation(vdm_ABAFil* fil);
// An error of the given code under the given name with the text as it stands, followed
// by the location lines; sets the object's error code.
void vdm_ABAFil_ReportAt(vdm_ABAFil* fil, const char* name, int code, const char* text);

// The log recorders: -5 the current keyword, -6 parameter i of the keyword line, -7 its
// value, -8 the current data line. Each records the line number, card image, file name and
// current keyword of the last line read.
void vdm_ABAFil_NoteKeyword(vdm_ABAFil* fil);
void vdm_ABAFil_NoteParam(vdm_ABAFil* fil, int i);
void vdm_ABAFil_NoteValue(vdm_ABAFil* fil, int i);
void vdm_ABAFil_NoteData(vdm_ABAFil* fil);

// ------------------------------------------------------------------ keyword lines and data

// The number of parameters of the keyword line and parameter i's name, value text,
// integer and real.
int vdm_ABAFil_NumParams(vdm_ABAFil* fil);
const char* vdm_ABAFil_ParamName(vdm_ABAFil* fil, int i);
const char* vdm_ABAFil_ParamText(vdm_ABAFil* fil, int i);
int vdm_ABAFil_ParamInt(vdm_ABAFil* fil, int i);
double vdm_ABAFil_ParamReal(vdm_ABAFil* fil, int i);
// 1 when the first n characters of the text are those of the name (the name may be
// longer; a shorter text does not match): how parameter names and enumerated values are
// compared.
int vdm_ABAFil_Match(const char* text, const char* name, int n);

// Reads a data line in the mode (VDM_ABAINP_FIELDS, VDM_ABAINP_CONTINUED, VDM_ABAINP_RAW):
// the reader's status (VDM_ABAINP_DATA, VDM_ABAINP_MORE, VDM_ABAINP_KEYWORD, VDM_ABAINP_END,
// or VDM_ABAINP_ERROR when the reader failed, which the scan reports). A line the reader
// cannot split (too long, two values in a field) is logged (-8) and VDM_ABAFIL_SKIPPED
// returned: the handler passes it over and reads on, so that one bad line costs only
// itself.
enum { VDM_ABAFIL_SKIPPED = -1 };
int vdm_ABAFil_NextData(vdm_ABAFil* fil, int mode);
int vdm_ABAFil_NumItems(vdm_ABAFil* fil);
int vdm_ABAFil_ItemType(vdm_ABAFil* fil, int i); // 0 empty, 1 integer, 3 text, 4 real
int vdm_ABAFil_ItemInt(vdm_ABAFil* fil, int i);
double vdm_ABAFil_ItemReal(vdm_ABAFil* fil, int i);
const char* vdm_ABAFil_ItemText(vdm_ABAFil* fil, int i);
// The reals of items i, i + 1, i + 2.
void vdm_ABAFil_ItemPoint(vdm_ABAFil* fil, int i, double point[3]);
// Opens the data file of an "INPUT" value; on failure reports code 6 with the name and
// returns false.
bool vdm_ABAFil_OpenData(vdm_ABAFil* fil, const char* name);

// ------------------------------------------------------------------ element types

// The type index of a type name: the first row of the element-type table whose name is a
// prefix of it; a name beginning with "U" is a user element type instead (-1 when there
// is none of that name). -1 when nothing matches.
int vdm_ABAFil_ElemType(vdm_ABAFil* fil, const char* name);
// The row of a type index (the table's, or a user element type's); null for none.
const vdm_ABAElemTypeRow* vdm_ABAFil_ElemTypeRow(vdm_ABAFil* fil, int index);

// ------------------------------------------------------------------ nodes and elements

// The work a deck may ask for: every node and element defined (again), every set entry
// added, every set sorted or mapped counts, and all of it together may not exceed
// 262,144 plus 4 for each byte of input read so far, which no deck of that size needs
// and a few hostile lines cannot exceed by far. Reserve tells whether count more items are
// within it (a generation asks before it starts); Charge books them. Beyond it the keyword
// is refused with "Improper value" (code 5) and false is returned.
bool vdm_ABAFil_Reserve(vdm_ABAFil* fil, std::int64_t count);
bool vdm_ABAFil_Charge(vdm_ABAFil* fil, std::int64_t count);
// Appends an index to a set (nothing for an index of 0), or every entry of another set (the
// set itself too), with their charge; false on failure (reported).
bool vdm_ABAFil_AddToSet(vdm_ABAFil* fil, vis_IdTran* set, int index);
bool vdm_ABAFil_AppendSet(vdm_ABAFil* fil, vis_IdTran* set, vis_IdTran* source);
// A generated user id base + step * k (64-bit): true, with the id, when it is a valid id
// (1 .. INT_MAX); otherwise code 5 is reported and false returned.
bool vdm_ABAFil_GeneratedId(vdm_ABAFil* fil, std::int64_t id, int* out);

// Defines (or redefines) node userid at the point, in the current node hash; with a set
// the node's index is appended to it. Inside an instance the point is placed by the
// instance. The node's index, 0 on failure.
int vdm_ABAFil_DefNode(vdm_ABAFil* fil, int userid, const double point[3], vis_IdTran* set);
// Defines (or redefines) an element: its user id, whether its nodes are in the deck's
// order (1: mapped to the kit's) or the kit's, its type index and 8-character type name,
// its node indices (as many as the type has) and a set to add it to (null for none). The
// element's index, 0 on failure.
int vdm_ABAFil_DefElem(vdm_ABAFil* fil, int userid, int order, int type, const char* typename8, const int* nodes,
                       vis_IdTran* set);
// A node user id (or, for 0, the text of data item `item` naming an instance and an id,
// "I1.25", outside part objects) to its model index; an id no node has yet gets a
// placeholder node at the origin. 0 when the reference cannot be resolved.
int vdm_ABAFil_ResolveNode(vdm_ABAFil* fil, int id, int item);
// The same for elements, which are never created: 0 when there is no such element.
int vdm_ABAFil_ResolveElem(vdm_ABAFil* fil, int id, int item);
// The index of a user id in the current node (element) hash, 0 when absent.
int vdm_ABAFil_NodeIndex(vdm_ABAFil* fil, int userid);
int vdm_ABAFil_ElemIndex(vdm_ABAFil* fil, int userid);
// The user id of a model node (element) index.
int vdm_ABAFil_NodeUserId(vdm_ABAFil* fil, int index);
int vdm_ABAFil_ElemUserId(vdm_ABAFil* fil, int index);
// The number of placeholder nodes that no node line defined and the user id of the first.
int vdm_ABAFil_Placeholders(vdm_ABAFil* fil, int* firstid);

// ------------------------------------------------------------------ sets and names

// The name qualified by the scope: "%s.%s.%s" (assembly, scope, name) inside an instance,
// "%s.%s" (assembly, name) at assembly level, else the name. The text lives in the
// object's scratch buffer until the next composition; null without memory.
const char* vdm_ABAFil_Qualify(vdm_ABAFil* fil, const char* name);
// The scoped lookup of a name in a dictionary of objects: the name as given, then inside an
// instance "%s.%s.%s" (assembly, scope, name), else, with an assembly name that the name
// does not contain (or at assembly level), "%s.%s"; null when none is found.
void* vdm_ABAFil_FindSet(vdm_ABAFil* fil, vsy_Dictionary* dict, const char* name);
// The node (element) set of a name qualified by the scope, found by the scoped lookup or,
// with create, made with the next set number; null when absent and not made, or on
// failure (reported).
vis_IdTran* vdm_ABAFil_NodeSet(vdm_ABAFil* fil, const char* name, int create);
vis_IdTran* vdm_ABAFil_ElemSet(vdm_ABAFil* fil, const char* name, int create);
// Sorts a node (element) set by user id and drops repeated entries.
void vdm_ABAFil_SortNodeSet(vdm_ABAFil* fil, vis_IdTran* set);
void vdm_ABAFil_SortElemSet(vdm_ABAFil* fil, vis_IdTran* set);
// Appends the nodes of every element of the element set to the node set; an entry that is
// no element is logged (-8).
void vdm_ABAFil_ElsetNodes(vdm_ABAFil* fil, vis_IdTran* nodeset, vis_IdTran* elemset);
// Writes an association value for every element (node) of a set; element association 2
// with a value records the property's part name first (vdm_ABAFil_PropName).
void vdm_ABAFil_SetElemAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value);
void vdm_ABAFil_SetNodeAssoc(vdm_ABAFil* fil, vis_IdTran* set, int type, int value);
// Keeps the part name of an element property once (nothing for number 0 or a number
// named before): keyword (left out when "ELEMENT"), a blank, scope (left out when empty or
// "Assembly"), a period, set name; a separator stands only between two given pieces; at
// most 79 characters.
void vdm_ABAFil_PropName(vdm_ABAFil* fil, const char* keyword, const char* setname, const char* scope, int number);
// The instance record of a name: made (placement 0, empty hashes) while the first scan
// runs; afterwards an assembly-qualified name is reduced to the instance name and a name
// that is absent is error 12 "Instance %s not found". Null when there is none.
vdm_ABAFilInstance* vdm_ABAFil_Instance(vdm_ABAFil* fil, const char* name);
// The parameters of *NSET and *ELSET, three letters compared each: the set's own ("NSET",
// "ELSET"; required: code 2), "ELSET" (*NSET only), "INTERNAL", "GENERATE", "UNSORTED" and
// "INSTANCE"; others are logged (-6). The set is found or made and marked internal or not;
// an "INSTANCE" is refused inside a part or an instance (code 7) and when there is none
// (code 8), else its hash of the set's kind is handed out for the data lines. False when the
// keyword ends. Texts stay valid until the next line is read.
struct vdm_ABAFilSetKeyword
{
    vis_IdTran* set;
    const char* elset;
    const char* instance;
    vsy_IntHash* hash; // the instance's, null without "INSTANCE"
    bool internal, generate, unsorted;
};
bool vdm_ABAFil_SetKeyword(vdm_ABAFil* fil, bool elements, vdm_ABAFilSetKeyword* k);
// The placement of a point by an instance: rotation x + offset.
void vdm_ABAFil_InstanceTransform(const vdm_ABAFilInstance* instance, const double in[3], double out[3]);
