// The calls of the H3D reader library over a parsed fixture: each read hands the fixture's
// records of its kind to the installed callback, in file order.
#include "platform/h3d/h3dReader.h"

#include "platform/h3d/h3dFixture_p.h"
#include "platform/os/qpFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace {

using namespace h3dfixture;

// Passes text to the message callback when one is set. With no callback the message is dropped, so
// callers may call this whether or not a callback was given.
void say(H3DHandle* handle, H3DMessageFun message, const std::string& text)
{
    if (message)
        message(handle, text.c_str());
}

// Opens the file: a fixture's file is left open in kept, with its size, for the parser to
// read it window by window and the values of its blocks to be read again later; the first
// bytes of any other file are left in head for the parser to name what it is. False with
// the reason when the file cannot be read.
bool openFile(const char* fileName, std::string& head, std::string& problem, std::FILE*& kept, std::int64_t& size)
{
    std::FILE* file = qplatform::openFileUtf8(fileName, "rb");
    if (!file) {
        // The platform layer supplies the reason for a failed open; an empty reason falls back to
        // "cannot be opened".
        const std::string why = qplatform::fileReadProblemUtf8(fileName);
        problem = std::string(fileName) + ": " + (why.empty() ? "cannot be opened" : why);
        return false;
    }
    // Unbuffered: the reads are large, and a block's values read again later must come from
    // the file as it is then, not from a buffer of an earlier read.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // The first line tells a fixture; anything else is not read further.
    char bytes[64];
    // Up to 64 bytes are read. A short file gives a smaller n, and a failed read gives 0, which
    // the check below treats as not a fixture.
    const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
    const std::size_t m = std::strlen(H3D_FIXTURE_MAGIC);
    // n must exceed the magic's length, not merely equal it. With the 19-character magic, a file
    // of exactly those 19 bytes is closed and handed to the parser through head instead of being
    // kept.
    if (n <= m || std::memcmp(bytes, H3D_FIXTURE_MAGIC, m) != 0) {
        std::fclose(file);
        // head gets only the bytes actually read, at most 64.
        head.assign(bytes, n);
        return true; // the parser names what it is
    }
    // The size comes from seeking to the end; a failed seek or ftell gives -1 and the read error
    // below. The file position is left at the end here.
    const long end = std::fseek(file, 0, SEEK_END) == 0 ? std::ftell(file) : -1;
    if (end < 0) {
        std::fclose(file);
        problem = std::string(fileName) + ": read error";
        return false;
    }
    // Only sizes up to INT32_MAX are kept; a larger fixture is closed and refused with a message.
    if (end > INT32_MAX) {
        std::fclose(file);
        problem = std::string(fileName) + ": a fixture is at most 2147483647 bytes long";
        return false;
    }
    // The file stays open and the caller takes it over; Hyper3DImportOpen stores it in the
    // fixture.
    kept = file;
    size = end;
    return true;
}

const H3DReaderFunctionTable* tableOf(H3DHandle* handle)
{
    // Null when there is no handle or no fixture. H3DCallbackAt dereferences its table, so its
    // callers reach it only after valid has held.
    return handle && handle->fixture ? &handle->fixture->table : nullptr;
}

// The values of a block for one delivery: those it holds, else a copy of its record with
// the values read from the file (false after a message when that fails).
template <class Block>
bool withValues(H3DHandle* handle, const Block& block, Block& copy, const Block*& use)
{
    // use starts at the block itself, so a block whose values are held in memory is delivered as
    // it is, without a copy.
    use = &block;
    if (block.held)
        return true;
    // A block that is not held is copied and its values are read into the copy, leaving the
    // fixture's record without values. The copy lives in the caller's frame and must outlive the
    // callback.
    copy = block;
    std::string problem;
    // On a failed read the message goes out and false is returned, and the caller stops without
    // delivering the block.
    if (!readValues(*handle->fixture, copy, problem)) {
        say(handle, handle->message, problem);
        return false;
    }
    use = &copy;
    return true;
}

// Builds the callback's view of a Positions record. Its pointers point into p's vectors, so p must
// stay alive and unchanged during the callback. Empty ids or systems become null, which the header
// reads as positions 1, 2, ... and as global systems.
H3DPositionBlock positionBlock(const Positions& p)
{
    H3DPositionBlock b = {};
    b.poolId = p.pool;
    b.nameId = p.nameId;
    b.step = p.step;
    b.count = p.count;
    b.x = p.x.data();
    b.y = p.y.data();
    b.z = p.z.data();
    b.ids = p.ids.empty() ? nullptr : p.ids.data();
    b.systems = p.systems.empty() ? nullptr : p.systems.data();
    return b;
}

// Serves both the base read and the remeshed read. A simIndex of -1 selects blocks whose simIndex
// is -1 and ignores subcaseId. A simIndex of 0 or more must match both simIndex and subcaseId.
// Example: (-1, 0) delivers every base block, whatever its subcaseId.
bool deliverPositions(H3DHandle* handle, int simIndex, int subcaseId)
{
    // The callback is fetched once. Without it every block is passed over, no values are read from
    // the file, and the read returns true.
    const auto fun = H3DCallbackAt<H3D_CB_ADDPOSITIONS>(tableOf(handle));
    for (Positions& p : handle->fixture->positions) {
        if (p.simIndex != simIndex || (simIndex >= 0 && p.subcaseId != subcaseId) || !fun)
            continue;
        Positions copy;
        const Positions* values = nullptr;
        if (!withValues(handle, p, copy, values))
            return false;
        // values points either to p or to the local copy, and both outlive the call below.
        const H3DPositionBlock b = positionBlock(*values);
        const bool more = fun(handle, &b);
        // The values checked at the open are handed over once.
        if (p.held)
            dropValues(p);
        // The callback's false ends the loop only after held values were dropped, so a stopped
        // read still hands them over just once.
        if (!more)
            return false;
    }
    return true;
}

// Selects blocks as deliverPositions does. Each block's kind picks one of five callbacks. A block
// whose callback is not installed is skipped before any of its values are read.
bool deliverElements(H3DHandle* handle, int simIndex, int subcaseId)
{
    const H3DReaderFunctionTable* table = tableOf(handle);
    for (Elements& block : handle->fixture->elements) {
        if (block.simIndex != simIndex || (simIndex >= 0 && block.subcaseId != subcaseId))
            continue;
        H3D_AddElementsFun fun = nullptr;
        // A kind outside the five cases leaves fun null, so the block is skipped.
        switch (block.kind) {
        case FIXED: fun = H3DCallbackAt<H3D_CB_ADDELEMENTS>(table); break;
        case VARIABLE: fun = H3DCallbackAt<H3D_CB_ADDELEMENTSVAR>(table); break;
        case MIXED: fun = H3DCallbackAt<H3D_CB_ADDELEMENTSMIXED>(table); break;
        case MIXED_VARIABLE: fun = H3DCallbackAt<H3D_CB_ADDELEMENTSMIXEDVAR>(table); break;
        case LIST: fun = H3DCallbackAt<H3D_CB_ADDELEMENTSLIST>(table); break;
        }
        if (!fun)
            continue;
        Elements copy;
        const Elements* values = nullptr;
        if (!withValues(handle, block, copy, values))
            return false;
        const Elements& e = *values;
        // Fields that the block's kind does not use stay zero or null. A callback should read only
        // the fields its kind fills.
        H3DElementBlock b = {};
        b.poolId = e.pool;
        b.nameId = e.nameId;
        b.step = e.step;
        b.positionPoolId = e.positions;
        b.count = e.count;
        b.ids = e.ids.empty() ? nullptr : e.ids.data();
        b.config = e.config;
        b.component = e.component;
        b.nodesPerElement = e.nodesPerElement;
        b.nodeCounts = e.nodeCounts.empty() ? nullptr : e.nodeCounts.data();
        b.configs = e.configs.empty() ? nullptr : e.configs.data();
        b.components = e.components.empty() ? nullptr : e.components.data();
        b.corners = e.corners.empty() ? nullptr : e.corners.data();
        b.extras = e.extras.empty() ? nullptr : e.extras.data();
        // The packed node-id count is passed as 64-bit because it sums the nodes of every element
        // in the block.
        b.numNodeIds = static_cast<std::int64_t>(e.nodeIds.size());
        b.nodeIds = e.nodeIds.data();
        const bool more = fun(handle, &b);
        // The values checked at the open are handed over once.
        if (block.held)
            dropValues(block);
        if (!more)
            return false;
    }
    return true;
}

// Guards the public reads. A null handle, or a handle without a fixture, makes them return false
// without a message.
bool valid(H3DHandle* handle)
{
    return handle && handle->fixture;
}

const std::vector<PropBlock>* propBlocks(H3DHandle* handle, int kind)
{
    // kind indexes the fixture's props directly; callers pass the PROP_ and MAT_ slots.
    return valid(handle) ? &handle->fixture->props[kind] : nullptr;
}

bool countBlocks(H3DHandle* handle, int kind, int* count)
{
    // False when the handle or count is missing. Otherwise count gets the number of blocks of that
    // kind, 0 when there are none.
    const auto* blocks = propBlocks(handle, kind);
    if (!blocks || !count)
        return false;
    *count = static_cast<int>(blocks->size());
    return true;
}

const PropBlock* blockAt(H3DHandle* handle, int kind, int block)
{
    const auto* blocks = propBlocks(handle, kind);
    // Null for any block index outside 0 .. size-1, so an out-of-range index makes the count and
    // read calls return false.
    if (!blocks || block < 0 || block >= static_cast<int>(blocks->size()))
        return nullptr;
    return &(*blocks)[block];
}

bool countEntries(H3DHandle* handle, int kind, int block, int* count, int* groups, std::int64_t* groupIds)
{
    const PropBlock* b = blockAt(handle, kind, block);
    if (!b || !count)
        return false;
    *count = static_cast<int>(b->entries.size());
    // groups and groupIds are optional. groupIds sums the ids of all groups: groups of 3 and 5
    // elements give 8, the room the read needs in maxGroupIds to copy both.
    if (groups)
        *groups = static_cast<int>(b->groups.size());
    if (groupIds) {
        std::int64_t n = 0;
        for (const Group& g : b->groups)
            n += static_cast<std::int64_t>(g.ids.size());
        *groupIds = n;
    }
    return true;
}

// Copies a property block into the caller's arrays (sized by the counts asked before).
template <class Out>
bool readProps(H3DHandle* handle, int kind, int block, Out* out, int ni, int nr)
{
    // Entries are copied in order without bounds checks, so the caller's arrays must hold the
    // count from countEntries. Entry i's ints go to ints[i*ni] onward: with ni 4, entry 2 fills
    // ints[8..11]. The reals follow the same layout with nr.
    const PropBlock* b = blockAt(handle, kind, block);
    if (!b || !out)
        return false;
    for (std::size_t i = 0; i < b->entries.size(); ++i) {
        const PropEntry& e = b->entries[i];
        out->ids[i] = e.id;
        out->nameIds[i] = e.nameId;
        for (int j = 0; j < ni; ++j)
            out->ints[i * ni + j] = e.ints[j];
        for (int j = 0; j < nr; ++j)
            out->reals[i * nr + j] = e.reals[j];
    }
    // Groups are copied whole, in order, until the next one would pass maxGroups or maxGroupIds.
    // That group and all after it are left out, and numGroups says how many came. Example:
    // maxGroupIds 10 with groups of 6 and 5 ids copies only the first, so numGroups is 1.
    out->numGroups = 0;
    std::int64_t at = 0;
    for (const Group& g : b->groups) {
        if (out->numGroups >= out->maxGroups || at + static_cast<std::int64_t>(g.ids.size()) > out->maxGroupIds)
            break;
        out->groupProps[out->numGroups] = g.prop;
        out->groupPools[out->numGroups] = g.pool;
        out->groupCounts[out->numGroups] = static_cast<int>(g.ids.size());
        for (int id : g.ids)
            out->groupIds[at++] = id;
        ++out->numGroups;
    }
    return true;
}

bool readMaterials(H3DHandle* handle, int slot, int kind, int block, H3DMaterialBlock* out)
{
    // slot picks the fixture's blocks, and kind sets the number of reals per entry through
    // materialWidth. Only ids, names and reals are written, as H3DMaterialBlock has no other
    // arrays.
    const PropBlock* b = blockAt(handle, slot, block);
    if (!b || !out)
        return false;
    const int width = materialWidth(kind);
    // Entry i's reals start at reals[i*width]: with a width of 12, entry 2 starts at index 24.
    for (std::size_t i = 0; i < b->entries.size(); ++i) {
        out->ids[i] = b->entries[i].id;
        out->nameIds[i] = b->entries[i].nameId;
        for (int j = 0; j < width; ++j)
            out->reals[i * width + j] = b->entries[i].reals[j];
    }
    return true;
}

} // namespace

H3DHandle* Hyper3DImportOpen(const char* fileName, int, H3DMessageFun message)
{
    // The flags argument is not used. A null name becomes empty, so the messages below can still
    // print it.
    if (!fileName)
        fileName = "";
    // Only bad_alloc is caught; an allocation failure during the open or the parse becomes a
    // message and a null handle.
    try {
        std::string head, problem;
        std::FILE* file = nullptr;
        std::int64_t size = 0;
        if (!openFile(fileName, head, problem, file, size)) {
            // Messages during the open pass a null handle, since none exists yet.
            say(nullptr, message, problem);
            return nullptr;
        }
        H3DFixture* fixture = new H3DFixture;
        fixture->file = file;
        fixture->path = fileName;
        // A kept file is parsed from disk using its size. Any other file is judged from its head
        // bytes alone. Either parse may refuse and leave its reason in problem.
        if (file ? !parse(fileName, *fixture, size, problem) : !parse(fileName, head, *fixture, problem)) {
            // The fixture is deleted before the message, and no handle is made.
            delete fixture;
            say(nullptr, message, problem);
            return nullptr;
        }
        // The braces value-initialise the handle, so user, destination and version start zero or
        // null until the caller or Hyper3DReadFileInfo sets them.
        H3DHandle* handle = new H3DHandle{};
        handle->message = message;
        handle->fixture = fixture;
        return handle;
    } catch (const std::bad_alloc&) {
        say(nullptr, message, std::string(fileName) + ": out of memory");
        return nullptr;
    }
}

void Hyper3DImportClose(H3DHandle* handle)
{
    // A null handle is ignored. Otherwise the fixture is deleted, and with it the function table
    // it holds, so neither the handle nor that table may be used afterwards.
    if (!handle)
        return;
    delete handle->fixture;
    delete handle;
}

bool CreateH3DReaderFunctionTable(H3DHandle* handle, H3DReaderFunctionTable** table)
{
    // The table is the fixture's own member, not a new allocation. Installing through it changes
    // what later reads call, and it needs no release.
    if (!valid(handle) || !table)
        return false;
    *table = &handle->fixture->table;
    return true;
}

const char* Hyper3DLookupString(H3DHandle* handle, int nameId)
{
    // Name ids count from 1, and id n is strings[n-1]. With three strings, ids 1..3 give text, and
    // 0 or 4 give null. The text stays valid while the handle is open.
    if (!valid(handle) || nameId < 1 || nameId > static_cast<int>(handle->fixture->strings.size()))
        return nullptr;
    return handle->fixture->strings[nameId - 1].c_str();
}

bool Hyper3DReadFileInfo(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const H3DFixture& f = *handle->fixture;
    // The version is stored even when no callback is installed.
    handle->version = f.version;
    // A negative numModels is replaced by the number of model records: -1 with two models reports
    // 2.
    const int models = f.numModels >= 0 ? f.numModels : static_cast<int>(f.models.size());
    const auto fun = H3DCallbackAt<H3D_CB_SETFILEINFO>(&f.table);
    // True when nothing is installed; otherwise the callback's answer.
    return !fun || fun(handle, f.creator.c_str(), f.source.c_str(), models, f.modelValue);
}

bool Hyper3DReadModels(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDMODEL>(&handle->fixture->table);
    // Every model goes out, whatever Hyper3DSetModelToRead chose.
    for (const Model& m : handle->fixture->models)
        if (fun && !fun(handle, m.name.c_str(), m.id, m.kind, m.second))
            return false;
    return true;
}

bool Hyper3DSetModelToRead(H3DHandle* handle, int modelId)
{
    if (!valid(handle))
        return false;
    // This only records the choice in the fixture; the position and element reads in this file do
    // not consult it.
    for (const Model& m : handle->fixture->models)
        if (m.id == modelId) {
            handle->fixture->modelToRead = modelId;
            return true;
        }
    // The failure message goes through the handle's message callback.
    say(handle, handle->message, "model " + std::to_string(modelId) + " is not in the file");
    return false;
}

bool Hyper3DReadAssemblies(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDASSEMBLY>(&handle->fixture->table);
    // Records go out in fixture order, each parent id as stored.
    for (const Assembly& a : handle->fixture->assemblies)
        if (fun && !fun(handle, a.name.c_str(), a.id, a.parent))
            return false;
    return true;
}

bool Hyper3DReadComponents(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDCOMPONENT>(&handle->fixture->table);
    // Components go out in fixture order with their pool and assembly ids as stored.
    for (const Component& c : handle->fixture->components)
        if (fun && !fun(handle, c.name.c_str(), c.id, c.pool, c.assembly))
            return false;
    return true;
}

bool Hyper3DReadSystems(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDSYSTEM>(&handle->fixture->table);
    // origin and axes point into the fixture's record and are valid only during the call.
    for (const System& s : handle->fixture->systems)
        if (fun && !fun(handle, s.id, s.type, s.origin, s.axes))
            return false;
    return true;
}

bool Hyper3DReadPositionPools(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDPOSITIONPOOL>(&handle->fixture->table);
    // The count handed with ids is the vector's size, so an empty pool passes 0 with its data
    // pointer.
    for (const PositionPool& p : handle->fixture->positionPools)
        if (fun && !fun(handle, p.id, p.nameId, static_cast<int>(p.ids.size()), p.ids.data()))
            return false;
    return true;
}

bool Hyper3DReadPositions(H3DHandle* handle)
{
    // simIndex -1 picks the base model; the subcase is not compared.
    return valid(handle) && deliverPositions(handle, -1, 0);
}

bool Hyper3DReadElements(H3DHandle* handle)
{
    return valid(handle) && deliverElements(handle, -1, 0);
}

bool Hyper3DReadPositionsR(H3DHandle* handle, int simIndex, int subcaseId)
{
    // A negative simIndex is refused here, so the remeshed reads never deliver base-model blocks.
    return valid(handle) && simIndex >= 0 && deliverPositions(handle, simIndex, subcaseId);
}

bool Hyper3DReadElementsR(H3DHandle* handle, int simIndex, int subcaseId)
{
    return valid(handle) && simIndex >= 0 && deliverElements(handle, simIndex, subcaseId);
}

bool Hyper3DReadResults(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto info = H3DCallbackAt<H3D_CB_SETRESULTINFO>(&handle->fixture->table);
    const auto values = H3DCallbackAt<H3D_CB_SETRESULTINFOVALUES>(&handle->fixture->table);
    for (const ResultInfo& r : handle->fixture->resultInfos) {
        // Each result info holds its values as flat triples, and n counts whole triples only. With
        // 7 values n is 2, giving triples at indices 0..2 and 3..5, and the seventh value is not
        // delivered.
        const int n = static_cast<int>(r.values.size() / 3);
        // The info call precedes its values. Without an info callback, the values still go out;
        // without a values callback, the loop below does nothing.
        if (info && !info(handle, r.name.c_str(), r.kind, n))
            return false;
        for (int i = 0; values && i < n; ++i)
            if (!values(handle, r.values[3 * i], r.values[3 * i + 1], r.values[3 * i + 2]))
                return false;
    }
    return true;
}

bool Hyper3DReadEntitySets(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto set = H3DCallbackAt<H3D_CB_ADDENTITYSET>(&handle->fixture->table);
    const auto members = H3DCallbackAt<H3D_CB_ADDENTITYSETMEMBERS>(&handle->fixture->table);
    for (const EntitySet& e : handle->fixture->entitySets) {
        // Each set's members follow the set itself, so a callback can attach them to the set
        // announced last.
        if (set && !set(handle, e.name.c_str(), e.id))
            return false;
        for (const Members& m : e.members)
            if (members && !members(handle, m.pool, m.type, static_cast<int>(m.ids.size()), m.ids.data(), m.range))
                return false;
    }
    return true;
}

// The three trailing arguments are ignored, and every flexbody is delivered.
bool Hyper3DReadFlexbodyCount(H3DHandle* handle, int, int, void*)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDFLEXBODIES>(&handle->fixture->table);
    for (const Flexbody& f : handle->fixture->flexbodies) {
        // These arrays are built per body and freed after the callback, so the record's pointers
        // hold only during that call.
        std::vector<int> kinds, counts, extras;
        for (const FlexKind& k : f.kinds) {
            kinds.push_back(k.kind);
            // A kind's entity count is its number of values divided by its width: 30 values of
            // width 3 give 10.
            counts.push_back(static_cast<int>(k.values.size() / k.width));
            extras.push_back(k.extra);
        }
        H3DFlexbodyRecord r = {f.id, f.second, f.value1, f.value2, static_cast<int>(kinds.size()),
                               kinds.data(), counts.data(), extras.data()};
        if (fun && !fun(handle, &r))
            return false;
    }
    return true;
}

bool Hyper3DReadDatatypes(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const H3DFixture& f = *handle->fixture;
    const auto fun = H3DCallbackAt<H3D_CB_ADDDATATYPE>(&f.table);
    const auto layers = H3DCallbackAt<H3D_CB_ADDLAYERS>(&f.table);
    for (const Datatype& d : f.datatypes) {
        // A datatype's layer lists are counted first so the record can announce numLayerLists, and
        // then those lists follow it in fixture order.
        int lists = 0;
        for (const Layers& l : f.layers)
            lists += l.datatype == d.id ? 1 : 0;
        H3DDatatypeRecord r = {d.id, d.name.c_str(), d.text.c_str(), d.type, d.location, lists};
        if (fun && !fun(handle, &r))
            return false;
        for (const Layers& l : f.layers) {
            if (l.datatype != d.id)
                continue;
            // corner is narrowed to char for the record.
            H3DLayersRecord lr = {l.datatype, l.pool, static_cast<int>(l.nameIds.size()), l.nameIds.data(),
                                  static_cast<char>(l.corner), l.fourth, l.fifth};
            if (layers && !layers(handle, &lr))
                return false;
        }
    }
    return true;
}

bool Hyper3DReadSubcases(H3DHandle* handle)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDSUBCASE>(&handle->fixture->table);
    for (const Subcase& s : handle->fixture->subcases) {
        H3DSubcaseRecord r = {s.name.c_str(), s.id, s.type, s.nodalType, static_cast<int>(s.datatypes.size()),
                              s.datatypes.data()};
        if (fun && !fun(handle, &r))
            return false;
    }
    return true;
}

bool Hyper3DReadSimulations(H3DHandle* handle, int subcaseId)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDSIMULATION>(&handle->fixture->table);
    for (const Simulation& s : handle->fixture->simulations) {
        // Only the simulations of the given subcase go out.
        if (s.subcase != subcaseId)
            continue;
        H3DSimulationRecord r = {s.index, s.subcase, s.name.c_str(), s.value, s.remesh, s.eroded};
        if (fun && !fun(handle, &r))
            return false;
    }
    return true;
}

bool Hyper3DReadDatasets(H3DHandle* handle, int simIndex, int subcaseId)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDDATASETINFO>(&handle->fixture->table);
    for (const DatasetInfo& d : handle->fixture->datasetInfos)
        if (d.record.simIndex == simIndex && d.record.subcaseId == subcaseId && fun && !fun(handle, &d.record))
            return false;
    return true;
}

bool Hyper3DReadErodedElements(H3DHandle* handle, int simIndex, int subcaseId)
{
    if (!valid(handle))
        return false;
    const auto fun = H3DCallbackAt<H3D_CB_ADDERODEDELEMENTS>(&handle->fixture->table);
    for (const Eroded& e : handle->fixture->eroded)
        if (e.simIndex == simIndex && e.subcaseId == subcaseId && fun &&
            !fun(handle, e.pool, static_cast<int>(e.ids.size()), e.ids.data()))
            return false;
    return true;
}

bool Hyper3DReadDatasetData(H3DHandle* handle, int h1, int h2, int h3, void* destination)
{
    if (!valid(handle))
        return false;
    const auto& infos = handle->fixture->datasetInfos;
    // h1 is a 1-based index into the dataset infos, and h2 and h3 must equal that info's second
    // and third handle values. For example, (2, h2, h3) checks infos[1]. Any mismatch is refused
    // with a message.
    if (h1 < 1 || h1 > static_cast<int>(infos.size()) || infos[h1 - 1].record.handle[1] != h2 ||
        infos[h1 - 1].record.handle[2] != h3) {
        say(handle, handle->message, "no dataset info with the handle (" + std::to_string(h1) + ", " +
                                         std::to_string(h2) + ", " + std::to_string(h3) + ")");
        return false;
    }
    // The destination is stored before the callback check, so it is set even when no data callback
    // is installed.
    handle->destination = destination;
    const auto fun = H3DCallbackAt<H3D_CB_SETDATASETDATA>(&handle->fixture->table);
    if (!fun)
        return true;
    for (const DataBlock& block : infos[h1 - 1].blocks) {
        // Each data block is copied and its values are read into the copy, so the fixture keeps no
        // values. A failed read stops the delivery with a message.
        DataBlock b = block;
        std::string problem;
        if (!readValues(*handle->fixture, b, problem)) {
            say(handle, handle->message, problem);
            return false;
        }
        H3DDataBlock d = {b.pool,
                          b.count,
                          b.ids.empty() ? nullptr : b.ids.data(),
                          b.columns,
                          b.rows,
                          b.first.data(),
                          b.second.empty() ? nullptr : b.second.data(),
                          b.systemIds.empty() ? nullptr : b.systemIds.data(),
                          b.systemFlags.empty() ? nullptr : b.systemFlags.data()};
        if (!fun(handle, &d))
            return false;
    }
    return true;
}

namespace {

// Finds the first body with the id, then that body's first kind with the given kind. Null when
// either is absent or the handle is not valid.
const FlexKind* flexKind(H3DHandle* handle, int bodyId, int kind)
{
    if (!valid(handle))
        return nullptr;
    for (const Flexbody& f : handle->fixture->flexbodies)
        if (f.id == bodyId)
            for (const FlexKind& k : f.kinds)
                if (k.kind == kind)
                    return &k;
    return nullptr;
}

} // namespace

bool Hyper3DReadFlexbodyEntityCount(H3DHandle* handle, int bodyId, int kind, int* count)
{
    const FlexKind* k = flexKind(handle, bodyId, kind);
    if (!k || !count)
        return false;
    *count = static_cast<int>(k->values.size() / k->width);
    return true;
}

// The simIndex argument is ignored. A kind's values go out as one block: n entities, one row each,
// width columns, pool 0, with no complex part and no systems.
bool Hyper3DReadFlexDataType(H3DHandle* handle, int bodyId, int kind, int, void* destination)
{
    const FlexKind* k = flexKind(handle, bodyId, kind);
    if (!k)
        return false;
    // The destination is stored even when no flex-data callback is installed.
    handle->destination = destination;
    const auto fun = H3DCallbackAt<H3D_CB_SETFLEXDATA>(&handle->fixture->table);
    const int n = static_cast<int>(k->values.size() / k->width);
    H3DDataBlock d = {0, n, k->ids.empty() ? nullptr : k->ids.data(), k->width, 1, k->values.data(),
                      nullptr, nullptr, nullptr};
    return !fun || fun(handle, &d);
}

bool Hyper3DReadFlexbodyEntityIDs(H3DHandle* handle, int bodyId, int kind, int count, int* ids)
{
    const FlexKind* k = flexKind(handle, bodyId, kind);
    if (!k || !ids || count < 0)
        return false;
    // At most count ids are copied, and never more than the kind holds. Slots past those keep what
    // the caller left in them.
    for (int i = 0; i < count && i < static_cast<int>(k->ids.size()); ++i)
        ids[i] = k->ids[i];
    return true;
}

bool Hyper3DCountPropShellBlocks(H3DHandle* handle, int* count)
{
    return countBlocks(handle, PROP_SHELL, count);
}

bool Hyper3DCountPropShells(H3DHandle* handle, int block, int* count, int* groups, std::int64_t* groupIds)
{
    return countEntries(handle, PROP_SHELL, block, count, groups, groupIds);
}

bool Hyper3DReadPropShellBlock(H3DHandle* handle, int block, H3DPropShellBlock* out)
{
    // Shell entries carry 4 ints and 6 reals each.
    return readProps(handle, PROP_SHELL, block, out, 4, 6);
}

bool Hyper3DCountPropSolidBlocks(H3DHandle* handle, int* count)
{
    return countBlocks(handle, PROP_SOLID, count);
}

bool Hyper3DCountPropSolids(H3DHandle* handle, int block, int* count, int* groups, std::int64_t* groupIds)
{
    return countEntries(handle, PROP_SOLID, block, count, groups, groupIds);
}

bool Hyper3DReadPropSolidBlock(H3DHandle* handle, int block, H3DPropSolidBlock* out)
{
    // Solid entries carry 1 int and 1 real each.
    return readProps(handle, PROP_SOLID, block, out, 1, 1);
}

// Defines the three material calls of kind K on its slot. The entry count asks for no groups,
// since material blocks have none.
#define H3D_MATERIAL_CALLS(K, SLOT)                                                            \
    bool Hyper3DCountMaterial##K##Blocks(H3DHandle* handle, int* count)                          \
    {                                                                                          \
        return countBlocks(handle, SLOT, count);                                               \
    }                                                                                          \
    bool Hyper3DCountMaterial##K##s(H3DHandle* handle, int block, int* count)                    \
    {                                                                                          \
        return countEntries(handle, SLOT, block, count, nullptr, nullptr);                     \
    }                                                                                          \
    bool Hyper3DReadMaterial##K##Block(H3DHandle* handle, int block, H3DMaterialBlock* out)      \
    {                                                                                          \
        return readMaterials(handle, SLOT, K, block, out);                                     \
    }
// One set of calls for each of kinds 1, 2, 8 and 9, each in its own slot.
H3D_MATERIAL_CALLS(1, MAT_1)
H3D_MATERIAL_CALLS(2, MAT_2)
H3D_MATERIAL_CALLS(8, MAT_8)
H3D_MATERIAL_CALLS(9, MAT_9)
#undef H3D_MATERIAL_CALLS
