// The result directory of an ANSYS result file: the walk over the result sets of the set
// table. For every set the solution header says which records exist; from them the set's
// datasets are defined, nodal solutions, velocities and accelerations, reactions, restraints
// and applied forces by DOF group, then the element results that the element records of the
// set hold, each with a read descriptor of where its values lie. Values are not read here,
// only the headers, record pointers and the few records whose lengths tell the layouts.
#include <climits>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <utility>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/elements/results/vdm_DatasetName.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/ansys/results/vdm_ANSLib.h"
#include "kit/formats/ansys/results/vdm_ANSLibInternal.h"
#include "kit/formats/ansys/results/vdm_ANSLibio.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_RCase.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// A zero position pair, used to clear the io bases and as the position of absent sets.
const int kZero[2] = {0, 0};

// Words of the solution header the walk reads (word 147 the last one used).
enum { kHeaderWords = 160 };

// The most state variables a set defines datasets for (the program's own limit): a record
// that gives more is not a file's.
enum { kMostStateVars = 1000 };

// Element record slots.
enum {
    kEMS = 0, kENF = 1, kENS = 2, kENG = 3, kEGR = 4, kEEL = 5, kEPL = 6, kECR = 7, kETH = 8, kEUL = 9,
    kEFX = 10, kEMN = 12, kECD = 13, kENL = 14, kEHC = 15, kEPT = 16, kECT = 20, kESV = 23
};

// Component codes.
enum {
    kEff = 28, kTot = 29, kEquiv = 33, kPlast = 34, kCreep = 35, kThermal = 36, kElast = 37, kMean = 46,
    kContact = 63, kEIP = 131
};

// A file position as two 32-bit words. Releases up to 8.5 use only the first word.
struct Pos
{
    int w[2];
};

bool Set(const Pos& p)
{
    // A zero pair means the header gives no record at this position.
    return p.w[0] != 0 || p.w[1] != 0;
}

Pos Word(int w)
{
    return {{w, 0}};
}

Pos Wide(const int* words)
{
    return {{words[0], words[1]}};
}

// A position as 64 bits, for comparing the spacings of sets (differences wrap, never overflow).
std::uint64_t Value(const int* w)
{
    // The low word comes first. For example, {5, 1} gives 4294967301.
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(w[0])) |
           (static_cast<std::uint64_t>(static_cast<std::uint32_t>(w[1])) << 32);
}

// An element-nodal-load entry and a gradient and flux entry of a set.
struct NodalLoad
{
    // The dataset identifier of an element-nodal-load entry and how many components it has.
    int rtype;
    int ncomp;
};
struct Gradient
{
    int grad;
    int flux;
};

// What the element scan of a set found; kept for the sets whose scan is skipped.
struct Scan
{
    // One flag per element record slot, true when any scanned element has a record there.
    bool slot[VDM_ANSLIB_SLOTS] = {};
    bool rotations = false;
    bool layered = false;
    // The largest section count of any element. Above 1, the set's element datasets are sectioned.
    int maxcount = 1;
    int maxlayers = 0;
    int maxtemp = 0;
    int statevars = 0;
    // Sums over every element, and over every element times its node count, of the section and
    // temperature counts. They size sectioned datasets.
    std::int64_t sect = 0, sectnodes = 0, temp = 0, tempnodes = 0; // summed section counts
    char sectname[VDM_DATASET_NAME] = "";                          // the section datasets, once defined
    char tempname[VDM_DATASET_NAME] = "";
};

// The set being walked.
struct Walk
{
    int s = 0;
    // The solution header words. Words beyond the record read as zero.
    int h[kHeaderWords] = {};
    int step = 0, substep = 0;
    // The complex code is 0 for a real set, 1 for a real set followed by its imaginary set, 3 for
    // an imaginary set and 5 for a pair kept by the complex filter.
    int complex = 0;   // complex code of the set's datasets
    int statekind = 0;
    float value = 0.0f;
    char qualifier[VDM_DATASET_NAME] = "";
    char title[81] = "", subtitle[81] = "";
    Pos nsl{}, vel{}, acc{}, rf{}, bc{}, eindex{}, ext{}, doflabel{};
    int nreact = 0;
    bool imaginary = false;
    bool eip = false;
    int principal = 0;
    char rotname[VDM_DATASET_NAME] = "";
    // The walk is reset for each set, so the header and restraints are read at most once per set.
    bool bcread = false; // the boundary-condition header of the set was read
    int bcwords[8] = {};
    NodalLoad loads[VDM_ANSLIB_DOFREFS] = {};
    int nloads = 0;
    Gradient grads[VDM_ANSLIB_DOFREFS] = {};
    int ngrads = 0;
};

int Stop(vdm_ANSLib* lib, int code, const char* text)
{
    // Every stop of the walk goes through the library's stop, which returns the code to pass up.
    return vdm_ANSLib_Stop(lib, code, text);
}

bool Seek(vdm_ANSLib* lib, const Pos& p, const int* extra)
{
    return vdm_ANSLib_Seek(lib, p.w, extra);
}

// ---------------------------------------------------------------- definers

// Kind 0 "Time", 1 "LoadFactor", 2 "Frequency", one float; other kinds nothing.
void vdm_ANSLib_SetStateValue(int kind, float value, vdm_Dataset* ds)
{
    static const char* const kNames[3] = {"Time", "LoadFactor", "Frequency"};
    // Kinds outside 0 .. 2 add no attribute.
    if (kind >= 0 && kind <= 2)
        vdm_DatasetAddAttValfv(ds, kNames[kind], 1, &value);
}

// "Title" the set's title, "Subtitle" and "Label" its subtitle, "DataSource" the record id.
void vdm_ANSLib_SetDatasetAttributes(const Walk& w, vdm_Dataset* ds, const char* recid)
{
    // The subtitle is passed twice, as the dataset's subtitle and as its label.
    vdm_DatasetSetTitles(ds, w.title, w.subtitle, w.subtitle, nullptr);
    vdm_DatasetSetDataSource(ds, recid);
}

// Attributes, progress text and descriptor of a new dataset, then it is added; 0 or the code.
int vdm_ANSLib_AddDataset(vdm_ANSLib* lib, const Walk& w, vdm_Dataset* ds, const char* recid, int strain,
                          const vdm_ANSLibDataRef& ref)
{
    // A definer that could not build the dataset hands in null. That is reported as a memory
    // error.
    if (!ds)
        return Stop(lib, SYS_ERROR_MEMORY, "Result dataset");
    // Progress is reported with the set counted from 1.
    vdm_ANSLib_ProgressSet(lib, recid, w.s + 1);
    vdm_ANSLib_SetStateValue(w.statekind, w.value, ds);
    vdm_ANSLib_SetDatasetAttributes(w, ds, recid);
    if (strain)
        vdm_DatasetSetStrainType(ds, strain);
    // The descriptor is owned through the dataset's user pointer. vdm_ANSLib_ReadResult finds it
    // there and passes it to the result read.
    auto* descriptor = static_cast<vdm_ANSLibDataRef*>(vsy_Malloc(sizeof(vdm_ANSLibDataRef)));
    if (!descriptor) {
        vdm_DatasetEnd(ds);
        return Stop(lib, SYS_ERROR_MEMORY, "Read descriptor");
    }
    *descriptor = ref;
    vdm_DatasetSetUserPtr(ds, descriptor);
    // On a dataset error, both the descriptor and the dataset are released here, because the
    // library never took them.
    if (const int code = vsy_ObjectError(ds)) {
        vsy_Free(descriptor);
        vdm_DatasetEnd(ds);
        return Stop(lib, code, "Result dataset");
    }
    int before = 0;
    vdm_LibraryGetNumDataset(lib->library, &before);
    vdm_LibraryAddDataset(lib->library, ds);
    int after = 0;
    vdm_LibraryGetNumDataset(lib->library, &after);
    if (const int code = vsy_ObjectError(lib->library)) {
        // The dataset is released only if the library's count did not grow. If it grew, the
        // library holds the dataset despite the error.
        if (after == before) {
            vsy_Free(descriptor);
            vdm_DatasetEnd(ds);
        }
        return Stop(lib, code, "Result dataset");
    }
    lib->numdatasets = after;
    return 0;
}

vdm_ANSLibDataRef Ref(const Walk& w, int kind, const Pos& at, int first, int num)
{
    vdm_ANSLibDataRef r{};
    r.rdPtr[0] = at.w[0];
    r.rdPtr[1] = at.w[1];
    r.rdSet = w.s;
    r.rdFirst = first;
    r.rdNum = num;
    r.rdKind = kind;
    r.rdComp = -1;
    // Only filtered pairs (code 5) are read in two passes. Every other set reads a single pass.
    r.rdComplex = w.complex == 5 ? 5 : 0;
    return r;
}

// A nodal dataset of the solution, velocities, accelerations or reactions.
int DefNodal(vdm_ANSLib* lib, const Walk& w, int rtype, int comp, int ncomp, const char* recid,
             const vdm_ANSLibDataRef& ref)
{
    vdm_Dataset* ds = nullptr;
    // A component of 0 or more defines a one-component dataset of that component. A negative one
    // defines none.
    vdm_ResultDefNodeSec(0, rtype, comp >= 0 ? 1 : 0, &comp, w.qualifier, 0, w.complex, w.statekind, 0, ncomp,
                         lib->numnodes, w.step, w.substep, 0, &ds);
    return vdm_ANSLib_AddDataset(lib, w, ds, recid, 0, ref);
}

// An element dataset.
struct ElemDef
{
    int rtype = 0;
    // At most four components; Def drops any beyond four.
    int comps[4] = {-1, -1, -1, -1};
    int ncomp = 0;
    const char* qualifier = nullptr; // null: the set's
    int complex = 0;
    bool rotlink = false;
    // 0 for an unsectioned dataset, or -4 for one linked to the scan's section or temperature
    // layouts.
    int sections = 0; // 0 or -4
    bool temps = false;
    int slot = 0, first = 1, num = 1;
    int principal = 0;
    int strain = 0;
    const char* recid = "";
};

ElemDef Def(int rtype, std::initializer_list<int> comps, int slot, int first, int num, const char* recid)
{
    ElemDef d;
    d.rtype = rtype;
    for (int c : comps)
        if (d.ncomp < 4)
            d.comps[d.ncomp++] = c;
    d.slot = slot;
    d.first = first;
    d.num = num;
    d.recid = recid;
    return d;
}

// The component EIP closes the components when the set's results are at integration points.
ElemDef Eip(ElemDef d, const Walk& w)
{
    // The EIP component is added only when there is room for a fifth component after four, which
    // never happens, so a full list keeps four.
    if (w.eip && d.ncomp < 4)
        d.comps[d.ncomp++] = kEIP;
    return d;
}

// The section dataset of the scan's sections (or temperature layouts), defined once per scan.
int SectionLink(vdm_ANSLib* lib, Scan& scan, bool temps, const char** name)
{
    // Each scan holds its own names. ScanElements clears them, so the first sectioned dataset
    // after a new scan defines fresh section datasets.
    char* held = temps ? scan.tempname : scan.sectname;
    if (!held[0]) {
        vdm_LibraryDefElemSect(lib->library, lib->sectlinks, lib->numelems, 0, &lib->sectcounter,
                               temps ? lib->elemtemps : lib->elemsections, held, nullptr, nullptr);
        if (const int code = vsy_ObjectError(lib->library))
            return Stop(lib, code, "Section dataset");
        vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    }
    *name = held;
    return 0;
}

// The element-node (vdm_ANSLib_DefElemNodeResult) and the element-centred form
// (vdm_ANSLib_DefElemResult) of an element dataset.
int DefElem(vdm_ANSLib* lib, const Walk& w, Scan& scan, const ElemDef& d, bool elemnode)
{
    const char* link = nullptr;
    // The dataset length in locations: element-node entries or elements, unless the dataset is
    // sectioned.
    std::int64_t count = elemnode ? lib->lenelemnode : lib->numelems;
    if (d.sections == -4) {
        if (const int code = SectionLink(lib, scan, d.temps, &link))
            return code;
        // A sectioned dataset is sized by the scan's summed section counts, or its temperature
        // counts, times num below.
        count = elemnode ? (d.temps ? scan.tempnodes : scan.sectnodes) : (d.temps ? scan.temp : scan.sect);
    }
    const char* qualifier = d.qualifier ? d.qualifier : w.qualifier;
    // Rotation angles (157) are delivered as doubles when the library has double-precision angles.
    // The result read accepts doubles only for that slot.
    const int dbl = d.rtype == 157 && lib->angledouble ? 1 : 0;
    vdm_Dataset* ds = nullptr;
    if (elemnode)
        vdm_ResultDefElemNodeSec(0, d.rtype, d.ncomp, d.comps, qualifier, dbl, d.complex, w.statekind, 0, d.sections,
                                 count * d.num, d.num, lib->numelems, w.step, w.substep, 0, &ds);
    else
        vdm_ResultDefElemSec(0, d.rtype, d.ncomp, d.comps, qualifier, dbl, d.complex, w.statekind, 0, d.sections,
                             d.num, lib->numelems, w.step, w.substep, 0, &ds);
    // The element-centred definer is not given the sectioned length, so it is set afterwards.
    if (ds && !elemnode && d.sections == -4)
        vdm_DatasetSetLength(ds, count * d.num);
    if (ds && link)
        vdm_DatasetAddAttValc(ds, "Link.Section", link);
    // Multi-component datasets link to the set's rotation angles when the scan found rotations.
    // Element-node datasets link only when the definition asks for it.
    if (ds && d.num > 1 && scan.rotations && (d.rotlink || !elemnode))
        vdm_DatasetAddAttValc(ds, "Link.RotAng", w.rotname);
    vdm_ANSLibDataRef ref = Ref(w, VDM_ANSLIB_ELEMENT, w.eindex, d.first, d.num);
    // Past release 8.5, the element index position is stored as the second base that ReadElements
    // uses for element record pointers.
    if (lib->release10 > 85) {
        ref.rdIndexPtr[0] = w.eindex.w[0];
        ref.rdIndexPtr[1] = w.eindex.w[1];
    }
    ref.rdSection = d.sections;
    ref.rdSlot = d.slot;
    ref.rdComp = d.ncomp > 0 ? d.comps[0] : -1;
    ref.rdPrincipal = d.principal;
    ref.rdComplex = d.complex == 5 ? 5 : 0;
    return vdm_ANSLib_AddDataset(lib, w, ds, d.recid, d.strain, ref);
}

int vdm_ANSLib_DefElemNodeResult(vdm_ANSLib* lib, const Walk& w, Scan& scan, const ElemDef& d)
{
    return DefElem(lib, w, scan, d, true);
}

int vdm_ANSLib_DefElemResult(vdm_ANSLib* lib, const Walk& w, Scan& scan, const ElemDef& d)
{
    return DefElem(lib, w, scan, d, false);
}

// ---------------------------------------------------------------- nodal datasets

// The restraint case of the set's load step receives the constrained entries of the
// boundary-condition header.
int Restraints(vdm_ANSLib* lib, const Walk& w)
{
    const int* b = w.bcwords;
    const std::int64_t n = b[0];
    // A nonzero count no larger than a quarter of the file's words, in a result or thermal result
    // file, is needed before anything is read.
    if (n <= 0 || n > lib->filewords / 4 ||
        (lib->filekind != VDM_ANSLIB_KIND_RST && lib->filekind != VDM_ANSLIB_KIND_RTH))
        return 0;
    const int* extra = vdm_ANSLib_SetPosition(lib, w.s);
    int* nodes = static_cast<int*>(vsy_MallocArray(2 * n, sizeof(int)));
    double* values = static_cast<double*>(vsy_MallocArray(4 * n, sizeof(double)));
    if (!nodes || !values) {
        vsy_Free(nodes);
        vsy_Free(values);
        return Stop(lib, SYS_ERROR_MEMORY, "Malloc restraints");
    }
    int* codes = nodes + n;
    int count = 0;
    // Word 1 holds the node list and word 2 the values. Both are read with the bases the caller
    // set.
    bool ok = Seek(lib, Word(b[1]), extra);
    if (ok && b[6] != 0) {
        ok = vdm_ANSLib_ReadInts(lib, nodes, n, n, &count) && count == n &&
             vdm_ANSLib_ReadInts(lib, codes, n, n, &count) && count == n;
    } else if (ok) {
        ok = vdm_ANSLib_ReadInts(lib, nodes, n, n, &count) && count == n;
        // Packed entries hold the code in the low five bits and the node above them, as in the
        // applied-force read.
        for (std::int64_t k = 0; ok && k < n; ++k) {
            const unsigned int packed = static_cast<unsigned int>(nodes[k]);
            codes[k] = static_cast<int>(packed & 31u);
            nodes[k] = static_cast<int>(packed >> 5);
        }
    }
    ok = ok && Seek(lib, Word(b[2]), extra) && vdm_ANSLib_ReadDoubles(lib, values, 4 * n, 4 * n, &count) &&
         count >= 4 * n;
    if (ok) {
        void* held = nullptr;
        // There is one restraint case per load step. Later sets of the same step add their
        // constrained entries to the case the first one created.
        vsy_HashTableLookup(lib->rcases, w.step, &held);
        vis_RCase* rcase = static_cast<vis_RCase*>(held);
        const bool created = rcase == nullptr;
        if (created) {
            rcase = vis_RCaseBegin();
            // The case is released if the hash cannot keep it, so that it is not lost.
            if (rcase && !vdm_ANSLib_Keep(lib->rcases, w.step, rcase)) {
                vis_RCaseEnd(rcase);
                rcase = nullptr;
            }
            if (!rcase) {
                vsy_Free(nodes);
                vsy_Free(values);
                return Stop(lib, SYS_ERROR_MEMORY, "Restraint case");
            }
            vis_RCaseSetId(rcase, w.step);
        }
        for (std::int64_t k = 0; k < n; ++k) {
            int node = 0;
            vis_IdTranIndex(lib->nodeids, nodes[k], &node);
            if (node <= 0)
                continue;
            const int code = codes[k];
            // The code is mapped to a tag. For example, code 11 gives tag 12, code 20 gives tag 7,
            // and any unlisted code gives 16.
            const int tag = code >= 1 && code <= 6 ? code
                            : code >= 10 && code <= 12 ? code + 1
                            : code == 19 ? 10
                            : code == 20 ? 7
                            : code == 21 ? 8
                                         : 16;
            // Each entry passes its four doubles, and a node given twice is set again.
            vis_RCaseSetSPCdv(rcase, node, tag, VIS_RCASE_VALUE, values + 4 * k, 0);
        }
        vsy_ObjectError(rcase);
        // Restraint datasets are defined only when the case is new, so a load step gets them once.
        if (created) {
            vdm_LibraryDefRCase(lib->library, lib->rcases, w.step, lib->numnodes);
            if (const int code = vsy_ObjectError(lib->library)) {
                vsy_Free(nodes);
                vsy_Free(values);
                return Stop(lib, code, "Restraint datasets");
            }
            vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
        }
    }
    vsy_Free(nodes);
    vsy_Free(values);
    return 0;
}

// The datasets of one DOF group: the DOFs p .. p + n - 1 of one quantity and component.
int NodalGroup(vdm_ANSLib* lib, Walk& w, int p, int n, const vdm_ANSLibDofRow& row, int ref)
{
    // The group's DOF count, capped at the row's component count.
    const int num = n < row.ncomp ? n : row.ncomp;
    if (Set(w.nsl))
        if (const int code = DefNodal(lib, w, row.rtype, row.comp, row.ncomp, "NSL",
                                      Ref(w, VDM_ANSLIB_NODAL, w.nsl, p, num)))
            return code;
    // Velocity and acceleration datasets are defined only for groups whose row has rtype 1.
    if (row.rtype == 1) {
        if (Set(w.vel))
            if (const int code =
                    DefNodal(lib, w, 4, -1, row.ncomp, "VSL", Ref(w, VDM_ANSLIB_VELOCITY, w.vel, p, num)))
                return code;
        if (Set(w.acc))
            if (const int code =
                    DefNodal(lib, w, 5, -1, row.ncomp, "VSL", Ref(w, VDM_ANSLIB_VELOCITY, w.acc, p, num)))
                return code;
    }
    // Reactions need a reaction record, a reaction identifier in the row and a nonzero reaction
    // count.
    if (Set(w.rf) && row.reaction != 0 && w.nreact != 0) {
        vdm_ANSLibDataRef r = Ref(w, VDM_ANSLIB_REACTION, w.rf, p, num);
        r.rdCount = w.nreact;
        if (const int code = DefNodal(lib, w, row.reaction, -1, row.ncomp, "RF", r))
            return code;
    }
    // Imaginary sets define no applied forces and read no restraints.
    if (!Set(w.bc) || w.imaginary)
        return 0;
    const int* extra = vdm_ANSLib_SetPosition(lib, w.s);
    // The first group to reach this point reads the set's boundary-condition header and its
    // restraints. Later groups reuse the eight words kept in the walk.
    if (!w.bcread) {
        int count = 0;
        vdm_ANSLibioSetBases(lib->io, kZero, kZero);
        if (!Seek(lib, w.bc, extra) || !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 8, &count))
            return Stop(lib, SYS_ERROR_FILE, "Premature EOF");
        std::memcpy(w.bcwords, lib->ibuf, sizeof w.bcwords);
        w.bcread = true;
        // Past release 8.5, the restraint positions are relative to the boundary-condition record.
        if (lib->release10 > 85)
            vdm_ANSLibioSetBases(lib->io, kZero, w.bc.w);
        const int code = Restraints(lib, w);
        vdm_ANSLibioSetBases(lib->io, kZero, kZero);
        if (code)
            return code;
    }
    // Word 3 is the applied-force entry count that ReadApplied reads. With none, no dataset is
    // defined.
    if (row.applied != 0 && w.bcwords[3] != 0) {
        vdm_ANSLibDataRef r = Ref(w, VDM_ANSLIB_APPLIED, w.bc, p, num);
        r.rdComplex = 0;
        r.rdCount = ref; // the DOF reference number: a one-component dataset takes its entries only
        vdm_Dataset* ds = nullptr;
        const int comp = row.comp;
        vdm_ResultDefNode(row.applied, comp >= 0 ? 1 : 0, &comp, w.qualifier, 0, w.statekind, 0, row.ncomp,
                          lib->numnodes, w.step, w.substep, 0, &ds);
        if (const int code = vdm_ANSLib_AddDataset(lib, w, ds, "FOR", 0, r))
            return code;
    }
    return 0;
}

int NodalDatasets(vdm_ANSLib* lib, Walk& w)
{
    // Consecutive DOF names whose rows share rtype and comp form one group. For example, three
    // such names from p = 0 give n = 3 and the loop goes on at p = 3.
    for (int p = 0; p < lib->numdofs;) {
        const int ref = vdm_ANSLib_DofByName(lib->dofnames[p]);
        const vdm_ANSLibDofRow* row = vdm_ANSLib_DofByRef(ref);
        // An unknown name, or a row with no quantity or no components, is skipped on its own.
        if (!row || row->rtype == 0 || row->ncomp == 0) {
            ++p;
            continue;
        }
        int n = 1;
        while (p + n < lib->numdofs) {
            const vdm_ANSLibDofRow* next = vdm_ANSLib_DofByRef(vdm_ANSLib_DofByName(lib->dofnames[p + n]));
            if (!next || next->rtype != row->rtype || next->comp != row->comp)
                break;
            ++n;
        }
        if (const int code = NodalGroup(lib, w, p, n, *row, ref))
            return code;
        p += n;
    }
    return 0;
}

// The gradient and flux entries and the element-nodal-load entries of the set's DOF names.
void Entries(vdm_ANSLib* lib, Walk& w)
{
    // The entries are rebuilt for every set from the library's DOF names.
    w.nloads = w.ngrads = 0;
    for (int p = 0; p < lib->numdofs; ++p) {
        const char* name = lib->dofnames[p];
        const vdm_ANSLibDofRow* row = vdm_ANSLib_DofByRef(vdm_ANSLib_DofByName(name));
        if (std::strcmp(name, "TEMP") == 0) {
            if (w.ngrads < VDM_ANSLIB_DOFREFS)
                w.grads[w.ngrads++] = {70, 6};
            if (w.nloads < VDM_ANSLIB_DOFREFS)
                w.loads[w.nloads++] = {146, 1};
        } else if (std::strcmp(name, "VOLT") == 0) {
            if (w.ngrads < VDM_ANSLIB_DOFREFS)
                w.grads[w.ngrads++] = {79, 80};
        } else if (row && row->rtype == 23 && row->comp < 0) {
            if (w.ngrads < VDM_ANSLIB_DOFREFS)
                w.grads[w.ngrads++] = {83, 82};
        } else if (std::strcmp(name, "UX") == 0) {
            if (w.nloads < VDM_ANSLIB_DOFREFS)
                w.loads[w.nloads++] = {145, 1};
        } else if (row && row->rtype == 1 && row->ncomp == 0 && w.nloads == 1 && w.loads[0].rtype == 145) {
            ++w.loads[0].ncomp;
        }
    }
}

// ---------------------------------------------------------------- element scan

// The record at a slot pointer of the current element (bases set by the caller) read as
// doubles: its value count, -1 when it cannot be read.
int RecordLength(vdm_ANSLib* lib, int pointer, const int* extra)
{
    int count = 0;
    // The values are left in the library's double buffer; HasRotation reads them from there.
    if (!Seek(lib, Word(pointer), extra) || !vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 0, &count))
        return -1;
    return count;
}

bool HasRotation(vdm_ANSLib* lib, int pointer, const int* extra)
{
    const int count = RecordLength(lib, pointer, extra);
    // A count of -1 skips the loop, so an unreadable record counts as having no rotation.
    for (int k = 0; k < count; ++k)
        if (lib->dbuf[k] != 0)
            return true;
    return false;
}

int Feature(vdm_ANSLib* lib, int e)
{
    int feature = 0;
    vis_ConnectElemAssoc(lib->connect, 0, 1, &e, &feature);
    return feature;
}

// The solution index as (low, high) per solution element; false when memory runs out.
bool IndexBuffer(vdm_ANSLib* lib)
{
    if (lib->solindex)
        return true;
    // There are two ints per solution element plus two more. The buffer is allocated once and
    // reused for every set and pass.
    lib->solindex = static_cast<int*>(vsy_MallocArray(2 * static_cast<std::int64_t>(lib->numelems) + 2, sizeof(int)));
    return lib->solindex != nullptr;
}

} // namespace

// Reads the element solution index of a set at the position (relative to the set) into the
// library's index buffer, as (low, high) per solution element; false when it cannot be read
// (the buffer then holds zeros).
bool vdm_ANSLib_ReadSolutionIndex(vdm_ANSLib* lib, const int* position, int set)
{
    if (!IndexBuffer(lib))
        return false;
    const std::int64_t n = lib->numelems;
    const bool wide = lib->release10 > 85;
    int* index = lib->solindex;
    // The buffer is cleared first, so that elements past a short record read as having no record.
    std::memset(index, 0, sizeof(int) * static_cast<std::size_t>(2 * n + 2));
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    int count = 0;
    if (!vdm_ANSLib_Seek(lib, position, vdm_ANSLib_SetPosition(lib, set)) ||
        !vdm_ANSLib_ReadInts(lib, index, wide ? 2 * n : n, 0, &count)) {
        std::memset(index, 0, sizeof(int) * static_cast<std::size_t>(2 * n + 2));
        return false;
    }
    // Single words are spread to pairs from the end backwards, so that no word is overwritten
    // before it is moved. For example, with n 3, index[2] moves to index[4], then index[1] to
    // index[2].
    if (!wide)
        for (std::int64_t i = n - 1; i >= 0; --i) {
            index[2 * i] = i < count ? index[i] : 0;
            index[2 * i + 1] = 0;
        }
    return true;
}

namespace {

int ScanElements(vdm_ANSLib* lib, const Walk& w, Scan& scan)
{
    // The scan starts empty and the layout tables start at their constant. Elements that are not
    // scanned keep that default.
    scan = Scan{};
    vis_IdTranSetConst(lib->elemsections, 1);
    vis_IdTranSetConst(lib->elemtemps, 1);
    const int* extra = vdm_ANSLib_SetPosition(lib, w.s);
    if (!IndexBuffer(lib) || !vdm_ANSLib_BuildMaps(lib))
        return Stop(lib, SYS_ERROR_MEMORY, "Malloc element index");
    // The result is not checked. A failed read leaves a zeroed index, so every element is skipped.
    vdm_ANSLib_ReadSolutionIndex(lib, w.eindex.w, w.s);
    // Past release 8.5, element record positions are relative to the element index record.
    const int* base2 = lib->release10 > 85 ? w.eindex.w : kZero;
    const int V = vdm_ANSLib_StressValues(lib, w.principal);
    int ptrs[VDM_ANSLIB_SLOTS];
    for (int i = 1; i <= lib->numelems; ++i) {
        const int e = lib->solelemmap[i];
        if (e <= 0)
            continue;
        const int routine = lib->elemroutine[e - 1];
        if (routine < 1 || routine > VDM_ANSLIB_ROUTINES || lib->routinemap[routine - 1] == 0)
            continue;
        const int* at = lib->solindex + 2 * (i - 1);
        if (at[0] <= 0 && at[1] <= 0)
            continue;
        vdm_ANSLibioSetBases(lib->io, kZero, base2);
        int count = 0;
        if (!vdm_ANSLib_Seek(lib, at, extra) || !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 0, &count))
            return Stop(lib, SYS_ERROR_FILE, "Premature EOF");
        // Slots beyond the pointers read count as absent.
        for (int k = 0; k < VDM_ANSLIB_SLOTS; ++k)
            ptrs[k] = k < count ? lib->ibuf[k] : 0;
        for (int k = 0; k < VDM_ANSLIB_SLOTS; ++k)
            if (ptrs[k] > 0 || (ptrs[k] < 0 && (k == kENS || k == kEUL || k == kEPT)))
                scan.slot[k] = true;
        // Slot pointers are relative to the element's own index position in wide files.
        vdm_ANSLibioSetBase(lib->io, lib->release10 > 85 ? at : kZero);
        const int feature = Feature(lib, e);
        // Rotations are looked for only until one element shows a nonzero angle, and only for
        // features 1 .. 3.
        if (!scan.rotations && ptrs[kEUL] > 0 && feature >= 1 && feature <= 3)
            scan.rotations = HasRotation(lib, ptrs[kEUL], extra);
        if (routine == 46 || routine == 91 || routine == 99 || routine == 191)
            scan.layered = true;
        // The section layout, from the length of the stress record where the routine needs it.
        std::int64_t length = -1;
        // The stress record is read only when the element's section layout depends on its length.
        if (ptrs[kENS] > 0 && vdm_ANSLib_SectionUsesLength(lib, e))
            length = RecordLength(lib, ptrs[kENS], extra);
        int layers = 0;
        const int packed = vdm_ANSLib_SectionLayout(lib, e, ptrs[kENS], length < 0 ? 0 : length, V, &layers);
        vis_IdTranSetId(lib->elemsections, e, packed);
        int code = 0, number = 0;
        vis_LayPosUnpack(packed, &code, &number);
        if (number > scan.maxcount)
            scan.maxcount = number;
        if (layers > scan.maxlayers)
            scan.maxlayers = layers;
        if (lib->release10 > 85 && ptrs[kESV] > 0) {
            const int n = RecordLength(lib, ptrs[kESV], extra);
            int vars = n > 0 ? vdm_ANSLib_StateVarCount(lib, e, n, number) : 0;
            // An element reporting more state variables than the limit is counted at the limit.
            if (vars > kMostStateVars)
                vars = kMostStateVars;
            if (vars > scan.statevars)
                scan.statevars = vars;
        }
        if (ptrs[kEPT] > 0) {
            // The temperature record's length is read only for feature 1. Other features give the
            // layout a length of 0.
            const int n = feature == 1 ? RecordLength(lib, ptrs[kEPT], extra) : 0;
            const int temp = vdm_ANSLib_TempLayout(lib, e, n < 0 ? 0 : n);
            vis_IdTranSetId(lib->elemtemps, e, temp);
            int tcode = 0, layout = 0;
            vis_LayPosUnpack(temp, &tcode, &layout);
            if (layout > scan.maxtemp)
                scan.maxtemp = layout;
        }
    }
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    // The summed section counts of every element, for the lengths of sectioned datasets.
    for (int e = 1; e <= lib->numelems; ++e) {
        int packed = 0, code = 0, number = 0, nodes = 0;
        vis_ConnectNumElemNode(lib->connect, e, &nodes);
        vis_IdTranGetId(lib->elemsections, e, &packed);
        vis_LayPosUnpack(packed, &code, &number);
        scan.sect += number;
        scan.sectnodes += static_cast<std::int64_t>(number) * nodes;
        vis_IdTranGetId(lib->elemtemps, e, &packed);
        vis_LayPosUnpack(packed, &code, &number);
        scan.temp += number;
        scan.tempnodes += static_cast<std::int64_t>(number) * nodes;
    }
    // Errors of the layout tables are checked once, after all the writes.
    if (const int code = vsy_ObjectError(lib->elemsections))
        return Stop(lib, code, "Element sections");
    if (const int code = vsy_ObjectError(lib->elemtemps))
        return Stop(lib, code, "Element temperatures");
    return 0;
}

// ---------------------------------------------------------------- element datasets

int ElementDatasets(vdm_ANSLib* lib, const Walk& w, Scan& scan)
{
    const bool* has = scan.slot;
    const bool real = !w.imaginary;
    const bool structural = lib->numsolid > 0 || lib->numshell > 0 || lib->numbeam > 0 || lib->numlink > 0;
    // One element with more than one section makes every dataset that follows the set's sectioning
    // sectioned.
    const int sections = scan.maxcount > 1 ? -4 : 0;
    // Datasets that can be complex take the set's complex code. The others pass 0 and read a
    // single pass.
    const int set = w.complex;
    auto node = [&](ElemDef d) { return vdm_ANSLib_DefElemNodeResult(lib, w, scan, d); };
    auto elem = [&](ElemDef d) { return vdm_ANSLib_DefElemResult(lib, w, scan, d); };
    auto with = [](ElemDef d, int complex, bool rotlink, int sect) {
        d.complex = complex;
        d.rotlink = rotlink;
        d.sections = sect;
        return d;
    };
    int code = 0;
// Stops at the first definition that fails and returns its code.
#define DEFINE(call)                                                                                                   \
    do {                                                                                                               \
        if ((code = (call)) != 0)                                                                                      \
            return code;                                                                                               \
    } while (0)

    // Rotation angles are defined only for real sets, with an empty qualifier.
    if (has[kEUL] && real) {
        ElemDef d = Def(157, {}, kEUL, 1, 3, "EUL");
        d.qualifier = "";
        DEFINE(node(d));
    }
    if (structural) {
        if (has[kENS]) {
            ElemDef d = with(Eip(Def(35, {}, kENS, 1, 6, "ENS"), w), set, true, sections);
            d.principal = w.principal;
            DEFINE(node(d));
        }
        struct Strain
        {
            int slot;
            int comp;
            const char* recid;
        };
        const Strain strains[4] = {{kEEL, kElast, "EEL"}, {kEPL, kPlast, "EPL"}, {kECR, kCreep, "ECR"},
                                   {kETH, kThermal, "ETH"}};
        for (const Strain& s : strains) {
            if (!has[s.slot])
                continue;
            // The elastic slot first defines the total strain. The elastic-only dataset follows
            // only when plastic or creep records exist too.
            if (s.slot == kEEL) {
                ElemDef total = with(Eip(Def(30, {}, kEEL, 1, 6, "EEL"), w), set, true, sections);
                total.strain = 2;
                DEFINE(node(total));
                if (!has[kEPL] && !has[kECR])
                    continue;
            }
            ElemDef d = with(Eip(Def(30, {s.comp}, s.slot, 1, 6, s.recid), w), set, true, sections);
            d.strain = 2;
            DEFINE(node(d));
            // From release 6.0, each strain slot also gives an equivalent value at word 7.
            if (lib->release10 >= 60)
                DEFINE(node(with(Eip(Def(30, {kEquiv, s.comp}, s.slot, 7, 1, s.recid), w), set, false, sections)));
        }
        // EMN is defined as layered data only for layered routines with more than two layers. It
        // is always sectioned.
        if (has[kEMN] && scan.layered && scan.maxlayers > 2)
            DEFINE(elem(with(Def(67, {}, kEMN, 1, 1, "EMN"), 0, false, -4)));
        if (has[kENL]) {
            DEFINE(node(with(Def(19, {kMean}, kENL, 3, 1, "ENL"), 0, false, sections)));
            DEFINE(node(with(Def(51, {kElast}, kENL, 8, 1, "ENL"), 0, false, sections)));
            if (has[kEPL])
                DEFINE(node(with(Def(51, {kPlast}, kENL, 6, 1, "ENL"), 0, false, sections)));
            if (has[kECR])
                DEFINE(node(with(Def(51, {kCreep}, kENL, 7, 1, "ENL"), 0, false, sections)));
        }
        if (has[kEPT] && real) {
            // Temperatures are sectioned when some element has at least two temperature locations.
            ElemDef d = with(Def(15, {}, kEPT, 1, 1, "EPT"), 0, false, scan.maxtemp >= 2 ? -4 : 0);
            d.temps = true;
            DEFINE(node(d));
        }
        if (has[kESV])
            for (int k = 1; k <= scan.statevars; ++k) {
                char qualifier[16];
                vsy_StringFormat(qualifier, sizeof qualifier, "%d", k);
                ElemDef d = with(Def(47, {}, kESV, k, 1, "ESV"), set, false, sections);
                d.qualifier = qualifier;
                DEFINE(node(d));
            }
    }
    if (lib->numclass7 > 0) {
        if (has[kEMS] && real)
            DEFINE(elem(Def(121, {}, kEMS, 1, 1, "EMS")));
        if (has[kEMN] && real)
            DEFINE(elem(Def(122, {}, kEMN, 1, 1, "EMN")));
    }
    if (lib->numcontact > 0) {
        // From release 14.5, contact results come from the ECT slot when it is present. Otherwise
        // the EMS and EMN slots are used.
        const bool ect = lib->release10 > 144 && has[kECT] && real;
        if (ect)
            DEFINE(node(Def(19, {kContact}, kECT, 3, 1, "ECT")));
        else if (has[kEMS] && real)
            DEFINE(elem(Def(19, {kContact}, kEMS, 1, 1, "EMS")));
        if (has[kEMS] && real)
            DEFINE(node(with(Def(165, {kContact}, kEMS, 1, 3, "EMS"), 0, true, 0)));
        if (ect) {
            DEFINE(node(Def(108, {kContact}, kECT, 1, 1, "ECT")));
            DEFINE(node(Def(129, {}, kECT, 2, 1, "ECT")));
            DEFINE(node(Def(144, {kContact}, kECT, 7, 1, "ECT")));
        } else if (has[kEMN] && real) {
            DEFINE(elem(Def(108, {kContact}, kEMN, 1, 1, "EMN")));
            DEFINE(node(Def(129, {}, kEMN, 1, 1, "EMN")));
        }
        if (has[kEMN] && real) {
            DEFINE(elem(Def(183, {kContact}, kEMN, 1, 3, "EMN")));
            DEFINE(node(with(Def(130, {}, kEMN, 1, 3, "EMN"), 0, true, 0)));
        }
    }
    if (lib->forceresultant && has[kEMS])
        DEFINE(node(with(Def(94, {}, kEMS, 1, 8, "ELF"), set, true, 0)));
    if (lib->straincurvature && has[kEMS])
        DEFINE(node(with(Def(95, {}, kEMS, 1, 8, "ELF"), set, true, 0)));
    if (lib->thicknessroutine && has[kEMS] && real)
        DEFINE(elem(Def(39, {}, kEMS, 1, 1, "EMS")));
    if (has[kENF])
        for (int k = 0; k < w.nloads; ++k)
            DEFINE(node(with(Def(w.loads[k].rtype, {}, kENF, 1, w.loads[k].ncomp, "ENF"), set, false, 0)));
    if (has[kEGR])
        for (int k = 0; k < w.ngrads; ++k)
            DEFINE(node(with(Eip(Def(w.grads[k].grad, {}, kEGR, 3 * k + 1, 3, "EGR"), w), set, true, 0)));
    if (has[kEFX])
        for (int k = 0; k < w.ngrads; ++k)
            DEFINE(node(with(Eip(Def(w.grads[k].flux, {}, kEFX, 3 * k + 1, 3, "EFX"), w), set, true, 0)));
    if (has[kECD])
        DEFINE(elem(with(Def(84, {}, kECD, 1, 3, "ECD"), set, true, 0)));
    if (has[kEHC])
        DEFINE(elem(with(Def(77, {}, kEHC, 1, 1, "EHC"), set, false, 0)));
    if (has[kENG]) {
        if (real)
            DEFINE(elem(Def(26, {}, kENG, 1, 1, "ENG")));
        // The identifier of the second ENG word depends on whether the file is a thermal result
        // file.
        DEFINE(elem(with(Def(lib->filekind == VDM_ANSLIB_KIND_RTH ? 64 : 98, {}, kENG, 2, 1, "ENG"), set, false, 0)));
        if (lib->filekind == VDM_ANSLIB_KIND_RST && real)
            DEFINE(elem(Def(97, {}, kENG, 4, 1, "ENG")));
    }
#undef DEFINE
    return 0;
}

// ---------------------------------------------------------------- the walk

// Reads the solution header of set s into words (kHeaderWords, zeros beyond the record); the
// file then stands after it. False when it cannot be read.
bool ReadHeader(vdm_ANSLib* lib, int s, int* words)
{
    const int* position = vdm_ANSLib_SetPosition(lib, s);
    vdm_ANSLibioSetBases(lib->io, kZero, kZero);
    // With relative positions, the header is at offset 0 from the set's position. Otherwise the
    // set's first word is an absolute position.
    const bool ok = lib->relative ? vdm_ANSLib_Seek(lib, kZero, position) : vdm_ANSLib_Seek(lib, Word(position[0]).w, kZero);
    int count = 0;
    if (!ok || !vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, kHeaderWords, &count))
        return false;
    // kHeaderWords words are copied; words the record does not give are zero.
    std::memcpy(words, lib->ibuf, sizeof(int) * kHeaderWords);
    return true;
}

// The DOF names from the DOF-label record of the set: 32 labels of 4 characters from word 32.
int DofLabels(vdm_ANSLib* lib, const Walk& w)
{
    // A label position equal to the extension position means no label record of its own.
    if (!Set(w.doflabel) || (w.doflabel.w[0] == w.ext.w[0] && w.doflabel.w[1] == w.ext.w[1]))
        return 0;
    if (!Seek(lib, w.doflabel, vdm_ANSLib_SetPosition(lib, w.s)))
        return Stop(lib, SYS_ERROR_FILE, "Position improper");
    int count = 0;
    // A label record that cannot be read keeps the current DOF names and does not stop the walk.
    if (!vdm_ANSLib_ReadInts(lib, lib->ibuf, lib->bufsize, 64, &count))
        return 0;
    for (int k = 0; k < 32 && k < lib->numdofs; ++k) {
        char label[5];
        // Label k is the one-word text at word 32 + k. At most 32 labels are taken, and no more
        // than the library has DOFs.
        vdm_ANSLib_HeaderText(lib->ibuf + 32 + k, 1, lib->textrev, label);
        vsy_StringFormat(lib->dofnames[k], VDM_ANSLIB_DOFNAME, "%s", label);
    }
    return 0;
}

} // namespace

const int* vdm_ANSLib_SetPosition(vdm_ANSLib* lib, int s)
{
    // A set outside the table, or a missing table, gives the zero position.
    if (!lib->settable || s < 0 || s >= lib->maxsets)
        return kZero;
    return lib->settable + 2 * static_cast<std::int64_t>(s);
}

int vdm_ANSLib_StressValues(vdm_ANSLib* lib, int principal)
{
    // For example, release 14.8 gives 6 when stresses are reduced and 11 otherwise. Past 15.0, a
    // principal of -1 always gives 6.
    const int r = lib->release10;
    if (r <= 53)
        return 6;
    if (r <= 144)
        return 11;
    if (r <= 150)
        return lib->reducedstress ? 6 : 11;
    return principal == -1 || (principal == 0 && lib->reducedstress) ? 6 : 11;
}

int vdm_ANSLib_ReadSets(vdm_ANSLib* lib)
{
    lib->stage = VDM_ANSLIB_STAGE_RESULTS;
    const int n = lib->numsets;
    const bool complexfile = lib->complexflag != 0;
    Scan scan;
    Walk w;
    std::uint64_t spacing = 0;
    int remembered = 0, substep = 0;
    lib->firststep = lib->firstsubstep = -1;
    for (int s = 0; s < n; ++s) {
        // Evenly spaced sets hold the same element records: their scan is skipped.
        std::uint64_t gap = 0;
        // The spacing starts as the distance between the first two sets. It is needed only with
        // more than two sets.
        if (n > 2 && s == 0)
            spacing = Value(vdm_ANSLib_SetPosition(lib, 1)) - Value(vdm_ANSLib_SetPosition(lib, 0));
        // The gap from each middle set to the next is compared against the spacing of the last
        // scanned set.
        if (s > 0 && s < n - 1)
            gap = Value(vdm_ANSLib_SetPosition(lib, s + 1)) - Value(vdm_ANSLib_SetPosition(lib, s));

        w = Walk{};
        w.s = s;
        int* h = w.h;
        if (!ReadHeader(lib, s, h))
            return Stop(lib, SYS_ERROR_FORMAT, "Solution header");
        bool pair = false;
        // In a complex file, a real set counts as a pair when the next set's word 18 is 1. The
        // header is read again afterwards because reading the next header moved the file, and the
        // state value follows this header.
        if (complexfile && h[18] == 0 && s < n - 1) {
            int next[kHeaderWords];
            pair = ReadHeader(lib, s + 1, next) && next[18] == 1;
            if (!ReadHeader(lib, s, h))
                return Stop(lib, SYS_ERROR_FORMAT, "Solution header");
        }
        w.complex = pair ? 1 : h[18] == 1 ? 3 : 0;
        w.imaginary = h[18] != 0;
        w.step = h[4];
        // A new step restarts the substep at 1. Imaginary sets (word 18 equal to 1) keep the
        // substep of their real set, while other nonzero codes count one.
        if (h[18] == 0) {
            if (w.step != remembered) {
                substep = 1;
                remembered = w.step;
            } else {
                ++substep;
            }
        } else if (h[18] != 1) {
            ++substep;
        }
        std::int64_t first[2] = {lib->firststep, lib->firstsubstep};
        std::int64_t ids[2] = {w.step, substep};
        // Both ids go through the library's accumulation with the first step and substep, then are
        // clamped into int.
        vdm_UtilSizeAccum(lib->params[0], lib->params[1], lib->params[2], &first[0], &first[1], &ids[0], &ids[1]);
        auto clamp = [](std::int64_t v) { return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v); };
        lib->firststep = clamp(first[0]);
        lib->firstsubstep = clamp(first[1]);
        w.step = clamp(ids[0]);
        w.substep = clamp(ids[1]);

        const std::int64_t dofs = static_cast<std::int64_t>(h[19]) + h[97];
        lib->setdofs[s] = dofs > 0 && dofs <= INT_MAX ? static_cast<int>(dofs) : 0;
        // A reaction count outside 1 .. file words is taken as no reactions.
        w.nreact = h[7] > 0 && h[7] <= lib->filewords ? h[7] : 0;
        vdm_ANSLib_HeaderText(h + 50, 20, lib->textrev, w.title);
        vdm_ANSLib_HeaderText(h + 70, 20, lib->textrev, w.subtitle);
        // Up to release 8.5 positions are single header words. Later releases give word pairs and
        // add principal, velocity and acceleration positions.
        if (lib->release10 <= 85) {
            w.nsl = Word(h[10]);
            w.eindex = Word(h[11]);
            w.rf = Word(h[12]);
            w.bc = Word(h[14]);
            w.ext = Word(h[98]);
            w.doflabel = Word(h[99]);
        } else {
            w.ext = Wide(h + 100);
            w.doflabel = Wide(h + 102);
            w.nsl = Wide(h + 104);
            w.rf = Wide(h + 106);
            w.bc = Wide(h + 110);
            w.eindex = Wide(h + 118);
            w.principal = h[125];
            w.vel = Wide(h + 130);
            w.acc = Wide(h + 132);
        }
        w.eip = h[15] == 0;
        // A set whose word 147 is nonzero in releases past 14.5 gets no datasets at all.
        if (lib->release10 > 145 && h[147] != 0)
            continue;

        // The state value follows the header.
        int count = 0;
        // The state value is read straight after the header. Magnitudes up to 1e-37 become 0.
        if (vdm_ANSLib_ReadDoubles(lib, lib->dbuf, lib->bufsize, 1, &count) && count > 0) {
            const double v = lib->dbuf[0];
            w.value = std::fabs(v) <= 1e-37 ? 0.0f : static_cast<float>(v);
        }
        if (const int code = DofLabels(lib, w))
            return code;
        // With the complex filter, only real sets with an imaginary partner are kept, under code
        // 5. Imaginary sets are dropped.
        if (lib->complexfilter && complexfile) {
            if (!pair)
                continue;
            w.complex = 5;
        }
        const int analysis = lib->rhead[7];
        w.statekind = analysis == 1 ? 1 : analysis == 2 || analysis == 3 || analysis == 6 || analysis == 8 ? 2 : 0;
        // A per-set qualifier from header word 16 is built only when the result header says there
        // is more than one.
        if (lib->rhead[20] > 1)
            vdm_DatasetQualifier(1, h[16], 0.0, w.qualifier);
        Entries(lib, w);

        if (const int code = NodalDatasets(lib, w))
            return code;
        if (!Set(w.eindex))
            continue;
        // A middle set whose gap to the next set equals the spacing reuses the last scan. For
        // example, positions 0, 100, 200, 300 and 400 scan sets 0, 1 and 4 and skip sets 2 and 3.
        // The first two sets and the last one are always scanned.
        const bool skip = n > 2 && s > 1 && s < n - 1 && gap == spacing;
        if (!skip) {
            if (n > 2 && s > 1 && s < n - 1)
                spacing = gap;
            if (const int code = ScanElements(lib, w, scan))
                return code;
        }
        // The rotation dataset's name is composed for this set's step and substep, so element
        // datasets can link to it.
        if (scan.rotations)
            vdm_DatasetNameCompose(0, 157, 0, nullptr, nullptr, 0, 4, 1, w.step, w.substep, 0, w.rotname);
        if (const int code = ElementDatasets(lib, w, scan))
            return code;
    }
    return 0;
}
