/*
 * Wraps one data function of the reader kit. It opens or appends a results file, looks up datasets
 * by name or index, answers model-size and connectivity queries, and reads result datasets into
 * flat value arrays through a kit state. Every live instance routes kit errors into one
 * process-wide record through kitErrorCallback; kit calls are followed by takeKitError or
 * kitErrorPending, so a report is tied to the call that raised it. open must succeed before any
 * query, because library() and connect() return null otherwise. prepareModel indexes remesh
 * sub-libraries so datasets beyond the base count can be numbered, and close releases the state
 * loader before the library.
 */
#include "MorImportCae/Readers/Vdm/VdmAccess.h"

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cstring>
#include <memory>
#include <new>

#include "LibCore/gznLogManager.h"
#include "LibCore/gznTimer.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "MorImportCae/Readers/Vdm/VdmResultInfo.h"
#include "MorImportCae/Readers/Vdm/VdmResultSectionInfo.h"
#include "MorImportCae/Readers/Vdm/VdmStateLoader.h"
#include "kit/datasets/vdm_DataFun.h"
#include "kit/datasets/vdm_Dataset.h"
#include "kit/datasets/vdm_Library.h"
#include "kit/formats/nastran/results/xdb/vdm_NASxdbio.h"
#include "kit/system/vsy_Error.h"
#include "kit/manager/vdm_LMan.h"
#include "kit/model/connect/vis_Connect.h"
#include "kit/model/connect/vis_GridFun.h"
#include "kit/model/connect/vis_IdTran.h"
#include "kit/model/objects/vis_Model.h"
#include "kit/model/objects/vis_Object.h"
#include "kit/model/state/vis_RProp.h"
#include "kit/model/state/vis_State.h"
#include "kit/model/state/vis_StateMap.h"
#include "platform/os/qpConsole.h"
#include "platform/os/qpFile.h"

// Sorts ids ascending and drops duplicates. With fewer than 64 ids, or when the value range is
// wider than the count, it uses sort and unique; otherwise it marks each value in a byte table
// over the range and reads the table back in order. Example: 100 ids with values between 1000 and
// 1049 give span 50, a 50-byte table, and at most 50 ids out. The range is computed in long long,
// so INT_MIN to INT_MAX does not overflow.
void VdmSortUnique(std::vector<int>& ids)
{
    const auto sortUnique = [&ids] {
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    };
    if (ids.size() < 64) {
        sortUnique();
        return;
    }
    const auto range = std::minmax_element(ids.begin(), ids.end());
    const long long low = *range.first;
    const unsigned long long span = static_cast<unsigned long long>(static_cast<long long>(*range.second) - low) + 1;
    if (span > ids.size()) {
        sortUnique();
        return;
    }
    std::vector<unsigned char> seen;
    try {
        // If the table cannot be allocated, the sort path gives the same result.
        seen.assign(static_cast<std::size_t>(span), 0);
    } catch (const std::bad_alloc&) {
        sortUnique();
        return;
    }
    for (const int id : ids)
        seen[static_cast<std::size_t>(id - low)] = 1;
    // Rebuilt from the table, the vector comes out already sorted and unique.
    ids.clear();
    for (std::size_t i = 0; i < seen.size(); ++i)
        if (seen[i])
            ids.push_back(static_cast<int>(low + static_cast<long long>(i)));
}

namespace {

// Datasets whose names begin with this prefix mark remesh sub-libraries; the number after the
// prefix is the remesh number.
const char kRemeshPrefix[] = "REMESH.L:";
constexpr std::size_t kRemeshPrefixLength = sizeof kRemeshPrefix - 1;

// The process-wide kit error: a pending flag, the code and the text of the last error, and
// the warnings shown since the last open.
struct KitErrorState
{
    bool pending = false;
    int code = 0;
    std::string text;
    int warnings = 0;
};

// Warnings of the kit shown on the console for one open: a damaged file may make a library
// warn once per element, and the console is not flooded for it.
constexpr int kMaxWarningLines = 50;

KitErrorState& ErrorState()
{
    static KitErrorState* state = new KitErrorState; // never destroyed: the kit may report late
    return *state;
}

// Live access objects, and the handler in force before the first of them installed its own.
int g_liveObjects = 0;
vsy_ErrorHandler g_previousHandler = nullptr;

// Lowers ASCII letters only, so comparisons with fixed lower-case messages ignore case.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

bool BeginsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// The folder of an OpenFOAM marker file with "system/controlDict" appended. The folder is
// taken as the system gives it: on Linux a double quote or a backslash is part of a name.
std::string ControlDictPath(const std::string& path)
{
    // Example: "/run/case/case.foam" gives "/run/case/system/controlDict"; a path without a slash
    // gives "system/controlDict", relative to the working directory.
    const std::size_t slash = path.rfind('/');
    return (slash == std::string::npos ? std::string() : path.substr(0, slash + 1)) + "system/controlDict";
}

// A kit error that names the file alone ("filename= X", no line after it that gives the
// reason) says nothing of what is wrong: the reason goes before it, from the file system or
// else from the kit's code.
void ExplainFileError(std::string& text, int code, const std::string& path)
{
    // Text that already has a second line, or does not begin with the file marker, is left
    // unchanged.
    if (!BeginsWith(text, "filename= ") || text.find('\n') != std::string::npos)
        return;
    std::string reason = qplatform::fileReadProblemUtf8(path.c_str());
    if (!reason.empty())
        reason = "Cannot read the file: " + reason;
    else if (code == SYS_ERROR_FILE)
        reason = "The file cannot be read";
    else if (code == SYS_ERROR_FORMAT)
        reason = "The file is not a valid file of its format";
    else if (code == SYS_ERROR_MEMORY)
        reason = "Out of memory reading the file";
    else
        reason = "The file cannot be read (reader kit error " + std::to_string(code) + ")";
    // Example: code SYS_ERROR_FORMAT with no file-system problem turns "filename= x" into "The
    // file is not a valid file of its format, filename= x".
    text = reason + ", " + text;
}

// The kit format code of a file recognised by the reader of a registry id; -1 for a reader
// whose files cannot be appended.
int AppendFormat(int interfaceType)
{
    switch (interfaceType) {
    case 1001: return 10; // Nastran OUTPUT2
    case 1002: return 9;  // Abaqus result file
    case 1003: return 16; // ANSYS result file
    case 1004: return 14; // I-DEAS universal file
    case 1011: return 21; // Fluent
    case 1012: return 8;  // Abaqus output database
    case 1013: return 26; // CGNS
    default: return -1;
    }
}

} // namespace

// Each instance installs kitErrorCallback as the kit's error handler. The first live instance
// remembers the handler that was in force, unless that handler is this callback, so the last
// instance to go can restore it.
VdmAccess::VdmAccess()
    : m_logger(gzn::LogManager::instance()->logger(gzn::String("mor.comp.ImportCae")))
{
    const vsy_ErrorHandler current = vsy_ErrorGetHandler();
    if (g_liveObjects == 0)
        g_previousHandler = current == &VdmAccess::kitErrorCallback ? nullptr : current;
    ++g_liveObjects;
    vsy_ErrorSetHandler(&VdmAccess::kitErrorCallback);
    // Each instance owns one data function for its whole life; it is ended only in the destructor.
    m_dataFun = vdm_DataFunBegin();
}

VdmAccess::~VdmAccess()
{
    // close runs first, so the loader and the library are released before the data function they
    // use.
    close();
    if (m_dataFun)
        vdm_DataFunEnd(m_dataFun);
    m_dataFun = nullptr;
    if (--g_liveObjects == 0) {
        // A handler installed by someone else meanwhile stays in force.
        if (vsy_ErrorGetHandler() == &VdmAccess::kitErrorCallback)
            vsy_ErrorSetHandler(g_previousHandler);
        g_previousHandler = nullptr;
        // Drops any error still pending once no instance is left to take it.
        kitErrorPending(nullptr);
    }
}

vdm_Library* VdmAccess::library() const
{
    // Null until open has succeeded and again after close, so the queries below return nothing or
    // zero on a closed object.
    if (!m_dataFun || !m_isOpen)
        return nullptr;
    vdm_Library* lib = nullptr;
    vdm_DataFunGetLibrary(m_dataFun, &lib);
    return lib;
}

vis_Connect* VdmAccess::connect() const
{
    if (!m_dataFun || !m_isOpen)
        return nullptr;
    vis_Connect* c = nullptr;
    vdm_DataFunGetObject(m_dataFun, &c);
    return c;
}

// ------------------------------------------------------------------------ kit errors

void VdmAccess::kitErrorCallback(const char*, int code, const char* detail)
{
    KitErrorState& state = ErrorState();
    // A null detail is treated as empty text.
    const char* text = detail ? detail : "";
    try {
        if (code == 0) {
            // A line of no error: after an error it says where that happened and joins its
            // text; on its own it is a warning of the library, which fails nothing.
            if (state.pending) {
                if (!state.text.empty())
                    state.text += '\n';
                state.text += text;
            } else if (state.warnings <= kMaxWarningLines) {
                // What a library leaves out of the model (a missing include, a dropped table) is
                // told on the console, whatever the log level: the output lacks it.
                const std::string line = state.warnings < kMaxWarningLines
                                             ? std::string("\tWARNING : ") + text
                                             : std::string("\tWARNING : further warnings of the reader are not shown");
                // Example: the 50th warning (count 49) is printed, the 51st prints the trailer
                // line, and from then on the count exceeds 50 and nothing is printed until open
                // resets it.
                ++state.warnings;
                qplatform::writeStdout(line.data(), line.size(), true);
            }
            return;
        }
        // A non-zero code starts a new pending error, replacing the code and text of one not yet
        // taken.
        state.pending = true;
        state.code = code;
        state.text = text;
    } catch (const std::bad_alloc&) {
        // With no memory for the text the flag is still set, so callers see a failure without a
        // message.
        state.pending = code != 0 || state.pending;
        state.text.clear(); // the error stays pending without its text
    }
}

// Reports whether an error is pending and clears it. With a non-null text the error's text is
// moved out; with null it is discarded. The code is reset too, so a caller that needs it reads
// ErrorState().code before calling.
bool VdmAccess::kitErrorPending(std::string* text)
{
    KitErrorState& state = ErrorState();
    if (!state.pending)
        return false;
    if (text)
        text->swap(state.text);
    state.text.clear();
    state.pending = false;
    state.code = 0;
    return true;
}

bool VdmAccess::takeKitError()
{
    // Keeps the taken text on the object, so open and readResult can log or return it after the
    // call.
    m_lastKitError.clear();
    return kitErrorPending(&m_lastKitError);
}

// ------------------------------------------------------------------------ open, append, close

bool VdmAccess::open(int type, const std::string& path)
{
    // Warning lines are counted per open, so each file may show its own fifty.
    ErrorState().warnings = 0;
    m_isOpenFoam = type == 40;
    // Type 40 and type 28 files may hold entities without values; readResult then checks each
    // entity's defined status.
    m_entitiesMayLackValues = m_isOpenFoam || type == 28;
    m_keptMagnitudeSystems = false;
    m_lastKitError.clear();
    delete m_stateLoader; // a model loaded from an earlier file is of no use now
    m_stateLoader = nullptr;
    // freeState also ends the grid function built on the previous file's connectivity.
    freeState();
    if (!m_dataFun)
        return false;
    std::string file;
    try {
        // For type 40 the kit opens the controlDict in the given file's folder, not the file
        // itself.
        file = m_isOpenFoam ? ControlDictPath(path) : path;
    } catch (const std::bad_alloc&) {
        m_logger->error("Out of memory opening the file", GZN_CODE_LOCATION);
        return false;
    }

    gzn::Timer timer;
    const bool debug = m_logger->level() >= gzn::Logger::LEVEL_DEBUG;
    if (debug)
        m_logger->debug("vdm_DataFunOpen called...", GZN_CODE_LOCATION);
    vdm_DataFunError(m_dataFun); // a flag left by an earlier operation is not this open's
    vdm_DataFunOpen(m_dataFun, 0, file.c_str(), type);
    if (debug)
        m_logger->debug(gzn::String("vdm_DataFunOpen finished... Time used: %1").arg(timer.time(), 0, 'g', 6),
                        GZN_CODE_LOCATION);

    // Read before takeKitError, which resets the code, so ExplainFileError can still choose a
    // reason from it.
    const int pendingCode = ErrorState().code;
    if (takeKitError()) {
        // Clears the data function's own error flag as well, so it does not reach the next
        // operation.
        vdm_DataFunError(m_dataFun);
        ExplainFileError(m_lastKitError, pendingCode, file);
        const std::string lower = Lower(m_lastKitError);
        // A "zero length dataset" report is not a failure: its text is dropped and the open goes
        // on. An Abaqus previous-release report fails the open without being logged, leaving the
        // upgrade to AbaqusOdbReader::Init.
        if (lower != "zero length dataset") {
            if (!BeginsWith(lower, "odberror: the database is from a previous release of abaqus."))
                m_logger->error(gzn::String(m_lastKitError), GZN_CODE_LOCATION);
            return false;
        }
        m_lastKitError.clear();
    } else if (const int code = vdm_DataFunError(m_dataFun)) {
        // A library that failed without reporting: the open still failed.
        m_lastKitError = "Error opening file, kit error code " + std::to_string(code);
        m_logger->error(gzn::String(m_lastKitError), GZN_CODE_LOCATION);
        return false;
    }
    // The object counts as open only from here, so library() and connect() work for the state
    // loader created next.
    m_isOpen = true;
    m_partNames.clear();
    delete m_stateLoader;
    // A new loader is made for each open, because one made for an earlier file holds that file's
    // model.
    m_stateLoader = new (std::nothrow) VdmStateLoader(this);
    if (!m_stateLoader) {
        m_logger->error("Out of memory opening the file", GZN_CODE_LOCATION);
        // close also resets m_isOpen, so a failed loader leaves the object closed.
        close();
        return false;
    }
    return true;
}

bool VdmAccess::append(int interfaceType, const std::string& path)
{
    m_lastKitError.clear();
    // -1 from AppendFormat marks an interface type with no appendable kit format.
    int format = AppendFormat(interfaceType);
    // The Nastran results reader takes XDB databases too, opened with their own code.
    if (interfaceType == 1001 && vdm_NASxdbioProbe(path.c_str()))
        format = 33;
    if (format < 0) {
        m_lastKitError = "Unknown interface type";
        m_logger->error("Unknown interface type", GZN_CODE_LOCATION);
        return false;
    }
    vdm_Library* lib = library();
    if (!lib) {
        m_lastKitError = "No file open to append to";
        m_logger->error(gzn::String(m_lastKitError), GZN_CODE_LOCATION);
        return false;
    }
    if (interfaceType == 1001 || interfaceType == 1013) {
        // The appended file's datasets are numbered after the existing ones.
        int i = 0, j = 0, k = 0;
        // The library's largest indices; the first of them sets where the appended file's datasets
        // start.
        vdm_LibraryMaxIndices(lib, &i, &j, &k);
        // Example: with largest first index 5 the appended file starts at 6; at INT_MAX the value
        // is kept rather than wrapped. The third argument is 1 only for type 1001.
        vdm_DataFunSetParams(m_dataFun, 1, i < INT_MAX ? i + 1 : i, interfaceType == 1001 ? 1 : 0, 0);
    }
    // Clears any earlier error flag, so the check after the append sees only this call.
    vdm_DataFunError(m_dataFun);
    vdm_DataFunAppend(m_dataFun, path.c_str(), format);
    // Read before takeKitError resets it, as in open.
    const int pendingCode = ErrorState().code;
    if (takeKitError()) {
        vdm_DataFunError(m_dataFun);
        ExplainFileError(m_lastKitError, pendingCode, path);
        m_logger->error(gzn::String(m_lastKitError), GZN_CODE_LOCATION);
        return false;
    }
    // Catches a failure that set only the data function's flag and sent no report through the
    // handler.
    if (const int code = vdm_DataFunError(m_dataFun)) {
        m_lastKitError = "Error appending file, kit error code " + std::to_string(code);
        m_logger->error(gzn::String(m_lastKitError), GZN_CODE_LOCATION);
        return false;
    }
    return true;
}

bool VdmAccess::close()
{
    // The loader's model borrows the library's connectivity: it goes before the library.
    delete m_stateLoader;
    m_stateLoader = nullptr;
    // Library-bound objects (state, grid function, remesh selection) are released only while a
    // library is open; then the library is closed and detached from the data function.
    if (m_dataFun && m_isOpen) {
        freeState();
        clearRemesh();
        vdm_DataFunClose(m_dataFun);
        vdm_DataFunSet(m_dataFun, VDM_DATAFUN_GETLIBRARY, nullptr);
    }
    // The remesh table, dataset counts and part names belong to the closed file and are reset
    // whether or not it was open.
    m_isOpen = false;
    m_currentRemesh = -1;
    m_remeshEntries.clear();
    m_baseDatasetCount = 0;
    m_totalDatasetCount = 0;
    m_partNames.clear();
    return true;
}

// ------------------------------------------------------------------------ datasets

int VdmAccess::numDatasets() const
{
    // Returns 0 when no file is open.
    vdm_Library* lib = library();
    int n = 0;
    if (lib)
        vdm_LibraryGetNumDataset(lib, &n);
    return n;
}

int VdmAccess::datasetIndex(const std::string& name) const
{
    vdm_Library* lib = library();
    if (!lib || numDatasets() == 0)
        return -1;
    // Two matches are enough to tell that the name is not unique.
    int indices[2] = {-1, -1};
    int count = 0;
    // The search stops after two matches.
    vdm_LibrarySearch(lib, name.c_str(), 2, indices, &count);
    // Example: one match at index 7 gives 7; no match or two matches give -1.
    return count == 1 ? indices[0] : -1;
}

std::vector<int> VdmAccess::findDatasets(const WqString& pattern) const
{
    std::vector<int> found;
    vdm_Library* lib = library();
    const int n = numDatasets();
    if (!lib || n == 0)
        return found;
    int bytes = 0;
    // ToUTF8 hands back an allocated buffer, freed with delete[] below on every path past this
    // check.
    char* text = pattern.ToUTF8(bytes);
    if (!text)
        return found;
    try {
        // Sized for every dataset, the most a search can match, then shrunk to the match count.
        found.resize(static_cast<std::size_t>(n));
        int count = 0;
        vdm_LibrarySearch(lib, text, n, found.data(), &count);
        found.resize(static_cast<std::size_t>(count > 0 ? count : 0));
    } catch (const std::bad_alloc&) {
        found.clear();
    }
    delete[] text;
    return found;
}

VdmDataset VdmAccess::dataset(const std::string& name)
{
    const int index = datasetIndex(name);
    // A name that is missing or not unique gives a dataset wrapper around null, still bound to
    // this object.
    return index < 0 ? VdmDataset(nullptr, this) : datasetAt(index);
}

VdmDataset VdmAccess::datasetAt(int index)
{
    vdm_Library* lib = library();
    if (!lib || index < 0 || index >= numDatasets())
        return VdmDataset(nullptr, this);
    vdm_Dataset* ds = nullptr;
    vdm_LibraryGetDataset(lib, index, &ds);
    if (!ds)
        kitErrorPending(nullptr); // an empty slot: the kit's report belongs to this lookup
    return VdmDataset(ds, this);
}

// ------------------------------------------------------------------------ model queries

bool VdmAccess::prepareModel(int& nodeCount, int& elementCount, std::int64_t& connectivityLength,
                             int& polyhedronCount, std::vector<int>& shapes)
{
    // A remesh selection left from earlier is undone first, so the dataset count readRemesh takes
    // is the base library's.
    clearRemesh();
    if (!readRemesh())
        return false;
    // The sizes are those of the base library, because readRemesh ends with the remesh selection
    // cleared.
    modelSizes(nodeCount, elementCount, connectivityLength, polyhedronCount, shapes);
    return true;
}

bool VdmAccess::modelSizes(int& nodeCount, int& elementCount, std::int64_t& connectivityLength,
                           int& polyhedronCount, std::vector<int>& shapes)
{
    // Outputs start at zero, so a closed object reports an empty model.
    nodeCount = elementCount = polyhedronCount = 0;
    connectivityLength = 0;
    if (!m_dataFun || !m_isOpen)
        return false;
    vdm_DataFunGetNumEntities(m_dataFun, 1, &nodeCount);
    vdm_DataFunGetNumEntities(m_dataFun, 4, &elementCount);
    // Element shapes come from the ELEM.SHAP.E dataset, one per element; shapes 8 and 9 are
    // counted as polyhedra.
    if (!dataset("ELEM.SHAP.E").read(shapes))
        return false;
    const auto isPolyhedral = [](int shape) { return shape == 8 || shape == 9; };
    polyhedronCount = static_cast<int>(std::count_if(shapes.begin(), shapes.end(), isPolyhedral));
    // With polyhedra present, the length is summed element by element from the connectivity;
    // without them it is the length of the ELEM.NODE.EL dataset.
    if (polyhedronCount > 0) {
        vis_Connect* c = connect();
        if (!c)
            return false;
        WqIntArray nodes;
        for (int e = 0; e < elementCount; ++e) {
            // Elements beyond the shapes list count as shape 0, which is not polyhedral.
            const int shape = static_cast<std::size_t>(e) < shapes.size() ? shapes[static_cast<std::size_t>(e)] : 0;
            if (isPolyhedral(shape)) {
                // A polyhedron's list repeats nodes (closed face loops): count each once.
                if (!elementNodes(e, nodes))
                    return false;
                // Example: a list of 30 entries over 8 distinct nodes adds 8.
                nodes.RemoveDuplicates();
                connectivityLength += nodes.GetCount();
            } else {
                // Non-polyhedral elements add their node count as the connectivity reports it.
                connectivityLength += elementNodeCount(e);
            }
        }
        return true;
    }
    const VdmDataset lists = dataset("ELEM.NODE.EL");
    if (!lists.isValid())
        return false;
    connectivityLength = lists.length();
    return true;
}

// Gives the node list of one element as zero-based indices. The kit numbers elements and nodes
// from 1, so element e is requested as e + 1 and each returned node is lowered by one. Returns
// false for an element with no nodes or when the kit reported an error.
bool VdmAccess::elementNodes(int element, WqIntArray& nodes)
{
    vis_Connect* c = connect();
    if (!c)
        return false;
    int n = 0, most = 0;
    vis_ConnectElemNum(c, 1, element + 1, &n);
    if (n < 1) {
        takeKitError();
        return false;
    }
    vis_ConnectMaxElemNode(c, &most);
    // Room for the larger of this element's count and the connectivity's maximum, since the kit
    // may write more entries than n.
    if (!nodes.Alloc(std::max(n, most), -1, true))
        return false;
    int m = 0;
    vis_ConnectElemNode(c, element + 1, &m, nodes.GetData());
    // A count outside the buffer is treated as empty, which makes the call return false.
    if (m < 0 || m > nodes.GetCapacity())
        m = 0;
    nodes.SetCount(m);
    for (int i = 0; i < m; ++i)
        --nodes[i];
    // Any report left by these calls is taken here, so it counts against this element and not a
    // later call.
    return !takeKitError() && m > 0;
}

int VdmAccess::elementNodeCount(int element)
{
    vis_Connect* c = connect();
    int n = 0;
    if (c)
        vis_ConnectElemNum(c, 1, element + 1, &n);
    // Returns 0 on a closed object.
    return n;
}

bool VdmAccess::elementFaces(int element, unsigned char& faceCount, std::vector<unsigned char>& faceNodeCounts,
                             std::vector<int>& faceNodes)
{
    faceCount = 0;
    faceNodeCounts.clear();
    faceNodes.clear();
    vis_Connect* c = connect();
    if (!c)
        return false;
    int faces = 0, most = 0;
    vis_ConnectElemNum(c, 3, element + 1, &faces);
    // The face count is stored in one byte, so more than 255 faces fails.
    if (faces < 0 || faces > 255)
        return false;
    faceCount = static_cast<unsigned char>(faces);
    vis_ConnectMaxElemNode(c, &most);
    try {
        faceNodeCounts.assign(static_cast<std::size_t>(faces), 0);
        // One buffer sized for the connectivity's largest element serves every face; a returned
        // count above its size fails.
        std::vector<int> work(static_cast<std::size_t>(std::max(most, 1)));
        for (int f = 1; f <= faces; ++f) {
            int n = 0;
            vis_ConnectElemCon(c, 3, element + 1, f, &n, work.data());
            if (n < 0 || n > static_cast<int>(work.size()))
                return false;
            // A polyhedron face is a closed loop that ends on its first node again.
            if (n >= 2 && work[static_cast<std::size_t>(n - 1)] == work[0])
                --n;
            // Example: a face returned as 4 7 9 4 is kept as 4 7 9, three nodes. Counts are stored
            // as bytes as well, so more than 255 nodes fails.
            if (n > 255)
                return false;
            faceNodeCounts[static_cast<std::size_t>(f - 1)] = static_cast<unsigned char>(n);
            // Face nodes go into one flat list, zero-based and in face order; faceNodeCounts tells
            // where each face ends.
            for (int i = 0; i < n; ++i)
                faceNodes.push_back(work[static_cast<std::size_t>(i)] - 1);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

int VdmAccess::elementCount() const
{
    int n = 0;
    if (m_dataFun && m_isOpen)
        vdm_DataFunGetNumEntities(m_dataFun, 4, &n);
    return n;
}

int VdmAccess::nodeIndex(int userId)
{
    vis_Connect* c = connect();
    // Returns 0 when no file is open; otherwise whatever the kit gives for the user id.
    int index = 0;
    if (c)
        vis_ConnectNodeIndex(c, userId, &index);
    return index;
}

std::vector<int> VdmAccess::elementPartIds()
{
    std::vector<int> ids;
    vis_Connect* c = connect();
    if (!c)
        return ids;
    int n = 0;
    // The element count as the connectivity gives it, which sizes the id array.
    vis_ConnectNumber(c, 4, &n);
    if (n <= 0)
        return ids;
    try {
        ids.assign(static_cast<std::size_t>(n), 0);
    } catch (const std::bad_alloc&) {
        return ids;
    }
    // The kit fills one part id per element.
    vis_ConnectElemAssocArray(c, 3, ids.data());
    return ids;
}

WqString VdmAccess::partName(int partId)
{
    // Names are looked up once per file and cached; close and open clear the cache.
    if (m_partNames.empty()) {
        vis_Connect* c = connect();
        std::vector<int> ids = elementPartIds();
        // Sorting out duplicates means each part id is looked up only once.
        VdmSortUnique(ids);
        try {
            for (int id : ids) {
                // A zero-filled 256-byte buffer for the kit to write the name into.
                char name[256] = {};
                vis_ConnectPartName(c, id, name);
                m_partNames[id] = WqString(name);
            }
        } catch (const std::bad_alloc&) {
            m_partNames.clear(); // the ids are named "Part %d"
        }
    }
    const auto it = m_partNames.find(partId);
    // Example: part 3 with an empty name, or an unknown id 3, is shown as "Part 3".
    if (it != m_partNames.end() && !it->second.IsEmpty())
        return it->second;
    return WqString::Format("Part %d", partId);
}

// ------------------------------------------------------------------------ remeshing

bool VdmAccess::readRemesh()
{
    // Scans the base library for remesh marker datasets, then selects each remesh sub-library in
    // turn to count its datasets. Dataset numbers run on across libraries: 100 base datasets and
    // remesh libraries of 40 and 30 give first indices 100 and 140 and a total of 170.
    m_remeshEntries.clear();
    m_baseDatasetCount = numDatasets();
    m_totalDatasetCount = m_baseDatasetCount;
    vdm_Library* lib = library();
    for (int i = 0; lib && i < m_baseDatasetCount; ++i) {
        vdm_Dataset* ds = nullptr;
        vdm_LibraryGetDataset(lib, i, &ds);
        // An empty slot is skipped, and the kit's report of it is dropped.
        if (!ds) {
            kitErrorPending(nullptr);
            continue;
        }
        const char* name = ds->name ? ds->name : "";
        if (std::strncmp(name, kRemeshPrefix, kRemeshPrefixLength) != 0)
            continue;
        // A marker whose number does not parse fails the whole scan.
        const int n = WqString(name + kRemeshPrefixLength).ToInt(-1);
        if (n < 0)
            return false;
        VdmRemeshEntry entry;
        entry.datasetIndex = i;
        entry.remeshNumber = n;
        try {
            m_remeshEntries.push_back(entry);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    std::int64_t total = m_baseDatasetCount;
    for (std::size_t j = 0; j < m_remeshEntries.size(); ++j) {
        selectRemesh(static_cast<int>(j));
        m_remeshEntries[j].firstDatasetIndex = static_cast<int>(total);
        total += numDatasets();
        // A total past INT_MAX fails, with the base library selected again.
        if (total > INT_MAX) {
            clearRemesh();
            return false;
        }
    }
    // Leaves the base library selected, so callers see its datasets and sizes.
    clearRemesh();
    m_totalDatasetCount = static_cast<int>(total);
    return true;
}

// Reads the number that follows the prefix's length of text and returns the position of the entry
// with that remesh number, or -1 when none matches.
int VdmAccess::remeshIndexOf(const std::string& datasetName) const
{
    if (datasetName.size() < kRemeshPrefixLength)
        return -1;
    const int n = WqString(datasetName.c_str() + kRemeshPrefixLength).ToInt(-1);
    if (n < 0)
        return -1;
    for (std::size_t j = 0; j < m_remeshEntries.size(); ++j)
        if (m_remeshEntries[j].remeshNumber == n)
            return static_cast<int>(j);
    return -1;
}

void VdmAccess::selectRemesh(int i)
{
    // Selecting what is already selected does nothing, which keeps the loader's model from being
    // cleared.
    if (i == m_currentRemesh || !m_dataFun)
        return;
    // -1 goes back to the base library; an index outside the table leaves the selection unchanged.
    if (i == -1)
        vdm_DataFunLibDataset(m_dataFun, 3, -1);
    else if (i >= 0 && static_cast<std::size_t>(i) < m_remeshEntries.size())
        vdm_DataFunLibDataset(m_dataFun, 1, static_cast<int>(m_remeshEntries[static_cast<std::size_t>(i)].datasetIndex));
    else
        return;
    m_currentRemesh = i;
    // The loader's model is of the library it was loaded from.
    if (m_stateLoader)
        m_stateLoader->clear();
}

void VdmAccess::clearRemesh()
{
    if (m_currentRemesh != -1 && m_dataFun) {
        // Returning to the base library also invalidates the loader's model.
        vdm_DataFunLibDataset(m_dataFun, 3, -1);
        if (m_stateLoader)
            m_stateLoader->clear();
    }
    m_currentRemesh = -1;
}

// ------------------------------------------------------------------------ result reading

vis_GridFun* VdmAccess::gridFun()
{
    // Created on first use from the current connectivity and kept until freeState.
    if (!m_gridFun)
        m_gridFun = VdmStateLoader::newGridFun(connect());
    return m_gridFun;
}

void VdmAccess::freeState()
{
    // Ends both states, both result properties and the grid function and nulls them, so it can be
    // called any number of times.
    if (m_state)
        vis_StateEnd(m_state);
    if (m_auxState)
        vis_StateEnd(m_auxState);
    if (m_resultProp)
        vis_RPropEnd(m_resultProp);
    if (m_auxResultProp)
        vis_RPropEnd(m_auxResultProp);
    m_state = m_auxState = nullptr;
    m_resultProp = m_auxResultProp = nullptr;
    if (m_gridFun)
        vis_GridFunEnd(m_gridFun);
    m_gridFun = nullptr;
}

bool VdmAccess::loadState(const std::string& datasetName)
{
    // An unknown or ambiguous name fails before anything is freed.
    const int index = datasetIndex(datasetName);
    if (index < 0)
        return false;
    // The previous read's state goes first, so only one state and property pair exists at a time.
    freeState();
    m_resultProp = vis_RPropBegin();
    m_state = vis_StateBegin();
    if (!m_resultProp || !m_state) {
        freeState();
        return false;
    }
    vis_StatePre(m_state, 4);
    // With a connectivity, the state is bound to the grid function; without one it is loaded
    // unbound.
    if (connect()) {
        vis_GridFun* g = gridFun();
        if (!g) {
            freeState();
            return false;
        }
        vis_StateSetObject(m_state, VIS_OBJ_GRIDFUN, g);
    }
    if (!VdmStateLoader::loadState(m_dataFun, nullptr, index, m_state, m_resultProp)) {
        // Keeps the kit's text in m_lastKitError for readResult's message.
        takeKitError();
        freeState();
        return false;
    }
    return true;
}

bool VdmAccess::loadDirectionCosines(vdm_LMan* manager, vis_State* state)
{
    // The previous auxiliary state and property are replaced on each call.
    if (m_auxState)
        vis_StateEnd(m_auxState);
    if (m_auxResultProp)
        vis_RPropEnd(m_auxResultProp);
    m_auxState = nullptr;
    m_auxResultProp = nullptr;
    if (!VdmStateLoader::loadRotationAngles(m_dataFun, manager, m_resultProp, gridFun(), &m_auxState,
                                            &m_auxResultProp))
        return false;
    vis_StateSetObject(state, 2091, m_auxState);
    return true;
}

// Asks the kit to turn a state's values from local systems into the global one. Only system 1
// (system ids per entity) and system 2 (rotation angles) are transformed; other systems pass
// through. Always returns true: a failed transformation is logged and the read goes on.
bool VdmAccess::configureStateForGlobalResults(vis_State* state, int entityType, int dataType)
{
    (void)dataType;
    int system = 0;
    vis_StateGetSystem(state, &system);
    if (system != 1 && system != 2)
        return true;
    // Magnitude and phase results stay in their local systems. m_keptMagnitudeSystems is reset in
    // open, so the message appears once per file.
    if (VdmStateLoader::magnitudeOrPhase(m_resultProp)) {
        // Said once a file: it decides what the output holds.
        if (!m_keptMagnitudeSystems)
            m_logger->error("Magnitudes and phases given in local systems are written in those systems, not "
                            "turned into the global system",
                            GZN_CODE_LOCATION);
        m_keptMagnitudeSystems = true;
        return true;
    }
    vis_Connect* c = connect();
    if (vis_GridFun* g = gridFun())
        vis_StateSetObject(state, VIS_OBJ_GRIDFUN, g);
    vdm_LMan* manager = VdmStateLoader::newManager(m_dataFun);
    vis_Model* model = vis_ModelBegin();
    // Without a manager or a model the transformation still runs, with null tables.
    if (manager && model) {
        // The transformation takes the systems (coordinate systems, element systems and their
        // element data) only: the shell tables, sets and cases a model also holds would be
        // loaded for every result read and, with the state's results, be the read's peak.
        vdm_LManSetParami(manager, LMAN_ELEMDATA, 0);
        vdm_LManSetParami(manager, LMAN_SETS, 0);
        vdm_LManSetParami(manager, LMAN_LOADCASES, 0);
        vdm_LManSetParami(manager, LMAN_RESTCASES, 0);
        vdm_LManLoadModel(manager, model);
    }
    vis_IdTran* systems = nullptr;
    // System 1 attaches the model's coordinate systems and the per-entity system ids, and element
    // results also get the element data. System 2 loads rotation angles into the auxiliary state
    // instead.
    if (system == 1) {
        vsy_HashTable* coordSystems = nullptr;
        if (model)
            vis_ModelGetHashTable(model, VIS_OBJ_COORDSYS, &coordSystems);
        systems = VdmStateLoader::resultSystemIds(m_dataFun, m_resultProp, c, entityType);
        vis_StateSetHashTable(state, VIS_OBJ_COORDSYS, coordSystems);
        if (entityType != 1) {
            vsy_HashTable* elementData = nullptr;
            if (model)
                vis_ModelGetHashTable(model, VIS_OBJ_ELEMDAT, &elementData);
            vis_StateSetHashTable(state, VIS_OBJ_ELEMDAT, elementData);
        }
        vis_StateSetObject(state, VIS_OBJ_IDTRAN, systems);
    } else {
        loadDirectionCosines(manager, state);
    }
    vis_StateTransform(state, 0, nullptr);
    // Whatever failed (model, systems, angles or the transformation) left a kit error.
    std::string text;
    // A bitwise or, so the pending error is always taken and cleared even when the state already
    // reports a failure.
    const bool failed = kitErrorPending(&text) | (vsy_ObjectError(state) != 0);
    if (failed)
        m_logger->error(gzn::String(("Error setting up local > global transformation. Vdm : " + text).c_str()),
                        GZN_CODE_LOCATION);
    // The id table is detached before it is ended, so the state keeps no pointer to it.
    vis_StateSetObject(state, VIS_OBJ_IDTRAN, nullptr);
    if (systems)
        vis_IdTranEnd(systems);
    if (model) {
        vis_ModelDelete(model);
        vis_ModelEnd(model);
    }
    if (manager)
        vdm_LManEnd(manager);
    // Reports raised while tearing down are dropped, so they do not fail the next call.
    kitErrorPending(nullptr);
    return true;
}

vis_State* VdmAccess::makeNodeState(vis_Connect* connect, vis_State* elementState)
{
    // The object's own grid function is used only with its own connectivity.
    vis_GridFun* g = connect == this->connect() ? gridFun() : nullptr;
    return VdmStateLoader::newNodeState(connect, g, elementState);
}

// Turns the i-th requested entity, or i itself when no list is given, into the kit's one-based
// index. Positions map to position + 1; user ids go through the connectivity's node or element
// lookup. Example with count 10: position 4 gives 5 and position 10 gives 0, and 0 means the
// entity does not exist.
int VdmAccess::entityIndex(vis_Connect* c, const WqIntArray* entities, int i, bool userIds, int entityType,
                           int count) const
{
    const int entity = entities ? (*entities)[i] : i;
    int index = 0;
    if (!userIds)
        index = entity >= 0 && entity < count ? entity + 1 : 0;
    else if (c && entityType == 1)
        vis_ConnectNodeIndex(c, entity, &index);
    else if (c)
        vis_ConnectElemIndex(c, entity, &index);
    return index >= 1 && index <= count ? index : 0;
}

// Fills counts with the number of values each entity yields and sums them into total. Fails on an
// entity that does not exist or on a count above INT_MAX.
bool VdmAccess::entityValueCounts(vis_State* state, vis_Connect* c, const WqIntArray* entities,
                                  bool entitiesAreUserIds, int entityType, int subType, std::int64_t& total,
                                  WqIntArray& counts)
{
    total = 0;
    int count = 0, parent = 0, child = 0, dataType = 0;
    vis_StateInq(state, &count, &parent, &child, &dataType);
    const int n = entities ? entities->GetCount() : count;
    if (!counts.Alloc(n, -1, true))
        return false;
    int perValue = 0;
    vis_StateNumDerive(state, &perValue);
    for (int i = 0; i < n; ++i) {
        const int index = entityIndex(c, entities, i, entitiesAreUserIds, entityType, count);
        if (index == 0)
            return false;
        int stored = 0, points = 0, sections = 0;
        vis_StateDataNum(state, index, &stored, &points, &sections);
        std::int64_t values = stored;
        // An entity with no stored count takes the layout instead: nodes per element (element-node
        // results only) times values per item. Example: an 8-node element with 6 values each gives
        // 48; a node entity gives 1 times 6.
        if (values <= 0) {
            int nodes = 1;
            if (entityType != 1 && subType != 0 && c)
                vis_ConnectNumElemNode(c, index, &nodes);
            values = static_cast<std::int64_t>(std::max(nodes, 0)) * std::max(perValue, 0);
        }
        if (values > INT_MAX)
            return false;
        counts[i] = static_cast<int>(values);
        total += values;
    }
    return true;
}

// Shared failure exit: drops a pending kit report, logs the text, frees the state and returns
// false for the caller to pass on.
bool VdmAccess::failRead(const std::string& text)
{
    kitErrorPending(nullptr);
    m_logger->error(gzn::String(text.c_str()), GZN_CODE_LOCATION);
    freeState();
    return false;
}

// Reads one result dataset into values, laid out entity by entity. sections picks one section of
// an element result; entities restricts and orders the entities, as positions or user ids; offsets
// receives each entity's start in values; elementToNode reads through a node state made from the
// element state. Entities without defined values get DBL_MAX in every slot.
bool VdmAccess::readResult(int sectionId, const VdmResultInfo* info, const VdmResultSectionInfoManager* sections,
                           WqRealArray& values, const WqIntArray* entities, WqIntArray* offsets,
                           bool entitiesAreUserIds, bool elementToNode)
{
    if (!info)
        return false;
    const std::string& name = info->datasetName();
    const std::string& display = info->displayName();
    // A whole result that the kit would only copy is read without a state.
    if (!sections && !entities && !offsets && !elementToNode) {
        // readPlainResult is tried only for a whole, unsectioned read; any return other than
        // kPlainRead or kPlainFailed falls through to the state path.
        const int plain = readPlainResult(datasetIndex(name), info, values);
        if (plain == kPlainRead) {
            freeState();
            return true;
        }
        if (plain == kPlainFailed)
            return failRead("Error reading result from dataset " + display + ". Out of memory.");
    }
    if (!loadState(name)) {
        std::string line = "Error loading state from dataset " + display;
        if (!m_lastKitError.empty())
            line += ". Vdm : " + m_lastKitError;
        return failRead(line);
    }

    int count = 0, entityType = 0, subType = 0, dataType = 0;
    vis_StateInq(m_state, &count, &entityType, &subType, &dataType);
    // Data types 3, 4, 6, 7 and 8, and negative ones, are rejected before any values are read.
    if (dataType < 0 || dataType == 3 || dataType == 4 || dataType == 6 || dataType == 7 || dataType == 8)
        return failRead("Error reading result from dataset " + display + ". Data type " + std::to_string(dataType) +
                        " is unhandled.");
    if (entityType == 4) {
        if (subType != 0 && subType != 1)
            return failRead("Error loading state from dataset " + display + ". Element subtype must be None or Node.");
    } else if (entityType != 1) {
        return failRead("Error loading state from dataset " + display +
                        ".  Only results on nodes and elements are handled.");
    }

    vis_StateSetDerive(m_state, dataType);
    const VdmResultSectionInfo* wanted = nullptr;
    if (sections) {
        wanted = sections->findById(sectionId);
        // A section id with no entry, or an index that does not fit the kit's one-based int,
        // fails.
        if (!wanted || wanted->index() < 0 || wanted->index() >= INT_MAX)
            return failRead("Error reading result from dataset " + display + ". Section " +
                            std::to_string(sectionId) + " does not exist.");
    }
    // The kit gets the section index plus one, or 0 when no sections were given.
    vis_StateSetSection(m_state, wanted ? static_cast<int>(wanted->index()) + 1 : 0);
    if (vsy_ObjectError(m_state))
        return failRead("Error loading state from dataset " + display);

    // A result that names the system of each of its entities (its own system-id dataset) is
    // turned whatever its quantity: its link says that every value lies in that system. So is
    // a tensor whose local systems come as rotation angles (system 2), whatever its name: a
    // strain rate or any other tensor is as local as a stress.
    int system = 0;
    vis_StateGetSystem(m_state, &system);
    // The transformation runs only when m_transformToGlobal is set, and a failure inside it is
    // logged, not returned.
    if (m_transformToGlobal &&
        ((dataType == 2 && (BeginsWith(name, "S.") || BeginsWith(name, "E.") || system == 2)) ||
         BeginsWith(name, "D.N") || BeginsWith(name, "D.I.N") ||
         VdmStateLoader::ownSystemDataset(m_dataFun, m_resultProp) >= 0))
        configureStateForGlobalResults(m_state, entityType, dataType);

    vis_Connect* c = connect();
    vis_State* source = m_state;
    // A node state of an element-to-node read, ended on every way out.
    std::unique_ptr<vis_State, void (*)(vis_State*)> nodeState(nullptr, vis_StateEnd);
    if (elementToNode) {
        nodeState.reset(makeNodeState(c, m_state));
        if (!nodeState)
            return failRead("Error loading state from dataset " + display);
        source = nodeState.get();
        // Counts and types are read again from the node state, because the entities are now nodes.
        vis_StateInq(source, &count, &entityType, &subType, &dataType);
    }

    std::int64_t total = 0;
    WqIntArray counts;
    if (!entityValueCounts(source, c, entities, entitiesAreUserIds, entityType, subType, total, counts))
        return failRead("Error reading result from dataset " + display + ". An entity does not exist.");
    const int n = counts.GetCount();
    // values is sized to the total; offsets is grown only when it is shorter than the entity
    // count.
    if (total > INT_MAX || !values.Alloc(static_cast<int>(total), -1, true) ||
        (offsets && offsets->GetCount() < n && !offsets->Alloc(n, -1, true)))
        return failRead("Error reading result from dataset " + display + ". Out of memory.");

    WqVectorArray coordinates;
    // For result kind 3 with m_displacementFromCoordinates set, the file holds positions, and the
    // X.N coordinates are subtracted below to get displacements.
    const bool fromCoordinates = m_displacementFromCoordinates && info->resultKind() == 3;
    if (fromCoordinates && !dataset("X.N").read(coordinates)) {
        kitErrorPending(nullptr);
        freeState();
        return false;
    }

    // Defined status is checked for formats that may lack values or when m_useDefinedStatus is
    // set, but not for kind 3.
    const bool checkDefined = (m_entitiesMayLackValues || m_useDefinedStatus) && info->resultKind() != 3;
    const bool bySection = wanted && entityType == 4;
    int most = 0, mostPoints = 0, mostSections = 0;
    vis_StateDataMax(source, &most, &mostPoints, &mostSections);
    std::vector<double> work;
    double* out = values.GetData();
    std::int64_t p = 0;
    for (int i = 0; i < n; ++i) {
        const int index = entityIndex(c, entities, i, entitiesAreUserIds, entityType, count);
        const int size = counts[i];
        if (offsets)
            (*offsets)[i] = static_cast<int>(p);
        bool undefined = false;
        // An element whose own section is missing, is of another kind, or has fewer sections than
        // the wanted index needs is undefined for this section.
        if (bySection) {
            const VdmResultSectionInfo* own = sections->elementSection(index - 1);
            undefined = !own || own->kind() != wanted->kind() || own->count() < wanted->index() + 1;
        }
        if (!undefined && checkDefined) {
            int status = 0;
            vis_StateDataStat(source, 1, &index, &status);
            undefined = status == 0;
        }
        if (undefined) {
            // Undefined entities keep their slot width, filled with DBL_MAX, so the offsets stay
            // valid.
            std::fill(out + p, out + p + size, DBL_MAX);
        } else if (size > 0) {
            int stored = 0, points = 0, sectionCount = 0;
            vis_StateDataNum(source, index, &stored, &points, &sectionCount);
            // When the stored count equals the slot, the values are written straight into the
            // output.
            if (stored == size) {
                vis_StateDatadv(source, 1, &index, out + p);
            } else {
                // The entity stores nothing (its count is the layout's): the kit may deliver
                // more than that, so through a buffer that holds any entity's delivery.
                try {
                    work.assign(static_cast<std::size_t>(std::max({most, stored, size})), 0.0);
                } catch (const std::bad_alloc&) {
                    return failRead("Error reading result from dataset " + display + ". Out of memory.");
                }
                vis_StateDatadv(source, 1, &index, work.data());
                std::copy(work.data(), work.data() + size, out + p);
            }
            // Example: a stored position (10, 2, 0) over the coordinate (9, 2, 0) becomes (1, 0,
            // 0). The index is one-based, so coordinates[index - 1] is the entity's own.
            if (fromCoordinates && size >= 3) {
                if (index > coordinates.GetCount())
                    return failRead("Error reading result from dataset " + display +
                                    ". The coordinates do not cover every entity.");
                const WqVector& x = coordinates[index - 1];
                out[p] -= x.x;
                out[p + 1] -= x.y;
                out[p + 2] -= x.z;
            }
        }
        p += size;
    }
    // A kit error on the state after the loop fails the whole read, not just one entity.
    const bool kitFailed = vsy_ObjectError(source) != 0;
    if (kitFailed)
        return failRead("Error reading result from dataset " + display);
    kitErrorPending(nullptr);
    // The node state is ended before freeState ends the element state it came from.
    nodeState.reset();
    freeState();
    return true;
}

bool VdmAccess::readNodeAveraged(const VdmResultInfo* info, WqRealArray& values)
{
    // Handles only results whose location() is 3, and only once a file is open with its loader.
    if (!info || info->location() != 3 || !m_stateLoader)
        return false;
    return m_stateLoader->readAtNodes(dataset(info->datasetName()), values);
}
