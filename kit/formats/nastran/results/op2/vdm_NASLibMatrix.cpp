// Matrix blocks of an OUTPUT2 file: the external-superelement matrices (XSOP2DIR, EXTDB,
// MATK, MATM, MATV); the modal matrices (BHH, KHH, K4HH, MHH) are passed over.
#include "kit/formats/nastran/results/op2/vdm_NASLibControl.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/containers/vsy_CVect.h"
#include "kit/containers/vsy_Dictionary.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/formats/nastran/results/vdm_NASLib.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibScan.h"
#include "kit/formats/nastran/results/op2/vdm_NASLibio.h"
#include "kit/formats/nastran/results/vdm_NASLoc.h"
#include "kit/system/vsy_Error.h"

namespace {

enum { kMatrixTable = -31, kMatrixRecord = 120, kDofRecord = 463 };
enum { kModalTable = -35 };
enum { kDamping = 20, kStiffness = 52, kMass = 53, kLoad = 54 };
enum { kReduced = 124, kModal = 125 };


bool Named(const vdm_NASLib* lib, const char* name)
{
    const std::size_t n = std::strlen(name);
    return std::strncmp(lib->blockname, name, n) == 0 && (lib->blockname[n] == '\0' || lib->blockname[n] == ' ');
}

// What a pass over the matrix record of a block meets: the columns, the terms, and the
// precision (1 single, 2 double).
struct MatrixPass
{
    std::int64_t columns;
    std::int64_t terms;
    int precision;
    // Values wanted: the lower triangle of a full matrix (packed by rows) or the terms in
    // their order; null to only count.
    float* values;
    std::int64_t length;
    int triangle;
    // When given: the degrees of freedom of the columns (of the terms for a load vector).
    vis_IdTran* dofs;
    int termdofs;
    // When given: the terms' degree-of-freedom numbers by column number (both from the key
    // table), for the profile of a sparse matrix.
    vsy_CVect* profile;
    vsy_IntDict* keys;
    // When given: the GEOM1 block of an external superelement, whose grids and component
    // digits (record 463) number the degrees of freedom.
    vdm_NASControl* geom1;
};

// The double at word i of the last read: one word of a file of 8-byte words, else two words
// (whose halves a byte-reversed file has in each other's place).
double DoubleAt(vdm_NASLib* lib, int i)
{
    double d = 0.0;
    if (lib->wide) {
        vdm_NASLibioGetValuesd(lib->io, i, 1, &d);
        return d;
    }
    int halves[2] = {0, 0};
    vdm_NASLibioGetValuesi(lib->io, i, 2, halves);
    if (lib->swapped)
        std::swap(halves[0], halves[1]);
    std::memcpy(&d, halves, sizeof d);
    return d;
}

// The key of a degree of freedom in the key table.
void DofKey(int grid, int component, char* key)
{
    std::snprintf(key, 32, "%d/%d", grid, component);
}

int KeyOf(vsy_IntDict* keys, int grid, int component)
{
    char key[32];
    DofKey(grid, component, key);
    int number = 0;
    vsy_IntDictLookup(keys, key, &number);
    return number;
}

// Record 463: (grid, component digits) pairs; each digit 1 to 6 present numbers one degree
// of freedom of the grid.
void DofRecord(vdm_NASLib* lib, vdm_NASControl* c, int* status, int* eof)
{
    if (!c->dofkeys && !(c->dofkeys = vsy_IntDictBegin()))
        return;
    int pair[2];
    while (*status == 0 && vdm_NASLib_ReadWords(lib, 2, pair, status, eof) == 2) {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", pair[1] < 0 ? 0 : pair[1]);
        for (int d = 1; d <= 6; ++d) {
            if (!std::strchr(digits, '0' + d))
                continue;
            char key[32];
            DofKey(pair[0], d, key);
            int held = 0;
            vsy_IntDictLookup(c->dofkeys, key, &held);
            if (held == 0)
                vsy_IntDictInsert(c->dofkeys, key, ++c->numdofkeys);
        }
    }
}

void AddDof(vis_IdTran* dofs, std::int64_t index, int grid, int component)
{
    if (!dofs || index < 1 || index > 0x7FFFFFFF)
        return;
    vis_IdTranSetId(dofs, static_cast<int>(index), grid);
    vis_IdTranSetEnt(dofs, static_cast<int>(index), component);
}

// One pass over the matrix record at the reader's position (the block's data). Columns are
// a head (grid, component) and terms of (grid, component, value) up to a -1. In a full
// lower triangle the term of column c that is the k-th of the column lies at row c + k.
bool MatrixRecord(vdm_NASLib* lib, MatrixPass* pass, int* eof)
{
    pass->columns = pass->terms = 0;
    pass->precision = 1;
    int status = 0;
    while (!*eof && status != 2) {
        int key[3] = {0, 0, 0};
        status = 0;
        const int n = vdm_NASLib_ReadWords(lib, 3, key, &status, eof);
        if (*eof || status == 2)
            break;
        int code = 0, prec = 0, len = 0;
        if (n == 3)
            vdm_NASLib_RecordKey(key, &code, &prec, &len);
        if (n == 3 && status == 0 && code == kDofRecord && pass->geom1)
            DofRecord(lib, pass->geom1, &status, eof);
        if (n == 3 && status == 0 && code == kMatrixRecord) {
            int head[9] = {0};
            if (vdm_NASLib_ReadWords(lib, 9, head, &status, eof) < 9)
                return false;
            pass->precision = head[4] == 2 ? 2 : 1;
            const int p = pass->precision;
            int pair[2];
            while (status == 0 && vdm_NASLib_ReadWords(lib, 2, pair, &status, eof) == 2) {
                ++pass->columns;
                if (!pass->termdofs)
                    AddDof(pass->dofs, pass->columns, pair[0], pair[1]);
                std::int64_t k = 0;
                int w = 0;
                while (status == 0 && vdm_NASLib_ReadWords(lib, 1, &w, &status, eof) == 1 && w != -1) {
                    int rest[3] = {0, 0, 0};
                    if (vdm_NASLib_ReadWords(lib, 1 + p, rest, &status, eof) < 1 + p)
                        return false;
                    if (pass->termdofs)
                        AddDof(pass->dofs, pass->terms + 1, w, rest[0]);
                    if (pass->profile) {
                        const int column = KeyOf(pass->keys, pair[0], pair[1]);
                        const int term = KeyOf(pass->keys, w, rest[0]);
                        if (column > 0 && term > 0)
                            vsy_CVectAppend(pass->profile, column, term);
                    }
                    float value = 0.0f;
                    if (p == 2) {
                        value = static_cast<float>(DoubleAt(lib, 1));
                    } else {
                        vdm_NASLibioGetValuesf(lib->io, 1, 1, &value);
                    }
                    std::int64_t at = pass->terms;
                    if (pass->triangle) {
                        const std::int64_t row = pass->columns - 1 + k;
                        at = row * (row + 1) / 2 + (pass->columns - 1);
                    }
                    if (pass->values && at >= 0 && at < pass->length)
                        pass->values[at] = value;
                    ++pass->terms;
                    ++k;
                }
            }
            if (*eof)
                return false;
        }
        vdm_NASLib_FinishRecord(lib, &status, eof);
        if (status == 1)
            status = 0;
    }
    return !*eof;
}

void Locate(vdm_NASLib* lib, vdm_Dataset* ds, std::int64_t position, int kind, int rtype)
{
    vdm_NASLoc* loc = vdm_NASLocBegin();
    if (!loc) {
        vdm_DatasetEnd(ds);
        lib->ierr = SYS_ERROR_MEMORY;
        std::strncpy(lib->errtext, "Matrix", sizeof lib->errtext - 1);
        return;
    }
    vdm_NASLocDef(loc, position, kind, 0, 0, rtype, 0, 0);
    vdm_NASLib_AddDataset(lib, loc, ds);
    char source[9];
    std::memcpy(source, lib->blockname, 9);
    source[8] = '\0';
    for (int k = 7; k >= 0 && (source[k] == ' ' || source[k] == '\0'); --k)
        source[k] = '\0';
    vdm_DatasetSetDataSource(ds, source);
}

// The profile of a sparse matrix by a second pass over its record; the reader ends at the
// block's end as after the first.
void Profile(vdm_NASLib* lib, vdm_NASControl* c, MatrixPass* first, std::int64_t position, char* sizename,
             char* equnname)
{
    vsy_IntDict* own = nullptr;
    vsy_IntDict* keys = c->numdofkeys > 0 ? c->dofkeys : nullptr;
    if (!keys) {
        own = keys = vsy_IntDictBegin();
        for (int k = 1; own && k <= static_cast<int>(first->columns); ++k) {
            int grid = 0, component = 0;
            vis_IdTranGetId(first->dofs, k, &grid);
            vis_IdTranGetEnt(first->dofs, k, &component);
            char key[32];
            DofKey(grid, component, key);
            vsy_IntDictInsert(own, key, k);
        }
    }
    vsy_CVect* profile = vsy_CVectBegin();
    if (keys && profile && (c->profiles || (c->profiles = vsy_DictionaryBegin()))) {
        MatrixPass pass;
        std::memset(&pass, 0, sizeof pass);
        pass.profile = profile;
        pass.keys = keys;
        vdm_NASLibioSeek(lib->io, position);
        int eof = 0;
        if (MatrixRecord(lib, &pass, &eof) && !vsy_ObjectError(profile))
            vdm_LibraryDefMatrix(lib->library, c->profiles, &c->numprofiles, profile, sizename, equnname);
    }
    if (profile)
        vsy_CVectEnd(profile);
    if (own)
        vsy_IntDictEnd(own);
}

} // namespace

void vdm_NASLib_ReadMatrix(vdm_NASLib* lib, int* eof)
{
    *eof = 0;
    vdm_NASControl* c = vdm_NASLib_Control(lib);
    if (!c)
        return;
    if (Named(lib, "XSOP2DIR")) {
        // The directory of the external superelement's blocks: the positions of the
        // matrices among the EXTDB blocks that follow.
        int status = 0, name[2], position = 0;
        while (!*eof && status != 2) {
            status = 0;
            while (vdm_NASLib_ReadWords(lib, 2, name, &status, eof) == 2) {
                ++position;
                char text[9];
                vdm_NASLibioGetText(lib->io, 0, 2, text);
                static const char* kinds[4] = {"GEOM1", "MATK", "MATM", "MATV"};
                for (int k = 0; k < 4; ++k)
                    if (std::strncmp(text, kinds[k], std::strlen(kinds[k])) == 0)
                        c->matrixpos[k] = position;
            }
            vdm_NASLib_FinishRecord(lib, &status, eof);
            if (status == 1)
                status = 0;
        }
        return;
    }
    ++c->nummatrices;
    int rtype = kLoad;
    if (Named(lib, "MATK"))
        rtype = kStiffness;
    else if (Named(lib, "MATM"))
        rtype = kMass;
    else if (Named(lib, "EXTDB")) {
        rtype = c->nummatrices == c->matrixpos[1] ? kStiffness : c->nummatrices == c->matrixpos[2] ? kMass
                : c->nummatrices == c->matrixpos[3]                                              ? kLoad
                                                                                                 : 0;
    }
    const std::int64_t position = vdm_NASLibioTell(lib->io);
    MatrixPass pass;
    std::memset(&pass, 0, sizeof pass);
    pass.dofs = vis_IdTranBegin();
    if (!pass.dofs || (!c->entdofs && !(c->entdofs = vsy_DictionaryBegin()))) {
        if (pass.dofs)
            vis_IdTranEnd(pass.dofs);
        lib->ierr = SYS_ERROR_MEMORY;
        std::strncpy(lib->errtext, "Matrix", sizeof lib->errtext - 1);
        return;
    }
    pass.termdofs = rtype == kLoad ? 1 : 0;
    if (Named(lib, "EXTDB") && c->nummatrices == c->matrixpos[0])
        pass.geom1 = c;
    const bool read = MatrixRecord(lib, &pass, eof);
    const std::int64_t n = pass.columns;
    const bool full = pass.terms == n * (n + 1) / 2 && pass.terms != n;
    // A symmetric matrix that is not a full triangle: its profile, the terms' degrees of
    // freedom column by column, numbered by the external superelement's GEOM1 or else by
    // the columns.
    char sizename[256] = "", equnname[256] = "";
    if (read && rtype != kLoad && rtype != 0 && !full && pass.terms > 0 && pass.terms != n && lib->numelems > 0 &&
        n <= 0x7FFFFFFF)
        Profile(lib, c, &pass, position, sizename, equnname);
    char dofname[256] = "";
    const std::int64_t ndofs = rtype == kLoad ? pass.terms : pass.columns;
    if (read && rtype != 0 && pass.terms > 0 && lib->numelems > 0 && ndofs <= 0x7FFFFFFF &&
        pass.terms <= 0x7FFFFFFF && !vsy_ObjectError(pass.dofs))
        vdm_LibraryDefEntDof(lib->library, c->entdofs, static_cast<int>(ndofs), 0, &c->numentdofs, pass.dofs,
                             dofname);
    vis_IdTranEnd(pass.dofs);
    pass.dofs = nullptr;
    if (dofname[0] == '\0')
        return;
    const int datatype = SYS_FLOAT;
    vdm_Dataset* ds = nullptr;
    if (rtype == kLoad) {
        // A load vector: its terms in order.
        vdm_ResultDefMatrix(rtype, 0, nullptr, nullptr, static_cast<int>(pass.terms), datatype, 1, pass.terms, 0, 0,
                            0, 0, &ds);
    } else {
        const int reduced = kReduced;
        vdm_ResultDefMatrix(rtype, full ? 1 : 0, full ? &reduced : nullptr, nullptr, static_cast<int>(n), datatype,
                            full ? 0 : 1, pass.terms, 1, 0, 0, 0, &ds);
    }
    if (!ds)
        return;
    vdm_DatasetAddAttValc(ds, "Link.EntDof", dofname);
    if (sizename[0]) {
        vdm_DatasetAddAttValc(ds, "Link.Size", sizename);
        vdm_DatasetAddAttValc(ds, "Link.Dof", equnname);
    }
    Locate(lib, ds, position, kMatrixTable, rtype);
}

int vdm_NASLib_ReadEntDof(vdm_NASLib* lib, const char* name, int* values, std::int64_t length)
{
    void* object = nullptr;
    if (lib->control && lib->control->entdofs)
        vsy_DictionaryLookup(lib->control->entdofs, name, &object);
    auto* dofs = static_cast<vis_IdTran*>(object);
    if (!dofs) {
        vsy_ErrorReportf("vdm_NASLib_ReadEntDof", SYS_ERROR_VALUE, "name= %s", name);
        return SYS_ERROR_VALUE;
    }
    int n = 0;
    vis_IdTranCount(dofs, 0, &n);
    for (std::int64_t k = 1; k <= n && 2 * k <= length; ++k) {
        vis_IdTranGetId(dofs, static_cast<int>(k), &values[2 * k - 2]);
        vis_IdTranGetEnt(dofs, static_cast<int>(k), &values[2 * k - 1]);
    }
    return 0;
}

// A modal matrix: its size, precision and form from the trailer; the block's column
// records are counted (a matrix whose records cannot hold its columns, or whose packed lower
// triangle would pass 2^27 values, defines nothing) and passed over.
void vdm_NASLib_ReadModalMatrix(vdm_NASLib* lib, const int trailer[7], int* eof)
{
    *eof = 0;
    const std::int64_t position = vdm_NASLibioTell(lib->io);
    std::int64_t records = 0;
    for (;;) {
        int word = 0, nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, &word, 0, 1, &nread, &status, &err);
        if (err) {
            *eof = 1;
            return;
        }
        if (status == 2)
            break;
        ++records;
    }
    int rtype = kStiffness;
    if (Named(lib, "BHH"))
        rtype = kDamping;
    else if (Named(lib, "MHH"))
        rtype = kMass;
    const int n = trailer[1];
    static const int types[5] = {0, SYS_FLOAT, SYS_DOUBLE, SYS_COMPLEX, SYS_DOUBLECOMPLEX};
    const int datatype = trailer[4] >= 1 && trailer[4] <= 4 ? types[trailer[4]] : 0;
    if (datatype == 0 || n < 1 || n > records || static_cast<std::int64_t>(n) * (n + 1) / 2 > (1 << 27) ||
        lib->numelems <= 0)
        return;
    const int modal = kModal;
    vdm_Dataset* ds = nullptr;
    vdm_ResultDefMatrix(rtype, 1, &modal, nullptr, n, datatype, 0, 0, 1, 0, 0, 0, &ds);
    if (ds)
        Locate(lib, ds, position, kModalTable, rtype);
}

void vdm_NASLib_ReadMatrixValues(vdm_NASLib* lib, const vdm_NASLoc* loc, float* values, std::int64_t length)
{
    if (loc->kind != kMatrixTable)
        return;
    vdm_NASLibioSeek(lib->io, loc->position);
    MatrixPass pass;
    std::memset(&pass, 0, sizeof pass);
    int eof = 0;
    // A first pass tells the form: a full lower triangle places its terms by row and column.
    if (!MatrixRecord(lib, &pass, &eof))
        return;
    const std::int64_t n = pass.columns;
    const bool full = loc->start != kLoad && pass.terms == n * (n + 1) / 2 && pass.terms != n;
    vdm_NASLibioSeek(lib->io, loc->position);
    std::memset(&pass, 0, sizeof pass);
    pass.values = values;
    pass.length = length;
    pass.triangle = full ? 1 : 0;
    MatrixRecord(lib, &pass, &eof);
}

int vdm_NASLib_ReadMatrixProfile(vdm_NASLib* lib, int id, const char* name, int* values, std::int64_t length)
{
    if (id != 5117 && id != 5118)
        return 0;
    // The size dataset's numbers are the row lengths of the profile kept under the equation
    // dataset's name.
    char equn[256];
    std::snprintf(equn, sizeof equn, "%s", name);
    if (id == 5117 && std::strncmp(equn, "MAT.SIZE", 8) == 0)
        std::memcpy(equn + 4, "EQUN", 4);
    void* object = nullptr;
    if (lib->control && lib->control->profiles)
        vsy_DictionaryLookup(lib->control->profiles, equn, &object);
    auto* profile = static_cast<vsy_CVect*>(object);
    if (!profile) {
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf("vdm_NASLib_ReadMatrixProfile", SYS_ERROR_VALUE, "name= %s", name);
        return 1;
    }
    int rows = 0;
    vsy_CVectMaxRow(profile, &rows);
    if (id == 5117) {
        for (int r = 1; r <= rows && r <= length; ++r)
            vsy_CVectNum(profile, r, &values[r - 1]);
        return 1;
    }
    if (const int code = vdm_DatasetReadCVect(lib->control->profiles, equn, rows, 0, nullptr, values, nullptr, length))
        lib->ierr = code;
    return 1;
}

void vdm_NASLib_ReadModalMatrixValues(vdm_NASLib* lib, const vdm_NASLoc* loc, void* values, std::int64_t length,
                                      int datatype)
{
    if (loc->kind != kModalTable)
        return;
    // Words of one number and numbers of one value (two for complex values).
    const bool dbl = datatype == SYS_DOUBLE || datatype == SYS_DOUBLECOMPLEX;
    const int parts = datatype == SYS_COMPLEX || datatype == SYS_DOUBLECOMPLEX ? 2 : 1;
    const int wpn = dbl && !lib->wide ? 2 : 1;
    const int wpv = wpn * parts;
    vdm_NASLibioSeek(lib->io, loc->position);
    std::int64_t column = 1;
    for (;;) {
        int word = 0, nread = 0, status = 0, err = 0;
        vdm_NASLibioRead(lib->io, &word, 0, 0, &nread, &status, &err);
        if (err || status == 2)
            break;
        if (nread >= 1 + wpv) {
            int row = 0;
            vdm_NASLibioGetValuesi(lib->io, 0, 1, &row);
            const int count = (nread - 1) / wpv;
            for (int k = 0; k < count; ++k) {
                const std::int64_t r = static_cast<std::int64_t>(row) + k;
                if (r < column)
                    continue;
                const std::int64_t at = r * (r - 1) / 2 + column - 1;
                if (at < 0 || at >= length)
                    continue;
                for (int p = 0; p < parts; ++p) {
                    const int w = 1 + k * wpv + p * wpn;
                    if (dbl) {
                        static_cast<double*>(values)[at * parts + p] = DoubleAt(lib, w);
                    } else {
                        float f = 0.0f;
                        vdm_NASLibioGetValuesf(lib->io, w, 1, &f);
                        static_cast<float*>(values)[at * parts + p] = f;
                    }
                }
            }
        }
        if (nread == 0 && status == 0) {
            // A record without pieces (start word 0) gives no words to a read of none and
            // would be met again: its rest is passed over.
            vdm_NASLibioRead(lib->io, &word, 0, 1, &nread, &status, &err);
            if (err || status == 2)
                break;
        }
        // Each end of a logical record starts the next column.
        if (status == 1)
            ++column;
    }
    lib->io->ierr = 0;
}
