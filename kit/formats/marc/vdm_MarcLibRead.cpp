// Reading the result datasets of a Marc post file: every file of the job is read at the
// positions its scan recorded. Element values come per element and point row; they are
// delivered per integration point, or at the element's nodes through the extrapolation
// matrix of the element's integration rule (or the mean of its points). Nodal values are
// placed by the file's node translation; rigid-body histories come from the records kept
// at open. Nothing is written outside the caller's buffer, whatever the file says.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/elements/functions/vis_Extrap.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/marc/vdm_MarcElemTable.h"
#include "kit/formats/marc/vdm_MarcLib.h"
#include "kit/formats/marc/vdm_MarcLibInternal.h"
#include "kit/formats/marc/vdm_MarcPostCodes.h"
#include "kit/formats/marc/vdm_MarcResult.h"
#include "kit/formats/marc/vdm_PostFile.h"
#include "kit/formatutil/vdm_ElemData.h"
#include "kit/maths/vsy_Frame.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"

namespace {

// The association type vis_ConnectElemAssoc is asked for: the element's type number, which indexes
// the element-type and rule tables.
const int kAssocExtType = 8;
const int kMaxMatrixRows = 64; // nodes of the elements an extrapolation matrix serves
const int kStride[4] = {0, 3, 16, 64};
// Radians to degrees, for rotation vectors.
const double kDegrees = 180.0 / 3.14159265358979323846;

// What one read of element values needs.
struct ElemRead
{
    // ElemRead is filled once per dataset in vdm_MarcLib_ReadResult; only f and pf change from
    // file to file.
    vdm_MarcLib* lib;
    vdm_PostFile* pf;
    int f;
    const vdm_MarcPos* pos;
    const vdm_MarcGroup* g;
    bool points;          // integration-point dataset
    float* out;
    std::int64_t length;  // floats of the buffer
    // S is above 1 only for section datasets with more than one layer; each slot's values follow
    // the previous slot's.
    int S;                // sections
    int V;                // values per point of the dataset
    // P is at least V: it is the group's value count when that is larger, so rotation pairs (6)
    // can yield 3 values.
    int P;                // values per point in the point buffer
    bool rot;             // rotation vectors of the six values
};

// Grows a double buffer to at least need and never shrinks it; when reallocation fails, the old
// buffer and size are left as they were.
bool Room(double*& buffer, std::int64_t& size, std::int64_t need)
{
    if (need <= size)
        return true;
    double* grown = static_cast<double*>(vsy_ReallocArray(buffer, need, sizeof(double)));
    if (!grown)
        return false;
    buffer = grown;
    size = need;
    return true;
}

// The same growth for the shared float row lib->row, which holds one row of a file record.
bool RowRoom(vdm_MarcLib* lib, std::int64_t need)
{
    if (need <= lib->rowsize)
        return true;
    float* grown = static_cast<float*>(vsy_ReallocArray(lib->row, need, sizeof(float)));
    if (!grown)
        return false;
    lib->row = grown;
    lib->rowsize = need;
    return true;
}

// One file, or no reader table, means only file 0 has a reader (lib->reader); otherwise files past
// the allocated table get null, and their reads are skipped.
vdm_PostFile* Reader(vdm_MarcLib* lib, int f)
{
    if (lib->numfiles <= 1 || !lib->readers)
        return f == 0 ? lib->reader : nullptr;
    return f < lib->filesallocated ? lib->readers[f] : nullptr;
}

// The rotation vector (degrees) of the frame two vectors give: a, then the normal c of a
// and b, and c x a; zero when either vector is.
void RotationVector(const double* v, double* out)
{
    // Example: a=(1,0,0), b=(0,1,0) gives c=(0,0,1), d=c×a=(0,1,0), the identity matrix and a zero
    // rotation vector.
    double a[3] = {v[0], v[1], v[2]}, b[3] = {v[3], v[4], v[5]};
    double m[9] = {};
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    // When either vector is zero, the all-zero matrix m is what goes to vsy_RotMatToVec.
    if (la != 0.0 && lb != 0.0) {
        for (double& x : a)
            x /= la;
        double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
        const double lc = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
        if (lc != 0.0)
            for (double& x : c)
                x /= lc;
        const double d[3] = {c[1] * a[2] - c[2] * a[1], c[2] * a[0] - c[0] * a[2], c[0] * a[1] - c[1] * a[0]};
        for (int k = 0; k < 3; ++k) {
            m[k] = a[k];
            m[3 + k] = d[k];
            m[6 + k] = c[k];
        }
    }
    vsy_RotMatToVec(m, out);
    for (int k = 0; k < 3; ++k)
        out[k] *= kDegrees;
}

// The values of one point (P in the point buffer) as the dataset stores them (V).
void Deliver(const ElemRead& r, const double* values, float* to)
{
    // With rot the six values are two vectors turned into three rotation components; at most V of
    // them are stored.
    if (r.rot) {
        double v[3];
        RotationVector(values, v);
        for (int k = 0; k < 3 && k < r.V; ++k)
            to[k] = static_cast<float>(v[k]);
        return;
    }
    for (int k = 0; k < r.V; ++k)
        to[k] = static_cast<float>(values[k]);
}

// The fixed factors of linear lines, quadrilaterals and hexahedra: the value at node i is
// the point p(i) value times the diagonal factor plus the others times the off factor.
void FixedFactors(int n, double diagonal, double off, const int* p, int stride, double* m)
{
    // Example: n=2, p={0,1}, diagonal 1.365, off -0.365, stride 3 gives row 0 = [1.365, -0.365,
    // 0], so node 0 = 1.365·q0 − 0.365·q1. Columns from n to the stride are zero.
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < stride; ++j)
            m[i * stride + j] = j < n ? (j == p[i] ? diagonal : off) : 0.0;
}

// The matrix of an element for the rule: the dimension it applies in (1 .. 3), or 0 when
// the points are averaged.
int ChooseMatrix(vdm_MarcLib* lib, const vdm_MarcRule& rule, int shape, int maxi, int maxj, int maxk, int nnodes,
                 double* m)
{
    // Lines, triangles or quadrilaterals, and tetrahedra up to hexahedra map to dimensions 1, 2
    // and 3; any other rule shape gets 0, and its points are averaged.
    const int dim = rule.shape == VIS_SHAPE_LINE                                     ? 1
                    : rule.shape == VIS_SHAPE_TRI || rule.shape == VIS_SHAPE_QUAD     ? 2
                    : rule.shape >= VIS_SHAPE_TET && rule.shape <= VIS_SHAPE_HEX     ? 3
                                                                                       : 0;
    const int Q = rule.points;
    // The matrix holds kMaxMatrixRows rows of kStride[dim] doubles, so elements with more nodes,
    // or rules with more points than the stride, fall back to the mean.
    if (dim == 0 || nnodes > kMaxMatrixRows || Q > kStride[dim] || Q < 1)
        return 0;
    // maxi of 0 or 2 is taken as linear here; only then may the fixed factors replace the
    // library's extrapolation.
    const bool linear = maxi == 0 || maxi == 2;
    int flag = 1;
    if (dim == 1 && (rule.code == 1 || rule.code == 2)) {
        if (rule.code == 1 && lib->nodalstress && linear && Q == 2 && nnodes == 2) {
            const int p[2] = {0, 1};
            FixedFactors(2, 1.365, -0.365, p, kStride[1], m);
            flag = 0;
        } else {
            // The library's matrix is used only when it leaves flag at 0; otherwise the points are
            // averaged.
            vis_ExtrapLinedv(rule.code, Q, maxi, m, &flag);
        }
    } else if (dim == 2 && rule.code == 1) {
        if (lib->nodalstress && linear && maxj == 0 && rule.shape == VIS_SHAPE_QUAD && Q == 4 && nnodes == 4) {
            // Node i takes point p[i]: nodes 2 and 3 use points 3 and 2, since the points run in a
            // different order round the quadrilateral.
            const int p[4] = {0, 1, 3, 2};
            FixedFactors(4, 1.5475, -0.1825, p, kStride[2], m);
            flag = 0;
        } else {
            vis_Extrap2Ddv(1, Q, rule.shape, maxi, maxj, m, &flag);
        }
    } else if (dim == 2 && rule.code == 2) {
        // The points lie at the nodes.
        for (int i = 0; i < nnodes; ++i)
            for (int j = 0; j < kStride[2]; ++j)
                m[i * kStride[2] + j] = i == j && j < Q ? 1.0 : 0.0;
        flag = 0;
    } else if (dim == 3 && rule.code == 1) {
        if (lib->nodalstress && linear && maxj == 0 && maxk == 0 && rule.shape == VIS_SHAPE_HEX && Q == 8 &&
            nnodes == 8) {
            const int p[8] = {0, 1, 3, 2, 4, 5, 7, 6};
            FixedFactors(8, 1.63875, -0.09125, p, kStride[3], m);
            flag = 0;
        } else {
            vis_Extrap3Ddv(Q, rule.shape, maxi, maxj, maxk, m, &flag);
        }
    }
    (void)shape;
    // flag 0 means a matrix was built, and the dimension selects the apply routine; anything else
    // gives 0, the mean.
    return flag == 0 ? dim : 0;
}

// The column of a code in an element-type record's list: -1 when absent.
int ColumnIn(const vdm_MarcTypeRecord* rec, int raw)
{
    // order lists the record's columns sorted by code, so the search runs on codes[order[...]] and
    // returns a column in codes.
    int lo = 0, hi = rec->ncodes - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int code = rec->codes[rec->order[mid]];
        if (code == raw) {
            // The first position of the code.
            int k = mid;
            // With duplicate codes, the search steps back so the first one in sorted order wins.
            while (k > 0 && rec->codes[rec->order[k - 1]] == raw)
                --k;
            return rec->order[k];
        }
        if (code < raw)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

int ComponentOf(int raw)
{
    // Only the last three digits name the code, e.g. raw 2011 looks up code 11; the table's comp
    // is from 1, so unknown codes give component 0.
    const int code = raw % 1000;
    const vdm_MarcElemCode* row = code >= 1 ? vdm_MarcElemCodeRow(code) : nullptr;
    return row ? row->comp - 1 : 0;
}

// The element values of file f. 0, or a code for want of memory.
int ReadElems(ElemRead& r)
{
    vdm_MarcLib* lib = r.lib;
    const int f = r.f;
    // A file with no block for this quantity, or without a reader, adds nothing: the buffer keeps
    // its fill and 0 is returned.
    if (!r.pf || f >= r.pos->nfiles || r.pos->pos[f] < 0 || !r.g)
        return 0;
    int status = 0;
    vdm_PostFileSeek(r.pf, r.pos->pos[f], &status);
    // A failed seek ends this file's read without a failure code; the same holds for every read
    // failure below.
    if (status != 0)
        return 0;
    vis_Connect* c = lib->connect;
    // Version 13 files give the rows and codes of every element type in their own records
    // (block 53800); every other version gives one count of each for the whole file.
    const bool records = lib->versionnum == VDM_MARC_TYPERECORD_VERSION;
    // Without a position translation, file f's elements follow the accum elements of the earlier
    // files.
    const int accum = f > 0 ? lib->fileaccum[f - 1] : 0;
    // With the position translation the file's positions follow those the scan met in the
    // earlier files.
    const int first = f > 0 ? lib->filepositions[f - 1] : 0;
    // Positions beyond those the scan placed hold none: the header's count is not trusted
    // further.
    int count = lib->fileelems[f];
    // Example with the translation: filepositions 100 before this file and 150 through it give 50
    // placed positions, and a header count of 60 is cut to 50.
    const int placed = lib->elempos ? lib->filepositions[f] - first : lib->numelems - accum;
    if (count > placed)
        count = placed;
    // Without type records, the file's single row and code counts must both be positive.
    if (!records && (lib->filepoints[f] <= 0 || lib->filecodes[f] <= 0))
        return 0;
    // A group's entries are sorted: their caches hold the columns for the current type.
    vdm_MarcGroupEntry* entries = r.g->entries;
    const int nentries = r.g->nentries;
    int prevtype = -1;
    vdm_MarcRule rule = vdm_MarcRules[0];
    int inverse[VDM_MARC_MAXRULEPOINTS];
    double matrix[kMaxMatrixRows * 64];
    int dim = 0;
    const vdm_MarcTypeRecord* rec = nullptr;
    for (int e = 1; e <= count; ++e) {
        int k = 0;
        if (lib->elempos)
            vis_IdTranGetId(lib->elempos, first + e, &k);
        else
            k = e + accum;
        int R = lib->filepoints[f], C = lib->filecodes[f];
        if (k <= 0 || k > lib->numelems) {
            // A position without an element: its rows are passed over where their number
            // is known; rows per element type are not, so the block ends here.
            if (records)
                return 0;
            // The skip size is checked against the values left in the file before it is passed
            // over.
            if (R < 0 || C < 0 || static_cast<std::int64_t>(R) * C > vdm_PostFileMaxValues(r.pf))
                return 0;
            vdm_PostFileSkip(r.pf, static_cast<std::int64_t>(R) * C, &status);
            if (status != 0)
                return 0;
            continue;
        }
        int type = 0;
        vis_ConnectElemAssoc(c, kAssocExtType, 1, &k, &type);
        // Type numbers past the table fold onto VDM_MARC_NUMTYPES+1, which the rule lookup maps to
        // rule 0.
        if (type > VDM_MARC_NUMTYPES)
            type = VDM_MARC_NUMTYPES + 1;
        if (records) {
            void* found = nullptr;
            if (lib->typerecords)
                vsy_HashTableLookup(lib->typerecords, type, &found);
            rec = static_cast<const vdm_MarcTypeRecord*>(found);
            R = rec ? rec->rows : 0;
            C = rec ? rec->ncodes : 0;
        }
        // Rows × codes beyond what the file can still hold ends the block; an element with no rows
        // or codes is passed over without reading.
        if (R < 0 || C < 0 || static_cast<std::int64_t>(R) * C > vdm_PostFileMaxValues(r.pf))
            return 0;
        if (R == 0 || C == 0)
            continue;
        int shape = 0, maxi = 0, maxj = 0, maxk = 0, N = 0;
        vis_ConnectTopology(c, k, &shape, &maxi, &maxj, &maxk);
        vis_ConnectElemNum(c, 1, k, &N);
        // Rule, point inverse, column caches and matrix are rebuilt only when the type differs
        // from the last element's; elements of the same type reuse them.
        if (type != prevtype) {
            const int ruleindex = type >= 1 && type <= VDM_MARC_NUMTYPES ? vdm_MarcElemTypes[type].rule : 0;
            rule = vdm_MarcRules[ruleindex >= 0 && ruleindex < VDM_MARC_NUMRULES ? ruleindex : 0];
            for (int q = 0; q < VDM_MARC_MAXRULEPOINTS; ++q)
                inverse[q] = q;
            // inverse maps a file row to its rule point: order {0,2,1,3} gives inverse {0,2,1,3},
            // so row 2 goes to point 1.
            if (rule.order)
                for (int q = 0; q < rule.points && q < VDM_MARC_MAXRULEPOINTS; ++q)
                    if (rule.order[q] >= 0 && rule.order[q] < VDM_MARC_MAXRULEPOINTS)
                        inverse[rule.order[q]] = q;
            // -2 marks a column not yet looked up for this type; a lookup that fails stores -1,
            // and the entry is then passed over.
            for (int x = 0; x < nentries; ++x)
                entries[x].cache = -2;
            dim = r.points ? 0 : ChooseMatrix(lib, rule, shape, maxi, maxj, maxk, N, matrix);
            prevtype = type;
        }
        const int Q = rule.points;
        int W = R < Q ? R : Q;
        // Extrapolation needs every one of the rule's Q points in the file; with fewer rows the W
        // points present are averaged.
        bool extrapolate = dim != 0 && R >= Q;
        if (W < 0)
            W = 0;
        // The element's place in the buffer.
        std::int64_t u = 0;
        const std::int64_t per = r.points ? W : N;
        // Section datasets are placed by the offsets table; point datasets by the element's first
        // integration point and node datasets by its first element node, each times V.
        if (r.pos->section == VDM_MARCPOS_SECTIONS) {
            int offset = 0;
            if (lib->offsets)
                vis_IdTranGetId(lib->offsets, k, &offset);
            u = offset;
        } else if (r.points) {
            vis_ConnectIndEIPLng(c, k, &u);
            u *= r.V;
        } else {
            vis_ConnectIndElemNodeLng(c, k, &u);
            u *= r.V;
        }
        // need holds S×W×P point values and needNodes S×N×P node values; each is at least 1 so
        // Room always gets a positive size.
        const std::int64_t need = static_cast<std::int64_t>(r.S) * W * r.P;
        const std::int64_t needNodes = static_cast<std::int64_t>(r.S) * N * r.P;
        if (!Room(lib->work[0], lib->worksize[0], need > 0 ? need : 1) ||
            !Room(lib->work[1], lib->worksize[1], needNodes > 0 ? needNodes : 1) || !RowRoom(lib, C > 0 ? C : 1))
            return SYS_ERROR_MEMORY;
        double* pts = lib->work[0];
        // Cleared so that values no entry fills read 0.
        for (std::int64_t x = 0; x < need; ++x)
            pts[x] = 0.0;
        // All R rows are read, even those past W, so the file stays positioned at the next
        // element.
        for (int row = 0; row < R; ++row) {
            vdm_PostFileReadFloats(r.pf, C, lib->row, &status);
            if (status != 0)
                return 0;
            if (row >= W)
                continue;
            // With extrapolation, rows are put into the rule's point order; for the mean, file
            // order is kept.
            const int point = extrapolate ? inverse[row] : row;
            if (point >= W)
                continue;
            for (int x = 0; x < nentries; ++x) {
                vdm_MarcGroupEntry& entry = entries[x];
                int column = entry.column;
                if (records) {
                    if (entry.cache == -2)
                        entry.cache = rec ? ColumnIn(rec, entry.raw) : -1;
                    column = entry.cache;
                }
                const int comp = ComponentOf(entry.raw);
                if (column < 0 || column >= C || comp < 0 || comp >= r.P || entry.slot >= r.S)
                    continue;
                // The point buffer's layout is slot, then point, then component.
                pts[(static_cast<std::int64_t>(entry.slot) * W + point) * r.P + comp] = lib->row[column];
            }
        }
        // An element whose values would pass the end of the buffer is dropped; its rows have
        // already been read, so the next element still lines up.
        if (u < 0 || u + static_cast<std::int64_t>(r.S) * per * r.V > r.length)
            continue;
        if (r.points) {
            for (int s = 0; s < r.S; ++s)
                for (int p = 0; p < W; ++p)
                    Deliver(r, pts + (static_cast<std::int64_t>(s) * W + p) * r.P,
                            r.out + u + (static_cast<std::int64_t>(s) * W + p) * r.V);
            continue;
        }
        double* nodes = lib->work[1];
        for (int s = 0; s < r.S; ++s) {
            const double* sp = pts + static_cast<std::int64_t>(s) * W * r.P;
            double* sn = nodes + static_cast<std::int64_t>(s) * N * r.P;
            // Extrapolation uses the matrix from ChooseMatrix; otherwise each node gets the mean
            // of the W points, e.g. 1, 2, 3, 4 give 2.5 at every node.
            if (extrapolate) {
                if (dim == 1)
                    vis_ExtrapApplyLinedv(W, N, r.P, matrix, sp, sn);
                else if (dim == 2)
                    vis_ExtrapApply2Ddv(W, N, r.P, matrix, sp, sn);
                else
                    vis_ExtrapApply3Ddv(W, N, r.P, matrix, sp, sn);
            } else {
                for (int v = 0; v < r.P; ++v) {
                    double sum = 0.0;
                    for (int p = 0; p < W; ++p)
                        sum += sp[static_cast<std::int64_t>(p) * r.P + v];
                    const double mean = W > 0 ? sum / W : 0.0;
                    for (int n = 0; n < N; ++n)
                        sn[static_cast<std::int64_t>(n) * r.P + v] = mean;
                }
            }
            for (int n = 0; n < N; ++n)
                Deliver(r, sn + static_cast<std::int64_t>(n) * r.P,
                        r.out + u + (static_cast<std::int64_t>(s) * N + n) * r.V);
        }
    }
    return 0;
}

// One half of a nodal quantity in file f: the values of its block into components from
// `first`, at most `limit` of them.
void ReadNodalHalf(vdm_MarcLib* lib, vdm_PostFile* pf, int f, std::int64_t position, int mode, int V, int first,
                   int limit, float* out, std::int64_t floats)
{
    int status = 0;
    vdm_PostFileSeek(pf, position, &status);
    char name[64];
    int h[12] = {};
    // The block header: a 48-character name, then 12 integers; h[6] must be -1, and h[3] is the
    // component count per node.
    vdm_PostFileReadChars(pf, 48, name, &status);
    if (status == 0)
        vdm_PostFileReadInts(pf, 12, h, &status);
    if (status != 0 || h[6] != -1)
        return;
    const int components = h[3];
    const std::int64_t nodes = lib->filenodes[f];
    // Modes 5 and 6 read two sets of node rows and interleave them in pairs (n=2); other modes
    // read one set.
    const int n = mode == 5 || mode == 6 ? 2 : 1;
    if (components < 1 || nodes < 1 || nodes * components > vdm_PostFileMaxValues(pf) / n || !RowRoom(lib, components))
        return;
    // Modes 3 and 4 pass over the first set of nodes × components values and read the second.
    if (mode == 3 || mode == 4) {
        vdm_PostFileSkip(pf, nodes * components, &status);
        if (status != 0)
            return;
    }
    vis_IdTran* positions = lib->filenodeids ? lib->filenodeids[f] : nullptr;
    for (int i = 0; i < n; ++i) {
        for (std::int64_t j = 1; j <= nodes; ++j) {
            vdm_PostFileReadFloats(pf, components, lib->row, &status);
            if (status != 0)
                return;
            int id = 0, k = 0;
            if (positions)
                vis_IdTranGetId(positions, static_cast<int>(j), &id);
            // A file row becomes a node index through the file's node ids; rows with no id or an
            // unknown node are read and dropped.
            if (id > 0)
                vis_IdTranIndex(lib->nodeids, id, &k);
            if (k <= 0 || k > lib->numnodes)
                continue;
            // Scalars take the first component only; vectors take at most limit components,
            // starting at column `first`.
            const int take = V == 1 ? 1 : components < limit ? components : limit;
            for (int c = 0; c < take; ++c) {
                // Example: V=6, n=1, node k=2, first 3, c=0 gives at = (1·6+3+0) = 9.
                const std::int64_t at =
                    V == 1 ? i + static_cast<std::int64_t>(n) * (k - 1)
                           : i + n * ((static_cast<std::int64_t>(k) - 1) * V + first + c);
                if (at >= 0 && at < floats)
                    out[at] = lib->row[c];
            }
        }
    }
}

void ReadNodal(vdm_MarcLib* lib, vdm_PostFile* pf, int f, const vdm_MarcPos* pos, int mode, float* out,
               std::int64_t floats)
{
    if (!pf || f >= pos->nfiles)
        return;
    const int V = pos->nvals;
    // A six-value quantity with a second code is made from two blocks of three: the first fills
    // components 0..2, the second 3..5.
    const bool pair = pos->code2[f] != 0 && V == 6;
    if (pos->pos[f] >= 0)
        ReadNodalHalf(lib, pf, f, pos->pos[f], mode, V, 0, pair ? 3 : V, out, floats);
    if (pair)
        ReadNodalHalf(lib, pf, f, pos->pos2[f], mode, V, 3, 3, out, floats);
}

void ReadRigidHist(vdm_MarcLib* lib, const char* name, int code, float* out, std::int64_t length)
{
    const char* colon = std::strchr(name, ':');
    int body = 0;
    // The body number follows the colon in the dataset name, e.g. "...:2" gives body 2; a name
    // without one, or no bodies, leaves the buffer as filled.
    if (!colon || std::sscanf(colon + 1, "%d", &body) != 1 || lib->numbodies <= 0)
        return;
    // n is the records kept per body; each output o fills three floats, as long as they fit in
    // length.
    const int n = lib->numrigid / lib->numbodies;
    for (int o = 0; o < n && 3 * static_cast<std::int64_t>(o) + 2 < length; ++o) {
        char key[32];
        std::snprintf(key, sizeof key, "%010d %010d", o, body);
        void* found = nullptr;
        vsy_DictionaryLookup(lib->rigid, key, &found);
        if (!found)
            continue;
        const float* v = static_cast<const float*>(found);
        float* to = out + 3 * static_cast<std::int64_t>(o);
        // Record layout read here: position 0..2, force 12..14, moment 15..17; RIGIDD takes 21, 25
        // and 29, and every other code (rotation) takes the 3×3 matrix at 18..20, 22..24, 26..28
        // as a rotation vector in degrees.
        switch (code) {
        case VDM_MARCPOS_RIGIDX:
            to[0] = v[0], to[1] = v[1], to[2] = v[2];
            break;
        case VDM_MARCPOS_RIGIDFORCE:
            to[0] = v[12], to[1] = v[13], to[2] = v[14];
            break;
        case VDM_MARCPOS_RIGIDMOMENT:
            to[0] = v[15], to[1] = v[16], to[2] = v[17];
            break;
        case VDM_MARCPOS_RIGIDD:
            to[0] = v[21], to[1] = v[25], to[2] = v[29];
            break;
        default: {
            double m[9] = {v[18], v[19], v[20], v[22], v[23], v[24], v[26], v[27], v[28]};
            double r[3];
            vsy_RotMatToVec(m, r);
            for (int k = 0; k < 3; ++k)
                to[k] = static_cast<float>(r[k] * kDegrees);
            break;
        }
        }
    }
}

} // namespace

int vdm_MarcLib_ReadResult(vdm_MarcLib* lib, vdm_Dataset* dataset, void* buffer, int* served)
{
    *served = 0;
    void* user = nullptr;
    vdm_DatasetGetUserPtr(dataset, &user);
    const vdm_MarcPos* pos = static_cast<const vdm_MarcPos*>(user);
    char name[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0, id = 0;
    vdm_DatasetInq(dataset, name, &length, &rows, &columns, &datatype);
    vdm_DatasetGetId(dataset, &id);
    // Datasets with a user pointer carry their position record's code; the others are matched on
    // their identifier, which covers the rigid-body datasets.
    const int code = pos ? pos->code : id;
    float* out = static_cast<float*>(buffer);
    switch (code) {
    case VDM_MARCPOS_RIGIDX:
    case VDM_MARCPOS_RIGIDFORCE:
    case VDM_MARCPOS_RIGIDMOMENT:
    case VDM_MARCPOS_RIGIDROT:
    case VDM_MARCPOS_RIGIDD:
        *served = 1;
        if (datatype == SYS_FLOAT)
            ReadRigidHist(lib, name, code, out, length);
        return 0;
    case VDM_MARCPOS_RIGIDTIME:
        *served = 1;
        for (std::int64_t i = 0; datatype == SYS_FLOAT && i < length; ++i)
            vsy_FltVecGet(lib->rigidtime, static_cast<int>(i) + 1, &out[i]); // indexed from 1
        return 0;
    default:
        break;
    }
    // Neither a rigid-body dataset nor one with positions: served stays 0 so the model reader
    // takes it.
    if (!pos)
        return 0;
    *served = 1;
    int mode = 0;
    vdm_DatasetGetComplex(dataset, &mode);
    // Datatype 6 stores two floats per value; any datatype other than float gives 0 floats, and
    // nothing is written.
    const std::int64_t floats = length * (datatype == 6 ? 2 : datatype == SYS_FLOAT ? 1 : 0);
    if (code == VDM_MARCPOS_NODAL) {
        for (int f = 0; f < pos->nfiles; ++f) {
            std::snprintf(lib->progress, sizeof lib->progress, "%s", name);
            // An interrupt ends the read with 0, leaving the files not yet read at their fill.
            if (vdm_MarcLib_Poll(lib))
                return 0;
            ReadNodal(lib, Reader(lib, f), f, pos, mode, out, floats);
        }
        return 0;
    }
    // Only the element position codes from ELEM8 to ELEM6 that have a group are read here; the
    // rest are served and left at their fill.
    if (code > VDM_MARCPOS_ELEM6 || code < VDM_MARCPOS_ELEM8 || !pos->group)
        return 0;
    int enttype = 0, subtype = 0;
    vdm_DatasetGetEntType(dataset, &enttype, &subtype);
    ElemRead r = {};
    r.lib = lib;
    r.pos = pos;
    r.g = pos->group;
    // Subtype 12 means values per integration point; any other subtype means values at the element
    // nodes.
    r.points = subtype == 12;
    r.out = out;
    r.length = floats;
    r.V = pos->nvals;
    r.P = r.g->nvals > r.V ? r.g->nvals : r.V;
    // Result type 157, with at least six values, is read as two vectors and stored as a rotation
    // vector.
    r.rot = r.g->rtype == 157 && r.P >= 6;
    // The layer-0 entry is not counted as a section; sections are slots only for section datasets
    // with more than one layer.
    const int layers = r.g->nlayers - (r.g->layer0 ? 1 : 0);
    r.S = pos->section == VDM_MARCPOS_SECTIONS && layers > 1 ? layers : 1;
    if (pos->section == VDM_MARCPOS_SECTIONS) {
        int kind = 0;
        void* sections = nullptr;
        vdm_DatasetGetLinkSection(dataset, lib->sections, &kind, &sections, nullptr, nullptr);
        if (!sections)
            return 0;
        // The offsets table is made once and refilled from the dataset's section link on every
        // section read.
        if (!lib->offsets && !(lib->offsets = vis_IdTranBegin()))
            return SYS_ERROR_MEMORY;
        vdm_ElemDataOffsets(static_cast<vis_IdTran*>(sections), nullptr, lib->numelems, kind, lib->connect, r.V,
                            lib->offsets);
        if (const int failed = vsy_ObjectError(lib->offsets))
            return failed;
    }
    for (int f = 0; f < pos->nfiles; ++f) {
        std::snprintf(lib->progress, sizeof lib->progress, "%s", name);
        if (vdm_MarcLib_Poll(lib))
            return 0;
        r.f = f;
        r.pf = Reader(lib, f);
        if (const int failed = ReadElems(r))
            return failed;
    }
    return 0;
}
