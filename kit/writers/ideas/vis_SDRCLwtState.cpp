// Result states appended to a universal file as datasets 2414.
#include <cstring>
#include <string>
#include <vector>

#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Clock.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/writers/ideas/vdm_SDRCResultTable.h"
#include "kit/writers/ideas/vis_SDRCLwt.h"

namespace {

// Name under which every failure of this file is reported.
const char* const kWrite = "vis_SDRCLwtWriteState";

// Asks the grid function's callback in `slot` about the single entity `index` and returns what it
// wrote; with no grid function or no callback the result stays 0, which the value loop below
// treats as an entity to skip.
int Assoc(vis_GridFun* gf, int slot, int type, int index)
{
    int value = 0;
    if (gf && gf->funcs[slot])
        reinterpret_cast<vis_GridFunAssoc*>(gf->funcs[slot])(gf->obj, type, 1, &index, &value);
    return value;
}

// Model type by kit physics, analysis type by kit solution class.
int ModelType(int physics)
{
    // Out-of-range physics gives 0; for example, physics 5 gives 3.
    static const int kMap[8] = {0, 1, 2, 0, 0, 3, 0, 0};
    return physics >= 0 && physics < 8 ? kMap[physics] : 0;
}

int AnalysisType(int sclass)
{
    // Out-of-range solution classes give 0; for example, class 3 gives 6.
    static const int kMap[8] = {0, 1, 2, 6, 4, 10, 5, 3};
    return sclass >= 0 && sclass < 8 ? kMap[sclass] : 0;
}

// Data characteristic and the universal type used when the table has no row, by data type.
void ByDataType(int datatype, int secondfigure, int* characteristic, int* fallback)
{
    // Data types 0, 1, 9, 2, 3 and 5 get characteristics 1 to 6 in that order and fallbacks 94 to
    // 99; any other type takes `secondfigure` with fallback 0. The caller may still override the
    // characteristic by component count.
    switch (datatype) {
    case 0: *characteristic = 1, *fallback = 94; break;
    case 1: *characteristic = 2, *fallback = 95; break;
    case 9: *characteristic = 3, *fallback = 96; break;
    case 2: *characteristic = 4, *fallback = 97; break;
    case 3: *characteristic = 5, *fallback = 98; break;
    case 5: *characteristic = 6, *fallback = 99; break;
    default: *characteristic = secondfigure, *fallback = 0; break;
    }
}

// Values written six to a line; end() closes a partial line.
struct ValueLines
{
    vis_SDRCLwt* lwt;
    bool integers;
    // Values already on the current line; it returns to 0 after each line feed.
    int onLine = 0;
    // Integers are printed in 13 columns, truncated toward zero by the cast; reals go through
    // PutShort. Eight values give a full line of six and leave two pending until end().
    void put(double v)
    {
        if (integers)
            std::fprintf(lwt->file, "%13d", static_cast<int>(v));
        else
            vis_SDRCLwt_PutShort(lwt, v);
        if (++onLine == 6) {
            std::fputc('\n', lwt->file);
            onLine = 0;
        }
    }
    void end()
    {
        // A line feed is written only for a partial line, so a count that is a multiple of six
        // leaves no empty line.
        if (onLine != 0)
            std::fputc('\n', lwt->file);
        onLine = 0;
    }
};

// The c x f numbers of one point in file component order (symmetric tensors xx, xy, yy,
// xz, yz, zz from the kit's xx, yy, zz, xy, yz, zx).
void PutPoint(ValueLines& out, const double* v, int c, int f, int datatype)
{
    // File position k takes kit component kTensor[k]; for example, file xz (k=3) takes kit zx
    // (index 5). The reordering applies only to data type 2 with six components. The f numbers of
    // a component stay together, so with f=2 its real and imaginary parts are adjacent.
    static const int kTensor[6] = {0, 3, 1, 5, 4, 2};
    for (int k = 0; k < c; ++k) {
        const int from = datatype == 2 && c == 6 ? kTensor[k] : k;
        for (int p = 0; p < f; ++p)
            out.put(v[from * f + p]);
    }
}

} // namespace

void vis_SDRCLwtWriteState(vis_SDRCLwt* lwt, vis_State* state, vis_RProp* rprop, const char* path)
{
    // Checked before the file is opened, so a null argument appends nothing.
    if (!state || !rprop) {
        lwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, state ? "RProp" : "State");
        return;
    }
    // Append mode, so the dataset follows whatever the file already holds.
    lwt->file = vsy_FileOpen(path, "a+");
    if (!lwt->file) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    // Every error after the open goes through here, which closes the file and clears the handle
    // before reporting. It returns void, so `return fail(...)` ends the write.
    const auto fail = [&](int code, const std::string& detail) {
        std::fclose(lwt->file);
        lwt->file = nullptr;
        lwt->ierr = code;
        vsy_ErrorReport(kWrite, code, detail.c_str());
    };
    // The result property.
    const int rtype = rprop->type;
    int ncomp = 0, comps[4] = {};
    char qualifier[VIS_RPROP_NAME] = {};
    vis_RPropGetComp(rprop, &ncomp, comps, qualifier);
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    // Fills n zeros first, so a value the property does not flag is written as 0.
    const auto number = [&](int type, float* out, int n) {
        int flag = 0;
        vis_RPropValueFlag(rprop, type, &flag);
        for (int k = 0; k < n; ++k)
            out[k] = 0.0f;
        if (flag)
            vis_RPropValueFloat(rprop, type, out);
    };
    // An unflagged text comes back empty, which the header turns into a label or "NONE".
    const auto text = [&](int type) {
        int flag = 0;
        vis_RPropValueFlag(rprop, type, &flag);
        char buffer[VIS_RPROP_TEXT + 8] = {};
        if (flag)
            vis_RPropValueString(rprop, type, buffer);
        return std::string(buffer);
    };
    const int physics = lwt->physics, sclass = lwt->sclass;

    // The state.
    int n = 0, parent = 0, child = 0, datatype = 0, c = 0, section = 0, complexmode = 1, layers = 0;
    // n is the entity count, parent the entity kind, and child nonzero for element-node data.
    vis_StateInq(state, &n, &parent, &child, &datatype);
    vis_StateNumDerive(state, &c);
    vis_StateGetSection(state, &section);
    int maxvalues = 0, second = 0, maxsect = 0;
    // maxvalues and maxsect size the value buffer; second only feeds the data characteristic of
    // unlisted data types.
    vis_StateDataMax(state, &maxvalues, &second, &maxsect);
    vis_StateAnyLayers(state, &layers);
    vis_StateGetComplexMode(state, &complexmode);
    const bool integers = state->integerflag != 0;
    void* object = nullptr;
    vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &object);
    auto* gf = static_cast<vis_GridFun*>(object);

    // Parent 1 gives location 1 (nodes). Parent 4 with a child gives 3 (element nodes), which
    // needs the grid function for topology. Parent 4 alone gives 7 with layers, else 2. Any other
    // parent ends the write.
    int location = 0;
    if (parent == 1) {
        location = 1;
    } else if (parent == 4 && child != 0) {
        if (!gf)
            return fail(SYS_ERROR_NULLOBJECT, "GridFun");
        location = 3;
    } else if (parent == 4) {
        location = layers ? 7 : 2;
    } else {
        return fail(SYS_ERROR_OPERATION, "improper entity= " + std::to_string(parent));
    }
    int characteristic = 0, fallback = 0;
    ByDataType(datatype, second, &characteristic, &fallback);
    // A negative result means the table has no row for this type and components, so the data-type
    // fallback is used.
    int u = vis_SDRCLwtTypeFind(rtype, ncomp, comps);
    if (u < 0)
        u = fallback;
    // One component forces characteristic 1 and three force 2, whatever the data type gave.
    if (c == 1)
        characteristic = 1;
    else if (c == 3)
        characteristic = 2;
    int f = 1, code = 0;
    // Mode 1 writes one number per component with code 2; mode 5 writes two with code 5. An
    // integer state then replaces the code with 1.
    if (complexmode == 1)
        f = 1, code = 2;
    else if (complexmode == 5)
        f = 2, code = 5;
    else
        return fail(SYS_ERROR_OPERATION, "Improper State complex mode");
    if (integers)
        code = 1;
    // Counted before writing, so the first dataset is numbered 1.
    ++lwt->ndatasets;
    char date[16] = {}, clock[16] = {};
    int status = 0;
    vsy_DateText(&status, date);
    vsy_TimeText(&status, clock);

    // The header.
    std::FILE* out = lwt->file;
    std::fprintf(out, "    -1\n  2414\n%10d\n", lwt->ndatasets);
    // Property text 9 names the dataset; without it the kit label of the type, components and
    // qualifier is used.
    std::string name = text(9);
    if (name.empty()) {
        char label[512] = {};
        vis_RTypeLabel(rtype, ncomp, comps, qualifier, label);
        name = label;
    }
    std::fprintf(out, "%s\n%10d\n", name.c_str(), location);
    // Three description lines from property texts 12, 13 and 18, each "NONE" when empty.
    for (int type : {12, 13, 18}) {
        const std::string t = text(type);
        std::fprintf(out, "%s\n", t.empty() ? "NONE" : t.c_str());
    }
    std::fprintf(out, "Creation time %-12s%8s\n", date, clock);
    int rowcomps[2] = {-1, -1}, rowcount = 0;
    char rowtext[64] = {};
    vis_SDRCLwtTypeInfo(u, &rowcount, rowcomps, rowtext);
    // The qualifier line names the single component only when the table row carries no components
    // or a different first one.
    if (ncomp == 1 && (rowcount == 0 || rowcomps[0] != comps[0])) {
        char short_name[64] = {};
        vis_CompName(comps[0], short_name);
        std::fprintf(out, "NX_UNV_DATASET_QUALIFIER %s\n", short_name);
    } else {
        std::fputs("NONE\n", out);
    }
    std::fprintf(out, "%10d%10d%10d%10d%10d%10d\n", ModelType(physics), AnalysisType(sclass), characteristic, u, code,
                 c);
    int loadset = 0, mode = 0, step = 0, frequency = 0, read = 0;
    // Each class chooses which ids fill load set, mode, step and frequency, and which real to
    // read: read 3 is time, 1 frequency, 2 the eigenvalue pair. For example, a nonlinear class 1
    // gives load set id1 and step id2 and reads the time; class 7 reads none.
    switch (sclass) {
    case 1:
        if (lwt->nonlinear == 0)
            loadset = id2;
        else
            loadset = id1, step = id2, read = 3;
        break;
    case 2: mode = id2, read = 1; break;
    case 3: loadset = id1, mode = id2, read = 2; break;
    case 4: loadset = id1, step = id2, read = 3; break;
    case 6: loadset = id1, frequency = id2, read = 1; break;
    case 7: loadset = id1, mode = id2; break;
    default: break;
    }
    // id1 always fills the third field, whatever the class.
    std::fprintf(out, "%10d%10d%10d%10d%10d%10d%10d%10d\n", 1, 0, id1, 0, loadset, mode, step, frequency);
    std::fprintf(out, "%10d%10d\n", 0, 0);
    float time = 0, freq = 0, eig[2] = {0, 0};
    if (read == 3)
        number(3, &time, 1);
    if (read == 1)
        number(1, &freq, 1);
    if (read == 2)
        number(2, eig, 2);
    // One line of six reals (time, frequency, eigenvalue pair, two zeros), then a line of six
    // zeros.
    for (double v : {double(time), double(freq), double(eig[0]), double(eig[1]), 0.0, 0.0})
        vis_SDRCLwt_PutShort(lwt, v);
    std::fputc('\n', out);
    for (int k = 0; k < 6; ++k)
        vis_SDRCLwt_PutShort(lwt, 0.0);
    std::fputc('\n', out);

    // The values.
    if (gf)
        vis_GridFunDupIds(gf, &lwt->nodeflag, &lwt->elemflag);
    const auto nodeNumber = [&](int i) {
        int id = i;
        if (gf)
            vis_GridFunNodeId(gf, lwt->nodeflag, 1, &i, &id);
        return id;
    };
    const auto elemNumber = [&](int i) {
        int id = i;
        if (gf)
            vis_GridFunElemId(gf, lwt->elemflag, 1, &i, &id);
        return id;
    };
    // Initial buffer of maxvalues*f*maxsect plus 64 doubles, each factor at least 1; for example,
    // 6, 2 and 3 give 100.
    const std::size_t size = static_cast<std::size_t>(maxvalues > 0 ? maxvalues : 1) * static_cast<std::size_t>(f) *
                                 static_cast<std::size_t>(maxsect > 0 ? maxsect : 1) +
                             64;
    std::vector<double> values(size);
    // Only non-nodal integer states print integers; nodal values of an integer state are written
    // as short reals.
    ValueLines lines{lwt, integers && location != 1};
    const int cf = c * f;
    // Per-entity scratch, grown as needed rather than made for every element.
    std::vector<int> codes, ids, positions, map, sequence;
    // Grows a vector to at least n and never shrinks it, so sizes carry over between elements.
    const auto fit = [](std::vector<int>& v, std::size_t n) {
        if (v.size() < n)
            v.resize(n);
    };
    // Kit indices run from 1. Entities without data, or that the grid function does not associate,
    // are skipped.
    for (int i = 1; i <= n; ++i) {
        int stat = 0;
        vis_StateDataStat(state, 1, &i, &stat);
        if (!stat)
            continue;
        if (location == 1) {
            if (gf && Assoc(gf, VIS_GRIDFUN_NODEASSOC, 0, i) == 0)
                continue;
        } else if (gf && Assoc(gf, VIS_GRIDFUN_ELEMASSOC, 0, i) == 0) {
            continue;
        }
        int ndata = 0, npoints = 0, nsect = 0;
        vis_StateDataNum(state, i, &ndata, &npoints, &nsect);
        // A chosen section (nonzero) gives one section per entity; otherwise all nsect, at least
        // 1.
        const int s = section != 0 ? 1 : (nsect > 0 ? nsect : 1);
        // For example, s=2, npoints=4, cf=6 need 48+64=112 doubles.
        const std::size_t need = static_cast<std::size_t>(s) * static_cast<std::size_t>(npoints > 0 ? npoints : 1) *
                                     static_cast<std::size_t>(cf) +
                                 64;
        if (values.size() < need)
            values.resize(need);
        // The whole buffer is zeroed so slots the state leaves unset are written as 0.
        std::fill(values.begin(), values.end(), 0.0);
        vis_StateDatadv(state, 1, &i, values.data());
        if (location == 1) {
            std::fprintf(out, "%10d\n", nodeNumber(i));
            PutPoint(lines, values.data(), c, f, datatype);
            lines.end();
        } else if (location == 2) {
            // Element record: number and value count, then s points of cf values each.
            std::fprintf(out, "%10d%10d\n", elemNumber(i), s * cf);
            for (int k = 0; k < s; ++k)
                PutPoint(lines, values.data() + static_cast<std::size_t>(k) * cf, c, f, datatype);
            lines.end();
        } else if (location == 7) {
            // One layer code and id per section, plus one spare slot.
            fit(codes, static_cast<std::size_t>(nsect > 0 ? nsect : 1) + 1);
            fit(ids, static_cast<std::size_t>(nsect > 0 ? nsect : 1) + 1);
            vis_StateDataLayers(state, i, codes.data(), ids.data());
            for (int k = 0; k < s; ++k) {
                // A positive section reads layer section-1, a negative one reads the last layer,
                // and 0 walks k; for example, section 2 reads layer index 1.
                const int which = section != 0 ? (section > 0 ? section - 1 : (nsect > 0 ? nsect - 1 : 0)) : k;
                const int pos = codes[static_cast<std::size_t>(which)];
                // Layer codes 7, 1 and 8 become positions 1, 2 and 3; any other code gives 0.
                const int position = pos == 7 ? 1 : pos == 1 ? 2 : pos == 8 ? 3 : 0;
                std::fprintf(out, "%10d%10d%10d%10d\n", elemNumber(i), ids[static_cast<std::size_t>(which)], position,
                             cf);
                PutPoint(lines, values.data() + static_cast<std::size_t>(k) * cf, c, f, datatype);
                lines.end();
            }
        } else {
            int shape = 0, maxi = 0, maxj = 0, maxk = 0;
            vis_GridFun_Topology(gf, i, &shape, &maxi, &maxj, &maxk);
            // Only shapes from line through hexahedron are written.
            if (shape < VIS_SHAPE_LINE || shape > VIS_SHAPE_HEX)
                continue;
            // maxi 0 is treated as order 2. Triangles and tetrahedra pass regardless; other shapes
            // need order at most 3 with no layout and maxk 0.
            const int order = maxi == 0 ? 2 : maxi;
            const int layout = maxj & 0xFFFF;
            if (!(shape == VIS_SHAPE_TRI || shape == VIS_SHAPE_TET || (order <= 3 && layout == 0 && maxk == 0)))
                continue;
            // A cubic triangle of 9 nodes or tetrahedron of 16 takes the node order its element
            // record (dataset 2412) gives it; every other cubic element is left out.
            const int m = npoints;
            const bool cubic = order == 4 && ((shape == VIS_SHAPE_TRI && m == 9) || (shape == VIS_SHAPE_TET && m == 16));
            if (order > 3 && !cubic)
                continue;
            // Identity positions 1..m into the kit node list, with 64 spare slots for the mask
            // map.
            fit(positions, static_cast<std::size_t>(m) + 64);
            for (int k = 0; k < m; ++k)
                positions[static_cast<std::size_t>(k)] = k + 1;
            int full = m;
            // Nonzero high bits of maxj mark a partial quadratic element. The mask map widens it
            // to `full` nodes, with 0 at absent midside nodes.
            if (order == 3 && layout == 0 && (maxj >> 16) != 0) {
                fit(map, positions.size());
                vis_ShapeMaskMap(shape, maxi, maxj, maxk, &full, map.data());
                for (int k = 0; k < full; ++k)
                    positions[static_cast<std::size_t>(k)] = map[static_cast<std::size_t>(k)];
            }
            // Identity sequence, which the descriptor reorders into file order for quadratic
            // non-line elements and the cubic cases.
            fit(sequence, static_cast<std::size_t>(full) + 64);
            for (int k = 0; k < full; ++k)
                sequence[static_cast<std::size_t>(k)] = k;
            if ((order == 3 && shape != VIS_SHAPE_LINE) || cubic) {
                // The quadratic element's 2412 order (a line keeps 0 1 2): the second order of
                // the 6-node triangle and 10-node tetrahedron exactly when maxj (and for the
                // tetrahedron maxk) is 3.
                const int second = order == 3 && shape == VIS_SHAPE_TRI ? (maxj == 3 ? 1 : 0)
                                   : order == 3 && shape == VIS_SHAPE_TET ? (maxj == 3 && maxk == 3 ? 1 : 0)
                                                                          : 0;
                // Only the order array is used; the returned descriptor is discarded.
                vis_SDRCLwt_Descriptor(shape, full, 1, 0, 0, second, sequence.data());
            }
            // Element-node record: number, 1, node count, and the values per node.
            std::fprintf(out, "%10d%10d%10d%10d\n", elemNumber(i), 1, full, s * cf);
            for (int k = 0; k < full; ++k) {
                // The 1-based kit position of the k-th node in file order.
                int p = positions[static_cast<std::size_t>(sequence[static_cast<std::size_t>(k)])];
                if (p == 0)
                    p = 1; // an absent midside node takes the first node's values
                for (int sec = 0; sec < s; ++sec) {
                    // Values lie section-major: section sec, point p starts at (sec*m+p-1)*cf; for
                    // example, sec 1, m 4, p 2, cf 6 start at 30. A point past the buffer is left
                    // out.
                    const std::size_t at = (static_cast<std::size_t>(sec) * m + static_cast<std::size_t>(p - 1)) * cf;
                    if (at + cf <= values.size())
                        PutPoint(lines, values.data() + at, c, f, datatype);
                }
                lines.end();
            }
        }
    }
    // Closes the dataset; Close then reports a failed write or close once under this operation's
    // name.
    std::fputs("    -1\n", out);
    vis_SDRCLwt_Close(lwt, kWrite, path);
}
