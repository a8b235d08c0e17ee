// The state half of the open scan: every state of every family member, its time word and
// global variables, the positions of its blocks and one dataset per result. The part-name
// record at the end of the first member is read on the way.
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLib.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DLibInternal.h"
#include "kit/formats/lsdyna/d3plot/vdm_D3DVar.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/system/vsy_Error.h"

namespace {

// A part-name record is read only when the first of its two header words equals this value.
const int kPartNames = 90001;
// A time word equal to this value, within 2e-7, ends a member instead of starting a state.
const double kEndMarker = -999999.0;

// Where the blocks of one state lie (word offsets from the state's first word after the
// global variables; -1 where the block is absent).
struct Layout
{
    // Each block offset counts words from the state's first word after its global variables. -1
    // means the block is absent, and DefineState skips it.
    std::int64_t coords = -1, temps = -1, flux = -1, velocities = -1, accelerations = -1;
    std::int64_t elements = -1, deletion = -1, airbags = -1;
    std::int64_t words = 0;    // the state's words after the global variables
    int airbagparticles = 0; // older airbag layout: particles of the state
};

struct Scan
{
    // Carries the position of the current state and the failure code of the last dataset added;
    // ScanStates returns that code when DefineState fails.
    vdm_D3DLib* lib;
    int member = 0;
    std::int64_t offset = 0; // byte offset of the first word after the global variables
    int state = 0;           // the state's number
    int failed = 0;

    // One word is 4*wpv bytes, so with wpv 2, word 10 lies 80 bytes after offset.
    std::int64_t unit() const { return 4LL * lib->file.wpv; }
    std::int64_t at(std::int64_t word) const { return offset + word * unit(); }
};

// For filetype 11, 21 or 23 a single Frequency attribute takes statewords[0]. Otherwise there are
// up to seven attributes: the time at statewords[0], then the globals. With nglbv 3 these are
// Time, KineticEnergy, StrainEnergy and TotalEnergy.
void StateAttributes(vdm_D3DLib* lib, vdm_Dataset* ds)
{
    static const char* const kNames[] = {"Time",      "KineticEnergy", "StrainEnergy", "TotalEnergy",
                                         "XMomentum", "YMomentum",     "ZMomentum"};
    if (lib->filetype == 11 || lib->filetype == 21 || lib->filetype == 23) {
        vdm_DatasetAddAttValfv(ds, "Frequency", 1, lib->statewords);
        return;
    }
    const int n = lib->nglbv + 1 < 7 ? lib->nglbv + 1 : 7;
    for (int k = 0; k < n; ++k)
        vdm_DatasetAddAttValfv(ds, kNames[k], 1, lib->statewords + k);
}

// Attaches the record, the state attributes and the data source, and adds the dataset.
bool Add(Scan& s, vdm_Dataset* ds, vdm_D3DVar* var)
{
    vdm_D3DLib* lib = s.lib;
    if (ds && var) {
        StateAttributes(lib, ds);
        vdm_DatasetSetDataSource(ds, lib->file.current);
    }
    s.failed = vdm_D3DLib_AddDataset(lib, ds, var);
    return s.failed == 0;
}

// The offset is stored in bytes from the member start, and words counts the block's words. complex
// is copied from the library, and callers clear it where their dataset is real.
vdm_D3DVar* Var(Scan& s, int kind, std::int64_t word, std::int64_t words, int rtype, int rows)
{
    vdm_D3DVar* var = vdm_D3DVarBegin();
    if (!var)
        return nullptr;
    var->member = s.member;
    var->offset = s.at(word);
    var->words = words;
    var->kind = kind;
    var->rtype = rtype;
    var->rows = rows;
    var->complex = s.lib->complextype;
    return var;
}

// complex sets the value kind 5 in the definition and keeps the library's complextype in var. A
// real dataset clears var->complex, so ReadNodes reads it directly.
bool DefNode(Scan& s, int rtype, int kind, int rows, std::int64_t word, std::int64_t words, bool complex)
{
    vdm_D3DLib* lib = s.lib;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefNodeSec(0, rtype, 0, nullptr, nullptr, 0, complex ? 5 : 0, 0, 0, rows, lib->numnodes, s.state, 0,
                         0, &ds);
    vdm_D3DVar* var = ds ? Var(s, kind, word, words, rtype, rows) : nullptr;
    if (var && !complex)
        var->complex = 0;
    return Add(s, ds, var);
}

struct Elem
{
    int rtype;
    int comp1 = -1, comp2 = -1;
    int rows = 1;
    bool sectioned = false;
    bool strain = false;
    int parameter = 0;
    const char* qualifier = nullptr;
    int syskind = 0;
    int kind = VDM_D3DVAR_ELEMENT;
};

// Only plain element datasets can be complex. A sectioned dataset gets extra -4, which
// ReadElements uses to place values by section. Its length becomes sums[numelems]*rows, so with
// sums ending at 5 and rows 6 it holds 30 values.
bool DefElem(Scan& s, const Elem& e, std::int64_t word, std::int64_t words)
{
    vdm_D3DLib* lib = s.lib;
    int comps[2] = {e.comp1, e.comp2};
    const int ncomp = e.comp2 >= 0 ? 2 : e.comp1 >= 0 ? 1 : 0;
    const bool complex = lib->complextype != 0 && e.kind == VDM_D3DVAR_ELEMENT;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefElemSec(0, e.rtype, ncomp, comps, e.qualifier, 0, complex ? 5 : 0, 0, e.syskind, 0, e.rows,
                         lib->numelems, s.state, 0, 0, &ds);
    vdm_D3DVar* var = ds ? Var(s, e.kind, word, words, e.rtype, e.rows) : nullptr;
    if (var) {
        var->comp1 = e.comp1;
        var->comp2 = e.comp2;
        var->parameter = e.parameter;
        var->strainsections = e.strain ? 1 : 0;
        var->complex = complex ? lib->complextype : 0;
        if (e.sectioned) {
            var->extra = -4;
            const std::int64_t* sums = vdm_D3DLib_SectionSums(lib, e.strain ? 1 : 0);
            // Add is never reached here, so the dataset and the var are ended and the failure is
            // reported in this branch.
            if (!sums) {
                vdm_DatasetEnd(ds);
                vdm_D3DVarEnd(var);
                s.failed = vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Section counts");
                return false;
            }
            vdm_DatasetSetLength(ds, sums[lib->numelems] * e.rows);
            vdm_DatasetAddAttValc(ds, "Link.Section", e.strain ? "ELEM.SECT.E:1" : "ELEM.SECT.E");
        }
        // Six-row E results are marked with strain type 1.
        if (e.rtype == VDM_D3DRT_E && e.rows == 6)
            vdm_DatasetSetStrainType(ds, 1);
    }
    return Add(s, ds, var);
}

// column gives ReadAirbag the record column of the first value. These datasets are never complex.
bool DefParticles(Scan& s, int rtype, const char* qualifier, int column, int rows, int particles, int valuekind,
                  std::int64_t word, std::int64_t words)
{
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefGlobal(0, rtype, 0, nullptr, qualifier, valuekind, rows, particles, s.state, 0, 0, &ds);
    vdm_D3DVar* var = ds ? Var(s, VDM_D3DVAR_AIRBAG, word, words, rtype, rows) : nullptr;
    if (var) {
        var->column = column;
        var->complex = 0;
    }
    return Add(s, ds, var);
}

// The part-name record that may follow the end marker of the first member: names of the
// parts in the connectivity and the part-name datasets.
void ReadPartNames(vdm_D3DLib* lib)
{
    vdm_D3DLibFile* f = &lib->file;
    int head[2] = {0, 0};
    int flag = 0;
    vdm_D3DLibFile_Read(f, 2, VDM_D3DLIBFILE_INT, head, &flag);
    if (flag || head[0] != kPartNames)
        return;
    const std::int64_t recordWords = 1 + 18 / f->wpv;
    if (head[1] <= 0 || head[1] > vdm_D3DLibFile_WordsLeft(f) / recordWords)
        return;
    for (int p = 0; p < head[1]; ++p) {
        int id = 0;
        char name[80];
        vdm_D3DLibFile_Read(f, 1, VDM_D3DLIBFILE_INT, &id, &flag);
        if (!flag)
            vdm_D3DLibFile_ReadBytes(f, recordWords - 1, name, &flag);
        if (flag)
            return;
        // The name is trimmed of trailing blanks and nulls from character 72 down. Ids of 0 or
        // below are skipped.
        int n = 72;
        while (n > 0 && (name[n - 1] == ' ' || name[n - 1] == '\0'))
            --n;
        name[n] = '\0';
        if (id > 0)
            vis_ConnectSetPartName(lib->connect, id, name);
    }
    vsy_ObjectError(lib->connect);
    vdm_LibraryDefPartName(lib->connect, lib->library);
    vsy_ObjectError(lib->library);
    // Defining the part names adds datasets, so the count is refreshed.
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
}

// The words of one state after its global variables, with the small headers of the airbag
// and solver blocks read on the way; false when the state does not lie whole in its member.
bool StateLayout(vdm_D3DLib* lib, Layout& l)
{
    vdm_D3DLibFile* f = &lib->file;
    const std::int64_t start = f->offset;
    const std::int64_t left = vdm_D3DLibFile_WordsLeft(f);
    const int* c = lib->control;
    const int it = c[19] % 10, iu = c[20], iv = c[21], ia = c[22];
    const std::int64_t n = lib->numnp;
    std::int64_t w = 0;
    if (iu > 0)
        l.coords = w, w += 3 * n * iu;
    if (it > 0)
        l.temps = w, w += (it == 1 || it == 2) ? n : 3 * n;
    if (it >= 2)
        l.flux = w, w += 3 * n;
    // When c[19]/10 is positive, n more words lie here that no dataset is defined for.
    if (c[19] / 10 > 0)
        w += n;
    if (iv > 0)
        l.velocities = w, w += 3 * n * iv;
    if (ia > 0)
        l.accelerations = w, w += 3 * n * ia;
    w += lib->solvernodewords;
    l.elements = w;
    w += lib->elemwords;
    l.deletion = w;
    w += lib->deletion == 1 ? n : lib->deletion == 2 ? lib->numordinary : 0;
    w += static_cast<std::int64_t>(lib->nmsph) * lib->sphwords;
    for (int k = 0; k < lib->numairbagrec; ++k) {
        const int* h = lib->airbaghdr[k];
        // Each airbag header adds h[0]*h[6] words when h[6] exceeds 1, plus h[1]*h[7] words.
        w += (h[6] > 1 ? static_cast<std::int64_t>(h[0]) * h[6] : 0) + static_cast<std::int64_t>(h[1]) * h[7];
    }
    int flag = 0;
    // The older airbag block is sized from its counts: 2 words per airbag, of which each pair's
    // first word is a particle count. Negative counts add nothing. A total above INT_MAX, or a
    // read failure, makes the state count as cut short.
    if (lib->airbagfactor == 0 && lib->npefg > 0) {
        l.airbags = w;
        const std::int64_t pairs = 2LL * lib->nairbags;
        if (w < 0 || w + pairs > left)
            return false;
        int* counts = static_cast<int*>(vsy_MallocArray(pairs > 0 ? pairs : 1, sizeof(int)));
        if (!counts)
            return false;
        f->offset = start + w * 4 * f->wpv;
        vdm_D3DLibFile_Read(f, pairs, VDM_D3DLIBFILE_INT, counts, &flag);
        std::int64_t total = 0;
        for (int k = 0; !flag && k < lib->nairbags; ++k)
            total += counts[2 * k] > 0 ? counts[2 * k] : 0;
        vsy_Free(counts);
        if (flag || total > INT_MAX)
            return false;
        l.airbagparticles = static_cast<int>(total);
        w += pairs + total * lib->nvar;
    }
    for (int k = 0; k < lib->numsolvers; ++k) {
        const vdm_D3DLibSolver& solver = lib->solvers[k];
        if (solver.kind != 15 && solver.kind != 16)
            continue;
        // Kinds 15 and 16 have a 6- or 3-word head whose words 1 and 2 give the count and g that
        // size the rest of the block. Negative values make the state count as cut short.
        const int headwords = solver.kind == 15 ? 6 : 3;
        int head[6] = {0};
        if (w < 0 || w + headwords > left)
            return false;
        f->offset = start + w * 4 * f->wpv;
        vdm_D3DLibFile_Read(f, headwords, VDM_D3DLIBFILE_INT, head, &flag);
        const std::int64_t count = head[1], g = head[2];
        if (flag || count < 0 || g < 0)
            return false;
        w += headwords + (solver.kind == 15 ? 5 * g + 4 * count : count + 5 * g) + solver.entitywords * count;
    }
    // The position goes back to the word after the globals, where ScanStates takes the state's
    // base offset.
    f->offset = start;
    if (w < 0 || w > left)
        return false;
    l.words = w;
    return true;
}

// Mode 1 gives one value per node, read by ReadNodes. Mode 2 gives one flag per ordinary element,
// read by ReadDeletion. Any other mode defines nothing.
bool DefineDeletion(Scan& s, const Layout& l)
{
    vdm_D3DLib* lib = s.lib;
    const std::int64_t n = lib->numnp;
    if (lib->deletion == 1) {
        if (!DefNode(s, VDM_D3DRT_DELETED, VDM_D3DVAR_NODEVALUES, 1, l.deletion, n, false))
            return false;
    } else if (lib->deletion == 2) {
        Elem e{VDM_D3DRT_DELETED};
        e.kind = VDM_D3DVAR_DELETION;
        if (!DefElem(s, e, l.deletion, lib->numordinary))
            return false;
    }
    return true;
}

// Airbag particles of the older layout.
bool DefineAirbags(Scan& s, const Layout& l)
{
    vdm_D3DLib* lib = s.lib;
    if (l.airbags >= 0 && l.airbagparticles > 0) {
        const int nvar = lib->nvar;
        const std::int64_t words = 2LL * lib->nairbags + static_cast<std::int64_t>(l.airbagparticles) * nvar;
        // A record of 13 words has mass at column 1, position at 6 and velocity at 9. Any other
        // length uses 3, 8 and 11. All four datasets share the same block and word count and
        // differ only in column and rows.
        const int mass = nvar == 13 ? 1 : 3, x = nvar == 13 ? 6 : 8, v = nvar == 13 ? 9 : 11;
        // A column beyond the particle record is left out.
        if (nvar >= 1 && !DefParticles(s, VDM_D3DRT_ID, "Gas", 0, 1, l.airbagparticles, -1, l.airbags, words))
            return false;
        if (nvar >= mass + 1 && !DefParticles(s, VDM_D3DRT_MASS, nullptr, mass, 1, l.airbagparticles, 0, l.airbags, words))
            return false;
        if (nvar >= x + 3 && !DefParticles(s, VDM_D3DRT_X, nullptr, x, 3, l.airbagparticles, 0, l.airbags, words))
            return false;
        if (nvar >= v + 3 && !DefParticles(s, VDM_D3DRT_V, nullptr, v, 3, l.airbagparticles, 0, l.airbags, words))
            return false;
    }
    return true;
}

// The datasets of one state.
bool DefineState(Scan& s, const Layout& l)
{
    vdm_D3DLib* lib = s.lib;
    const int* c = lib->control;
    const std::int64_t n = lib->numnp;
    const bool complex = lib->complextype != 0;
    if (l.coords >= 0 && !DefNode(s, VDM_D3DRT_X, VDM_D3DVAR_NODEVECTOR, 3, l.coords, 3 * n * c[20], complex))
        return false;
    if (l.temps >= 0 && !DefNode(s, VDM_D3DRT_TEMP, VDM_D3DVAR_NODEVALUES, 1, l.temps, n, false))
        return false;
    if (l.flux >= 0 && !DefNode(s, VDM_D3DRT_HEAT_FLUX, VDM_D3DVAR_NODEVALUES, 3, l.flux, 3 * n, false))
        return false;
    if (l.velocities >= 0) {
        const bool ok = lib->analysis == 2
                            ? DefNode(s, VDM_D3DRT_TEMP_GRAD, VDM_D3DVAR_NODEVALUES, 3, l.velocities, 3 * n, false)
                            : DefNode(s, VDM_D3DRT_V, VDM_D3DVAR_NODEVECTOR, 3, l.velocities, 3 * n * c[21], complex);
        if (!ok)
            return false;
    }
    if (l.accelerations >= 0 &&
        !DefNode(s, VDM_D3DRT_A, VDM_D3DVAR_NODEVECTOR, 3, l.accelerations, 3 * n * c[22], complex))
        return false;

    const bool solids = lib->nel8 > 0, tshells = lib->nelt > 0, shells = lib->nel4 > 0, beams = lib->nel2 > 0;
    const bool beamip = beams && lib->beamip > 0;
    const bool sectioned = ((tshells || shells) && (lib->ioshl[0] || lib->ioshl[1])) || beamip;
    const std::int64_t ew = lib->elemwords;
    const std::int64_t at = l.elements;
    // Without element words and particles a state holds no element results.
    if (ew == 0 && lib->nmsph == 0)
        return DefineDeletion(s, l) && DefineAirbags(s, l);
    // Beams with integration points deliver stresses and strains as well, also where the
    // model has no solids or shells.
    if (solids || ((tshells || shells) && lib->ioshl[0]) || beamip) {
        Elem e{VDM_D3DRT_S};
        e.rows = 6;
        e.sectioned = sectioned;
        if (!DefElem(s, e, at, ew))
            return false;
    }
    if (!complex && (solids || ((tshells || shells) && lib->ioshl[1]) || beamip)) {
        Elem e{VDM_D3DRT_E, VDM_D3DCOMP_EQUIV, VDM_D3DCOMP_PLAST};
        e.sectioned = sectioned;
        if (!DefElem(s, e, at, ew))
            return false;
    }
    // The fluid datasets carry a positive parameter, so they read solid word 6+parameter. With 2
    // groups, density reads word 7, the volume fractions read 8 and 9, the phase reads 10, and,
    // when numfluid is negative, the masses read 11 and 12.
    if (solids && lib->numfluid != 0) {
        const int groups = lib->numfluid < 0 ? -lib->numfluid : lib->numfluid;
        char qualifier[VDM_DATASET_NAME];
        Elem e{VDM_D3DRT_DENS, VDM_D3DCOMP_FLUID};
        e.parameter = 1;
        if (!DefElem(s, e, at, ew))
            return false;
        Elem d{VDM_D3DRT_DOM_FLUID_PHASE};
        d.parameter = groups + 2;
        if (!DefElem(s, d, at, ew))
            return false;
        for (int j = 1; j <= groups; ++j) {
            Elem v{VDM_D3DRT_VOF};
            v.parameter = j + 1;
            if (groups > 1) {
                vdm_DatasetQualifier(0, j, 0.0, qualifier);
                v.qualifier = qualifier;
            }
            if (!DefElem(s, v, at, ew))
                return false;
        }
        for (int j = 1; lib->numfluid < 0 && j <= groups; ++j) {
            Elem m{VDM_D3DRT_MASS};
            m.parameter = j + groups + 2;
            if (groups > 1) {
                vdm_DatasetQualifier(0, j, 0.0, qualifier);
                m.qualifier = qualifier;
            }
            if (!DefElem(s, m, at, ew))
                return false;
        }
    }
    if ((shells && lib->ioshl[2]) || beams) {
        Elem e{VDM_D3DRT_SFM};
        e.rows = 8;
        e.syskind = 1;
        if (!DefElem(s, e, at, ew))
            return false;
    }
    if (!complex && shells && lib->ioshl[3]) {
        Elem t{VDM_D3DRT_THICKNESS};
        Elem v{VDM_D3DRT_SDV, VDM_D3DCOMP_SHELL};
        v.rows = 2;
        Elem se{VDM_D3DRT_SE};
        if (!DefElem(s, t, at, ew) || !DefElem(s, v, at, ew) || !DefElem(s, se, at, ew))
            return false;
    }
    if ((lib->shellstrains && ((solids && lib->neiph > 5) || tshells || shells)) || beamip) {
        Elem e{VDM_D3DRT_E};
        e.rows = 6;
        e.strain = true;
        e.sectioned = sectioned || lib->shellstrains;
        if (!DefElem(s, e, at, ew))
            return false;
    }
    if (!DefineDeletion(s, l))
        return false;
    if (lib->nmsph > 0) {
        static const struct
        {
            int flag, rtype, comp2;
        } kParticle[] = {{VDM_D3DSPH_RADIUS, VDM_D3DRT_RADIUS, -1},
                         {VDM_D3DSPH_PRESSURE, VDM_D3DRT_PRES, -1},
                         {VDM_D3DSPH_DENSITY, VDM_D3DRT_DENS, -1},
                         {VDM_D3DSPH_NEIGHBORS, VDM_D3DRT_NUMBER, VDM_D3DCOMP_NEIGHBORS},
                         {VDM_D3DSPH_MASS, VDM_D3DRT_MASS, -1}};
        // Only particle flags present in the records get a dataset, each under the particle
        // component that RuleOf turns back into the flag.
        for (const auto& p : kParticle) {
            if (p.flag >= lib->numsphflags || lib->sphflags[p.flag] <= 0)
                continue;
            Elem e{p.rtype, VDM_D3DCOMP_PARTICLE, p.comp2};
            if (!DefElem(s, e, at, ew))
                return false;
        }
    }
    return DefineAirbags(s, l);
}

// The progress text: the current member's name, with the time of the state just found.
void Progress(vdm_D3DLib* lib, const float* time)
{
    // A result at or past the buffer size means the text was cut; the last byte is set to null in
    // that case.
    const int n = time ? std::snprintf(lib->progress, sizeof lib->progress, "%s time= %e", lib->file.current,
                                       static_cast<double>(*time))
                       : std::snprintf(lib->progress, sizeof lib->progress, "%s", lib->file.current);
    if (n >= static_cast<int>(sizeof lib->progress))
        lib->progress[sizeof lib->progress - 1] = '\0';
}

} // namespace

int vdm_D3DLib_AddDataset(vdm_D3DLib* lib, vdm_Dataset* ds, vdm_D3DVar* var)
{
    // A missing dataset or var counts as a memory failure. On success the library holds the
    // dataset and the var as its user pointer. On any failure both are ended and the code is
    // reported through ScanFail.
    int code = !ds || !var ? SYS_ERROR_MEMORY : 0;
    if (code == 0) {
        vdm_DatasetSetUserPtr(ds, var);
        code = vsy_ObjectError(ds);
    }
    if (code == 0) {
        vdm_LibraryAddDataset(lib->library, ds);
        code = vsy_ObjectError(lib->library);
    }
    if (code == 0)
        return 0;
    if (ds)
        vdm_DatasetEnd(ds);
    vdm_D3DVarEnd(var);
    return vdm_D3DLib_ScanFail(lib, code, "Result dataset");
}

bool vdm_D3DLib_IsEndMarker(float time)
{
    return std::fabs(static_cast<double>(time) - kEndMarker) < 2e-7;
}

bool vdm_D3DLib_CheckTimeWord(std::int64_t bits)
{
    // Raw bits of 0, or with a magnitude above 9999999, pass. Any other small nonzero integer,
    // such as 5, is refused as a time word.
    return bits == 0 || bits < -9999999 || bits > 9999999;
}

int vdm_D3DLib_StateNumber(vdm_D3DLib* lib, int count)
{
    std::int64_t number = count;
    // The state count goes through vdm_UtilSizeAccum1 with the library's nummode, numoffset and
    // first values, and the result is narrowed back to int.
    vdm_UtilSizeAccum1(lib->nummode, lib->numoffset, &lib->first[0], &number);
    return static_cast<int>(number);
}

// The sums are cached in lib, one array for strain sections and one for the others. The low 24
// bits of each code give the element's section count, so counts 2 and 1 give sums 0, 2, 3. Returns
// null when the codes are missing or allocation fails.
const std::int64_t* vdm_D3DLib_SectionSums(vdm_D3DLib* lib, int strain)
{
    std::int64_t*& sums = strain ? lib->strainsums : lib->sectsums;
    if (sums)
        return sums;
    const int* codes = strain ? lib->straincodes : lib->sectcodes;
    if (!codes)
        return nullptr;
    sums = static_cast<std::int64_t*>(vsy_MallocArray(static_cast<std::int64_t>(lib->numelems) + 1, sizeof(std::int64_t)));
    if (!sums)
        return nullptr;
    sums[0] = 0;
    for (int e = 0; e < lib->numelems; ++e)
        sums[e + 1] = sums[e] + (codes[e] & 0xFFFFFF);
    return sums;
}

void vdm_D3DLib_WarnFamilyEnd(vdm_D3DLib* lib, int states)
{
    vdm_D3DLibFile* f = &lib->file;
    // Nothing is reported unless the file recorded a member at which the family stopped.
    if (f->stopmember < 0)
        return;
    char member[VDM_D3DLIBFILE_NAME];
    vdm_D3DLibFile_MemberName(f, f->stopmember, member);
    vsy_ErrorReportf("vdm_D3DLib_OpenLSTC3D", 0,
                     "Family member %s cannot be read (%s): the database ends before it, after %d states", member,
                     f->stopwhy, states);
}

// Reads each state's time word. An end marker moves to the next member, reading part names after
// member 0. A state sizes its layout, defines its datasets and skips to the next time word. A read
// failure, a state cut short or a member that cannot be opened ends the loop; an interrupt returns
// 0 at once, keeping the states already found.
int vdm_D3DLib_ScanStates(vdm_D3DLib* lib)
{
    vdm_D3DLibFile* f = &lib->file;
    vsy_DblVecClear(lib->times);
    lib->numstates = 0;
    Scan s{lib};
    for (;;) {
        Progress(lib, nullptr);
        if (vdm_D3DLib_Interrupt(lib))
            return 0;
        std::int64_t bits = 0;
        float time = 0.0f;
        int flag = 0;
        vdm_D3DLibFile_ReadWord(f, &bits, &time, &flag);
        if (flag)
            break;
        if (vdm_D3DLib_IsEndMarker(time)) {
            if (f->number == 0)
                ReadPartNames(lib);
            vdm_D3DLibFile_NextMember(f, &flag);
            if (flag) {
                vdm_D3DLib_WarnFamilyEnd(lib, lib->numstates);
                break;
            }
            continue;
        }
        if (!vdm_D3DLib_CheckTimeWord(bits))
            return vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, "Time word");
        Progress(lib, &time);
        if (vdm_D3DLib_Interrupt(lib))
            return 0;
        // statewords is allocated once, with nglbv+1 floats: the time at index 0 and the globals
        // after it. It is overwritten for each state.
        if (!lib->statewords) {
            // Sized once the first state shows that its globals lie in the family.
            if (lib->nglbv > vdm_D3DLibFile_WordsLeft(f))
                return vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, "Global variables");
            lib->statewords = static_cast<float*>(vsy_MallocArray(lib->nglbv + 1LL, sizeof(float)));
            if (!lib->statewords)
                return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Global variables");
        }
        vdm_D3DLibFile_Read(f, lib->nglbv, VDM_D3DLIBFILE_REAL, lib->statewords + 1, &flag);
        if (flag)
            return vdm_D3DLib_ScanFail(lib, SYS_ERROR_FORMAT, "Global variables");
        lib->statewords[0] = time;
        // A state cut short by the end of its member (as a killed run leaves its last member)
        // ends the scan with a warning; it defines nothing.
        Layout layout;
        if (!StateLayout(lib, layout)) {
            char member[VDM_D3DLIBFILE_NAME];
            vdm_D3DLibFile_MemberName(f, f->number, member);
            vsy_ErrorReportf("vdm_D3DLib_OpenLSTC3D", 0,
                             "State %d is cut short by the end of family member %s: the database ends before it",
                             lib->numstates + 1, member);
            break;
        }
        ++lib->numstates;
        vsy_DblVecSet(lib->times, lib->numstates, time);
        s.state = vdm_D3DLib_StateNumber(lib, lib->numstates);
        // The position after the globals becomes the base for every offset of the state's
        // datasets.
        vdm_D3DLibFile_Tell(f, &s.member, &s.offset);
        if (!DefineState(s, layout))
            return s.failed;
        vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
        // Skipping the state's counted words lands on the next state's time word.
        f->offset = s.offset + layout.words * 4 * f->wpv;
    }
    vsy_ObjectError(lib->times);
    // The force files: only a failure of the kit itself is reported (a file that does not
    // hold what the scans look for gives fewer datasets or none).
    int code = lib->swpresent ? vdm_D3DLib_ScanSwforc(lib) : 0;
    if (code == 0 && lib->ncpresent)
        code = vdm_D3DLib_ScanNcforc(lib);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return code;
}
