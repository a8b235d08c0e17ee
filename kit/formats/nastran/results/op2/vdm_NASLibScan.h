#pragma once
// The result-table scanners of OUTPUT2 files: at the open, every SORT1 grid-point or
// element result table is classified (which results it holds) and turned into one kit
// dataset per result and state, each with a locator (vdm_NASLoc) that says where its values
// lie. No result value is read here: only the identification (IDENT) records, the few
// header words that names and attributes need and, for some tables, the entries that say
// which elements are present.
//
// IDENT words are numbered from 1 as the format lists them (word 1 approach and device
// code, word 2 table code, word 3 element type, word 4 subcase, word 5 state, word 9 format
// code, word 10 words per entry (NUMWDE), words 51 to 146 title, subtitle and label).
// Errors, allocation and object conventions: kit/system/vsy_Error.h.
#include <cstdint>
#include <cstring>

#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/system/vsy_Error.h"

struct vdm_Dataset;
struct vdm_NASLib;
struct vis_IdTran;
struct vsy_CVect;
struct vsy_DblVec;
struct vsy_Dictionary;
struct vsy_FltVec;
struct vsy_IntDict;
struct vsy_IntHash;
struct vsy_IntVHash;

// A result kind: the kit result type's short name and up to three component qualifiers.
struct vdm_NASResultKind
{
    const char* type;
    const char* quals[3];
};
// Element result kinds 0 to 90 and grid-point result kinds 0 to 44 (row 0 names nothing).
extern const vdm_NASResultKind vdm_NASElemResultKinds[];
extern const int vdm_NASElemResultKindCount;
extern const vdm_NASResultKind vdm_NASNodeResultKinds[];
extern const int vdm_NASNodeResultKindCount;
// The kit result type and component codes of a row (node 1: the grid-point table); the
// type -1 and no components for a row outside the table. comps: room for 3.
void vdm_NASLib_ResultKind(int node, int index, int* rtype, int* ncomp, int* comps);

enum { VDM_NASIDENT_WORDS = 146, VDM_NASSCAN_MAXDESC = 48, VDM_NASSCAN_COUNTERS = 186 };

// One IDENT record: words 1 to 146 as integers and as floats (index 0 unused).
struct vdm_NASIdent
{
    int w[VDM_NASIDENT_WORDS + 1];
    float f[VDM_NASIDENT_WORDS + 1];
    int numwde;  // word 10, or 0 when the record was short
};

// A result descriptor: result-kind row, start word (or component code) and values per
// location.
struct vdm_NASDesc
{
    int kind;
    int start;
    int count;
    int selector;        // special kinds: the key the reader compares (material, section type)
    char section[24];    // appended to the qualifier text (damage sections, materials)
    int nextra;          // further components of the descriptor
    const char* extra[2];
    // Face pressures and acoustic coupling: the entities the values lie on (3 element
    // faces, 2 element edges; 0 the elements), their count and the dataset's length.
    int location;
    int entities;
    std::int64_t length;
};

// What the classification of a table gives.
struct vdm_NASClass
{
    int approach;    // word 1 / 10
    int tabletype;   // word 2 % 100
    int sortcode;    // word 2 / 1000
    int randomdigit; // hundreds digit of word 2
    int complex;     // 0 real, 1 real/imaginary, 2 magnitude/phase
    int thermal;     // word 23 and its rules
    int random;      // 0 none, 1 PSD, 2 ATO, 3 RMS, 4 NO, 5 CRM
    int vonmises;    // 0, 1 or 2
    int straintype;  // producer 7: word 18
    int intpoint;    // integration-point tables of producer 7
    int measure;     // stress and strain measure (producer 7, 2019.2 on)
    int errmax;      // error-estimator maximum
    int curvature;   // shell strains as membrane strain and curvature
    int sortclass;   // 1 or 2
    int kindcode;    // the table's kind code, 0 none
    int tablelist;   // grid tables whose results have no node systems
    int soundmark;   // word 13 of grid tables of table type 1
    int fluidmark;   // word 14 (producer 7, 12.0 on)
    int deform;      // producer 7 grid tables: word 3
    int bolt;        // bolt tables: values per entry (component names "Scalar1" ...)
    int cohesive;    // cohesive damage tables whose cohesive elements give sections
    int ndesc;
    vdm_NASDesc desc[VDM_NASSCAN_MAXDESC];
};

// Grid tables of acoustic models: whether a descriptor is a displacement, velocity or
// acceleration (kinds 1, 5, 6), and, for the first pass over the fluid points, those
// descriptors turned into the single pressure, velocity or acceleration value of a fluid point.
inline bool vdm_NASLib_IsMotionKind(int kind)
{
    return kind == 1 || kind == 5 || kind == 6;
}

inline void vdm_NASLib_FluidDescs(vdm_NASClass* cls)
{
    for (int i = 0; i < cls->ndesc; ++i) {
        vdm_NASDesc& d = cls->desc[i];
        if (vdm_NASLib_IsMotionKind(d.kind)) {
            d.kind = d.kind == 1 ? 29 : d.kind == 5 ? 33 : 34;
            d.start = 1;
            d.count = 1;
        }
    }
}

// Appends a descriptor of kind, first value and count (the rest cleared); a full list keeps
// its descriptors.
inline void vdm_NASLib_AddDesc(vdm_NASClass* cls, int kind, int start, int count)
{
    if (cls->ndesc >= VDM_NASSCAN_MAXDESC)
        return;
    vdm_NASDesc d{};
    d.kind = kind;
    d.start = start;
    d.count = count;
    cls->desc[cls->ndesc++] = d;
}

// Skips the rest of the current logical record (the entries of a data part).
inline void vdm_NASLib_SkipPart(vdm_NASLib* lib, int* status, int* err)
{
    int dummy = 0, nread = 0;
    vdm_NASLibioRead(lib->io, &dummy, 0, 1, &nread, status, err);
}

// After the entries of a data part have been read: skips what is left of it. False when
// the read failed or the file ended.
inline bool vdm_NASLib_EndPart(vdm_NASLib* lib, int* status, int* err)
{
    if (*err || *status == 2)
        return false;
    if (*status == 0)
        vdm_NASLib_SkipPart(lib, status, err);
    return !(*err || *status == 2);
}

// A usable entry length: above 0 and within what the reader's buffers hold (a part whose
// NUMWDE is 0 would never reach its end, a huge one would size buffers to it).
inline bool vdm_NASLib_UsableNumwde(int numwde)
{
    return numwde > 0 && numwde <= VDM_NASLIBIO_CAPACITY;
}

// The 8-character table name equals the word (blank padded).
inline bool vdm_NASLib_NameIs(const char* name, const char* word)
{
    const std::size_t n = std::strlen(word);
    if (std::strncmp(name, word, n) != 0)
        return false;
    for (std::size_t i = n; i < 8; ++i)
        if (name[i] != ' ')
            return false;
    return true;
}

// The state the scanners keep across the tables of one open (owned by the library).
struct vdm_NASScan
{
    vsy_IntHash* statehash;   // bits of a state value -> state index
    int statecount;           // the hash's counter
    int statesubcase;         // the subcase the hash belongs to
    int prevsubcase;          // the previous state's subcase
    int counters[VDM_NASSCAN_COUNTERS];
    vsy_IntDict* statekeys;   // state key -> first and last dataset index + 10
    vsy_FltVec* statevalues;  // state value by state index
    int gridsubcase;          // the first subcase of the last grid table
    int havegridsubcase;
    int lastapproach;         // -1 until a table remembered one
    int elemresults;          // element results present
    int type363;
    int plyfailure;
    int racode;
    int hoef1seen;
    int rotangle;             // the element rotation-angle dataset is defined (whole open)
    vsy_IntVHash* rotkeys;    // (subcase, state, bolt sequence) of element-node rotation angles
    int solution;             // the solution number (SOL) from the case control, 0 unknown
    vsy_IntDict* namecounts;  // solution 200: dataset name -> its last ":%d" number + 1
    int shells;               // the model has shells or beams
    int nodesys;              // the model has node displacement systems
    int elemsys;              // the model has element coordinate systems
    vis_IdTran* sectpack;     // per element: packed layout code and section count
    vsy_Dictionary* sections; // "ELEM.SECT.E:%d" -> section words
    int sectcount;
    int sectsubcase;          // the subcase whose section datasets are defined (-1 none)
    int secttable;            // the table number of it
    char sectname[256];
    std::int64_t sectelems;   // sections of all elements
    std::int64_t sectnodes;   // sections times nodes of all elements
    vsy_Dictionary* indexes;  // "INDX.NODE.T:%d" and its kin -> index lists
    int indexcount[16];       // running numbers by location
    int tableno;              // tables scanned so far
    std::int64_t elemnodes;   // element nodes of all elements
    vis_IdTran* partnodes;    // the nodes of the data part being scanned
    // The ply table being scanned: its elements (by running number), their sections and the
    // names of their index and section datasets.
    int plytable;
    int elemnodeply;
    vis_IdTran* plylist;
    int plycount;
    std::int64_t plysections;
    std::int64_t plynodes;
    char plyindex[256];
    char plysectname[256];
    // The layers of the plies (per element index one word per section: layout code and
    // ply id packed), their dictionary and the name of the layer dataset ("" none).
    vsy_CVect* plylayers;
    vsy_Dictionary* layers;
    int laycount;
    char plylayname[256];
    // The faces and edges of the face-pressure and acoustic-coupling tables, (element,
    // face or edge) in file order.
    vis_IdTran* facelist;
    vis_IdTran* edgelist;
    // The model's solution values: a nonlinear approach met, the states that updated them,
    // and whether the first solution property got the values of its type.
    int nonlinear;
    int solupdates;
    int solutiontyped;
    // What the history scanners keep across tables (vdm_NASLibSort2.h), made on first use.
    struct vdm_NASHist* hist;
    // The complex eigenvalues of the eigenvalue tables ("CLAMA" entries), made on first use:
    // mode number -> entry (from 1), the entries' eigenvalues (entry k: real part at index
    // 2k - 1, imaginary part at 2k) and the number of modes held.
    vsy_IntHash* cplxmodes;
    vsy_DblVec* cplxeigen;
    int cplxcount;
};

// Tables whose thermal flag (IDENT word 23) is 0 are heat-transfer tables all the same in a
// model with heat-transfer boundary elements, or once a "HOEF1" table was met.
inline bool vdm_NASLib_HeatModel(const vdm_NASLib* lib)
{
    return lib->elemkinds[0] != 0 || (lib->scan && lib->scan->hoef1seen);
}

vdm_NASScan* vdm_NASScanBegin();
void vdm_NASScanEnd(vdm_NASScan* scan);
// At the end of the open, once a rotation-angle table ("TRMBU") defined its element dataset:
// the element-node results of 6 or 8 values (six-degree-of-freedom ones aside) name their
// rotation angles in "Link.RotAng" (in place of a "Link.Cid"): the element dataset
// "ROT_ANG.E", or, when element-node angles ("TRMBD") were scanned, the one of the same
// subcase and state (else of the subcase's state 0) and bolt sequence; a result of no such
// angles gets no link.
void vdm_NASLib_LinkRotationAngles(vdm_NASLib* lib);
// Notes what the built model holds (shells and beams, node and element systems).
void vdm_NASLib_ScanModel(vdm_NASLib* lib);

// Reads the next IDENT record whole (the rest of its logical record skipped). status 2 at
// the end of the data block; err non-zero on a read failure.
void vdm_NASLib_ReadIdent(vdm_NASLib* lib, vdm_NASIdent* ident, int* status, int* err);
// Reads the entries of the data part whose IDENT record was just read, numwde words each
// (a usable length: above 0 and within the reader's buffers), into *buf, grown to numwde
// words when smaller (*room its size), and calls visit(entry) for every whole entry; an
// entry cut short by the part's end is not visited. status and err as the record reader
// leaves them (status 1 at the part's end, 2 at the block's end). False when the buffer
// cannot be had (nothing read then).
template <class Visit>
bool vdm_NASLib_ReadEntries(vdm_NASLib* lib, int numwde, int** buf, int* room, int* status, int* err, Visit visit)
{
    if (numwde > *room) {
        vsy_Free(*buf);
        *buf = static_cast<int*>(vsy_MallocArray(numwde, sizeof(int)));
        *room = *buf ? numwde : 0;
        if (!*buf)
            return false;
    }
    for (;;) {
        int nread = 0;
        vdm_NASLibioRead(lib->io, *buf, numwde, 0, &nread, status, err);
        if (*err)
            return true;
        if (nread == numwde)
            visit(static_cast<const int*>(*buf));
        if (*status != 0)
            return true;
    }
}

// The complex code and random type from the sort code, format code and random digit.
void vdm_NASLib_ComplexCode(vdm_NASClass* cls, const vdm_NASIdent* ident);
// Classifiers: the general element classifier (result family 1 stress or strain, 2 forces,
// 3 energies) and the grid-point classifier. name: 8 characters, blank padded.
void vdm_NASLib_ClassifyElem(vdm_NASLib* lib, const char* name, const vdm_NASIdent* ident, int family,
                             vdm_NASClass* cls);
void vdm_NASLib_ClassifyNode(vdm_NASLib* lib, const char* name, const vdm_NASIdent* ident, vdm_NASClass* cls);
// The approach row: id word, state kind, value kind, value word (0-based) and solution type;
// zeros outside 0 to 16.
void vdm_NASLib_Approach(int approach, int row[5]);
// Frequency of an eigenvalue: sqrt(|eigenvalue|) / 2 pi, negative for a negative eigenvalue.
double vdm_NASLib_EigenFrequency(double eigenvalue);

// The scanners of SORT1 tables: grid-point tables (pass 0 structural points) and element
// tables of element table kinds 1, 3 to 8, 10 to 16 and 18 with their result family.
void vdm_NASLib_ScanNodeTable(vdm_NASLib* lib, int pass, const char* name);
void vdm_NASLib_ScanElemTable(vdm_NASLib* lib, const char* name, int tablekind, int family);
// The flutter summaries ("OVG"): one dataset of velocity, damping and frequency rows per
// IDENT record, by subcase and point.
void vdm_NASLib_ScanFlutter(vdm_NASLib* lib, const char* name);

// The cyclic-symmetry qualifiers of a table (producer 7 from version 11, thermal flag 2 or 3):
// "Harmonic=<n>" appended to the qualifier text and the harmonic's component (COS or SIN for
// flag 2, SYM or ASYM for flag 3) appended to the components (at most room).
void vdm_NASLib_HarmonicQualifiers(vdm_NASLib* lib, int thermal, int harmonic, int component, char* qualifier,
                                   int* comps, int* ncomp, int room);

// Registers the name of a dataset about to be added: under solution 200 a repeated name
// gets ":%d" with one more than the number last given to that name; otherwise the kit's
// variant rule applies. n: the number given (0 none), passed on to the second dataset of a
// complex pair.
void vdm_NASLib_UniqueName(vdm_NASLib* lib, vdm_Dataset* dataset, int* n);

// Publishing a result dataset: the dataset is added to the library with its locator as
// user pointer; then "Complex" (unless a complex mode 5 or 6 dataset of data type other
// than 6), the titles, "StrainType" and "DataSource".
void vdm_NASLib_AddDataset(vdm_NASLib* lib, void* locator, vdm_Dataset* dataset);
void vdm_NASLib_SetDatasetAttributes(vdm_Dataset* dataset, const char* title, const char* subtitle,
                                     const char* label, int complex, int link, int straintype, const char* source);

// Shared with the history scanners (vdm_NASLibSort2.cpp).
struct vdm_NASTitles
{
    char title[129];
    char subtitle[129];
    char label[129];
    char rawsubtitle[129];
};
// The trimmed title, subtitle and label of the IDENT record just read (and the raw subtitle).
void vdm_NASLib_GetTitles(vdm_NASLib* lib, vdm_NASTitles* titles);
// The 8-character data-block name without its blanks (out: room for 9).
void vdm_NASLib_SourceName(const char* name, char* out);
// The state-value attributes of a value kind ("Time", "Frequency", "Eigenvalue", ...).
void vdm_NASLib_SetStateAttributes(vdm_Dataset* dataset, int valuekind, const float values[3], int ivalue);
// The approach row with the adjustments of approach 10 and of the response-analysis code
// of the last table scanned.
void vdm_NASLib_ApproachRow(vdm_NASLib* lib, int approach, int row[5]);
// Every element's sections in the section pack: shells two fibres, beams four stress
// points, other elements one (the totals in sectelems and sectnodes).
void vdm_NASLib_InitElemSections(vdm_NASLib* lib);
// The fluid rule of element tables in models with acoustic elements (nothing without):
// without structural elements the descriptors so far are dropped; with fluid elements the
// acoustic velocities and accelerations are added, and their pressures when marked.
void vdm_NASLib_FluidRule(vdm_NASLib* lib, vdm_NASClass* cls, int fluids, int structurals, bool pressure);
// Element indices in the order of their ids.
void vdm_NASLib_SortElemsById(vdm_NASLib* lib, int* elems, int count);
// Composite ply tables. The layout code of a ply entry of an element type in a table of the
// classification's kind code (points per ply: 0 plain plies, 1 one point, 2 bottom and
// top, 3 three points; producer 7's layered elements by IDENT word 15 or, for solid failure
// indices, the entry length).
int vdm_NASLib_PlyLayout(int variant, int kind, int type, const vdm_NASIdent* ident);
// The listed elements of a ply table (list, 1 .. count; codes and plies per element index
// their layout code and ply count) ordered by their ids, the section pack made anew with
// each listed element's code and ply count, and one empty layer word added to the ply
// layers (plylayers, one layer word per ply so far) of every element without plies. False
// when memory ran out.
bool vdm_NASLib_PackPlies(vdm_NASLib* lib, vis_IdTran* list, int count, const int* codes, const int* plies);
// The interlaminar shears of a ply table as results of their own (stresses 47 after ply
// stresses, strains 48), unless the library keeps them in the ply results (option 0x1).
void vdm_NASLib_AddInterlaminar(vdm_NASLib* lib, vdm_NASClass* cls);
// The element section dataset of the section pack and the layer dataset ("ELEM.LAYS.T") of
// the ply layers: their names (layname empty without layers).
void vdm_NASLib_DefPlyDatasets(vdm_NASLib* lib, char* sectname, char* layname);
// The grid point force balance classifier: reads the entries of the data part whose IDENT
// record was just read.
void vdm_NASLib_ClassifyBalance(vdm_NASLib* lib, const vdm_NASIdent* first, vdm_NASClass* cls);
// The superelement a member library's table belongs to by its subtitle: 0 this library's,
// 1 another library of the family (other), 2 none of the family.
int vdm_NASLib_SuperElemTarget(vdm_NASLib* lib, const char* rawsubtitle, vdm_NASLib** other);
