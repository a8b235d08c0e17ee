// The force text files beside a state database: spot-weld forces ("swforc") and nodal contact
// forces ("ncforc"). Each is scanned once after the state scan: the spot-weld scan keeps the
// values of every weld line and defines history datasets over the welds and one dataset per
// output step; the contact scan records where each output time's lines begin and defines two
// datasets per output time, numbered after the state they belong to. Reading a contact
// dataset or a spot-weld history reads the text again; a spot-weld step comes from the values
// kept. Also here: the index, step and time datasets that these and the time-history
// database share.
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/containers/vsy_Dictionary.h"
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
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "platform/os/qpFileInfo.h"

namespace {

// Characters of a line that are kept; the columns read lie well inside.
const int kLineKeep = 255;
// The columns of a weld line: axial force, shear force, time, element id, length.
const int kWeldColumns[3] = {12, 25, 93};
const int kWeldTime = 38;
const int kWeldElement = 87;
const char kForces[] = " forces ";

// One line of a text file: its first characters, its whole length (without the line feed
// and a carriage return before it) and the byte position of its first character.
struct Line
{
    char text[kLineKeep + 1];
    std::int64_t length = 0;
    std::int64_t position = 0;
};

// Lines of a text file, read through a buffer of its own; the position of every line is
// counted, so a later read can go straight back to it.
class Text
{
public:
    explicit Text(std::FILE* file) : m_file(file) {}

    bool seek(std::int64_t position)
    {
        if (!m_file || position < 0 || !qplatform::streamSeek(m_file, position, SEEK_SET))
            return false;
        std::clearerr(m_file);
        m_at = m_end = 0;
        m_position = position;
        m_eof = false;
        return true;
    }

    // The next line; false at the end of the file.
    bool next(Line& line)
    {
        line.position = m_position;
        line.length = 0;
        std::int64_t kept = 0;
        bool any = false, feed = false;
        unsigned char last = 0; // the line's last character so far
        while (!feed) {
            if (m_at == m_end && !fill())
                break;
            const unsigned char* start = m_buffer + m_at;
            const std::size_t n = m_end - m_at;
            const void* at = std::memchr(start, '\n', n);
            const std::size_t take = at ? static_cast<std::size_t>(static_cast<const unsigned char*>(at) - start) : n;
            const std::int64_t room = kLineKeep - kept;
            const std::int64_t copy = static_cast<std::int64_t>(take) < room ? static_cast<std::int64_t>(take) : room;
            std::memcpy(line.text + kept, start, static_cast<std::size_t>(copy));
            kept += copy;
            if (take > 0)
                last = start[take - 1];
            line.length += static_cast<std::int64_t>(take);
            m_at += take;
            m_position += static_cast<std::int64_t>(take);
            any = any || take > 0;
            if (at) {
                ++m_at;
                ++m_position;
                any = feed = true;
            }
        }
        if (!any)
            return false;
        // A carriage return before the line feed is no part of the line.
        if (feed && line.length > 0 && last == '\r') {
            --line.length;
            if (kept > line.length)
                kept = line.length;
        }
        line.text[kept] = '\0';
        return true;
    }

private:
    bool fill()
    {
        if (m_eof || !m_file)
            return false;
        m_at = 0;
        m_end = std::fread(m_buffer, 1, sizeof m_buffer, m_file);
        if (m_end == 0)
            m_eof = true;
        return m_end > 0;
    }

    std::FILE* m_file;
    unsigned char m_buffer[1 << 15];
    std::size_t m_at = 0, m_end = 0;
    std::int64_t m_position = 0;
    bool m_eof = false;
};

// Passes over n lines.
void Skip(Text& text, Line& line, int n)
{
    for (int k = 0; k < n && text.next(line); ++k)
        continue;
}

bool RealAt(const Line& line, int column, double* value)
{
    return column < line.length && column < kLineKeep && vdm_UtilScanReals(line.text + column, INT_MAX, 1, value) == 1;
}

bool IntAt(const Line& line, int column, int* value)
{
    return column < line.length && column < kLineKeep && vdm_UtilScanInts(line.text + column, INT_MAX, 1, value) == 1;
}

bool IsForces(const Line& line)
{
    return std::strncmp(line.text, kForces, sizeof kForces - 1) == 0;
}

// The text of a " forces " line up to its first ')' (the key its group goes by) and its time,
// the real three characters after the first '('; false when no '(' stands before that ')'.
bool ForcesTime(const Line& line, char* key, double* time)
{
    const char* close = std::strchr(line.text, ')');
    const char* open = std::strchr(line.text, '(');
    if (!close || !open || open > close)
        return false;
    const std::size_t n = static_cast<std::size_t>(close - line.text) + 1;
    std::memcpy(key, line.text, n);
    key[n] = '\0';
    const std::int64_t column = open - line.text + 3;
    return column <= close - line.text && RealAt(line, static_cast<int>(column), time);
}

void EndIdTran(void* value)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(value));
}

void EndIntVec(void* value)
{
    vsy_IntVecEnd(static_cast<vsy_IntVec*>(value));
}

void EndDblVec(void* value)
{
    vsy_DblVecEnd(static_cast<vsy_DblVec*>(value));
}

void Clear(vsy_Dictionary* dict, vsy_ObjectFunc end)
{
    if (!dict)
        return;
    vsy_DictionaryForEach(dict, end);
    vsy_DictionaryClear(dict);
}

// A text attribute, a time and a data source on a new dataset; the record is attached and
// the dataset added.
int AddForceDataset(vdm_D3DLib* lib, vdm_Dataset* ds, vdm_D3DVar* var, float time, const char* index,
                    const char* source)
{
    if (ds && var) {
        vdm_DatasetAddAttValfv(ds, "Time", 1, &time);
        vdm_DatasetAddAttValc(ds, "Link.Index", index);
        vdm_DatasetSetDataSource(ds, source);
    }
    return vdm_D3DLib_AddDataset(lib, ds, var);
}

vdm_D3DVar* ForceVar(int kind, int rtype, int comp1, int comp2, int rows, int entities, int column)
{
    vdm_D3DVar* var = vdm_D3DVarBegin();
    if (!var)
        return nullptr;
    var->kind = kind;
    var->rtype = rtype;
    var->comp1 = comp1;
    var->comp2 = comp2;
    var->rows = rows;
    var->words = entities;
    var->column = column;
    return var;
}

// The three results of a weld line: type and components.
struct WeldResult
{
    int rtype, comp1, comp2;
};
const WeldResult kWeldResults[3] = {{VDM_D3DRT_SF, VDM_D3DCOMP_AXIAL, VDM_D3DCOMP_WELD},
                                    {VDM_D3DRT_SF, VDM_D3DCOMP_SHEAR, VDM_D3DCOMP_WELD},
                                    {VDM_D3DRT_LENGTH, VDM_D3DCOMP_WELD, -1}};

// The spot-weld datasets once the scan found welds: the history datasets over all steps and
// one dataset of each result for the steps 1 to `last`.
int DefineWelds(vdm_D3DLib* lib, vis_IdTran* welds, int steps, int last)
{
    char index[VDM_D3DLIB_NAME] = "", step[VDM_D3DLIB_NAME] = "", time[VDM_D3DLIB_NAME] = "";
    vdm_LibraryDefHistStep(lib->library, lib->stepdict, &lib->stepcount, lib->swsteps, step);
    vdm_LibraryDefHistTime(lib->library, lib->timedict, 1, &lib->timecount, lib->swtimes, time);
    vdm_LibraryDefIndx(lib->library, lib->elemindx, 4, &lib->elemindxcount, welds, index);
    if (const int code = vsy_ObjectError(lib->library))
        return vdm_D3DLib_ScanFail(lib, code, "Spot-weld datasets");
    for (int c = 0; c < 3; ++c) {
        const WeldResult& w = kWeldResults[c];
        vdm_D3DVar* var = ForceVar(VDM_D3DVAR_HISTELEM, w.rtype, w.comp1, w.comp2, 1, lib->numwelds, c + 1);
        if (!var)
            return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Spot-weld datasets");
        if (const int code = vdm_D3DLib_DefHistElem(lib, w.rtype, w.comp1, w.comp2, 1, 0, steps, lib->numwelds, 0, 0,
                                                    index, step, time, var))
            return code;
    }
    for (int k = 1; k <= last; ++k) {
        double t = 0.0;
        vsy_DblVecGet(lib->swtimes, k, &t);
        for (int c = 0; c < 3; ++c) {
            const WeldResult& w = kWeldResults[c];
            const int comps[2] = {w.comp1, w.comp2};
            vdm_Dataset* ds = nullptr;
            vdm_ResultDefElemSec(0, w.rtype, w.comp2 >= 0 ? 2 : 1, comps, nullptr, 0, 0, 0, 0, 0, 1, lib->numwelds, k,
                                 0, 0, &ds);
            vdm_D3DVar* var = ForceVar(VDM_D3DVAR_WELDSTEP, w.rtype, w.comp1, w.comp2, 1, lib->numwelds, c + 1);
            if (var)
                var->parameter = k;
            if (const int code = AddForceDataset(lib, ds, var, static_cast<float>(t), index, "swforc"))
                return code;
        }
    }
    return 0;
}

// The contact groups of the scan: the output times of the file, each matched to a state.
struct ContactScan
{
    vdm_D3DLib* lib;
    vis_IdTran* nodes;      // node indices of the first group's entries
    bool indexed = false;   // the node index dataset is defined
    char index[VDM_D3DLIB_NAME] = "";
    int state = 1;          // the state the groups now belong to (a)
    int sub = -1;           // the group's number after that state, -1 before the first
    float t1 = 0.0f;        // the time of that state
    // The group being read.
    bool open = false;
    char key[kLineKeep + 1] = "";
    double time = 0.0;
    std::int64_t position = 0;

    // The time of state n of the scan (0 without states).
    float stateTime(int n) const
    {
        double t = 0.0;
        if (n <= lib->numstates)
            vsy_DblVecGet(lib->times, n, &t);
        return static_cast<float>(t);
    }

    // Closes the group: its state and number, then its two datasets. false when the scan
    // is to end (no node of the first group is in the model), with *code set on a failure.
    bool close(int* code)
    {
        open = false;
        if (!indexed) {
            int n = 0;
            vis_IdTranCount(nodes, 0, &n);
            if (n == 0)
                return false;
            vdm_LibraryDefIndx(lib->library, lib->nodeindx, 1, &lib->nodeindxcount, nodes, index);
            if ((*code = vsy_ObjectError(lib->library)) != 0) {
                vdm_D3DLib_ScanFail(lib, *code, "Contact datasets");
                return false;
            }
            indexed = true;
        }
        // The state times are single precision: the group's time is compared at that
        // precision. A group at or after the next state's time belongs to the latest state
        // it has reached; groups after the last state follow it.
        const float t = static_cast<float>(time);
        bool advanced = false;
        while (state < lib->numstates && t >= stateTime(state + 1)) {
            ++state;
            advanced = true;
        }
        if (advanced) {
            t1 = stateTime(state);
            sub = t == t1 ? 0 : 1;
        } else if (sub < 0) {
            sub = t == t1 ? 0 : 1;
        } else if (sub < INT_MAX) {
            ++sub;
        }
        int entities = 0;
        vis_IdTranCount(nodes, 0, &entities);
        const int number = vdm_D3DLib_StateNumber(lib, state);
        const int contact = VDM_D3DCOMP_CONTACT;
        const struct
        {
            int rtype, rows, column;
        } results[2] = {{VDM_D3DRT_FORCE, 3, 1}, {VDM_D3DRT_PRES, 1, 4}};
        for (const auto& r : results) {
            vdm_Dataset* ds = nullptr;
            vdm_ResultDefNodeSec(0, r.rtype, 1, &contact, nullptr, 0, 0, 0, 0, r.rows, entities, number, sub, 0, &ds);
            vdm_D3DVar* var = ForceVar(VDM_D3DVAR_CONTACT, r.rtype, contact, -1, r.rows, entities, r.column);
            if (var)
                var->textpos = position;
            if ((*code = AddForceDataset(lib, ds, var, t, index, "ncforc")) != 0)
                return false;
        }
        return true;
    }
};

} // namespace

int vdm_D3DLib_ScanSwforc(vdm_D3DLib* lib)
{
    Text text(lib->file.swfile);
    Line line;
    if (!text.seek(0))
        return 0;
    for (int k = 0; k < 3; ++k)
        if (!text.next(line))
            return 0;
    vsy_IntVecClear(lib->swsteps);
    vsy_DblVecClear(lib->swtimes);
    vsy_DblVecClear(lib->swvalues);
    lib->numswsteps = lib->numwelds = 0;
    vis_IdTran* welds = vis_IdTranBegin();
    if (!welds)
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Spot-weld elements");
    // Every pass over a block is a step, also the one that meets the end of the file at
    // once; blocks end at a line shorter than 3 characters.
    int steps = 0, last = 0, first = 0;
    bool known = true, eof = false;
    while (!eof && known && steps < INT_MAX) {
        ++steps;
        if (!text.next(line))
            break;
        int lines = 0;
        for (;;) {
            if (!text.next(line)) {
                eof = true;
                break;
            }
            if (line.length < 3)
                break;
            if (lines++ == 0) {
                double t = 0.0;
                RealAt(line, kWeldTime, &t);
                vsy_DblVecSet(lib->swtimes, steps, t);
                vsy_IntVecSet(lib->swsteps, steps, steps);
                last = steps;
            }
            for (const int column : kWeldColumns) {
                double v = 0.0;
                RealAt(line, column, &v);
                vsy_DblVecAppend(lib->swvalues, v);
            }
            if (steps == 1) {
                // The welds of the first block are elements of the model, by their ids.
                int id = 0, index = 0;
                if (IntAt(line, kWeldElement, &id))
                    vis_ConnectElemIndex(lib->connect, id, &index);
                if (index == 0) {
                    known = false;
                    break;
                }
                vis_IdTranAddId(welds, index);
            }
        }
        if (steps == 1)
            first = lines;
        // A cache that cannot grow ends the scan with what it holds.
        if (vsy_ObjectError(lib->swvalues) || vsy_ObjectError(lib->swtimes) || vsy_ObjectError(lib->swsteps))
            break;
    }
    int code = vsy_ObjectError(welds);
    // The weld lines kept must hold the steps' values; a history longer than a dataset can
    // be is left out.
    int kept = 0;
    vsy_DblVecMaxIndex(lib->swvalues, &kept);
    if (code == 0 && known && first > 0 && static_cast<std::int64_t>(first) * steps <= INT_MAX) {
        lib->numwelds = first;
        lib->numswsteps = steps;
        // One dataset of each result per step up to the last that holds weld lines (the
        // pass that meets the end of the file holds none).
        const int full = kept / (3 * first);
        code = DefineWelds(lib, welds, steps, last < full ? last : full);
    } else if (code != 0) {
        code = vdm_D3DLib_ScanFail(lib, code, "Spot-weld elements");
    }
    vis_IdTranEnd(welds);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return code;
}

int vdm_D3DLib_ScanNcforc(vdm_D3DLib* lib)
{
    Text text(lib->file.ncfile);
    if (!text.seek(0))
        return 0;
    ContactScan scan{lib, vis_IdTranBegin()};
    if (!scan.nodes)
        return vdm_D3DLib_ScanFail(lib, SYS_ERROR_MEMORY, "Contact nodes");
    scan.t1 = scan.stateTime(1);
    int code = 0;
    bool block = false, go = true;
    Line line;
    while (go && text.next(line)) {
        if (IsForces(line)) {
            char key[kLineKeep + 1];
            double time = 0.0;
            block = ForcesTime(line, key, &time);
            if (!block)
                continue;
            if (scan.open && std::strcmp(key, scan.key) != 0)
                go = scan.close(&code);
            if (go && !scan.open) {
                scan.open = true;
                std::strcpy(scan.key, key);
                scan.time = time;
                scan.position = line.position;
            }
            Skip(text, line, 3);
            continue;
        }
        if (!block || line.length < 4)
            continue;
        // A node entry of two lines; the first group's entries name the nodes (those the
        // model does not hold are passed over, here and when the values are read).
        if (!scan.indexed) {
            int id = 0, index = 0;
            if (IntAt(line, 0, &id))
                vis_ConnectNodeIndex(lib->connect, id, &index);
            if (index != 0)
                vis_IdTranAddId(scan.nodes, index);
        }
        text.next(line);
    }
    if (go && scan.open)
        scan.close(&code);
    if (code == 0 && (code = vsy_ObjectError(scan.nodes)) != 0)
        vdm_D3DLib_ScanFail(lib, code, "Contact nodes");
    vis_IdTranEnd(scan.nodes);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return code;
}

int vdm_D3DLib_ReadSwforcHist(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    Text text(lib->file.swfile);
    Line line;
    if (var->column < 1 || var->column > 3 || !text.seek(0))
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, "swforc");
    const int column = kWeldColumns[var->column - 1];
    for (int k = 0; k < 3; ++k)
        if (!text.next(line))
            return 0;
    // Every block's header, then its weld lines in file order; the values fill the steps one
    // after the other until the file ends.
    std::int64_t at = 0;
    while (at < length && text.next(line)) {
        while (at < length && text.next(line) && line.length >= 3) {
            double v = 0.0;
            if (RealAt(line, column, &v))
                buffer[at] = static_cast<float>(v);
            ++at;
        }
    }
    return 0;
}

int vdm_D3DLib_ReadSwforcStep(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    const std::int64_t welds = var->words;
    const std::int64_t first = 3 * welds * (var->parameter - 1) + var->column;
    int kept = 0;
    vsy_DblVecMaxIndex(lib->swvalues, &kept);
    for (std::int64_t i = 0; i < welds && i < length; ++i) {
        const std::int64_t m = first + 3 * i;
        if (m < 1 || m > kept)
            break;
        double v = 0.0;
        vsy_DblVecGet(lib->swvalues, static_cast<int>(m), &v);
        buffer[i] = static_cast<float>(v);
    }
    return 0;
}

int vdm_D3DLib_ReadNcforc(vdm_D3DLib* lib, const vdm_D3DVar* var, std::int64_t length, float* buffer)
{
    Text text(lib->file.ncfile);
    Line line;
    char key[kLineKeep + 1] = "";
    double time = 0.0;
    // The group's first line, as the scan found it.
    if (!text.seek(var->textpos) || !text.next(line) || !IsForces(line) || !ForcesTime(line, key, &time))
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_FILE, "ncforc does not hold the contact group found at open");
    const std::int64_t nodes = var->words;
    const int rows = var->column == 1 ? 3 : 1;
    std::int64_t k = 0;
    bool block = true;
    Skip(text, line, 3);
    // The entries of the group's blocks, in order; the group ends at a block of another time.
    while (k < nodes && text.next(line)) {
        if (IsForces(line)) {
            char other[kLineKeep + 1];
            block = ForcesTime(line, other, &time);
            if (block && std::strcmp(other, key) != 0)
                break;
            Skip(text, line, 3);
            continue;
        }
        if (!block || line.length < 4)
            continue;
        int id = 0;
        double r[4] = {0.0, 0.0, 0.0, 0.0};
        const char* end = nullptr;
        const int got = vdm_UtilScanInts(line.text, INT_MAX, 1, &id, &end);
        const int reals = got == 1 ? vdm_UtilScanReals(end, INT_MAX, 4, r) : 0;
        text.next(line);
        int index = 0;
        if (got == 1)
            vis_ConnectNodeIndex(lib->connect, id, &index);
        if (index == 0)
            continue;
        const std::int64_t at = k * rows;
        if (at + rows <= length) {
            if (rows == 3) {
                for (int c = 0; c < 3 && c < reals; ++c)
                    buffer[at + c] = static_cast<float>(r[c]);
            } else if (reals == 4) {
                buffer[at] = static_cast<float>(r[3]);
            }
        }
        ++k;
    }
    return 0;
}

int vdm_D3DLib_ReadShared(vdm_D3DLib* lib, int id, const char* name, std::int64_t length, void* buffer)
{
    vsy_Dictionary* dict = id == VDM_D3DLIB_INDXNODE   ? lib->nodeindx
                           : id == VDM_D3DLIB_INDXELEM ? lib->elemindx
                           : id == VDM_D3DLIB_HISTSTEP ? lib->stepdict
                                                       : lib->timedict;
    void* value = nullptr;
    if (dict)
        vsy_DictionaryLookup(dict, name, &value);
    if (!value) {
        char detail[VDM_D3DLIB_NAME + 32];
        std::snprintf(detail, sizeof detail, "No values of %s", name);
        return vdm_D3DLib_ReadFail(lib, SYS_ERROR_VALUE, detail);
    }
    if (id == VDM_D3DLIB_INDXNODE || id == VDM_D3DLIB_INDXELEM) {
        int n = 0;
        vis_IdTranCount(static_cast<vis_IdTran*>(value), 0, &n);
        if (const int code = vdm_DatasetReadIdTran(dict, name, n, 0, nullptr, static_cast<int*>(buffer), nullptr, length))
            return vdm_D3DLib_ReadFail(lib, code, name);
        return 0;
    }
    if (id == VDM_D3DLIB_HISTSTEP) {
        auto* steps = static_cast<vsy_IntVec*>(value);
        int* out = static_cast<int*>(buffer);
        for (std::int64_t k = 0; k < length && steps->first + k <= steps->maxindex; ++k)
            vsy_IntVecGet(steps, static_cast<int>(steps->first + k), &out[k]);
        return 0;
    }
    auto* times = static_cast<vsy_DblVec*>(value);
    float* out = static_cast<float*>(buffer);
    for (std::int64_t k = 0; k < length && times->first + k <= times->maxindex; ++k) {
        double t = 0.0;
        vsy_DblVecGet(times, static_cast<int>(times->first + k), &t);
        out[k] = static_cast<float>(t);
    }
    return 0;
}

void vdm_D3DLib_ClearShared(vdm_D3DLib* lib)
{
    Clear(lib->elemindx, EndIdTran);
    Clear(lib->nodeindx, EndIdTran);
    Clear(lib->stepdict, EndIntVec);
    Clear(lib->timedict, EndDblVec);
    lib->elemindxcount = lib->nodeindxcount = lib->stepcount = lib->timecount = 0;
    if (lib->swsteps)
        vsy_IntVecClear(lib->swsteps);
    if (lib->swtimes)
        vsy_DblVecClear(lib->swtimes);
    if (lib->swvalues)
        vsy_DblVecClear(lib->swvalues);
    lib->numswsteps = lib->numwelds = 0;
}
