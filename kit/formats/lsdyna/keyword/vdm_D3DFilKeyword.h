#pragma once
// What the keyword handlers of the keyword-deck library share (vdm_D3DFil.h): the dispatch
// rows of the three passes, the card error report and the record of unhandled entries, card
// reading with formats and options, identifier offsets and transformations, the lookups that
// make what they do not find (parts, sections, materials, sets, the restraint case, the
// solution property), the element builder and the steps between and after the passes.
//
// A handler is called with the library after its keyword line was read (the keyword is in
// fil->keyword). It reads its cards until the card reader gives something other than a data
// card and leaves the rest to the pass, which passes over the cards it did not read. It
// refuses a value through vdm_D3DFil_CardError, which sets the error code and so ends the
// reading.
//
// To add a keyword: write its handler (vdm_D3DFil_kw<KEYWORD>(fil, arg)), declare it below
// and add a row to the table of its pass in vdm_D3DFilRead.cpp.
#include <cstdint>

#include "kit/containers/vsy_IntHash.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFil.h"
#include "kit/formats/lsdyna/keyword/vdm_D3DFilCard.h"
#include "kit/system/vsy_Error.h"

struct vis_CoordSys;
struct vis_EProp;
struct vis_LCase;
struct vis_MProp;
struct vis_RCase;
struct vis_SProp;

// ------------------------------------------------------------------ dispatch

typedef void (*vdm_D3DFilHandler)(vdm_D3DFil* fil, int arg);

// A row of a pass's dispatch table: the keyword (upper case, without '*'), the number of its
// characters that must match (0: the whole keyword), the handler (null: the keyword is
// passed over without an entry) and the handler's argument. The first row that matches wins.
struct vdm_D3DFilKeywordRow
{
    const char* keyword;
    int prefix;
    vdm_D3DFilHandler handler;
    int arg;
};

// Reads the deck in its three passes (vdm_D3DFilRead.cpp); the error code says whether it
// succeeded.
void vdm_D3DFil_ReadInput(vdm_D3DFil* fil);

// Every pass.
void vdm_D3DFil_kwINCLUDE(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwEND(vdm_D3DFil* fil, int arg);
// The card reader's notice of an encrypted block passed over (owner: the library): a warning
// that names the file and the line, in the first pass.
void vdm_D3DFil_EncryptedBlock(void* owner, const char* path, int line);
// Pass 1.
void vdm_D3DFil_kwDEFINE_TRANSFORMATION(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwNODE(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwELEMENT(vdm_D3DFil* fil, int elemclass);
void vdm_D3DFil_kwPART(vdm_D3DFil* fil, int arg);
// Pass 2 (vdm_D3DFilSet.cpp).
void vdm_D3DFil_kwSET_NODE(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwSET_PART(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwSET_ELEM(vdm_D3DFil* fil, int elemclass);
// Pass 3.
void vdm_D3DFil_kwSECTION(vdm_D3DFil* fil, int propclass);
void vdm_D3DFil_kwMAT_ELASTIC(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwTITLE(vdm_D3DFil* fil, int arg);
// Pass 3, vdm_D3DFilLoad.cpp and vdm_D3DFilDefine.cpp.
void vdm_D3DFil_kwBOUNDARY_SPC(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwLOAD_NODE(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwCONSTRAINED_LINEAR(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwDEFINE_COORDINATE(vdm_D3DFil* fil, int arg);
void vdm_D3DFil_kwDEFINE_CURVE(vdm_D3DFil* fil, int arg);

// ------------------------------------------------------------------ element classes

enum {
    VDM_D3DFIL_SOLID,
    VDM_D3DFIL_TSHELL,
    VDM_D3DFIL_SHELL,
    VDM_D3DFIL_BEAM,
    VDM_D3DFIL_DISCRETE,
    VDM_D3DFIL_MASS,
    VDM_D3DFIL_INERTIA,
    VDM_D3DFIL_SEATBELT,
    VDM_D3DFIL_PLOTEL,
    VDM_D3DFIL_SPH,
    VDM_D3DFIL_NUMCLASSES
};

// A row of the element class table: the class name and the kit element type ("ELEM.TYPE.E"
// and "ELEM.SPEC.E").
struct vdm_D3DFilClass
{
    const char* name;
    int type;
};
// Row 0 .. 9; null outside.
const vdm_D3DFilClass* vdm_D3DFil_Class(int index);

// The element association that holds the class index ("ELEM.TYPE.EXT.E").
enum { VDM_D3DFIL_ASSOC_CLASS = 8 };

// Property classes of sections; the generated properties' class.
enum { VDM_D3DFIL_PSOLID = 1, VDM_D3DFIL_PSHELL = 2, VDM_D3DFIL_PBEAM = 4, VDM_D3DFIL_PMASS = 13 };

// Adds one element (its index is the new number of elements): class index, the card's
// element id (the element offset is added), the part value b ("PARTID.E", as it is), the
// property value c ("PID.E": the part offset is added unless c is a generated, negative,
// identifier), shape, maxi and the card's node ids (the node offset is added; as many as the
// shape and order have). False when the reading is to stop (reported).
bool vdm_D3DFil_AddElement(vdm_D3DFil* fil, int elemclass, int eid, int b, int c, int shape, int maxi,
                           const int* nodes);

// ------------------------------------------------------------------ reports and records

// The card error: kind 1 sets code 1 and reports ("vdm_D3DFilOpen", 1, "keyword= %s,
// value= %s") with the current keyword and the value, then the location lines of the
// current line; kind 3 does nothing.
void vdm_D3DFil_CardError(vdm_D3DFil* fil, int kind, const char* value);
void vdm_D3DFil_CardErrorInt(vdm_D3DFil* fil, int value);
// An error under "vdm_D3DFil_ReadInput" with the text, then the location lines; sets the
// error code.
void vdm_D3DFil_ReadError(vdm_D3DFil* fil, int code, const char* text);
// The two location reports of the current line: "filename:%s, line:%d" and
// "card image:%s", with no name and code 0.
void vdm_D3DFil_ReportLocation(vdm_D3DFil* fil);
// Stops the reading with the code of a kit object that failed (the object reported); true
// when one did.
inline bool vdm_D3DFil_Failed(vdm_D3DFil* fil, int code)
{
    if (code == 0)
        return false;
    fil->ierr = code;
    return true;
}
// One unhandled entry with the current line number of the current file: for the keyword
// line just read, or for a card of the keyword.
void vdm_D3DFil_UnhandledKeyword(vdm_D3DFil* fil);
void vdm_D3DFil_UnhandledCard(vdm_D3DFil* fil);

// ------------------------------------------------------------------ cards

// Reads cards as whole lines until the card reader gives anything but a data card; a
// keyword line met so stays for the next keyword read.
void vdm_D3DFil_SkipCards(vdm_D3DFil* fil);
// Reads the next card (VDM_D3DFILCARD_FIELDS or VDM_D3DFILCARD_WHOLE); the status.
int vdm_D3DFil_Read(vdm_D3DFil* fil, int mode);
// The field-mode format of n fields: the widths and types given, or n fields of one width
// and type.
void vdm_D3DFil_Format(vdm_D3DFil* fil, int n, const int* widths, const int* types);
void vdm_D3DFil_FormatEven(vdm_D3DFil* fil, int n, int width, int type);
// Field values of the current card.
int vdm_D3DFil_Int(vdm_D3DFil* fil, int i);
double vdm_D3DFil_Real(vdm_D3DFil* fil, int i);
// 1 when the keyword carries the option: the first place where the word stands in the
// keyword comes right after an underscore ("THICKNESS" in ELEMENT_SHELL_THICKNESS).
int vdm_D3DFil_Option(const char* keyword, const char* word);

// ------------------------------------------------------------------ identifiers

// value + the include offset of the kind (VDM_D3DFIL_OFF_NODE ..): true with the sum when
// it lies in the int range; otherwise the card error with the value, and false.
bool vdm_D3DFil_Offset(vdm_D3DFil* fil, int value, int kind, int* out);
// Puts a point through the active transformation (nothing without one, or when its
// identifier names no transformation).
void vdm_D3DFil_Transform(vdm_D3DFil* fil, double point[3]);
// The node index of a user id (after the offset), 0 when no node has it.
int vdm_D3DFil_NodeIndex(vdm_D3DFil* fil, int userid);

// ------------------------------------------------------------------ lookups

// The object of a table under the key, or a new one (begin) stored there (*made tells
// which); null without memory (SYS_ERROR_MEMORY reported with the text `what`).
template <typename T>
T* vdm_D3DFil_Lookup(vdm_D3DFil* fil, vsy_HashTable* table, int key, T* (*begin)(), void (*end)(T*), bool* made,
                     const char* what)
{
    void* found = nullptr;
    vsy_HashTableLookup(table, key, &found);
    *made = false;
    if (found)
        return static_cast<T*>(found);
    T* object = begin();
    if (object) {
        vsy_HashTableInsert(table, key, object);
        if (vsy_ObjectError(table) != 0) {
            end(object);
            object = nullptr;
        }
    }
    if (!object) {
        fil->ierr = SYS_ERROR_MEMORY;
        vsy_ErrorReport("vdm_D3DFil_ReadInput", SYS_ERROR_MEMORY, what);
        return nullptr;
    }
    *made = true;
    return object;
}

// The object stored under the key, made (with the key as its user id) when absent; null
// without memory (reported). A new part raises the largest part key when its key is
// larger; a new material raises the material count.
vis_EProp* vdm_D3DFil_Part(vdm_D3DFil* fil, int key);
vis_EProp* vdm_D3DFil_Section(vdm_D3DFil* fil, int key);
vis_MProp* vdm_D3DFil_Material(vdm_D3DFil* fil, int key);
// The solution property at position 1 of the list (class 4, made when absent).
vis_SProp* vdm_D3DFil_SolutionProperty(vdm_D3DFil* fil);
// The restraint case with key 1 (made and counted when absent); each call also sets the
// solution property's values 8 (the number of restraint cases) and 9 (1.0).
vis_RCase* vdm_D3DFil_RestraintCase(vdm_D3DFil* fil);
// The member table of a node set ("Sid %d") or an element set ("%s %d": the class name,
// or "part" for a part set, and the key) under the key, made, named and counted when
// absent; null without memory (reported).
vsy_IntHash* vdm_D3DFil_NodeSet(vdm_D3DFil* fil, int key);
vsy_IntHash* vdm_D3DFil_ElemSet(vdm_D3DFil* fil, int key, const char* classname);
// The coordinate system under the key (a vis_CoordSys with the key as its id, counted when
// new); null without memory (reported).
vis_CoordSys* vdm_D3DFil_CoordSys(vdm_D3DFil* fil, int key);
// The load case of a curve id: when new it is counted and numbered by the count (its user
// id), so that the cases' keys can be listed in the order they were made
// (vdm_D3DFil_LoadCaseKeys). Null without memory (reported).
vis_LCase* vdm_D3DFil_LoadCase(vdm_D3DFil* fil, int key);
// After pass 3: the solution property's value 2 (the number of load cases) and values 3
// and 23 (their keys, in the order the cases were made), when there are load cases.
void vdm_D3DFil_LoadCaseKeys(vdm_D3DFil* fil);

// ------------------------------------------------------------------ between and after the passes

// After pass 2: element node ids (and orientation nodes) become node indices
// (vdm_D3DFil_ToIndices), then the sets (vdm_D3DFil_SetsToIndices): every member table
// becomes a vis_IdTran of indices ordered by index, under the same key in the set table of
// its kind, named as the member table; members that name no node or element are dropped; a
// part set receives the elements of every part it lists. 0, or the code reported.
int vdm_D3DFil_ToIndices(vdm_D3DFil* fil);
int vdm_D3DFil_SetsToIndices(vdm_D3DFil* fil);
// Frees the sorted views of the mesh that pass 2 built (SetsToIndices does so at its end).
void vdm_D3DFil_EndSetIndex(vdm_D3DFil* fil);
// After pass 3: parts take their section's class and values and their material; generated
// properties are numbered after the largest part key; elements get their material id.
void vdm_D3DFil_ResolveParts(vdm_D3DFil* fil);

// The model's datasets after a successful read; one dataset's values
// (vdm_D3DFilDatasets.cpp). Both return 0 or the code they reported.
int vdm_D3DFil_DefineDatasets(vdm_D3DFil* fil);
int vdm_D3DFil_ReadModelDataset(vdm_D3DFil* fil, int index, void* data);
