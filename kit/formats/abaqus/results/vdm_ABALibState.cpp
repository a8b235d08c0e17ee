// The result section of an Abaqus result file: steps and increments become states, and the
// output records of each state become datasets whose variable records (vdm_ABAVar) say
// where the dataset read finds the values. The scan reads no value; it notes, per output
// record key, where the key first appeared in the state, how many records it has and how
// many values they carry.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/system/vsy_Error.h"
#include "kit/elements/results/vis_RType.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibFil.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_Group.h"
#include "kit/model/connect/vis_IdTran.h"

namespace {

// Routine name under which Fail reports every error of this scan.
const char* const kScan = "vdm_ABALib_OpenFIL";
const char* const kShortRecord = "Improper number of words in record ";

// Record keys the scan dispatches on: 2000 opens an increment and 2001 closes it, 1911 and 1503
// are output requests placed before an output block, 1980 starts an eigenmode, and 1 and 1504 head
// element and contact value records.
enum {
    kKeyIncrement = 2000,
    kKeyIncrementEnd = 2001,
    kKeyRequest = 1911,
    kKeyContactRequest = 1503,
    kKeyMode = 1980,
    kKeyHeader = 1,
    kKeyContactHeader = 1504
};

// Slot counts follow the key ranges. Element keys 2..99 map to index key-1 and keys 401..412 map
// to key-301, so indices 0 and 99 stay empty. Node keys 101..214 fill indices 0..113, and contact
// keys 1511..1521 fill 0..10.
enum { kElemSlots = 112, kNodeSlots = 114, kContactSlots = 11 };

// Words a record must have for the words the scan uses.
const int kIncrementWords = 7;  // up to the increment number
const int kHeaderWords = 9;     // element output header, up to the section force count
const int kModeWords = 3;       // mode, eigenvalue, generalized mass
// Section points beyond this cannot be flagged per element (the flags would need more
// memory than any layered section has points).
const int kMaxSectionPoint = 65535;

// Values compared with the element's VIS_ASSOC_CLASS and VDM_ABA_ASSOC_FEASPEC associations in
// Header to decide whether its value records are section or beam records.
const int kShellClass = 2;
const int kSolidClass = 1;
const int kBeamClass = 4;
const int kContinuumShellSpec = 2;

// Header locations.
enum { kLocElementNodes = 2, kLocNodalAveraged = 4, kLocWholeElement = 5 };

// Values per entity given by the record rather than by the table.
enum { kRecordCount = -1, kDofCount = -2 };
// Complex handling of a table row: kRealImag adds a partner dataset only when the slot's records
// split into two halves (slot.split), kMagPhase always adds one, and kPlain never does.
enum { kPlain = 0, kRealImag = 1, kMagPhase = 2 };

// One row per dataset an element output key defines. DefineState walks every row whose key matches
// a slot that saw records, so keys 12, 19, 22 and 23 each give two datasets.
struct ElemEntry
{
    int key;
    int rtype;
    // Component names that SetComps resolves through vis_CompFind; null means none.
    const char* comp1;
    const char* comp2;
    const char* label;
    // Values per entity, or kRecordCount (the first record's word count), or kDofCount (the
    // library's degrees of freedom).
    int nvals;
    // Word of the record where the variable's values start; rows with first 7 read one value after
    // six components that start at word 1.
    int first;
    int strain; // 2 "Engineering"
    int complex;
};

const ElemEntry kElemTable[] = {
    {2, 15, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {5, 47, nullptr, nullptr, nullptr, kRecordCount, 1, 0, kPlain},
    {6, 69, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {8, 0, nullptr, nullptr, nullptr, 3, 1, 0, kPlain},
    {10, 146, nullptr, nullptr, nullptr, kDofCount, 1, 0, kPlain},
    {11, 35, nullptr, nullptr, nullptr, 6, 1, 0, kRealImag},
    {12, 35, "VONMISES", nullptr, nullptr, 1, 1, 0, kPlain},
    {12, 35, "TRESCA", nullptr, nullptr, 1, 2, 0, kPlain},
    {13, 94, nullptr, nullptr, nullptr, 8, 1, 0, kPlain},
    {14, 51, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {15, 145, nullptr, nullptr, nullptr, kDofCount, 1, 0, kPlain},
    {18, 19, "PORE", nullptr, nullptr, 1, 1, 0, kPlain},
    {19, 97, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {19, 98, nullptr, nullptr, nullptr, 1, 2, 0, kPlain},
    {21, 30, nullptr, nullptr, nullptr, 6, 1, 2, kRealImag},
    {22, 30, "PLAST", nullptr, nullptr, 6, 1, 2, kPlain},
    {22, 30, "EQUIV", "PLAST", nullptr, 1, 7, 0, kPlain},
    {23, 30, "CREEP", nullptr, nullptr, 6, 1, 2, kPlain},
    {23, 30, "EQUIV", "CREEP", nullptr, 1, 7, 0, kPlain},
    {24, 30, "TOT", "INELAST", nullptr, 6, 1, 2, kRealImag},
    {25, 30, "ELAST", nullptr, nullptr, 6, 1, 2, kPlain},
    {27, 39, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {28, 6, nullptr, nullptr, nullptr, 3, 2, 0, kPlain},
    {29, 95, nullptr, nullptr, nullptr, 8, 1, 2, kPlain},
    {44, 67, "PLY", nullptr, nullptr, 1, 1, 0, kPlain},
    {62, 35, nullptr, nullptr, nullptr, 6, 1, 0, kMagPhase},
    {63, 35, "RMS", nullptr, nullptr, 6, 1, 0, kPlain},
    {65, 30, nullptr, nullptr, nullptr, 6, 1, 0, kMagPhase},
    {66, 30, "RMS", nullptr, nullptr, 6, 1, 0, kPlain},
    {73, 30, "EQUIV", "PLAST", nullptr, 1, 1, 0, kPlain},
    {74, 35, "MEAMPRES", nullptr, nullptr, 1, 1, 0, kPlain},
    {75, 35, "VONMISES", nullptr, nullptr, 1, 1, 0, kPlain},
    {78, 26, nullptr, nullptr, nullptr, 1, 1, 0, kPlain},
    {88, 30, "THERMAL", nullptr, nullptr, 6, 1, 2, kPlain},
    {89, 30, "LOG", nullptr, nullptr, 6, 1, 2, kPlain},
    {90, 30, "NOM", nullptr, nullptr, 6, 1, 2, kPlain},
    {91, 113, nullptr, nullptr, nullptr, 6, 1, 2, kPlain},
    {401, 35, "PRINCIPAL", nullptr, nullptr, 3, 1, 0, kPlain},
    {402, 35, "PRINCIPAL", nullptr, "Back", 3, 1, 0, kPlain},
    {403, 30, "PRINCIPAL", nullptr, nullptr, 3, 1, 0, kPlain},
    {404, 30, "PRINCIPAL", "NOM", nullptr, 3, 1, 0, kPlain},
    {405, 30, "PRINCIPAL", "LOG", nullptr, 3, 1, 0, kPlain},
};

// A nodal output key and its dataset; DefineNodeSlot takes nvals as the rows unless vector widens
// them.
struct NodeEntry
{
    int key;
    int rtype;
    int nvals;
    int vector; // vector: widened to six with six active degrees of freedom; real/imaginary
};

// Keys lie in 101..214, since DefineNodeSlot reaches each row's slot at key-101.
const NodeEntry kNodeTable[] = {
    {101, 1, 3, 1},   {102, 4, 3, 1},   {103, 5, 3, 1},    {104, 3, 3, 1},    {105, 21, 1, 0},
    {106, 2, 3, 1},   {107, 0, 3, 1},   {108, 19, 1, 0},   {109, 27, 1, 0},   {146, 18, 3, 1},
    {201, 15, 1, 0},  {204, 81, 1, 0},  {206, 119, 1, 0},
};

// A contact output key, its result type and an optional component name; each row gives one node
// dataset with one value per node.
struct ContactEntry
{
    int key;
    int rtype;
    const char* comp;
};

// Keys must lie in 1511..1521 because DefineState indexes contact slots at key-1511.
const ContactEntry kContactTable[] = {{1511, 19, "CONTACT"}, {1521, 122, nullptr}};

// Where a state first met an element output key and how many records followed at the same
// location. ElemValues fills it and DefineElemEntry turns it into datasets.
struct ElemSlot
{
    // Reader position of the output block that held the first record, as saved by the request
    // loop, not the position of the record itself.
    int pos;
    std::int64_t offset;
    // Records counted; zero means the key did not appear in this state.
    int count;
    // Header location in force for the counted records.
    int loc;
    // Word count of the first record.
    int nvals;
    // Highest section point and number of section records among the counted ones. DefineElemEntry
    // calls the dataset layered when the highest point exceeds 1.
    int maxsect;
    int nsect;
    int maxbeam;
    int nbeam;
    // First word of the imaginary half when the first record held twice the header's direct plus
    // shear count; otherwise 0.
    int split;
};

// Position, record count and first-record value count for a node or contact output key.
struct ValueSlot
{
    int pos;
    std::int64_t offset;
    int count;
    int nvals;
};

// What the scan knows of the increment and the state being read.
struct Scan
{
    // Procedure type, step and increment from words 4..6 of record 2000; for a mode, incr holds
    // the mode number from record 1980.
    int proc = 0;
    int step = 0;
    int incr = 0;
    float attrs[4] = {0.0f, 0.0f, 0.0f, 0.0f}; // time, step time, maximum strain ratio, amplitude
    float loadfactor = 0.0f;
    float frequency = 0.0f;
    float genmass = 0.0f;
    // 0 for an increment, or VDM_KIND_BUCKLING or VDM_KIND_VIBRATION for a mode; handed to each
    // dataset definition.
    int statekind = 0;
    // Picks the extra attributes in AddDataset: 1 gives LoadFactor, 2 gives Frequency and
    // GeneralizedMass, 3 gives Frequency alone.
    int atttype = 0;
    ElemSlot elem[kElemSlots];
    ValueSlot node[kNodeSlots];
    ValueSlot contact[kContactSlots];
    // Block position of the output block being read.
    int blockpos = 0;
    std::int64_t blockoffset = 0;
    // The header in force for the value records that follow it.
    int hdrloc = 0;
    int hdrsect = 0; // its records are section records
    int hdrbeam = 0; // ... beam records
    int hdrpoint = 0;
    int hdrsplit = 0; // tensor components w5 + w6
    // The renumbered step and increment of the state (once per state).
    int named = 0;
    int stepname = 0;
    int incrname = 0;
    std::int64_t elemnodes = -1; // total element-node count, computed once
};

// Keeps the code in lib->ierr, reports it with the detail text and returns it, so a caller can end
// with return Fail(...).
int Fail(vdm_ABALib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kScan, code, detail);
    return code;
}

// One record into the buffer: 0 read, 1 the file ends (or the record cannot be read),
// 2 a record that does not fit the buffer.
int Read(vdm_ABALib* lib, int* words, int* key)
{
    int length = 0, status = 0;
    // The buffer receives the record's words. words is the length less two, and 0 whenever status
    // is not 0, so a failed read never leaves a stale length.
    vdm_ABALibioRead(lib->reader, &length, key, lib->record, &status);
    *words = status == 0 ? length - 2 : 0;
    return status;
}

// A read inside a state: 0, or the given "Premature EOF" error.
int ReadIn(vdm_ABALib* lib, int* words, int* key, const char* premature)
{
    // A record that cannot be read, or does not read as a record (the zero words that fill
    // the last block of a binary file), ends the file before the state does.
    if (Read(lib, words, key) != 0)
        return Fail(lib, SYS_ERROR_OPERATION, premature);
    return 0;
}

// Zeroing the counts marks every slot unseen. Header fields and the cached element-node total
// survive, and named is reset so the next state's names are renumbered.
void ClearSlots(Scan& s)
{
    std::memset(s.elem, 0, sizeof s.elem);
    std::memset(s.node, 0, sizeof s.node);
    std::memset(s.contact, 0, sizeof s.contact);
    s.named = 0;
}

// Analysis and solution type of the library by procedure type.
void SetAnalysis(vdm_ABALib* lib, int p)
{
    // A procedure type not listed returns before the assignments, leaving the library's analysis
    // and solution types as they were. For example, procedure 42 sets analysis 1 and solution 3.
    int a = 0, t = 0;
    switch (p) {
    case 1: case 2: case 21: case 22: case 71: a = 1; t = 1; break;
    case 11: case 12: case 13: case 17: case 92: case 72: case 73: a = 1; t = 4; break;
    case 31: a = 2; t = 1; break;
    case 32: case 33: a = 2; t = 4; break;
    case 34: a = 7; t = 1; break;
    case 35: case 36: a = 7; t = 4; break;
    case 41: case 94: a = 1; t = 2; break;
    case 42: a = 1; t = 3; break;
    case 51: a = 1; t = 5; break;
    case 75: a = 3; t = 1; break;
    case 76: case 77: a = 3; t = 4; break;
    case 93: case 95: case 96: a = 1; t = 6; break;
    default: return;
    }
    lib->analysistype = a;
    lib->solutiontype = t;
}

// Record 2000: the increment's numbers, attributes and subheading.
int StartIncrement(vdm_ABALib* lib, Scan& s, int words)
{
    // Words 0..6 are always read below; the load factor, frequency and subheading words are read
    // only as far as the record holds them.
    if (words < kIncrementWords)
        return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
    s.proc = vdm_ABALib_IntWord(lib, 4);
    s.step = vdm_ABALib_IntWord(lib, 5);
    s.incr = vdm_ABALib_IntWord(lib, 6);
    // Once any increment number above 1 is seen, the flag stays set for the library.
    if (s.incr > 1)
        lib->multiincr = 1;
    SetAnalysis(lib, s.proc);
    for (int k = 0; k < 4; ++k)
        s.attrs[k] = static_cast<float>(vdm_ABALib_RealWord(lib, k));
    // Word 8 exists only when words > 8; a shorter record gives 0, and word 9 likewise.
    s.loadfactor = words > 8 ? static_cast<float>(vdm_ABALib_RealWord(lib, 8)) : 0.0f;
    s.frequency = words > 9 ? static_cast<float>(vdm_ABALib_RealWord(lib, 9)) : 0.0f;
    s.genmass = 0.0f;
    // The subheading: words 11 .. 20 as far as the record holds them, blanks trimmed.
    char text[81];
    // Each word holds 8 characters. For example, 21 words copy all 10 words (80 characters), 15
    // words copy words 11..14 (32 characters) and leave the rest blank, and 11 or fewer words copy
    // none.
    int n = std::max(0, std::min(words - 11, 10));
    std::memset(text, ' ', 80);
    if (n > 0)
        std::memcpy(text, vdm_ABALib_Word(lib, 11), 8 * static_cast<std::size_t>(n));
    text[80] = '\0';
    // NUL characters inside the copied text become blanks, so trimming treats them as padding and
    // none cut the subheading short.
    for (int k = 0; k < 80; ++k)
        if (text[k] == '\0')
            text[k] = ' ';
    int begin = 0, end = 80;
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    // At most 80 characters plus a terminator are written into lib->subheading; an all-blank text
    // gives an empty string.
    std::memcpy(lib->subheading, text + begin, static_cast<std::size_t>(end - begin));
    lib->subheading[end - begin] = '\0';
    s.statekind = 0;
    // Procedures 85 and 93..96 carry a frequency attribute; other increments carry only the four
    // time attributes.
    s.atttype = s.proc == 85 || (s.proc >= 93 && s.proc <= 96) ? 3 : 0;
    ClearSlots(s);
    return 0;
}

// Record 1980: one eigenmode becomes a state of its own.
int StartMode(vdm_ABALib* lib, Scan& s, int words)
{
    // Word 0 is the mode number, word 1 the eigenvalue and word 2 the generalized mass.
    if (words < kModeWords)
        return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
    const double eigenvalue = vdm_ABALib_RealWord(lib, 1);
    // For procedures 42 and 43 the eigenvalue is kept as the load factor. Otherwise it becomes a
    // frequency in cycles: an eigenvalue of 3947.84 has a square root of 62.83, and dividing by 2π
    // gives 10.0.
    if (s.proc == 42 || s.proc == 43) {
        s.statekind = VDM_KIND_BUCKLING;
        s.loadfactor = static_cast<float>(eigenvalue);
        s.atttype = 1;
    } else {
        s.statekind = VDM_KIND_VIBRATION;
        s.frequency = static_cast<float>(std::sqrt(std::fabs(eigenvalue)) / 6.283185307179586);
        s.genmass = static_cast<float>(vdm_ABALib_RealWord(lib, 2));
        s.atttype = 2;
    }
    // The mode number takes the place of the increment number in the state's names; the time
    // attributes from record 2000 are kept.
    s.incr = vdm_ABALib_IntWord(lib, 0);
    ClearSlots(s);
    return 0;
}

// The per-element section bookkeeping, made on the first section point seen.
int SectionTables(vdm_ABALib* lib)
{
    // Made at most once per library, when the first element header with a nonzero section point
    // arrives. A non-null sectcount also tells LinkSections that section links are needed.
    if (lib->sectcount)
        return 0;
    lib->sectcount = vis_IdTranBegin();
    lib->sectflags = vis_GroupBegin();
    if (!lib->sectcount || !lib->sectflags)
        return Fail(lib, SYS_ERROR_MEMORY, "Section tables");
    vis_IdTranDef(lib->sectcount, lib->numelems);
    // Every element reads a section count of 1 until Header raises it.
    vis_IdTranSetConst(lib->sectcount, 1);
    vis_GroupDef(lib->sectflags, lib->numelems, 4, 3);
    if (const int code = vsy_ObjectError(lib->sectcount))
        return Fail(lib, code, "Section tables");
    if (const int code = vsy_ObjectError(lib->sectflags))
        return Fail(lib, code, "Section tables");
    return 0;
}

int NodeSectionTables(vdm_ABALib* lib)
{
    // Created once per library; Header treats a minimum of 0 as not yet set.
    if (lib->nodesectmin)
        return 0;
    lib->nodesectmin = vis_IdTranBegin();
    lib->nodesectmax = vis_IdTranBegin();
    if (!lib->nodesectmin || !lib->nodesectmax)
        return Fail(lib, SYS_ERROR_MEMORY, "Section tables");
    vis_IdTranDef(lib->nodesectmin, lib->numnodes);
    vis_IdTranDef(lib->nodesectmax, lib->numnodes);
    return 0;
}

// An element output header (key 1): what its value records are, and the section points
// of its element or node.
int Header(vdm_ABALib* lib, Scan& s, int words)
{
    if (words < kHeaderWords)
        return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
    // Word 0 is the id, word 2 the section point, word 3 the location, and words 5 and 6 the
    // direct and shear component counts.
    const int id = vdm_ABALib_IntWord(lib, 0);
    const int point = vdm_ABALib_IntWord(lib, 2);
    const int loc = vdm_ABALib_IntWord(lib, 3);
    const int direct = vdm_ABALib_IntWord(lib, 5);
    const int shear = vdm_ABALib_IntWord(lib, 6);
    // Section points lie in 0..65535; 0 means the record has no section point.
    if (point < 0 || point > kMaxSectionPoint)
        return Fail(lib, SYS_ERROR_FORMAT, "Improper section point in record 1");
    // These fields apply to every value record until the next header, even when the element or
    // node below is unknown.
    s.hdrloc = loc;
    s.hdrpoint = point;
    s.hdrsect = 0;
    s.hdrbeam = 0;
    // The split is the full tensor width. Direct 3 and shear 3 give 6, so a 12-word record splits
    // into words 1..6 and a partner from word 7. Counts outside 0..6 give -1 and no split.
    s.hdrsplit = direct >= 0 && shear >= 0 && direct <= 6 && shear <= 6 ? direct + shear : -1;
    // Nodal averaged output: id is a node. Only shell nodes with a nonzero section point become
    // section records, widening that node's min/max section point range.
    if (loc == kLocNodalAveraged) {
        int node = 0;
        vis_IdTranIndex(lib->nodeids, id, &node);
        if (node <= 0 || point == 0)
            return 0;
        int shell = 0;
        vis_IdTranGetId(lib->nodeshell, node, &shell);
        if (!shell)
            return 0;
        s.hdrsect = 1;
        if (const int code = NodeSectionTables(lib))
            return code;
        int lo = 0, hi = 0;
        vis_IdTranGetId(lib->nodesectmin, node, &lo);
        vis_IdTranGetId(lib->nodesectmax, node, &hi);
        // For example, points 3, then 1, then 5 leave a minimum of 1 and a maximum of 5.
        if (lo == 0 || point < lo)
            vis_IdTranSetId(lib->nodesectmin, node, point);
        if (point > hi)
            vis_IdTranSetId(lib->nodesectmax, node, point);
        return 0;
    }
    // Any other location: id is an element. An id not in elemids leaves the header with no section
    // or beam flag.
    int elem = 0;
    vis_IdTranIndex(lib->elemids, id, &elem);
    if (elem <= 0)
        return 0;
    int featype = 0, feaspec = 0;
    vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &elem, &featype);
    vis_ConnectElemAssoc(lib->connect, VDM_ABA_ASSOC_FEASPEC, 1, &elem, &feaspec);
    // Shells, continuum shells, and solids with a section point give section records; beams give
    // beam records.
    if (featype == kShellClass || feaspec == kContinuumShellSpec || (featype == kSolidClass && point != 0))
        s.hdrsect = 1;
    if (featype == kBeamClass)
        s.hdrbeam = 1;
    // Each distinct point is flagged once per element, and the element's section count rises to
    // the number of flagged points: points 1, 3 and 5 give a count of 3.
    if (point != 0) {
        if (const int code = SectionTables(lib))
            return code;
        vis_GroupSetEntFlag(lib->sectflags, elem, point, 1);
        int num = 0, maxno = 0, count = 0;
        vis_GroupNumEntFlag(lib->sectflags, elem, &num, &maxno);
        vis_IdTranGetId(lib->sectcount, elem, &count);
        if (num > count)
            vis_IdTranSetId(lib->sectcount, elem, num);
        if (const int code = vsy_ObjectError(lib->sectflags))
            return Fail(lib, code, "Section tables");
        if (const int code = vsy_ObjectError(lib->sectcount))
            return Fail(lib, code, "Section tables");
    }
    return 0;
}

void SetUpElemSlot(Scan& s, ElemSlot& slot, int words)
{
    // The slot starts at the current block, not at the record; count 1 and the first record's word
    // count stand for the whole slot.
    slot.pos = s.blockpos;
    slot.offset = s.blockoffset;
    slot.count = 1;
    slot.loc = s.hdrloc;
    slot.nvals = words;
    // Split only when the record is exactly twice the header's split width: a split of 6 with 12
    // words gives 7.
    slot.split = s.hdrsplit > 0 && words == 2 * s.hdrsplit ? s.hdrsplit + 1 : 0;
    slot.maxsect = s.hdrsect ? s.hdrpoint : 0;
    slot.nsect = s.hdrsect ? 1 : 0;
    slot.maxbeam = s.hdrbeam ? s.hdrpoint : 0;
    slot.nbeam = s.hdrbeam ? 1 : 0;
}

// A value record of element output under the current header.
void ElemValues(Scan& s, int key, int words)
{
    // Maps keys to slots: 2..99 go to 1..98 and 401..412 go to 100..111, so key 401 gives 100.
    int index = -1;
    if (key >= 2 && key <= 99)
        index = key - 1;
    else if (key >= 401 && key <= 412)
        index = key - 301;
    if (index < 0)
        return; // keys 413 .. 499 have no slot
    ElemSlot& slot = s.elem[index];
    const int loc = s.hdrloc;
    // The slot restarts at this record when it is unseen, or when its location yields to the new
    // one. Element-node output (2) replaces any other location, location 1 replaces 0 and 4, and 0
    // replaces 4. Restarting drops the earlier count and block position.
    if (slot.count == 0 || (loc == kLocElementNodes && slot.loc != kLocElementNodes) ||
        (loc == 1 && (slot.loc == 0 || slot.loc == kLocNodalAveraged)) ||
        (loc == 0 && slot.loc == kLocNodalAveraged)) {
        SetUpElemSlot(s, slot, words);
        return;
    }
    // A record at a location that does not take over, such as nodal averaged after whole element,
    // is left out of the slot.
    if (loc != slot.loc)
        return;
    ++slot.count;
    // Section and beam extents grow only for records under a section or beam header.
    if (s.hdrsect) {
        slot.maxsect = std::max(slot.maxsect, s.hdrpoint);
        ++slot.nsect;
    }
    if (s.hdrbeam) {
        slot.maxbeam = std::max(slot.maxbeam, s.hdrpoint);
        ++slot.nbeam;
    }
}

// The first record fixes the position and value count; later records only add to count, whatever
// their length.
void CountValues(Scan& s, ValueSlot& slot, int nvals)
{
    if (slot.count == 0) {
        slot.pos = s.blockpos;
        slot.offset = s.blockoffset;
        slot.nvals = nvals;
    }
    ++slot.count;
}

// Reads one output block; on return the record after it is in the buffer (key, words).
int ReadBlock(vdm_ABALib* lib, Scan& s, int location, int* words, int* key)
{
    // Element output (location 0 or 3) is a run of headers, each followed by value records of keys
    // 2..99 or 401..499. A first record that is not a header ends the block at once.
    if (location == 0 || location == 3) {
        const char* const eof = "Premature EOF in element";
        if (const int code = ReadIn(lib, words, key, eof))
            return code;
        while (*key == kKeyHeader) {
            if (const int code = Header(lib, s, *words))
                return code;
            for (;;) {
                if (const int code = ReadIn(lib, words, key, eof))
                    return code;
                // Keys 413..499 are read through here, though ElemValues has no slot for them.
                if (!((*key >= 2 && *key <= 99) || (*key >= 401 && *key <= 499)))
                    break;
                ElemValues(s, *key, *words);
            }
        }
        return 0;
    }
    // Nodal output: records 101..214 are counted until another key appears; all but one word of
    // each record count as values.
    if (location == 1) {
        const char* const eof = "Premature EOF in node";
        for (;;) {
            if (const int code = ReadIn(lib, words, key, eof))
                return code;
            if (*key < 101 || *key > 214)
                return 0;
            if (*words < 1)
                return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
            CountValues(s, s.node[*key - 101], *words - 1);
        }
    }
    // Modal output: records 301..310 are passed over and nothing is counted.
    if (location == 2) {
        do {
            if (const int code = ReadIn(lib, words, key, "Premature EOF in modal"))
                return code;
        } while (*key >= 301 && *key <= 310);
        return 0;
    }
    // Contact output: each 1504 header is followed by records 1511..1599. Only 1511..1521 are
    // counted, and the header itself is not examined.
    if (location == -1) {
        const char* const eof = "Premature EOF in contact";
        if (const int code = ReadIn(lib, words, key, eof))
            return code;
        while (*key == kKeyContactHeader) {
            for (;;) {
                if (const int code = ReadIn(lib, words, key, eof))
                    return code;
                if (*key < 1511 || *key > 1599)
                    break;
                if (*key <= 1521) {
                    if (*words < 1)
                        return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
                    CountValues(s, s.contact[*key - 1511], *words - 1);
                }
            }
        }
        return 0;
    }
    // Any other location: no block.
    return ReadIn(lib, words, key, "Premature EOF");
}

// ------------------------------------------------------------------ dataset definition

struct Definition
{
    int site = 0; // 0 nodes, 1 elements, 2 element nodes
    int rtype = 0;
    int ncomp = 0;
    // Up to two component codes from SetComps; -1 where there is none.
    int comps[2] = {-1, -1};
    const char* qualifier = nullptr;
    int complex = 0;
    int section = 0; // 0 or -4 for element datasets
    // Values per entity; entities is the node or element count, and length is set on the dataset
    // only when positive.
    int rows = 0;
    int entities = 0;
    std::int64_t length = 0;
    // Variable record.
    int kind = 0;
    int selector = 0;
    int key = 0;
    int first = 1;
    int allflag = 0;
    int strain = 0;
};

// The renumbered step and increment of the state: the numbers its names carry. Until the state
// is named (below) nothing is fixed, so that a state that defines no dataset does not count as
// the first one seen.
void RenumberedNumbers(const vdm_ABALib* lib, const Scan& s, std::int64_t* first1, std::int64_t* first2, int* step,
                       int* incr)
{
    if (s.named) {
        *step = s.stepname;
        *incr = s.incrname;
        return;
    }
    // Until the state is named, the numbers are worked out afresh from the raw step and increment,
    // and first1/first2 change only in the caller's copies.
    std::int64_t st = s.step, in = s.incr;
    vdm_UtilSizeAccum(lib->stepmode, lib->stepoffset, lib->incroffset, first1, first2, &st, &in);
    *step = static_cast<int>(st);
    *incr = static_cast<int>(in);
}

// The step and increment of the state's names, renumbered once per state.
void NameNumbers(vdm_ABALib* lib, Scan& s)
{
    // Commits once per state: the renumbered numbers stay in the scan, and the library's first
    // step and increment take the values vdm_UtilSizeAccum left.
    if (s.named)
        return;
    std::int64_t first1 = lib->firststep, first2 = lib->firstincr;
    RenumberedNumbers(lib, s, &first1, &first2, &s.stepname, &s.incrname);
    lib->firststep = static_cast<int>(first1);
    lib->firstincr = static_cast<int>(first2);
    s.named = 1;
}

// Defines one dataset. `variant` is in/out: for a first dataset (pair 0) the ":n" its name
// took to be unique, for a partner the n to carry. The dataset is handed out (null on
// failure, with the code reported and kept).
int AddDataset(vdm_ABALib* lib, Scan& s, ElemSlot* eslot, ValueSlot* vslot, const Definition& d, bool partner,
               int* variant, vdm_Dataset** out)
{
    *out = nullptr;
    NameNumbers(lib, s);
    // A first dataset is defined with variant 0 and as not complex. The partner uses the first
    // dataset's variant and its own complex mode, so the two names match.
    const int k = partner ? *variant : 0;
    const int defcomplex = partner ? d.complex : 0;
    // Local system kind of the library, passed only to the element and element-node definitions.
    const int syskind = lib->localsys;
    vdm_Dataset* ds = nullptr;
    if (d.site == 0)
        vdm_ResultDefNodeSec(0, d.rtype, d.ncomp, d.comps, d.qualifier, 0, defcomplex, s.statekind, 0, d.rows,
                             d.entities, s.stepname, s.incrname, k, &ds);
    else if (d.site == 1)
        vdm_ResultDefElemSec(0, d.rtype, d.ncomp, d.comps, d.qualifier, 0, defcomplex, s.statekind, syskind,
                             d.section, d.rows, d.entities, s.stepname, s.incrname, k, &ds);
    else
        vdm_ResultDefElemNodeSec(0, d.rtype, d.ncomp, d.comps, d.qualifier, 0, defcomplex, s.statekind, syskind,
                                 d.section, d.length, d.rows, d.entities, s.stepname, s.incrname, k, &ds);
    // A failed definition or variable leaves nothing behind: the dataset, if it was made, is ended
    // and a memory error is returned.
    vdm_ABAVar* var = ds ? vdm_ABAVarBegin() : nullptr;
    if (!var) {
        if (ds)
            vdm_DatasetEnd(ds);
        return Fail(lib, SYS_ERROR_MEMORY, "Result dataset");
    }
    // Only positive lengths are set here; LinkSections may replace the length later.
    if (d.length > 0)
        vdm_DatasetSetLength(ds, d.length);
    if (!partner) {
        int n = 0;
        // n is the suffix the first dataset took to be unique; it goes out through variant for the
        // partner.
        vdm_LibraryUniqueName(lib->library, ds, &n);
        *variant = n;
        // The partner's name follows the final name of the first dataset.
        vdm_DatasetSetComplex(ds, d.complex, 1);
    }
    // Every caller passes exactly one of eslot and vslot; the element slot would win if both were
    // given.
    const int pos = eslot ? eslot->pos : vslot->pos;
    const std::int64_t offset = eslot ? eslot->offset : vslot->offset;
    const int count = eslot ? eslot->count : vslot->count;
    vdm_ABAVarDef(var, pos, offset, count, d.kind, d.selector, d.key, d.first, d.rows, d.allflag);

    // Every dataset gets the state's four time attributes; atttype adds the mode or frequency
    // attributes.
    static const char* const kAttrs[4] = {"Time", "StepTime", "MaxStrain", "Amplitude"};
    for (int a = 0; a < 4; ++a)
        vdm_DatasetAddAttValfv(ds, kAttrs[a], 1, &s.attrs[a]);
    if (s.atttype == 1) {
        vdm_DatasetAddAttValfv(ds, "LoadFactor", 1, &s.loadfactor);
    } else if (s.atttype == 2) {
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &s.frequency);
        vdm_DatasetAddAttValfv(ds, "GeneralizedMass", 1, &s.genmass);
    } else if (s.atttype == 3) {
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, &s.frequency);
    }
    vdm_DatasetSetTitles(ds, lib->title, nullptr, lib->subheading, nullptr);
    vdm_DatasetSetStrainType(ds, d.strain);
    char source[16];
    // The data source is the record key as text, for example "21".
    std::snprintf(source, sizeof source, "%d", d.key);
    vdm_DatasetSetDataSource(ds, source);
    vdm_DatasetSetUserPtr(ds, var);
    // On an error the variable record and the dataset are both ended before the code is kept and
    // returned; the same holds when the library rejects the dataset.
    if (const int code = vsy_ObjectError(ds)) {
        vdm_ABAVarEnd(var);
        vdm_DatasetEnd(ds);
        lib->ierr = code;
        return code;
    }
    vdm_LibraryAddDataset(lib->library, ds);
    if (const int code = vsy_ObjectError(lib->library)) {
        vdm_ABAVarEnd(var);
        vdm_DatasetEnd(ds);
        lib->ierr = code;
        return code;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    *out = ds;
    return 0;
}

// A dataset, and its complex partner when it has one.
int AddWithPartner(vdm_ABALib* lib, Scan& s, ElemSlot* eslot, ValueSlot* vslot, Definition d, int partnerFirst,
                   int partnerMode, vdm_Dataset** first)
{
    // d is a copy, so the partner's changes stay local; the partner reuses the first dataset's
    // variant.
    int variant = 0;
    if (const int code = AddDataset(lib, s, eslot, vslot, d, false, &variant, first))
        return code;
    if (partnerMode == 0)
        return 0;
    d.complex = partnerMode;
    d.first = partnerFirst;
    vdm_Dataset* partner = nullptr;
    return AddDataset(lib, s, eslot, vslot, d, true, &variant, &partner);
}

std::int64_t TotalElemNodes(vdm_ABALib* lib, Scan& s)
{
    // Summed once per scan over elements 1..numelems and cached in the Scan, which ClearSlots
    // leaves alone.
    if (s.elemnodes < 0) {
        s.elemnodes = 0;
        for (int e = 1; e <= lib->numelems; ++e) {
            int n = 0;
            vis_ConnectNumElemNode(lib->connect, e, &n);
            s.elemnodes += n;
        }
    }
    return s.elemnodes;
}

// The section and layer links of a layered element dataset; its length becomes the summed
// value count times its values per entity.
int LinkSections(vdm_ABALib* lib, vdm_Dataset* ds, bool elemnode, int rows)
{
    // Without section tables no element header had a section point; the dataset keeps the length
    // AddDataset set.
    if (!lib->sectcount)
        return 0; // no element has section points: every element has one
    if (!lib->sectlinks)
        lib->sectlinks = vsy_DictionaryBegin();
    if (!lib->sectgroups)
        lib->sectgroups = vsy_DictionaryBegin();
    if (!lib->laylinks)
        lib->laylinks = vsy_DictionaryBegin();
    if (!lib->sectlinks || !lib->sectgroups || !lib->laylinks)
        return Fail(lib, SYS_ERROR_MEMORY, "Section links");
    // total counts entries: each element contributes its section count, times its node count for
    // element-node data. With element 1 at 3 points and 4 nodes and element 2 at 1 point and 4
    // nodes, the total is 12 + 4 = 16, and at 6 rows the length becomes 96.
    std::int64_t total = 0;
    bool layers = false;
    for (int e = 1; e <= lib->numelems; ++e) {
        int count = 1, num = 0, maxno = 0, n = 1;
        vis_IdTranGetId(lib->sectcount, e, &count);
        vis_GroupNumEntFlag(lib->sectflags, e, &num, &maxno);
        // Layers exist when an element's highest flagged point exceeds its count, meaning its
        // points are not 1..count: points 1, 3 and 5 give a count of 3 and a highest point of 5.
        if (maxno > count)
            layers = true;
        if (elemnode)
            vis_ConnectNumElemNode(lib->connect, e, &n);
        total += static_cast<std::int64_t>(count) * n;
    }
    char name[VDM_DATASET_NAME] = "";
    // The library defines the section link from the counts and flags and returns its name, which
    // goes on the dataset as Link.Section.
    vdm_LibraryDefElemSect(lib->library, lib->sectlinks, lib->numelems, 0, &lib->sectcounter, lib->sectcount, name,
                           lib->sectgroups, lib->sectflags);
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    vdm_DatasetAddAttValc(ds, "Link.Section", name);
    if (layers) {
        vsy_CVect* rowsOf = vsy_CVectBegin();
        if (!rowsOf)
            return Fail(lib, SYS_ERROR_MEMORY, "Layer lists");
        // The layer list pairs each element with each of its points: the flagged ones in rising
        // order, or 1..count for an element with no flags.
        for (int e = 1; e <= lib->numelems; ++e) {
            int num = 0, maxno = 0, count = 1;
            vis_GroupNumEntFlag(lib->sectflags, e, &num, &maxno);
            if (num == 0) {
                vis_IdTranGetId(lib->sectcount, e, &count);
                for (int p = 1; p <= count; ++p)
                    vsy_CVectAppend(rowsOf, e, p);
                continue;
            }
            for (int p = 1, seen = 0; seen < num && p <= maxno; ++p) {
                int flag = 0;
                vis_GroupGetEntFlag(lib->sectflags, e, p, &flag);
                if (flag) {
                    vsy_CVectAppend(rowsOf, e, p);
                    ++seen;
                }
            }
        }
        char layname[VDM_DATASET_NAME] = "";
        int flag = 0;
        // The list is ended whether or not it was built. Its error is checked first, so the
        // library never receives a failed list.
        const int cvcode = vsy_ObjectError(rowsOf);
        if (cvcode == 0)
            vdm_LibraryDefElemLays(lib->library, lib->laylinks, &lib->laycounter, rowsOf, layname, &flag);
        vsy_CVectEnd(rowsOf);
        if (cvcode)
            return Fail(lib, cvcode, "Layer lists");
        if (const int code = vsy_ObjectError(lib->library)) {
            lib->ierr = code;
            return code;
        }
        // Link.Layers is added only when the library sets flag.
        if (flag)
            vdm_DatasetAddAttValc(ds, "Link.Layers", layname);
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    // Final length: summed entries times values per entity.
    vdm_DatasetSetLength(ds, total * rows);
    if (const int code = vsy_ObjectError(ds)) {
        lib->ierr = code;
        return code;
    }
    return 0;
}

void SetComps(Definition& d, const char* c1, const char* c2)
{
    // ncomp counts the non-null names. A name's code starts at -1 and keeps whatever vis_CompFind
    // leaves in it.
    d.ncomp = 0;
    for (const char* c : {c1, c2}) {
        if (!c)
            continue;
        int code = -1;
        vis_CompFind(c, &code);
        d.comps[d.ncomp++] = code;
    }
}

int DefineElemEntry(vdm_ABALib* lib, Scan& s, ElemSlot& slot, const ElemEntry& e)
{
    // The numbers this state's datasets are named with, also before its first one is defined.
    std::int64_t first1 = lib->firststep, first2 = lib->firstincr;
    // The copies let the progress text show the numbers the state will be named with, without
    // committing them to the library.
    int step = 0, incr = 0;
    RenumberedNumbers(lib, s, &first1, &first2, &step, &incr);
    std::snprintf(lib->progress, sizeof lib->progress, "step %d, incr %d record %d", step, incr, e.key);
    // Procedure 17 defines no dataset for key 22 at word 7.
    if (s.proc == 17 && e.key == 22 && e.first == 7)
        return 0;
    Definition d;
    d.rtype = e.rtype;
    SetComps(d, e.comp1, e.comp2);
    d.qualifier = e.label;
    d.rows = e.nvals;
    // kRecordCount takes the first record's word count and sets allflag; kDofCount takes the
    // library's degrees of freedom.
    if (e.nvals == kRecordCount) {
        d.rows = slot.nvals;
        d.allflag = 1;
    } else if (e.nvals == kDofCount) {
        d.rows = lib->numdof;
    }
    // Zero values per entity, as from a record with no words or a model with no degrees of
    // freedom, defines nothing.
    if (d.rows <= 0)
        return 0;
    d.key = e.key;
    d.first = e.first;
    d.strain = e.strain;
    int partnerMode = 0, partnerFirst = 0;
    // Real/imaginary rows get a partner only when the record splits, starting at the split word.
    // Magnitude/phase rows always get one, with first -1 for the first dataset and -2 for the
    // partner.
    if (e.complex == kRealImag && slot.split != 0) {
        d.complex = 1;
        partnerMode = 3;
        partnerFirst = slot.split;
    } else if (e.complex == kMagPhase) {
        d.complex = 2;
        d.first = -1;
        partnerMode = 4;
        partnerFirst = -2;
    }
    // Layered when section or beam records reach a point above 1; a single section point gives a
    // plain dataset.
    const bool layered = (slot.nsect > 0 && slot.maxsect > 1) || (slot.nbeam > 0 && slot.maxbeam > 1);
    d.selector = layered ? -4 : 0;
    vdm_Dataset* ds = nullptr;

    // Nodal averaged output becomes node datasets of kind 2001 over all nodes.
    if (slot.loc == kLocNodalAveraged) {
        d.site = 0;
        d.entities = lib->numnodes;
        d.kind = 2001;
        // The rotation angle link is added only when the library has nodal directions and the
        // values have more than one component.
        const bool rot = lib->nodedir && d.rows > 1;
        if (const int code = AddWithPartner(lib, s, &slot, nullptr, d, partnerFirst, partnerMode, &ds))
            return code;
        if (rot)
            vdm_DatasetAddAttValc(ds, "Link.RotAng", "ROT_ANG.N");
        // Shell nodes with section points above 1 also get two datasets selected by -1 and -2,
        // qualified by vdm_DatasetQualifier, with no components and no complex partner.
        if (slot.nsect > 0 && slot.maxsect > 1) {
            for (int sel : {-1, -2}) {
                Definition b = d;
                char qualifier[VDM_DATASET_NAME];
                vdm_DatasetQualifier(7, sel, 0.0, qualifier);
                b.ncomp = 0;
                b.qualifier = qualifier;
                b.selector = sel;
                b.complex = 0;
                if (const int code = AddWithPartner(lib, s, &slot, nullptr, b, 0, 0, &ds))
                    return code;
                if (rot)
                    vdm_DatasetAddAttValc(ds, "Link.RotAng", "ROT_ANG.N");
            }
        }
        return 0;
    }
    // Whole-element values per degree of freedom are laid out per element node: kind 2002, rows
    // times total element nodes. For example, 6 rows and 400 element nodes give 2400.
    if (slot.loc == kLocWholeElement && e.nvals == kDofCount) {
        d.site = 2;
        d.entities = lib->numelems;
        d.length = d.rows * TotalElemNodes(lib, s);
        d.kind = 2002;
        d.complex = 0;
        d.selector = 0;
        return AddWithPartner(lib, s, &slot, nullptr, d, 0, 0, &ds);
    }
    // The remaining locations give element data, or element-node data for location 2. For example,
    // 6 rows over 100 elements give a length of 600.
    const bool elemnode = slot.loc == kLocElementNodes;
    d.site = elemnode ? 2 : 1;
    d.entities = lib->numelems;
    d.length = elemnode ? d.rows * TotalElemNodes(lib, s) : static_cast<std::int64_t>(d.rows) * lib->numelems;
    d.kind = elemnode ? 4000 : 2000;
    d.section = layered ? -4 : 0;
    int variant = 0;
    if (const int code = AddDataset(lib, s, &slot, nullptr, d, false, &variant, &ds))
        return code;
    // LinkSections then recomputes a layered dataset's length from the section counts.
    if (layered)
        if (const int code = LinkSections(lib, ds, elemnode, d.rows))
            return code;
    if (partnerMode == 0)
        return 0;
    // The partner repeats the definition with its own complex mode and first word, then gets the
    // same section links.
    Definition p = d;
    p.complex = partnerMode;
    p.first = partnerFirst;
    vdm_Dataset* partner = nullptr;
    if (const int code = AddDataset(lib, s, &slot, nullptr, p, true, &variant, &partner))
        return code;
    if (layered)
        return LinkSections(lib, partner, elemnode, d.rows);
    return 0;
}

int DefineNodeSlot(vdm_ABALib* lib, Scan& s, ValueSlot& slot, const NodeEntry& e)
{
    Definition d;
    d.site = 0;
    d.rtype = e.rtype;
    // rows defaults to the table's count; vector keys widen it to 6 when the model has 6 degrees
    // of freedom (12 when complex).
    d.rows = e.nvals;
    int values = slot.nvals;
    if (e.vector) {
        if ((lib->numdof == 6 && !lib->complexflag) || (lib->numdof == 12 && lib->complexflag))
            d.rows = 6;
        // For vector keys, values is the per-node degree-of-freedom count, halved when complex;
        // otherwise it is the first record's value count.
        values = lib->complexflag ? lib->numdof / 2 : lib->numdof;
    }
    d.entities = lib->numnodes;
    d.kind = 3000;
    d.key = e.key;
    d.first = 1;
    int partnerMode = 0;
    // Vector output is complex when the library is complex or the record holds twice the values: 6
    // degrees of freedom with 12 values give a partner starting at word 7.
    if (e.vector && (lib->complexflag || (values > 0 && slot.nvals == 2 * values))) {
        d.complex = 1;
        partnerMode = 3;
    }
    vdm_Dataset* ds = nullptr;
    // partnerFirst is ignored when partnerMode is 0.
    return AddWithPartner(lib, s, nullptr, &slot, d, values + 1, partnerMode, &ds);
}

// The datasets of the state just read.
int DefineState(vdm_ABALib* lib, Scan& s)
{
    // Element slots are visited in index order. An index i below 99 is key i+1, and later indices
    // are key i+301, so index 100 gives 401.
    for (int i = 0; i < kElemSlots; ++i) {
        ElemSlot& slot = s.elem[i];
        if (slot.count == 0)
            continue;
        const int key = i < 99 ? i + 1 : i + 301;
        // Every table row with that key defines its datasets from the same slot.
        for (const ElemEntry& e : kElemTable)
            if (e.key == key)
                if (const int code = DefineElemEntry(lib, s, slot, e))
                    return code;
    }
    // Node and contact slots are visited in table order; keys with no table row are counted but
    // define nothing.
    for (const NodeEntry& e : kNodeTable) {
        ValueSlot& slot = s.node[e.key - 101];
        if (slot.count != 0)
            if (const int code = DefineNodeSlot(lib, s, slot, e))
                return code;
    }
    for (const ContactEntry& e : kContactTable) {
        ValueSlot& slot = s.contact[e.key - 1511];
        if (slot.count == 0)
            continue;
        // Contact data: one value per node, kind -1, no partner.
        Definition d;
        d.site = 0;
        d.rtype = e.rtype;
        SetComps(d, e.comp, nullptr);
        d.rows = 1;
        d.entities = lib->numnodes;
        d.kind = -1;
        d.key = e.key;
        vdm_Dataset* ds = nullptr;
        if (const int code = AddWithPartner(lib, s, nullptr, &slot, d, 0, 0, &ds))
            return code;
    }
    // Cleared so that a following mode starts with no output counted.
    ClearSlots(s);
    return 0;
}

bool SkippedInState(int key)
{
    return key == 1999 || (key >= 1991 && key <= 1993) || (key >= 1603 && key <= 1699);
}

bool BetweenIncrements(int key)
{
    // Keys of groups that sit between increments; the scan skips such a group through its 2001.
    return key == 1501 || key == 1502 || key == 1601 || key == 1602 || key == 1610;
}

} // namespace

int vdm_ABALib_ScanStates(vdm_ABALib* lib)
{
    // One Scan serves the whole call: slots are cleared per state, and the element-node total is
    // kept.
    Scan s;
    ClearSlots(s);
    int words = 0, key = 0;
    // Step 6 of the previous increment: the record after a 2001.
    int status = Read(lib, &words, &key);
    for (;;) {
        // The file ends after an increment (the zero words that fill a binary file's last
        // block do not read as a record either).
        if (status != 0)
            return 0;
        // A between-increments group is read through its 2001 and the record after it. An end of
        // file inside the group stops the scan with success.
        if (BetweenIncrements(key)) {
            do {
                status = Read(lib, &words, &key);
            } while (status == 0 && key != kKeyIncrementEnd);
            if (status == 0)
                status = Read(lib, &words, &key);
            continue;
        }
        if (key != kKeyIncrement)
            return Fail(lib, SYS_ERROR_OPERATION, "Record key not 2000");
        if (const int code = StartIncrement(lib, s, words))
            return code;

        // The state's records up to the 2001 that ends the increment.
        if (const int code = ReadIn(lib, &words, &key, "Premature EOF"))
            return code;
        // True once an output block was the last thing read; an unknown key then ends the scan
        // without error.
        bool afterBlock = false;
        for (;;) {
            // Passed over anywhere in the increment, also right after an output block: records
            // such as the energy totals (1999) follow the increment's output, and ending the scan
            // at them would lose that increment and every later one.
            if (SkippedInState(key)) {
                if (const int code = ReadIn(lib, &words, &key, "Premature EOF"))
                    return code;
                continue;
            }
            // Request records: word 0 of a 1911 gives the location, and a 1503 gives -1 for
            // contact; the location decides how ReadBlock reads the block.
            if (key == kKeyRequest || key == kKeyContactRequest) {
                int location = -1;
                // Requests in a row: the last one opens the block.
                for (;;) {
                    if (key == kKeyRequest) {
                        if (words < 1)
                            return Fail(lib, SYS_ERROR_FORMAT, kShortRecord);
                        location = vdm_ABALib_IntWord(lib, 0);
                    } else {
                        location = -1;
                    }
                    // The position is saved before each following record. When that record is not
                    // a request, the reader goes back to it, so ReadBlock begins with it and the
                    // slots store this position.
                    vdm_ABALibioGetPos(lib->reader, &s.blockpos, &s.blockoffset);
                    const int st = Read(lib, &words, &key);
                    if (st == 0 && (key == kKeyRequest || key == kKeyContactRequest))
                        continue;
                    vdm_ABALibioSetPos(lib->reader, s.blockpos, s.blockoffset);
                    break;
                }
                if (const int code = ReadBlock(lib, s, location, &words, &key))
                    return code;
                afterBlock = true;
                continue;
            }
            // A mode or a 2001 closes the state. Its datasets are defined before StartMode
            // overwrites the kind, the attributes and the slots.
            if (key == kKeyMode || key == kKeyIncrementEnd) {
                if (const int code = DefineState(lib, s))
                    return code;
                if (key == kKeyMode) {
                    // The 1980 record is still in the buffer, since DefineState reads no record.
                    if (const int code = StartMode(lib, s, words))
                        return code;
                    if (const int code = ReadIn(lib, &words, &key, "Premature EOF"))
                        return code;
                    afterBlock = false;
                    continue;
                }
                break;
            }
            if (afterBlock)
                return 0; // the output ends here; the state is left undefined
            // A key not recognized before any output block is an error.
            return Fail(lib, SYS_ERROR_OPERATION, "Record key not 1999,1991,1980,2001,1503,1911");
        }
        status = Read(lib, &words, &key);
    }
}
