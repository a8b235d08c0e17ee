// One result state as a Patran nodal or element result file.
#include <cmath>
#include <string>
#include <vector>

#include "kit/elements/results/vis_RType.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/writers/patran/vis_PatLwt.h"

namespace {

// Name under which every failure of this writer is reported, including those passed to
// vis_PatLwt_Close.
const char* const kWrite = "vis_PatLwtWriteState";

// Calls the grid function's association callback in `slot` for one entity; with no grid function
// or an empty slot the callback is skipped and the result stays 0.
int Assoc(vis_GridFun* gf, int slot, int type, int index)
{
    int value = 0;
    if (gf && gf->funcs[slot])
        reinterpret_cast<vis_GridFunAssoc*>(gf->funcs[slot])(gf->obj, type, 1, &index, &value);
    return value;
}

// Values in 13 characters, `per` a line.
struct ValueLines
{
    std::FILE* file;
    int per;
    int onLine = 0;
    // Writes one value in 13 characters and ends the line after every `per` values; the count
    // carries over between calls, so with per 5 and 7 components the first line holds 5 values and
    // the next holds 2.
    void put(double v)
    {
        char text[40];
        vis_PatLwt_Real(v, 13, text);
        std::fputs(text, file);
        if (++onLine == per) {
            std::fputc('\n', file);
            onLine = 0;
        }
    }
    // Ends a partly filled line so the next entity starts on a new line; a full line was already
    // ended by put, so no blank line follows it.
    void end()
    {
        if (onLine != 0)
            std::fputc('\n', file);
        onLine = 0;
    }
};

} // namespace

void vis_PatLwtWriteState(vis_PatLwt* lwt, vis_State* state, vis_RProp* rprop, const char* path)
{
    // If the open fails nothing is written; the error code is set and reported with the path.
    lwt->file = vsy_FileOpen(path, "w");
    if (!lwt->file) {
        lwt->ierr = SYS_ERROR_FILE;
        vsy_ErrorReportf(kWrite, SYS_ERROR_FILE, "path= %s", path);
        return;
    }
    // The result property.
    int ncomp = 0, comps[4] = {};
    char qualifier[VIS_RPROP_NAME] = {};
    // The component selection and qualifier build the type label, which stands in for any header
    // text the property does not set.
    vis_RPropGetComp(rprop, &ncomp, comps, qualifier);
    char label[512] = {};
    vis_RTypeLabel(rprop->type, ncomp, comps, qualifier, label);
    // Returns the property's value string for `type` when its flag is set, and the type label
    // otherwise.
    const auto text = [&](int type) {
        int flag = 0;
        vis_RPropValueFlag(rprop, type, &flag);
        char buffer[VIS_RPROP_TEXT + 8] = {};
        if (flag)
            vis_RPropValueString(rprop, type, buffer);
        return flag ? std::string(buffer) : std::string(label);
    };

    // The state.
    int n = 0, parent = 0, child = 0, datatype = 0, c = 0, section = 0;
    // n is walked as indices 1..n; parent 1 selects a nodal file; a nonzero child means
    // element-node data; c is used as the number of values per point.
    vis_StateInq(state, &n, &parent, &child, &datatype);
    vis_StateGetSection(state, &section);
    vis_StateNumDerive(state, &c);
    void* object = nullptr;
    vis_StateGetObject(state, VIS_OBJ_GRIDFUN, &object);
    auto* gf = static_cast<vis_GridFun*>(object);
    // A state with section 0 gets an empty file, closed through vis_PatLwt_Close so that a close
    // failure is still reported.
    if (section == 0) {
        vis_PatLwt_Close(lwt, kWrite, path);
        return;
    }
    const bool nodal = parent == 1;
    // An element file needs the grid function for topology and element ids; without one the empty
    // file is closed here and the missing object is reported.
    if (!nodal && !gf) {
        std::fclose(lwt->file);
        lwt->file = nullptr;
        lwt->ierr = SYS_ERROR_NULLOBJECT;
        vsy_ErrorReport(kWrite, SYS_ERROR_NULLOBJECT, "GridFun");
        return;
    }
    // Without a grid function every index counts as present; otherwise the node or element
    // association is asked for association type 0.
    const auto present = [&](int i) {
        if (!gf)
            return true;
        return Assoc(gf, nodal ? VIS_GRIDFUN_NODEASSOC : VIS_GRIDFUN_ELEMASSOC, 0, i) != 0;
    };
    const auto defined = [&](int i) {
        int stat = 0;
        vis_StateDataStat(state, 1, &i, &stat);
        return stat != 0;
    };
    // Falls back to the index when there is no grid function; lwt->nodeflag makes the ids match
    // the neutral file's numbering.
    const auto nodeId = [&](int i) {
        int id = i;
        if (gf)
            vis_GridFunNodeId(gf, lwt->nodeflag, 1, &i, &id);
        return id;
    };
    // Only element files call this, and they have already returned when gf is null.
    const auto elemId = [&](int i) {
        int id = i;
        vis_GridFunElemId(gf, lwt->elemflag, 1, &i, &id);
        return id;
    };
    std::vector<double> values;
    // The buffer is grown to ndata + c + 8 and zeroed before each read, so values the state does
    // not deliver read as 0 and not as the previous entity's values; for example, ndata 24 and c 3
    // give at least 35 slots.
    const auto fetch = [&](int i) {
        int ndata = 0, npoints = 0, nsect = 0;
        vis_StateDataNum(state, i, &ndata, &npoints, &nsect);
        const std::size_t need = static_cast<std::size_t>(ndata > 0 ? ndata : 0) + static_cast<std::size_t>(c) + 8;
        if (values.size() < need)
            values.resize(need);
        std::fill(values.begin(), values.end(), 0.0);
        vis_StateDatadv(state, 1, &i, values.data());
    };

    // The largest id and the largest component of a displacement.
    int maxid = 0, maxnode = 0;
    double maxvalue = 0.0;
    if (nodal && rprop->type == 1) {
        for (int i = 1; i <= n; ++i) {
            if (!present(i) || !defined(i))
                continue;
            const int id = nodeId(i);
            if (id > maxid)
                maxid = id;
            fetch(i);
            // Only the first three components, or c if fewer, are compared; with ">=" a later node
            // of equal magnitude replaces an earlier one.
            for (int k = 0; k < 3 && k < c; ++k)
                if (std::fabs(values[static_cast<std::size_t>(k)]) >= maxvalue) {
                    maxvalue = std::fabs(values[static_cast<std::size_t>(k)]);
                    maxnode = id;
                }
        }
    }

    std::FILE* out = lwt->file;
    // The header has one line of text, then either the nodal counts and maximum or the element
    // file's component count alone, then two more lines of text.
    std::fprintf(out, "%s\n", text(12).c_str());
    if (nodal) {
        char real[40];
        vis_PatLwt_Real(maxvalue, 15, real);
        std::fprintf(out, "%9d%9d%s%9d%9d\n", n, maxid, real, maxnode, c);
    } else {
        std::fprintf(out, "%5d\n", c);
    }
    std::fprintf(out, "%s\n", text(13).c_str());
    std::fprintf(out, "%s\n", text(18).c_str());

    if (nodal) {
        ValueLines lines{out, 5};
        for (int i = 1; i <= n; ++i) {
            if (!present(i) || !defined(i))
                continue;
            fetch(i);
            // An id in 8 columns is followed by its values, five to a line; continuation lines
            // carry no id.
            std::fprintf(out, "%8d", nodeId(i));
            for (int k = 0; k < c; ++k)
                lines.put(values[static_cast<std::size_t>(k)]);
            lines.end();
        }
    } else {
        ValueLines lines{out, 6};
        std::vector<double> mean(static_cast<std::size_t>(c) + 1);
        for (int i = 1; i <= n; ++i) {
            if (!present(i) || !defined(i))
                continue;
            int shape = -1, maxi = 0, maxj = 0, maxk = 0;
            vis_GridFun_Topology(gf, i, &shape, &maxi, &maxj, &maxk);
            // Polygons and polyhedra have no shape code (the neutral file leaves them out):
            // their values are left out with them.
            const int code = vis_PatLwt_ShapeCode(shape);
            if (code == 0)
                continue;
            fetch(i);
            std::fprintf(out, "%8d%8d\n", elemId(i), code);
            // With element-node data the buffer holds nn points of c values each. Each component
            // is summed over the points and divided by nn, and avail keeps the read inside the
            // buffer; for example, a hexahedron with 8 nodes and c 1 writes the sum of
            // values[0..7] divided by 8.
            if (child != 0) {
                int nn = 0;
                vis_ShapeNumNode(shape, maxi, maxj, maxk, &nn);
                std::fill(mean.begin(), mean.end(), 0.0);
                const std::size_t avail = values.size() / static_cast<std::size_t>(c > 0 ? c : 1);
                for (int p = 0; p < nn && static_cast<std::size_t>(p) < avail; ++p)
                    for (int k = 0; k < c; ++k)
                        mean[static_cast<std::size_t>(k)] +=
                            values[static_cast<std::size_t>(p) * static_cast<std::size_t>(c) + static_cast<std::size_t>(k)];
                for (int k = 0; k < c; ++k)
                    lines.put(nn > 0 ? mean[static_cast<std::size_t>(k)] / static_cast<float>(nn) : 0.0);
            } else {
                for (int k = 0; k < c; ++k)
                    lines.put(values[static_cast<std::size_t>(k)]);
            }
            lines.end();
        }
    }
    // Closing reports a write or close failure under this operation's name.
    vis_PatLwt_Close(lwt, kWrite, path);
}
