// The result-file branch of the Abaqus result library: the scan that runs when a result
// file is opened, and the dataset read.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kit/formats/abaqus/vdm_ABAVar.h"
#include "kit/formatutil/vdm_ConnMap.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/datasets/vdm_LibraryDef.h"
#include "kit/datasets/vdm_ResultDef.h"
#include "kit/datasets/vdm_DatasetAtt.h"
#include "kit/formatutil/vdm_Util.h"
#include "kit/system/vsy_Error.h"
#include "kit/containers/vsy_IntHash.h"
#include "kit/containers/vsy_IntVec.h"
#include "kit/system/vsy_Text.h"
#include "kit/elements/shapes/vis_Shape.h"
#include "kit/formats/abaqus/vdm_ABAElemType.h"
#include "kit/formats/abaqus/results/vdm_ABALib.h"
#include "kit/formats/abaqus/results/vdm_ABALibFil.h"
#include "kit/formats/abaqus/results/vdm_ABALibio.h"
#include "kit/manager/vdm_DatasetReadModel.h"
#include "kit/formatutil/vdm_ModelUtil.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/objects/vis_GProp.h"
#include "kit/model/connect/vis_IdTran.h"

namespace {

const char* const kScan = "vdm_ABALib_OpenFIL";
const char* const kShortRecord = "Improper number of words in record ";

// Record keys of the model section.
enum {
    kKeyHeading = 1921,
    kKeyElement = 1900,
    kKeyElementMore = 1990,
    kKeyNode = 1901,
    kKeyActiveDof = 1902,
    kKeySkip = 1910,
    kKeyNodeSet = 1931,
    kKeyNodeSetMore = 1932,
    kKeyElemSet = 1933,
    kKeyElemSetMore = 1934,
    kKeySetLabel = 1940,
    kKeyTitle = 1922,
    kKeyResults = 2001
};

const int kHeadingWords = 6;  // release, date (2), time, elements, nodes
const int kComplexDof = 15;   // a non-zero entry 15 of record 1902 marks a complex model
const int kLabelChars = 248;  // characters of a set label kept
const int kTitleWords = 10;   // 80 characters
const int kProgressEvery = 1000;

// Model dataset flags: nodes (double-precision coordinates), elements of 3-D and 2-D models.
const int kNodeFlags = 0x1;
const int kNodeFlagsDouble = 0x11;
const int kElemFlags3D = 1041;
const int kElemFlags2D = 1073;
const int kElemSetId = 1019;
const int kNodeSetId = 1021;
const int kShellClass = 2;
const int kRotationType = 157;   // ROT_ANG: rotation angle vector
const int kRotationFirstWord = 3; // the direction words follow the three coordinates

int Stop(vdm_ABALib* lib, int code, const char* detail)
{
    lib->ierr = code;
    vsy_ErrorReport(kScan, code, detail);
    return code;
}

const unsigned char* Word(const vdm_ABALib* lib, int i)
{
    return vdm_ABALib_Word(lib, i);
}

int IntWord(const vdm_ABALib* lib, int i)
{
    return vdm_ABALib_IntWord(lib, i);
}

double RealWord(const vdm_ABALib* lib, int i)
{
    return vdm_ABALib_RealWord(lib, i);
}

// n text words from word i, NUL-terminated.
void TextWords(const vdm_ABALib* lib, int i, int n, char* text)
{
    std::memcpy(text, Word(lib, i), 8 * static_cast<std::size_t>(n));
    text[8 * n] = '\0';
}

// One record into the library's buffer: 0, or the reported code. A record that cannot be
// read is "Premature EOF"; an element record that does not fit the buffer (or has fewer
// than two words) is the format error.
int ReadRecord(vdm_ABALib* lib, bool element, int* words, int* key)
{
    int length = 0, status = 0;
    vdm_ABALibioRead(lib->reader, &length, key, lib->record, &status);
    if (status == 2 && element)
        return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
    if (status != 0)
        return Stop(lib, SYS_ERROR_OPERATION, "Premature EOF");
    *words = length - 2;
    return 0;
}

void SetProgress(vdm_ABALib* lib, int number)
{
    std::snprintf(lib->progress, sizeof lib->progress, "record %d", number);
}

void EndIdTran(void* idtran)
{
    vis_IdTranEnd(static_cast<vis_IdTran*>(idtran));
}

// The sets of an earlier open are forgotten before a file is scanned.
void ClearSets(vdm_ABALib* lib)
{
    vsy_HashTableForEach(lib->elemsets, EndIdTran);
    vsy_HashTableClear(lib->elemsets);
    vsy_HashTableClear(lib->elemsetnums);
    vsy_HashTableForEach(lib->nodesets, EndIdTran);
    vsy_HashTableClear(lib->nodesets);
    vsy_HashTableClear(lib->nodesetnums);
    lib->elemsetcount = 0;
    lib->nodesetcount = 0;
    lib->lastelemset = nullptr;
    lib->lastnodeset = nullptr;
}

bool StartsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The element records: topology from the type table, node numbers (still user numbers)
// in the kit's order, associations.
int ReadElements(vdm_ABALib* lib)
{
    char typeName[VDM_ABAELEMTYPE_NAMELEN + 1] = "";
    char lastName[VDM_ABAELEMTYPE_NAMELEN + 1] = "";
    int rowIndex = -1;
    vsy_IntVec* gathered = lib->ibuf1;
    vsy_IntVec* ordered = lib->ibuf2;
    for (int i = 1; i <= lib->numelems; ++i) {
        if ((i - 1) % kProgressEvery == 0)
            SetProgress(lib, i);
        int words = 0, key = 0;
        if (const int code = ReadRecord(lib, true, &words, &key))
            return code;
        if (key != kKeyElement)
            return Stop(lib, SYS_ERROR_OPERATION, "Record key not 1900");
        // The element number and its type are needed; nodes may be absent.
        if (words < 2)
            return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
        const int userId = IntWord(lib, 0);
        vis_IdTranSetId(lib->elemids, i, userId);

        TextWords(lib, 1, 1, typeName);
        if (rowIndex < 0 || std::strcmp(typeName, lastName) != 0) {
            rowIndex = vdm_ABAElemTypeFind(typeName);
            if (rowIndex < 0)
                rowIndex = VDM_ABAELEMTYPE_UNKNOWN;
            std::memcpy(lastName, typeName, sizeof lastName);
        }
        const vdm_ABAElemTypeRow* row = vdm_ABAElemTypeGetRow(rowIndex);
        int shape = row->shape, maxi = row->maxi, maxj = row->maxj, maxk = row->maxk;
        int variant = row->variant;
        int numNodes = 0;
        vis_ShapeNumNode(shape, maxi, maxj, maxk, &numNodes);
        if (row->featwod != 0)
            lib->twodform = row->featwod;
        if (row->csysid != 0)
            lib->localsys = 1;
        if (row->featype == 1)
            ++lib->numsolid;
        else if (row->featype == 2)
            ++lib->numshell;
        else if (row->featype == 4)
            ++lib->numbeam;

        // Node numbers: the positive words of the element record, then every word of the
        // continuation records that follow it.
        int count = 0;
        const int first = words > 2 ? IntWord(lib, 2) : 0;
        const int second = words > 3 ? IntWord(lib, 3) : 0;
        for (int w = 2; w < words; ++w) {
            const int node = IntWord(lib, w);
            if (node > 0)
                vsy_IntVecSet(gathered, count++, node);
        }
        int pos = 0;
        std::int64_t offset = 0;
        vdm_ABALibioGetPos(lib->reader, &pos, &offset);
        for (;;) {
            int length = 0, status = 0;
            vdm_ABALibioRead(lib->reader, &length, &key, lib->record, &status);
            if (status != 0 || key != kKeyElementMore)
                break;
            // No element lists more nodes than the kit can hold.
            if (length - 2 > VIS_CONNECT_MAXNODES - count)
                return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
            for (int w = 0; w < length - 2; ++w)
                vsy_IntVecSet(gathered, count++, IntWord(lib, w));
            vdm_ABALibioGetPos(lib->reader, &pos, &offset);
        }
        vdm_ABALibioSetPos(lib->reader, pos, offset);

        // Element forms the type name alone does not give.
        if (maxi == 3 && maxj == 3 && maxk == 3 && (numNodes == 18 || numNodes == 27) && count < numNodes) {
            maxj = 0;
            maxk = 0;
            variant = 1;
            vis_ShapeNumNode(shape, maxi, maxj, maxk, &numNodes);
        }
        if (std::strstr(typeName, "DCOUP")) {
            // A coupling point carries all its nodes; one node at least, so that an
            // element without any fails as an undefined connection.
            numNodes = count > 0 ? count : 1;
            maxi = numNodes;
        }
        if (StartsWith(typeName, "CONN") && (first == 0 || second == 0)) {
            // A connector to ground: a point on its one node (the zeros were skipped).
            shape = 0;
            maxi = 1;
            numNodes = 1;
        }
        int* nodes = nullptr;
        if (StartsWith(typeName, "SC6") && count == 8) {
            nodes = vsy_IntVecPtr(gathered);
            nodes[3] = nodes[4];
            nodes[4] = nodes[5];
            nodes[5] = nodes[6];
        }
        // Missing node numbers stay 0: the element then fails as an undefined connection.
        for (int k = count; k < numNodes; ++k)
            vsy_IntVecSet(gathered, k, 0);
        vsy_IntVecExpand(ordered, numNodes);
        if (vsy_ObjectError(gathered) || vsy_ObjectError(ordered))
            return Stop(lib, SYS_ERROR_MEMORY, "Element node buffer");
        nodes = vsy_IntVecPtr(gathered);
        int* kitNodes = vsy_IntVecPtr(ordered);

        vis_Connect* c = lib->connect;
        vis_ConnectSetTopology(c, i, shape, maxi, maxj, maxk);
        vdm_ConnMapApply(lib->connmap, numNodes, shape, variant, nodes, kitNodes);
        vis_ConnectSetElemNode(c, i, kitNodes);

        int nameA = 0, nameB = 0;
        std::memcpy(&nameA, typeName, 4);
        std::memcpy(&nameB, typeName + 4, 4);
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTTYPE, i, rowIndex);
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEA, i, nameA);
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_EXTNAMEB, i, nameB);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CLASS, i, row->featype);
        vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEASPEC, i, row->feaspec);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_USERID, i, userId);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_CSYS, i, row->csysid);
        if (row->featwod != 0)
            vis_ConnectSetElemAssoc(c, VDM_ABA_ASSOC_FEATWOD, i, row->featwod);
        vis_ConnectSetElemAssoc(c, VIS_ASSOC_PART, i, row->featype);
        if (const int code = vis_ConnectError(c)) {
            lib->ierr = code;
            return code;
        }
    }
    vsy_IntVecDef(lib->ibuf1, 0);
    vsy_IntVecDef(lib->ibuf2, 0);
    return 0;
}

// The node records: user numbers and coordinates; the model's dimension and whether nodes
// carry directions follow the last one.
int ReadNodes(vdm_ABALib* lib)
{
    vdm_ABALibioGetPos(lib->reader, &lib->nodepos, &lib->nodeoffset);
    for (int i = 1; i <= lib->numnodes; ++i) {
        if ((i - 1) % kProgressEvery == 0)
            SetProgress(lib, i);
        int words = 0, key = 0;
        if (const int code = ReadRecord(lib, false, &words, &key))
            return code;
        if (key != kKeyNode)
            return Stop(lib, SYS_ERROR_OPERATION, "Record key not 1901");
        if (words < 1)
            return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
        const int userId = IntWord(lib, 0);
        double x[3] = {0.0, 0.0, 0.0};
        for (int k = 0; k < 3 && k + 1 < words; ++k)
            x[k] = RealWord(lib, k + 1);
        vis_IdTranSetId(lib->nodeids, i, userId);
        vis_ConnectSetNodeAssoc(lib->connect, VIS_ASSOC_USERID, i, userId);
        vis_ConnectSetCoordsdv(lib->connect, i, x);
        lib->dimension = words >= 4 ? 3 : 2;
        if (words >= 5)
            lib->nodedir = 1;
        if (const int code = vis_ConnectError(lib->connect)) {
            lib->ierr = code;
            return code;
        }
    }
    return 0;
}

// Record 1902: the active degree-of-freedom flags of the last such record, counted.
void ActiveDof(vdm_ABALib* lib, int words)
{
    std::memset(lib->dofflags, 0, sizeof lib->dofflags);
    int count = 0;
    for (int k = 0; k < words && k < VDM_ABALIB_NUMDOF; ++k) {
        lib->dofflags[k] = IntWord(lib, k);
        if (lib->dofflags[k] != 0)
            ++count;
    }
    if (lib->dofflags[kComplexDof] != 0)
        lib->complexflag = 1;
    if (lib->complexflag) {
        count = 0;
        for (int k = 0; k < 6; ++k)
            if (lib->dofflags[k] != 0)
                count += 2;
    }
    lib->numdof = count;
}

// A set name of 8 characters that reads as a decimal number (blanks around the digits
// allowed): that number, else -1.
int SetNumber(const char* name)
{
    const char* p = name;
    while (*p == ' ')
        ++p;
    if (*p < '0' || *p > '9')
        return -1;
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > 0x7fffffff)
            return -1;
    }
    return *p == '\0' ? static_cast<int>(value) : -1;
}

// Records 1931 and 1933: a new set with the record's members (user numbers).
int StartSet(vdm_ABALib* lib, int words, bool elements)
{
    if (words < 1)
        return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
    char name[VDM_ABAELEMTYPE_NAMELEN + 1];
    TextWords(lib, 0, 1, name);
    int trimmed = 0;
    vsy_StringTrimLength(name, &trimmed);
    name[trimmed] = '\0';
    vis_IdTran* set = vis_IdTranBegin();
    if (!set)
        return Stop(lib, SYS_ERROR_MEMORY, "Set");
    vis_IdTranSetName(set, name);
    vis_IdTranSetEntType(set, elements ? 4 : 1, 0);
    int& counter = elements ? lib->elemsetcount : lib->nodesetcount;
    ++counter;
    vis_IdTranSetIdent(set, counter);
    vsy_HashTable* byNumber = elements ? lib->elemsets : lib->nodesets;
    vsy_HashTableInsert(byNumber, counter, set);
    if (const int code = vsy_ObjectError(byNumber)) {
        vis_IdTranEnd(set);
        return Stop(lib, code, "Set");
    }
    const int number = SetNumber(name);
    if (number >= 0)
        vsy_HashTableInsert(elements ? lib->elemsetnums : lib->nodesetnums, number, set);
    (elements ? lib->lastelemset : lib->lastnodeset) = set;
    for (int w = 1; w < words; ++w)
        vis_IdTranAddId(set, IntWord(lib, w));
    if (const int code = vsy_ObjectError(set))
        return Stop(lib, code, "Set");
    return 0;
}

// Records 1932 and 1934: more members of the set started last; nothing without one.
int ExtendSet(vdm_ABALib* lib, int words, bool elements)
{
    vis_IdTran* set = elements ? lib->lastelemset : lib->lastnodeset;
    if (!set)
        return 0;
    for (int w = 0; w < words; ++w)
        vis_IdTranAddId(set, IntWord(lib, w));
    if (const int code = vsy_ObjectError(set))
        return Stop(lib, code, "Set");
    return 0;
}

// Record 1940: the full name of the sets stored under a number.
int LabelSets(vdm_ABALib* lib, int words)
{
    if (words < 1)
        return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);
    const int number = IntWord(lib, 0);
    char label[kLabelChars + 1];
    const int n = std::min(words - 1, kLabelChars / 8);
    TextWords(lib, 1, n, label);
    int trimmed = 0;
    vsy_StringTrimLength(label, &trimmed);
    label[trimmed] = '\0';
    for (vsy_HashTable* table : {lib->elemsetnums, lib->nodesetnums}) {
        void* set = nullptr;
        vsy_HashTableLookup(table, number, &set);
        if (set)
            vis_IdTranSetName(static_cast<vis_IdTran*>(set), label);
    }
    return 0;
}

// Record 1922: the title without blanks around it.
void Title(vdm_ABALib* lib, int words)
{
    char text[8 * kTitleWords + 1];
    std::memset(text, ' ', 8 * kTitleWords);
    const int n = std::min(words, kTitleWords);
    std::memcpy(text, Word(lib, 0), 8 * static_cast<std::size_t>(n));
    text[8 * kTitleWords] = '\0';
    int begin = 0, end = 8 * kTitleWords;
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    std::memcpy(lib->title, text + begin, static_cast<std::size_t>(end - begin));
    lib->title[end - begin] = '\0';
}

// The records between the nodes and the title: degrees of freedom, sets and their labels.
int ReadModelRecords(vdm_ABALib* lib)
{
    for (;;) {
        int words = 0, key = 0;
        if (const int code = ReadRecord(lib, false, &words, &key))
            return code;
        int code = 0;
        switch (key) {
        case kKeyActiveDof:
            ActiveDof(lib, words);
            break;
        case kKeySkip:
            do {
                code = ReadRecord(lib, false, &words, &key);
            } while (code == 0 && key != kKeySkip);
            break;
        case kKeyNodeSet:
        case kKeyElemSet:
            code = StartSet(lib, words, key == kKeyElemSet);
            break;
        case kKeyNodeSetMore:
        case kKeyElemSetMore:
            code = ExtendSet(lib, words, key == kKeyElemSetMore);
            break;
        case kKeySetLabel:
            code = LabelSets(lib, words);
            break;
        case kKeyTitle:
            Title(lib, words);
            return 0;
        default:
            lib->ierr = SYS_ERROR_OPERATION;
            vsy_ErrorReportf(kScan, SYS_ERROR_OPERATION, "Unexpected record key= %d", key);
            return SYS_ERROR_OPERATION;
        }
        if (code)
            return code;
    }
}

// Set members become entity indices; members the model does not have are dropped.
int SetsToIndices(vdm_ABALib* lib, vsy_HashTable* sets, vis_IdTran* ids)
{
    if (const int code = vdm_SetTableToIndex(sets, ids))
        return Stop(lib, code, "Set");
    return 0;
}

int TakeLibraryError(vdm_ABALib* lib)
{
    if (const int code = vsy_ObjectError(lib->library)) {
        lib->ierr = code;
        return code;
    }
    return 0;
}

// After the title: element nodes become node indices, the model and set datasets are
// defined, and shell nodes are flagged.
int FinishModel(vdm_ABALib* lib)
{
    vis_GPropSetValuec(lib->gprop, 3, lib->title);
    vis_GPropSetValuec(lib->gprop, 5, "Abaqus");
    int elem = 0, nodeid = 0;
    vdm_ConnectMapNodeIds(lib->connect, lib->nodeids, &elem, &nodeid);
    if (elem != 0) {
        lib->ierr = vdm_UtilErrUndefConnect(lib->elemids, elem, nodeid, kScan);
        return lib->ierr;
    }
    vdm_LibraryDefModel(lib->connect, lib->library, lib->doubleprec ? kNodeFlagsDouble : kNodeFlags,
                        lib->dimension == 2 ? kElemFlags2D : kElemFlags3D);
    vdm_LibraryDefGProp(lib->gprop, lib->library);
    if (const int code = TakeLibraryError(lib))
        return code;
    if (const int code = SetsToIndices(lib, lib->elemsets, lib->elemids))
        return code;
    vdm_LibraryDefSet(lib->elemsets, lib->library, kElemSetId);
    if (const int code = SetsToIndices(lib, lib->nodesets, lib->nodeids))
        return code;
    vdm_LibraryDefSet(lib->nodesets, lib->library, kNodeSetId);
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    if (const int code = TakeLibraryError(lib))
        return code;

    lib->phase = VDM_ABALIB_PHASE_MODEL;
    lib->phase = VDM_ABALIB_PHASE_RESULTS;
    lib->nodeshell = vis_IdTranBegin();
    if (!lib->nodeshell)
        return Stop(lib, SYS_ERROR_MEMORY, "Shell node flags");
    vis_IdTranDef(lib->nodeshell, lib->numnodes);
    if (lib->numshell > 0) {
        for (int e = 1; e <= lib->numelems; ++e) {
            int featype = 0;
            vis_ConnectElemAssoc(lib->connect, VIS_ASSOC_CLASS, 1, &e, &featype);
            if (featype != kShellClass)
                continue;
            int n = 0;
            int* nodes = nullptr;
            vis_ConnectElemNodePtr(lib->connect, e, &n, &nodes);
            for (int k = 0; k < n; ++k)
                vis_IdTranSetId(lib->nodeshell, nodes[k], 1);
        }
    }
    if (const int code = vsy_ObjectError(lib->nodeshell))
        return Stop(lib, code, "Shell node flags");
    return 0;
}

// Node records with direction words: one dataset of rotation angles at the nodes, whose
// values the dataset read computes from the node records.
int DefineNodeRotations(vdm_ABALib* lib)
{
    vdm_Dataset* dataset = nullptr;
    vdm_ResultDefNode(kRotationType, 0, nullptr, nullptr, 0, 0, 0, 3, lib->numnodes, 0, 0, 0, &dataset);
    vdm_ABAVar* var = dataset ? vdm_ABAVarBegin() : nullptr;
    if (!var) {
        if (dataset)
            vdm_DatasetEnd(dataset);
        return Stop(lib, SYS_ERROR_MEMORY, "Node rotation dataset");
    }
    vdm_ABAVarDef(var, lib->nodepos, lib->nodeoffset, lib->numnodes, VDM_ABALIB_READ_ROTATION, 0, kKeyNode,
                  kRotationFirstWord, 3, 0);
    vdm_DatasetSetTitles(dataset, lib->title, nullptr, lib->subheading, nullptr);
    vdm_DatasetSetDataSource(dataset, "1901");
    vdm_DatasetSetUserPtr(dataset, var);
    vdm_LibraryAddDataset(lib->library, dataset);
    if (const int code = vsy_ObjectError(lib->library)) {
        vdm_ABAVarEnd(var);
        vdm_DatasetEnd(dataset);
        lib->ierr = code;
        return code;
    }
    vdm_LibraryGetNumDataset(lib->library, &lib->numdatasets);
    return 0;
}

} // namespace

int vdm_ABALib_OpenFIL(vdm_ABALib* lib)
{
    // The record buffer takes the data words of any record the reader delivers.
    vdm_ABALibioInq(lib->reader, 1, &lib->recordsize);
    vdm_ABALibioInq(lib->reader, 2, &lib->swap);
    lib->subheading[0] = '\0';
    lib->firststep = -1;
    lib->firstincr = -1;
    lib->record = vsy_Malloc(static_cast<std::size_t>(lib->recordsize));
    if (!lib->record) {
        lib->recordsize = 0;
        return Stop(lib, SYS_ERROR_MEMORY, "Malloc record buffer");
    }

    int length = 0, key = 0, status = 0;
    vdm_ABALibioRead(lib->reader, &length, &key, lib->record, &status);
    if (status != 0)
        return Stop(lib, SYS_ERROR_OPERATION, "Premature EOF");
    std::snprintf(lib->progress, sizeof lib->progress, "record %d", key);
    if (key != kKeyHeading)
        return Stop(lib, SYS_ERROR_OPERATION, "Record key 1921 not first record");
    if (length - 2 < kHeadingWords)
        return Stop(lib, SYS_ERROR_FORMAT, kShortRecord);

    const int numelems = IntWord(lib, 4);
    const int numnodes = IntWord(lib, 5);
    // Every element and node has a record of its own, and no record is shorter than 8
    // bytes in any form: counts the file cannot hold are refused before anything is sized.
    std::int64_t fileSize = lib->reader->fileSize;
    if (numelems < 0 || numnodes < 0 ||
        (static_cast<std::int64_t>(numelems) + numnodes) > fileSize / 8) {
        lib->ierr = SYS_ERROR_FORMAT;
        vsy_ErrorReportf(kScan, SYS_ERROR_FORMAT, "Improper number of nodes or elements, nodes= %d, elements= %d",
                         numnodes, numelems);
        return SYS_ERROR_FORMAT;
    }
    lib->numelems = numelems;
    lib->numnodes = numnodes;
    TextWords(lib, 0, 1, lib->release);
    TextWords(lib, 1, 2, lib->date);
    TextWords(lib, 3, 1, lib->time);
    vis_GPropSetValuec(lib->gprop, 6, lib->release);
    vis_GPropSetValuec(lib->gprop, 8, lib->date);
    vis_GPropSetValuei(lib->gprop, 2, VDM_ABALIB_FIL);
    lib->analysistype = 0;
    lib->solutiontype = 0;
    lib->multiincr = 0;
    lib->twodform = 0;
    lib->numsolid = 0;
    lib->numshell = 0;
    lib->numbeam = 0;
    lib->numdof = 0;
    lib->complexflag = 0;
    lib->localsys = 0;
    lib->nodedir = 0;
    lib->dimension = 3;
    lib->title[0] = '\0';
    std::memset(lib->dofflags, 0, sizeof lib->dofflags);
    ClearSets(lib);
    vis_IdTranDef(lib->nodeids, numnodes);
    vis_IdTranDef(lib->elemids, numelems);
    if (lib->doubleprec)
        vis_ConnectPre(lib->connect, 4);
    vis_ConnectDef(lib->connect, numnodes, numelems);
    if (const int code = vis_ConnectError(lib->connect)) {
        lib->ierr = code;
        return code;
    }
    vdm_ConnMapSetFormat(lib->connmap, lib->opentype);

    if (const int code = ReadElements(lib))
        return code;
    if (const int code = ReadNodes(lib))
        return code;
    if (const int code = ReadModelRecords(lib))
        return code;
    if (const int code = FinishModel(lib))
        return code;

    // The results start after the first record 2001; a file without one holds the model
    // alone. The words that fill the last binary block after the last record are zeros,
    // which do not read as a record: there the records end too.
    for (;;) {
        vdm_ABALibioRead(lib->reader, &length, &key, lib->record, &status);
        if (status != 0)
            return 0;
        if (key == kKeyResults)
            break;
    }
    if (lib->nodedir) {
        if (const int code = DefineNodeRotations(lib))
            return code;
    }
    return vdm_ABALib_ScanStates(lib);
}

int vdm_ABALib_ReadFIL(vdm_ABALib* lib, int index, int ncols, const int* cols, void* data, std::int64_t* count)
{
    const char* const name = "vdm_ABALib_ReadFIL";
    vdm_Dataset* dataset = nullptr;
    vdm_LibraryGetDataset(lib->library, index, &dataset);
    if (!dataset) {
        vsy_ObjectError(lib->library);
        lib->ierr = SYS_ERROR_VALUE;
        vsy_ErrorReportf(name, SYS_ERROR_VALUE, "idst= %d", index);
        return SYS_ERROR_VALUE;
    }
    char dsname[256];
    std::int64_t length = 0;
    int rows = 0, columns = 0, datatype = 0;
    vdm_DatasetInq(dataset, dsname, &length, &rows, &columns, &datatype);
    void* pointer = nullptr;
    vdm_DatasetGetUserPtr(dataset, &pointer);
    int kind = 0;
    if (pointer) {
        int i1 = 0, records = 0, i5 = 0, i6 = 0, i7 = 0, i8 = 0, i9 = 0;
        std::int64_t i2 = 0;
        vdm_ABAVarGet(static_cast<vdm_ABAVar*>(pointer), &i1, &i2, &records, &kind, &i5, &i6, &i7, &i8, &i9);
    } else {
        vdm_DatasetGetId(dataset, &kind);
    }
    const bool undefined = lib->mode1 != 0 && (kind == 2000 || kind == 2001 || kind == 2002 || kind == 3000 ||
                                               kind == 4000 || kind == -1 || kind == VDM_ABALIB_READ_ROTATION);
    vdm_UtilFillData(data, length, datatype, undefined ? 1 : 0);

    // The model's own datasets come from the connectivity, the sets and the global property.
    int id = 0, first = 0, second = 0, third = 0, served = 0;
    vdm_DatasetGetId(dataset, &id);
    vdm_DatasetGetIndices(dataset, &first, &second, &third);
    if (const int code = vdm_DatasetReadModel(lib->connect, nullptr, lib->nodesets, lib->elemsets, nullptr, nullptr,
                                              nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                              nullptr, lib->gprop, nullptr, id, first, lib->doubleprec, data, length,
                                              &served)) {
        lib->ierr = code;
        return code;
    }
    if (served)
        return 0;

    switch (kind) {
    case VDM_ABALIB_READ_MODELINT: {
        int* values = static_cast<int*>(data);
        if (length < 14)
            break;
        values[0] = lib->numnodes;
        values[1] = lib->numelems;
        values[2] = lib->dimension;
        values[3] = lib->numdof;
        values[8] = lib->analysistype;
        values[9] = lib->solutiontype;
        values[10] = lib->twodform;
        values[11] = lib->multiincr;
        values[13] = VDM_ABALIB_FIL;
        return 0;
    }
    case VDM_ABALIB_READ_MODELTEXT:
        if (!vdm_UtilModelTexts(data, length, lib->title, "ABAQUS", lib->release, lib->time, lib->date))
            break;
        return 0;
    default: {
        const int code = vdm_ABALib_ReadResults(lib, dataset, static_cast<vdm_ABAVar*>(pointer), kind, data, length,
                                                ncols, cols, count);
        if (code >= 0)
            return code;
        break;
    }
    }
    lib->ierr = SYS_ERROR_OPERATION;
    vsy_ErrorReportf(name, SYS_ERROR_OPERATION, "No values in the file, idst= %d", index);
    return SYS_ERROR_OPERATION;
}
