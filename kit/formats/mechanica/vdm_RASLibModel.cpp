// The model files of a study: the p-element file (".pnu": one record per p-element) and the
// h-node file (".neu": the nodes, then the linear sub-cells of every p-element, from whose
// corners the element's nodes are gathered on the grid of its order).
#include <climits>
#include <cstdio>
#include <cstring>

#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/mechanica/vdm_RASLibInternal.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/system/vsy_Error.h"
#include "kit/system/vsy_Text.h"

namespace {

// Name under which Failf reports.
const char kName[] = "vdm_RASLib_OpenStudy";

// Highest element order read: the node count of a hexahedron of this order stays far
// within the connectivity's bounds, and sub-cell counts within int range.
enum { kMaxOrder = 64 };

// Bytes a record takes at least: a text number and its separator, a binary word.
enum { kTextNumber = 2, kWord = 4 };

int Fail(vdm_RASLib* lib, int code, const char* detail)
{
    return vdm_RASLib_Fail(lib, code, detail);
}

int Failf(vdm_RASLib* lib, int code, const char* format, long long value)
{
    // Keeps the code in the record as the open's error and reports the message with the value
    // formatted in.
    lib->ierr = code;
    vsy_ErrorReportf(kName, code, format, value);
    return code;
}

// A count that `records` records of at least `bytes` bytes each must fit in the file.
bool Fits(std::int64_t records, std::int64_t bytes, std::int64_t size)
{
    // The division avoids overflowing records * bytes; negative counts fail, and zero always fits.
    // Example: 100 bytes with 26-byte records allow 3.
    return records >= 0 && (records == 0 || records <= size / bytes);
}

int Triangle(int m)
{
    // Places on a triangular grid with m per edge: m = 3 gives 6.
    return m * (m + 1) / 2;
}

// Places in the kit's grid order of an element with q nodes along an edge.
int TriPlace(int q, int i, int j)
{
    // Row j holds q - j places and starts after the earlier rows, jq - j(j-1)/2 places in.
    // Example: for q = 3, (0,1) is 3 and (0,2) is 5.
    return j * q - j * (j - 1) / 2 + i;
}

int TetPlace(int q, int i, int j, int k)
{
    // Each layer k is a triangle with q - k per edge. Example: for q = 3, (0,0,2) is 6 + 3 + 0 =
    // 9, the last of 10 places.
    int offset = 0;
    for (int l = 0; l < k; ++l)
        offset += Triangle(q - l);
    return offset + TriPlace(q - k, i, j);
}

// One sub-cell line: its corner node ids (integers 3 to 10).
bool ReadCell(vdm_RASLib* lib, int corners[8])
{
    int values[10];
    const int failed = lib->neuformat == 1 ? vdm_RASFileInts(&lib->neu, 10, values)
                                           : vdm_FileReadInts(&lib->neu, 10, values);
    if (failed)
        return false;
    // A line holds 10 integers; the two leading ones are passed over.
    std::memcpy(corners, values + 2, 8 * sizeof(int));
    return true;
}

// The node ids of one element of the shape from its sub-cell lines: false when the file
// ends first.
bool ElemNodes(vdm_RASLib* lib, int shape, int q, int* nodes)
{
    // n cells along each edge of the grid.
    const int n = q - 1;
    int c[8], second[8];
    switch (shape) {
    case VIS_SHAPE_LINE:
        // Each cell gives its start node and the last cell also its end. Example: q = 3 reads 2
        // lines into nodes 0 to 2.
        for (int i = 0; i < n; ++i) {
            if (!ReadCell(lib, c))
                return false;
            nodes[i] = c[0];
            if (i == n - 1)
                nodes[i + 1] = c[1];
        }
        return true;
    case VIS_SHAPE_QUAD:
    case VIS_SHAPE_HEX: {
        const int layers = shape == VIS_SHAPE_HEX ? n : 1;
        const int layer = q * q;
        for (int k = 0; k < layers; ++k)
            for (int j = 0; j < n; ++j)
                for (int i = 0; i < n; ++i) {
                    if (!ReadCell(lib, c))
                        return false;
                    // Corner 0 lies at (i,j), 1 at (i+1,j), 2 at (i+1,j+1) and 3 at (i,j+1). Far
                    // corners are written only by cells on the last column or row.
                    const bool lastI = i == n - 1, lastJ = j == n - 1;
                    // In a hexahedron's top layer the second pass puts corners 4 to 7 into the
                    // layer above.
                    for (int up = 0; up < (shape == VIS_SHAPE_HEX && k == n - 1 ? 2 : 1); ++up) {
                        const int base = (k + up) * layer + j * q + i;
                        const int* cc = c + 4 * up;
                        nodes[base] = cc[0];
                        if (lastI)
                            nodes[base + 1] = cc[1];
                        if (lastJ)
                            nodes[base + q] = cc[3];
                        if (lastI && lastJ)
                            nodes[base + q + 1] = cc[2];
                    }
                }
        return true;
    }
    case VIS_SHAPE_TRI:
    case VIS_SHAPE_WED: {
        const int layers = shape == VIS_SHAPE_WED ? n : 1;
        const int layer = Triangle(q);
        for (int k = 0; k < layers; ++k)
            for (int j = 0; j < n; ++j) {
                const int m = n - j;
                for (int i = 0; i < m; ++i) {
                    if (!ReadCell(lib, c))
                        return false;
                    const bool last = i == m - 1;
                    // Inside a row each grid cell comes as two sub-cell lines; the second adds no
                    // new place and is read only to pass over it. Example: q = 3 reads 3 + 1 = 4
                    // lines, as CellLines counts.
                    if (!last && !ReadCell(lib, second)) // the grid cell's second sub-cell
                        return false;
                    const int place = k * layer + TriPlace(q, i, j);
                    const bool top = shape == VIS_SHAPE_WED && k == n - 1;
                    nodes[place] = c[0];
                    if (top)
                        nodes[place + layer] = c[3];
                    if (last) {
                        nodes[place + 1] = c[1];
                        if (top)
                            nodes[place + 1 + layer] = c[4];
                    }
                    if (last && j == n - 1) {
                        // The last cell of the last row gives the apex of the layer, at (0, n).
                        const int apex = k * layer + TriPlace(q, 0, n);
                        nodes[apex] = c[2];
                        if (top)
                            nodes[apex + layer] = c[5];
                    }
                }
            }
        return true;
    }
    case VIS_SHAPE_TET:
        for (int k = 0; k < n; ++k) {
            const int s = n - k;
            for (int j = 0; j < s; ++j) {
                const int m = s - j;
                // A row of m cells takes 2m - 1 lines, so a layer of s rows takes s * s lines.
                for (int i = 0; i < m; ++i) {
                    if (!ReadCell(lib, c))
                        return false;
                    const bool last = i == m - 1;
                    if (!last && !ReadCell(lib, second))
                        return false;
                    nodes[TetPlace(q, i, j, k)] = c[0];
                    if (last)
                        nodes[TetPlace(q, i + 1, j, k)] = c[1];
                    if (last && j == s - 1) {
                        nodes[TetPlace(q, 0, s, k)] = c[2];
                        // The last layer's cell also gives the top vertex of the tetrahedron.
                        if (k == n - 1)
                            nodes[TetPlace(q, 0, 0, n)] = c[3];
                    }
                }
            }
        }
        return true;
    default:
        if (!ReadCell(lib, c))
            return false;
        nodes[0] = c[0];
        // Other shapes take one line and its first corner.
        return true;
    }
}

// Sub-cell lines of one element of the shape and order.
std::int64_t CellLines(int shape, int q)
{
    // The counts match the lines ElemNodes reads, which ReadElements checks against the file size
    // before it reads them. Example: a tetrahedron with q = 3 takes 4 + 1 = 5 lines.
    const std::int64_t n = q - 1;
    switch (shape) {
    case VIS_SHAPE_LINE:
        return n;
    case VIS_SHAPE_QUAD:
        return n * n;
    case VIS_SHAPE_HEX:
        return n * n * n;
    case VIS_SHAPE_TRI:
        return n * n;
    case VIS_SHAPE_WED:
        return n * n * n;
    case VIS_SHAPE_TET: {
        std::int64_t lines = 0;
        for (std::int64_t s = 1; s <= n; ++s)
            lines += s * s;
        return lines;
    }
    default:
        return 1;
    }
}

// The p-element and h-node headers.
int ReadHeaders(vdm_RASLib* lib, int* numnodes, int* numelems)
{
    char word[64];
    // Rewound so the headers are read from the start, whatever was read before.
    std::rewind(lib->pnu.stream);
    int pnodes = 0;
    // Format 1 puts a word before each count, format 2 one word before both, and the binary form
    // seven integers with the counts at 5 and 6.
    if (lib->pnuformat == 1) {
        if (vdm_RASFileWord(&lib->pnu, word, sizeof word) || vdm_RASFileInt(&lib->pnu, &pnodes))
            return Fail(lib, SYS_ERROR_FORMAT, "Read number of p nodes");
        if (vdm_RASFileWord(&lib->pnu, word, sizeof word) || vdm_RASFileInt(&lib->pnu, numelems))
            return Fail(lib, SYS_ERROR_FORMAT, "Read number of p elements");
    } else if (lib->pnuformat == 2) {
        if (vdm_RASFileWord(&lib->pnu, word, sizeof word) || vdm_RASFileInt(&lib->pnu, &pnodes) ||
            vdm_RASFileInt(&lib->pnu, numelems))
            return Fail(lib, SYS_ERROR_FORMAT, "Read number of p nodes and elements");
    } else {
        int head[7];
        if (vdm_FileReadInts(&lib->pnu, 7, head))
            return Fail(lib, SYS_ERROR_FORMAT, "Read from .pnu");
        pnodes = head[5];
        *numelems = head[6];
    }
    std::rewind(lib->neu.stream);
    if (lib->neuformat == 1) {
        if (vdm_RASFileWord(&lib->neu, word, sizeof word) || vdm_RASFileInt(&lib->neu, numnodes))
            return Fail(lib, SYS_ERROR_FORMAT, "Read number of h nodes");
    } else {
        int head[7];
        if (vdm_FileReadInts(&lib->neu, 7, head))
            return Fail(lib, SYS_ERROR_FORMAT, "Read from .neu");
        *numnodes = head[5];
    }
    // Every element has a record in the p-element file and at least one sub-cell line in the
    // h-node file, which holds every node's record too.
    const int elemvalues = lib->version < 8 ? 10 : 13;
    // Example: a binary version-8 record takes 13 * 4 = 52 bytes, a text one at least 26.
    const std::int64_t recordbytes = lib->pnuformat == 0 ? kWord * elemvalues : kTextNumber * elemvalues;
    if (!Fits(*numelems, recordbytes, lib->pnu.size))
        return Failf(lib, SYS_ERROR_FORMAT, "Number of p elements= %lld", *numelems);
    const std::int64_t nodebytes = lib->neuformat == 0 ? 13 * kWord : 13 * kTextNumber;
    const std::int64_t cellbytes = lib->neuformat == 0 ? 10 * kWord : 10 * kTextNumber;
    // The h-node file must hold every node's record plus one sub-cell line per element, summed in
    // 64 bits.
    if (!Fits(*numnodes, nodebytes, lib->neu.size) ||
        static_cast<std::int64_t>(*numnodes) * nodebytes + static_cast<std::int64_t>(*numelems) * cellbytes >
            lib->neu.size)
        return Failf(lib, SYS_ERROR_FORMAT, "Number of h nodes= %lld", *numnodes);
    (void)pnodes;
    return 0;
}

// The nodes, and the element order from the first run of flagged p-nodes.
int ReadNodes(vdm_RASLib* lib)
{
    // The order starts at 3. Each node right after the first flagged one that carries the same two
    // ids raises it by one, up to kMaxOrder, and the first mismatch ends the run. Example: two
    // such nodes give 5.
    int run = 0; // 0 no run yet, 1 in the run, 2 the run has ended
    int runids[2] = {0, 0};
    for (int j = 1; j <= lib->numnodes; ++j) {
        int words[10] = {0};
        float x[3] = {0, 0, 0};
        bool failed = false;
        if (lib->neuformat == 1) {
            // A text node is its id, three coordinates, then nine integers; a binary one has ten
            // integers before its coordinates.
            failed = vdm_RASFileInt(&lib->neu, &words[0]) || vdm_RASFileReals(&lib->neu, 3, x) ||
                     vdm_RASFileInts(&lib->neu, 9, words + 1);
        } else {
            failed = vdm_FileReadInts(&lib->neu, 10, words) || vdm_RASFileFloats(&lib->neu, 3, x);
        }
        if (failed)
            return Failf(lib, SYS_ERROR_FORMAT, "Read from .neu, node= %lld", j);
        // j is the node's index, words[0] its id in the file.
        vis_IdTranSetId(lib->nodeids, j, words[0]);
        if (lib->doubleprec) {
            const double xd[3] = {x[0], x[1], x[2]};
            vis_ConnectSetCoordsdv(lib->connect, j, xd);
        } else {
            vis_ConnectSetCoords(lib->connect, j, x);
        }
        vis_ConnectSetNodeAssoc(lib->connect, 10, j, words[0]);
        if (run == 0 && words[1] != 0) {
            run = 1;
            runids[0] = words[2];
            runids[1] = words[3];
        } else if (run == 1) {
            if (words[2] == runids[0] && words[3] == runids[1] && lib->order < kMaxOrder)
                ++lib->order;
            else
                run = 2;
        }
    }
    // Reads the trailer after the last node; its values are not kept.
    char word[64];
    int value = 0;
    int trailer[7];
    if (lib->neuformat == 1) {
        vdm_RASFileWord(&lib->neu, word, sizeof word);
        vdm_RASFileInt(&lib->neu, &value);
    } else {
        vdm_FileReadInts(&lib->neu, 7, trailer);
    }
    // Gives the connectivity's error code from the node settings.
    return vis_ConnectError(lib->connect);
}

int ReadElements(vdm_RASLib* lib)
{
    const int q = lib->order;
    int maxnodes = 0;
    // The buffer is sized for a hexahedron of order q and reused for every element.
    vis_ShapeNumNode(VIS_SHAPE_HEX, q, q, q, &maxnodes);
    int* nodes = static_cast<int*>(vsy_MallocArray(maxnodes, sizeof(int)));
    if (!nodes)
        return Fail(lib, SYS_ERROR_MEMORY, "Element nodes");
    const int nvalues = lib->version < 8 ? 10 : 13;
    int code = 0;
    std::int64_t cells = 0;
    for (int k = 1; k <= lib->numelems && code == 0; ++k) {
        int record[13] = {0};
        const int failed = lib->pnuformat == 0 ? vdm_FileReadInts(&lib->pnu, nvalues, record)
                                               : vdm_RASFileInts(&lib->pnu, nvalues, record);
        if (failed) {
            code = Failf(lib, SYS_ERROR_FORMAT, "Read from .pnu, element= %lld", k);
            break;
        }
        const int id = record[0], type = record[1];
        // Codes outside the table take the row of code 2.
        const vdm_RASElemType* row = vdm_RASElemTypeOf(type);
        const int shape = row->shape;
        int n = 0;
        if (shape == VIS_SHAPE_POINT) {
            vis_ConnectSetTopology(lib->connect, k, shape, 1, 0, 0);
            n = 1;
        } else {
            vis_ConnectSetTopology(lib->connect, k, shape, q, q, q);
            vis_ShapeNumNode(shape, q, q, q, &n);
        }
        // A running count, so the check fails before reading lines the file cannot hold.
        cells += CellLines(shape, q);
        const std::int64_t cellbytes = lib->neuformat == 0 ? 10 * kWord : 10 * kTextNumber;
        if (cells > lib->neu.size / cellbytes) {
            code = Failf(lib, SYS_ERROR_FORMAT, "Read from .neu, element= %lld", id);
            break;
        }
        // Places ElemNodes does not write stay 0.
        std::memset(nodes, 0, static_cast<std::size_t>(n) * sizeof(int));
        if (!ElemNodes(lib, shape, q, nodes)) {
            code = Failf(lib, SYS_ERROR_FORMAT, "Read from .neu, element= %lld", id);
            break;
        }
        vis_ConnectSetElemNode(lib->connect, k, nodes);
        vis_IdTranSetId(lib->elemids, k, id);
        vis_ConnectSetElemAssoc(lib->connect, 8, k, type);
        int halves[2];
        // The eight-character name is split into two integers for associations 31 and 32.
        std::memcpy(halves, row->name, 8);
        vis_ConnectSetElemAssoc(lib->connect, 31, k, halves[0]);
        vis_ConnectSetElemAssoc(lib->connect, 32, k, halves[1]);
        vis_ConnectSetElemAssoc(lib->connect, 0, k, row->eclass);
        vis_ConnectSetElemAssoc(lib->connect, 10, k, id);
        // Records before version 8 have 10 values, so association 3 comes from the type's class.
        if (lib->version < 8) {
            vis_ConnectSetElemAssoc(lib->connect, 3, k, row->eclass);
        } else {
            vis_ConnectSetElemAssoc(lib->connect, 1, k, record[10]);
            vis_ConnectSetElemAssoc(lib->connect, 2, k, record[12]);
            vis_ConnectSetElemAssoc(lib->connect, 3, k, record[12]);
        }
        // Beams of 2-D models and shells of 3-D models have a bottom and a top position.
        const bool two = (lib->dimension == 2 && type == 1) || (lib->dimension == 3 && (type == 3 || type == 4));
        int section = 1;
        if (two) {
            vis_LayPosPack(2, 2, &section);
            ++lib->numtwosect;
        }
        if ((lib->dimension == 2 && (type == 3 || type == 4)) ||
            (lib->dimension == 3 && (type == 6 || type == 9 || type == 12)))
            ++lib->numcarrying;
        vis_IdTranSetId(lib->elemsect, k, section);
        // Two-position elements count their nodes twice. Example: a shell of 9 nodes adds 18.
        lib->sectnodes += static_cast<std::int64_t>(two ? 2 : 1) * n;
        lib->elemnodes += n;
        if (n > lib->maxelemnode)
            lib->maxelemnode = n;
        code = vis_ConnectError(lib->connect);
    }
    vsy_Free(nodes);
    // The p-element file is closed whether or not the read succeeded.
    vdm_FileClose(&lib->pnu);
    if (code)
        return code;
    int elem = 0, nodeid = 0;
    // Maps the file's node ids in the element lists to indices; a nonzero elem names an element
    // with a node id that no node carries.
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kName);
        return lib->ierr;
    }
    return 0;
}

} // namespace

int vdm_RASLib_ReadModel(vdm_RASLib* lib)
{
    int numnodes = 0, numelems = 0;
    if (const int code = ReadHeaders(lib, &numnodes, &numelems))
        return code;
    // The precision is set before the sizes are defined.
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, numnodes, numelems);
    vis_IdTranDef(lib->nodeids, numnodes);
    vis_IdTranDef(lib->elemids, numelems);
    vis_IdTranDef(lib->elemsect, numelems);
    if (const int code = vis_ConnectError(lib->connect))
        return Fail(lib, code, "Connectivity");
    lib->numnodes = numnodes;
    lib->numelems = numelems;
    // ReadNodes raises the order from this start, and ReadElements uses it, so nodes must be read
    // before elements.
    lib->order = 3;
    vsy_StringCopyN(lib->analysisname, lib->progress, VDM_RASLIB_PROGRESS);
    // An interrupt returns -1.
    if (vdm_RASLib_Interrupt(lib))
        return -1;
    if (const int code = ReadNodes(lib))
        return code;
    if (vdm_RASLib_Interrupt(lib))
        return -1;
    return ReadElements(lib);
}
