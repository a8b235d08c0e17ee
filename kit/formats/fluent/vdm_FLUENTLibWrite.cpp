// The Fluent library's write side: the mesh file through the kit's mesh writer and the
// cell values of result states as data files.
#include <cstdio>
#include <string>
#include <vector>

#include "kit/containers/vsy_Dictionary.h"
#include "kit/formats/fluent/vdm_FLUENTLib.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_File.h"
#include "kit/writers/fluent/vis_FLUENTLwt.h"

namespace {

const char* const kModel = "vdm_FLUENTLibWriteModel";
const char* const kState = "vdm_FLUENTLibWriteState";

// Stores the code on the library, where callers can check lib->ierr, and reports it under the
// calling function's name; the detail may be empty.
void Fail(vdm_FLUENTLib* lib, const char* name, int code, const std::string& detail)
{
    lib->ierr = code;
    vsy_ErrorReport(name, code, detail.c_str());
}

// Builds the data-file suffix from up to three ids, each zero-padded to four digits. A zero id
// ends the list, so later ids are ignored: ids 7, 12, 0 give "0007_0012", and an id1 of 0 gives an
// empty suffix.
std::string Suffix(int id1, int id2, int id3)
{
    char text[64] = "";
    if (id1 == 0)
        return text;
    if (id2 == 0)
        std::snprintf(text, sizeof text, "%04d", id1);
    else if (id3 == 0)
        std::snprintf(text, sizeof text, "%04d_%04d", id1, id2);
    else
        std::snprintf(text, sizeof text, "%04d_%04d_%04d", id1, id2, id3);
    return text;
}

} // namespace

void vdm_FLUENTLibWriteModel(vdm_FLUENTLib* lib, vis_Model* model)
{
    // The writer is created on the first call and kept on lib, so later state writes can use it.
    if (!lib->writer) {
        lib->writer = vis_FLUENTLwtBegin();
        if (!lib->writer) {
            Fail(lib, kModel, SYS_ERROR_MEMORY, "");
            return;
        }
    }
    vis_FLUENTLwtInit(lib->writer, model);
    vis_FLUENTLwtWriteModel(lib->writer, model, lib->filename);
    // The writer's error is moved to lib and cleared, so the next call on the writer starts from
    // zero.
    const int code = lib->writer->ierr;
    lib->writer->ierr = 0;
    if (code != 0)
        Fail(lib, kModel, code, "");
}

void vdm_FLUENTLibWriteState(vdm_FLUENTLib* lib, vis_RProp* rprop, vis_State* state)
{
    // Needs the writer made by vdm_FLUENTLibWriteModel for the cell counts, the dimension and the
    // cell zones.
    if (!lib->writer) {
        Fail(lib, kState, SYS_ERROR_OPERATION, "Model not open");
        return;
    }
    if (!rprop || !state) {
        Fail(lib, kState, SYS_ERROR_NULLOBJECT, rprop ? "State" : "RProp");
        return;
    }
    // Tracks which suffixes already have a file begun by this library. The first state for a
    // suffix truncates the file and writes the grid-size header; later states for it append.
    if (!lib->written) {
        lib->written = vsy_IntDictBegin();
        if (!lib->written) {
            Fail(lib, kState, SYS_ERROR_MEMORY, "");
            return;
        }
    }
    int hist = 0, section = 0;
    vis_RPropGetHist(rprop, &hist);
    vis_StateGetSection(state, &section);
    // Only states with hist 0 and a nonzero section are written. Others return without an error.
    if (hist != 0 || section == 0)
        return;
    int id1 = 0, id2 = 0, id3 = 0;
    vis_RPropGetIds(rprop, &id1, &id2, &id3);
    const std::string suffix = Suffix(id1, id2, id3);
    const std::string path = std::string(lib->basename) + suffix + ".dat";
    // An empty suffix cannot be a dictionary key: a blank stands for it.
    const std::string key = suffix.empty() ? " " : suffix;
    int known = 0;
    vsy_IntDictLookup(lib->written, key.c_str(), &known);
    std::FILE* f = vsy_FileOpen(path.c_str(), known ? "a+" : "w");
    if (!f) {
        Fail(lib, kState, SYS_ERROR_FILE, "filename= " + path);
        return;
    }
    int cells = 0, faces = 0, nodes = 0, dimension = 3;
    vis_FLUENTLwtCounts(lib->writer, &cells, &faces, &nodes);
    vis_FLUENTLwtDimension(lib->writer, &dimension);
    if (!known) {
        vsy_IntDictInsert(lib->written, key.c_str(), 1);
        std::fprintf(f, "(0 \"Grid size:\")\n(33 (%d %d %d))\n\n", cells, faces, nodes);
    }
    // The first row of the data-field table with the result type decides the fields.
    const vdm_FLUENTField* row = nullptr;
    int first = 0;
    for (int k = 0; k < VDM_FLUENTLIB_NUMFIELDS && !row; ++k) {
        const vdm_FLUENTField* r = vdm_FLUENTLib_FieldAt(k);
        if (r && r->rtype == rprop->type) {
            row = r;
            first = k;
        }
    }
    // Only row kinds -1, -2 and -3 write output. Kind -1 writes one scalar; kind -2 writes one
    // field with `dimension` values per cell. Kind -3 writes `dimension` consecutive table rows,
    // and with dimension 3, rows first, first+1 and first+2 take values[0], values[1] and
    // values[2].
    if (row && (row->kind == -1 || row->kind == -2 || row->kind == -3)) {
        const int fields = row->kind == -3 ? dimension : 1;
        const int per = row->kind == -2 ? dimension : 1;
        int zones = 0;
        vis_FLUENTLwtNumCellZone(lib->writer, &zones);
        int nument = 0, parent = 0, child = 0, datatype = 0, maxvalues = 0, npoints = 0, nsect = 0;
        vis_StateInq(state, &nument, &parent, &child, &datatype);
        vis_StateDataMax(state, &maxvalues, &npoints, &nsect);
        // At least three values fit, plus spare room, so three-component rows and component
        // indexes below 3 stay in range.
        std::vector<float> values(static_cast<std::size_t>(maxvalues > 3 ? maxvalues : 3) + 8);
        for (int field = 0; field < fields; ++field) {
            const vdm_FLUENTField* r = vdm_FLUENTLib_FieldAt(first + field);
            if (!r)
                break;
            for (int z = 1; z <= zones; ++z) {
                int lo = 0, hi = 0, type = 0, elemtype = 0;
                vis_FLUENTLwtCellZone(lib->writer, z, &lo, &hi, &type, &elemtype);
                // A zone whose hi is below lo, or whose lo is not positive, counts as empty: lo
                // 101 and hi 150 give 50 cells.
                const int count = hi >= lo && lo > 0 ? hi - lo + 1 : 0;
                std::vector<int> elems(static_cast<std::size_t>(count) + 1, 0);
                vis_FLUENTLwtCellZoneModelElem(lib->writer, z, elems.data());
                std::fprintf(f, "\n(0 \"%s, domain 1, cell zone %d, %d cells\")\n", r->name, z, count);
                // Section header fields: field id, zone, values per cell, 0 1, then the cell range
                // lo to hi.
                std::fprintf(f, "(300 (%d %d %d 0 1 %d %d)\n(", r->id, z, per, lo, hi);
                for (int c = 0; c < count; ++c) {
                    const int e = elems[static_cast<std::size_t>(c)];
                    std::fill(values.begin(), values.end(), 0.0f);
                    // Values are read only when the state's parent is 4 and the element lies in
                    // 1..nument. Otherwise the cell keeps zeros, so every cell still writes a row.
                    if (parent == 4 && e >= 1 && e <= nument)
                        vis_StateData(state, 1, &e, values.data());
                    if (per == 1)
                        std::fprintf(f, " %e\n", static_cast<double>(values[static_cast<std::size_t>(field)]));
                    else if (per == 2)
                        std::fprintf(f, " %e %e\n", static_cast<double>(values[0]), static_cast<double>(values[1]));
                    else
                        std::fprintf(f, " %e %e %e\n", static_cast<double>(values[0]), static_cast<double>(values[1]),
                                     static_cast<double>(values[2]));
                }
                std::fputs("))\n", f);
            }
        }
    }
    // The stream error is taken before closing, since the stream cannot be asked after fclose;
    // either failure reports the path.
    const bool failed = std::ferror(f) != 0;
    if (std::fclose(f) != 0 || failed)
        Fail(lib, kState, SYS_ERROR_FILE, "filename= " + path);
}
