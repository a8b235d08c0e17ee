#pragma once
// What the card handlers of the bulk-data library share (vdm_NASFil.h): the card table and
// its handler type, the case-control handlers, the driver and the library's own services.
//
// A card handler is called with the library and the code of its row once the card is
// collected: it reads the card's fields through the reader (vdm_NASFilioFieldc, ...Fieldi,
// ...Fieldd: field 0 is the first data field) and builds the model in the library's kit
// objects. It fails by setting the library's error code (reported with the function's name
// and a text), which ends the pass.
//
// To add a card: write its handler (vdm_NASFil_bd<CARD>(fil, code)), declare it below and
// put it into the card's row of vdm_NASFil_Cards (vdm_NASFilCards.cpp). Every card the
// library knows has its row already, with its pass and code; a row without a handler is
// passed over in the first pass and recorded as uninterpreted in the second.
#include <type_traits>

#include "kit/formats/nastran/bulk/vdm_NASFil.h"
#include "kit/system/vsy_Error.h"

typedef void (*vdm_NASFilHandler)(vdm_NASFil* fil, int code);

// A row of the card table: the card name as the reader gives it, the pass whose handler
// runs it (1: the first, which builds what other cards refer to; 2: the second), the
// handler (null until the card is read) and its code, and for a first-pass card whose
// handler runs once more in the second pass the code of that run (0 for none). The table is
// sorted by name (byte order), each name once.
struct vdm_NASFilCard
{
    const char* name;
    int pass;
    vdm_NASFilHandler handler;
    int code;
    int code2;
};

extern const vdm_NASFilCard vdm_NASFil_Cards[];
extern const int vdm_NASFil_NumCards;
// The row of a card name in a table sorted by name; null when absent.
const vdm_NASFilCard* vdm_NASFil_FindCard(const vdm_NASFilCard* table, int count, const char* name);

// ------------------------------------------------------------------ the driver

// Reads the deck the library's reader holds in its two passes and completes the model;
// 0, or the code (reported by the driver as "vdm_NASFil_ReadBULKDATA" or by the handler
// that failed); -1 when the progress hook asked to stop (no error).
int vdm_NASFil_ReadBULKDATA(vdm_NASFil* fil);
// The model of an earlier reading emptied: tables, lists, sets, groups, the record of
// uninterpreted cards.
void vdm_NASFil_ResetModel(vdm_NASFil* fil);
// Calls the progress hook when one is installed; 1 when the interrupt flag is set (it is
// cleared), else 0.
int vdm_NASFil_Interrupt(vdm_NASFil* fil);

// ------------------------------------------------------------------ case control

// Executive and case-control statements (the reader's current statement).
void vdm_NASFil_ccSOL(vdm_NASFil* fil);
void vdm_NASFil_ccSUBCASE(vdm_NASFil* fil);
// Selection kind 1 SPC, 2 LOAD, 3 MPC, 4 TEMP.
void vdm_NASFil_ccSelect(vdm_NASFil* fil, int kind);
void vdm_NASFil_ccSET(vdm_NASFil* fil);
// Text kind 1 TITLE, 2 SUBTITLE, 3 LABEL.
void vdm_NASFil_ccTITLE(vdm_NASFil* fil, int kind);
void vdm_NASFil_ccANALYSIS(vdm_NASFil* fil);
// Output request index 0 .. 16 (DISPLACEMENT 0, STRESS 1, ...).
void vdm_NASFil_ccOutput(vdm_NASFil* fil, int request);
// An INCLUDE statement (section 0 or 1) or card (section 2): the named file is opened and
// read next. 0, or the code (reported).
int vdm_NASFil_ssINCLUDE(vdm_NASFil* fil, int section);
// The current solution property (null before any).
struct vis_SProp;
struct vis_IdTran;
vis_SProp* vdm_NASFil_CurrentSProp(vdm_NASFil* fil);
// After the second pass: the load and temperature selections of every solution property.
int vdm_NASFil_SelectLoads(vdm_NASFil* fil);
// After the second pass, once the properties have their final ids (vdm_NASFilFinish.cpp):
// MATT tables in place of their materials' values, film coefficients of convection
// properties, CONV and RADBC records on their boundary elements, shell material systems in
// their properties, CONM2 offsets from their nodes in global components; a property that
// elements of different values share is split among them. 0, or the code (reported).
int vdm_NASFil_CompleteModel(vdm_NASFil* fil);

// ------------------------------------------------------------------ grid points and systems

// vdm_NASFilGrid.cpp. CORD1 and CORD2 take the system type (1 rectangular, 2 cylindrical,
// 4 spherical) as their code.
void vdm_NASFil_bdGRDSET(vdm_NASFil* fil, int code);
void vdm_NASFil_bdGRID(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSPOINT(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCORD1(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCORD2(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ continuum and plot elements

// vdm_NASFilContinuum.cpp; the code is the card's element code (vdm_NASFilElemTable.h).
void vdm_NASFil_bdCQUAD4(vdm_NASFil* fil, int code);  // CQUAD4, CQUADR, CQUAD8
void vdm_NASFil_bdCTRIA3(vdm_NASFil* fil, int code);  // CTRIA3, CTRIAR, CTRIA6
void vdm_NASFil_bdCQUAD(vdm_NASFil* fil, int code);   // CQUAD, CQUADX
void vdm_NASFil_bdCQUADX4(vdm_NASFil* fil, int code); // axisymmetric and plane elements
void vdm_NASFil_bdCHEXA(vdm_NASFil* fil, int code);   // CHEXA, CPENTA, CTETRA, CPYRAM, CHEXCZ, CPENTCZ
void vdm_NASFil_bdCSHEAR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPLOTEL(vdm_NASFil* fil, int code);  // PLOTEL, PLOTEL3 .. 8, PLOTHEX, PLOTTET, PLOTPEN, PLOTPYR

// ------------------------------------------------------------------ line, connector, scalar and rigid elements

// vdm_NASFilLine.cpp; the code is the card's element code (vdm_NASFilElemTable.h).
void vdm_NASFil_bdBAROR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdBEAMOR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCBAR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCBEAM(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCBEND(vdm_NASFil* fil, int code);   // CBEND, CGAP
void vdm_NASFil_bdCBUSH(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCBUSH1D(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCROD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCONROD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCTUBE(vdm_NASFil* fil, int code);   // CTUBE, CVISC
void vdm_NASFil_bdCFAST(vdm_NASFil* fil, int code);
// Code 1 (first pass) counts the weld; code 2 (second pass) builds it, once the elements
// whose patches it names exist. A weld of a form the reader does not know is recorded as
// uninterpreted and defines nothing.
void vdm_NASFil_bdCWELD(vdm_NASFil* fil, int code);

// vdm_NASFilScalar.cpp.
void vdm_NASFil_bdCELAS(vdm_NASFil* fil, int code);  // CELAS1 .. CELAS4
void vdm_NASFil_bdCDAMP(vdm_NASFil* fil, int code);  // CDAMP1 .. CDAMP4
void vdm_NASFil_bdCDAMP5(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCMASS(vdm_NASFil* fil, int code);  // CMASS1 .. CMASS4
void vdm_NASFil_bdCONM(vdm_NASFil* fil, int code);   // CONM1, CONM2
void vdm_NASFil_bdRBE(vdm_NASFil* fil, int code);    // RBE1, RBE2, RBE3
void vdm_NASFil_bdRBAR(vdm_NASFil* fil, int code);   // RBAR, RROD, RJOINT
void vdm_NASFil_bdRTRPLT(vdm_NASFil* fil, int code);
void vdm_NASFil_bdRSPLINE(vdm_NASFil* fil, int code);
// After the first pass: the node ids that springs, dampers and scalar masses use and that no
// GRID or SPOINT defined become scalar points. 0, or the code (reported).
int vdm_NASFil_AddScalarPoints(vdm_NASFil* fil);

// ------------------------------------------------------------------ bar, beam, rod, spring and connector properties

// vdm_NASFilLineProps.cpp (second pass).
void vdm_NASFil_bdPBAR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPBARL(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPBEAM(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPBEAML(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPROD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPTUBE(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPBUSH(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPDAMP(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPELAS(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPMASS(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPVISC(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPFAST(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPGAP(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPWELD(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ shell, solid and composite properties

// vdm_NASFilProps.cpp (second pass).
void vdm_NASFil_bdPSHELL(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPCOMP(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPCOMPG(vdm_NASFil* fil, int code); // PCOMPG (code 1), PCOMPG1 (code 2)
void vdm_NASFil_bdPCOMPS(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPSOLID(vdm_NASFil* fil, int code); // PSOLID (code 0), PSOLCZ (code 1)
void vdm_NASFil_bdPLSOLID(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPLPLANE(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPPLANE(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPSHEAR(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPCONV(vdm_NASFil* fil, int code);
void vdm_NASFil_bdPHBDY(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ heat-transfer boundaries, user elements

// vdm_NASFilBoundary.cpp. CHBDYE: code 1 (first pass) counts it, code 2 (second pass) builds
// it on the side of its element. A boundary of a type without a topology, or on an element
// or side that does not exist, is recorded as uninterpreted and defines nothing.
void vdm_NASFil_bdCHBDYE(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCHBDYG(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCHBDYP(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCONV(vdm_NASFil* fil, int code);
// Second pass, when the boundary elements it names exist.
void vdm_NASFil_bdRADBC(vdm_NASFil* fil, int code);
// "$UGSPE" lines (card "VUGSPE"), and the CGAP cards while a user element is open.
void vdm_NASFil_bdUGSPE(vdm_NASFil* fil, int code);
void vdm_NASFil_bdUGSPEGap(vdm_NASFil* fil, int code);
// CGAP: a node of the open user element, else a gap element (vdm_NASFil_bdCBEND).
void vdm_NASFil_bdCGAP(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ materials and tables

// vdm_NASFilMats.cpp (second pass); the code is the card's number (MAT1 1, ... MAT11 11;
// MATT1 1, ...; TABLEM1 1 .. TABLEM3 3, TABLES1 4).
void vdm_NASFil_bdMAT(vdm_NASFil* fil, int code);
void vdm_NASFil_bdMATT(vdm_NASFil* fil, int code);
void vdm_NASFil_bdMATHP(vdm_NASFil* fil, int code);
void vdm_NASFil_bdRADM(vdm_NASFil* fil, int code);
void vdm_NASFil_bdMATCID(vdm_NASFil* fil, int code);
void vdm_NASFil_bdTABLEM(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ loads and constraints

// vdm_NASFilLoads.cpp (second pass): each card becomes load records (vdm_NASFilLoad) at the
// end of its load set's list; the code is the record type.
void vdm_NASFil_bdFORCE(vdm_NASFil* fil, int code); // FORCE, FORCE1, FORCE2, MOMENT, MOMENT1, MOMENT2, GRAV, RFORCE
void vdm_NASFil_bdPLOAD(vdm_NASFil* fil, int code); // PLOAD, PLOAD1, PLOAD2, PLOAD4, PLOADX1
void vdm_NASFil_bdTEMP(vdm_NASFil* fil, int code);  // TEMPD, TEMP
void vdm_NASFil_bdQBDY(vdm_NASFil* fil, int code);  // QBDY1, QBDY2, QBDY3
void vdm_NASFil_bdQVOL(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSLOAD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdLOAD(vdm_NASFil* fil, int code);

// vdm_NASFilConstraints.cpp (second pass). SPC takes the constraint kind as its code (SPC 1,
// SPC1 2).
void vdm_NASFil_bdSPC(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSPCD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSUPORT(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSPCADD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdMPC(vdm_NASFil* fil, int code);
void vdm_NASFil_bdMPCADD(vdm_NASFil* fil, int code);
void vdm_NASFil_bdCYSYM(vdm_NASFil* fil, int code);

// vdm_NASFilAssemble.cpp: at the end of the open, once the model datasets are defined, the
// constraint sets with the GRID cards' permanent constraints and the SPCADD combinations, the
// MPC sets with the MPCADD ones, and the load cases made from the load records with the LOAD
// combinations, each with its datasets (REST.*, MPC.*, LOAD.*). 0, or the code (reported).
int vdm_NASFil_AssembleCases(vdm_NASFil* fil);

// ------------------------------------------------------------------ parameters, sets, contact

// vdm_NASFilParams.cpp (second pass; the contact cards in the first).
void vdm_NASFil_bdPARAM(vdm_NASFil* fil, int code);
void vdm_NASFil_bdEIGRL(vdm_NASFil* fil, int code);
void vdm_NASFil_bdNLPARM(vdm_NASFil* fil, int code);
void vdm_NASFil_bdSET1(vdm_NASFil* fil, int code);
void vdm_NASFil_bdBCBODY(vdm_NASFil* fil, int code);
void vdm_NASFil_bdBCPARA(vdm_NASFil* fil, int code);
void vdm_NASFil_bdBCPROP(vdm_NASFil* fil, int code);
// "$HMNAME COMP" lines (card "VHMNAME"): the name of a part.
void vdm_NASFil_bdHMNAME(vdm_NASFil* fil, int code);

// ------------------------------------------------------------------ the library's services

// Element number count + 1 of element code `code` (the row of vdm_NASFil_ElemTable) with its
// id, material id and property id (0 for none), topology and node list (node ids in the
// kit's order, 0 for a missing node; rewritten in place, vdm_NASFil_DefElem): the id goes
// into the element ids, or for a boundary element (class 14) into the boundary ids, with 0
// in the element ids; a solid that ends as a linear hexahedron gets technology 4
// (association 11). The new element's index is the element count afterwards. 0, or the code
// (reported; the element count is unchanged).
int vdm_NASFil_AddElem(vdm_NASFil* fil, int code, int id, int mid, int pid, int shape, int maxi, int maxj, int maxk,
                       int* nodes);
// Reports a failure of a handler under its name and sets the library's code; the code.
int vdm_NASFil_Fail(vdm_NASFil* fil, const char* name, int code, const char* detail);
// The code of a property builder (0 or a failure, reported as "Property" under the handler's
// name).
void vdm_NASFil_PropBuilt(vdm_NASFil* fil, const char* name, int code);
// The code of an element record builder (vdm_NASFilGeom.h): true for 0, else the failure is
// reported as "Element record" under the handler's name.
bool vdm_NASFil_Recorded(vdm_NASFil* fil, const char* name, int code);

// Work lists of the handlers (blocks of vsy_Malloc with *capacity entries each) grown together
// to hold n entries, doubling from 16; a list keeps its block when a later one cannot grow, and
// the capacity changes only when all grew. False without memory.
template <typename... T> bool vdm_NASFil_GrowLists(int* capacity, int n, T*&... lists)
{
    if (n <= *capacity)
        return true;
    int cap = *capacity > 0 ? *capacity : 16;
    while (cap < n)
        cap = cap > (1 << 29) ? n : 2 * cap;
    bool grewAll = true;
    auto grow = [cap, &grewAll](auto*& list) {
        auto* grown = static_cast<std::remove_reference_t<decltype(list)>>(vsy_ReallocArray(list, cap, sizeof *list));
        if (grown)
            list = grown;
        grewAll = grewAll && grown != nullptr;
    };
    (grow(lists), ...);
    if (grewAll)
        *capacity = cap;
    return grewAll;
}

// The ids of the model's nodes (which 1), elements (which 4: not the boundary elements) or
// both (which 0) from first to last, ascending: a pointer into the library's sorted ids
// (valid until vdm_NASFil_FreeWalks) and their number. A THRU range of a card walks these
// rather than every id it spans, so that a range of a billion ids costs what the model
// holds. 0, or SYS_ERROR_MEMORY (reported under the name).
int vdm_NASFil_RangeIds(vdm_NASFil* fil, int which, int first, int last, const int** ids, int* count,
                        const char* name);
// Frees the sorted ids of vdm_NASFil_RangeIds (they are made again when needed).
void vdm_NASFil_FreeWalks(vdm_NASFil* fil);
// The set (vis_IdTran) of the number in the library's set table, made (and counted) when
// there is none; null on failure (reported under the name).
vis_IdTran* vdm_NASFil_GetSet(vdm_NASFil* fil, int number, const char* name);

// Reads the current card's fields into a new combination record of the kind (SPCADD 1,
// MPCADD 2, LOAD 3) at the end of the list. 0, or SYS_ERROR_MEMORY (reported).
int vdm_NASFil_AddCombination(vdm_NASFil* fil, int kind);
// Records the reader's current card (or statement) with the code: its line number, text and
// name. An empty card text records nothing. 0, or SYS_ERROR_MEMORY (reported).
int vdm_NASFil_AddUninterpreted(vdm_NASFil* fil, int code);
// Defines the datasets of the model once the deck is read (vdm_NASFilDatasets.cpp) and
// reads one of the library's own (vdm_NASFilReadDataset); both return 0 or the code.
int vdm_NASFil_DefineDatasets(vdm_NASFil* fil);
int vdm_NASFil_ReadModelInfo(vdm_NASFil* fil, int index, void* data);
