#pragma once
// The records of a parsed H3D fixture (format: README.md in this folder). The calls of
// h3dReader.h hand them to the callbacks in file order.
#include "platform/h3d/h3dReader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace h3dfixture {

// Where the values of a block stand in the file: from byte begin to byte end, starting on
// line line. The open checks every value, but the library does not hold the values of
// positions, elements and data blocks: a model block keeps those it checked only until it
// is handed over once, a data block none; every other read takes them from the file again.
// So the library holds its file's records, not its values, as the real one does.
struct Span
{
    std::int64_t begin = 0;
    std::int64_t end = 0;
    int line = 0;
};

struct Model
{
    std::string name;
    int id = 0;
    int kind = 0;
    int second = 0;
};

struct Assembly
{
    std::string name;
    int id = 0;
    int parent = 0;
};

struct Component
{
    std::string name;
    int id = 0;
    int pool = 0;
    int assembly = 0;
};

struct System
{
    int id = 0;
    int type = 0;
    float origin[3] = {};
    float axes[9] = {};
};

struct PositionPool
{
    int id = 0;
    int nameId = 0;
    std::vector<int> ids;
};

// A block of a remeshed simulation names it (simIndex >= 0); the base model's have -1.
struct Positions
{
    int pool = 0;
    int nameId = 0;
    int step = 0;
    int simIndex = -1;
    int subcaseId = 0;
    int count = 0;
    bool withIds = false;
    bool withSystems = false;
    Span span;
    bool held = false; // the values below are held (else they are read from span)
    std::vector<float> x, y, z;
    std::vector<int> ids;     // empty: none
    std::vector<int> systems; // empty: none
};

enum ElementKind { FIXED, VARIABLE, MIXED, MIXED_VARIABLE, LIST };

struct Elements
{
    ElementKind kind = FIXED;
    int pool = 0;
    int nameId = 0;
    int step = 0;
    int positions = 0;
    int simIndex = -1;
    int subcaseId = 0;
    int config = 0;
    int component = 0;
    int count = 0;
    int nodesPerElement = 0;
    bool withIds = false;
    Span span;
    bool held = false; // the values below are held (else they are read from span)
    std::vector<int> ids;
    std::vector<int> nodeCounts;
    std::vector<int> configs, components, corners, extras;
    std::vector<int> nodeIds;
};

struct Members
{
    int pool = 0;
    int type = 0;
    int range = 0;
    std::vector<int> ids;
};

struct EntitySet
{
    std::string name;
    int id = 0;
    std::vector<Members> members;
};

struct ResultInfo
{
    std::string name;
    int kind = 0;
    std::vector<int> values; // (first, pool, second) triples
};

struct Datatype
{
    int id = 0;
    std::string name;
    std::string text;
    int type = 0;
    int location = 0;
};

struct Layers
{
    int datatype = 0;
    int pool = 0;
    std::vector<int> nameIds;
    int corner = 0;
    int fourth = 0;
    float fifth = 0;
};

struct Subcase
{
    std::string name;
    int id = 0;
    int type = 1;
    int nodalType = 0;
    std::vector<int> datatypes;
};

struct Simulation
{
    int index = 0;
    int subcase = 0;
    std::string name;
    float value = 0;
    int remesh = 0;
    int eroded = 0;
};

// A value block of a dataset info.
struct DataBlock
{
    int pool = 0;
    int count = 0;
    int columns = 1;
    int rows = 1;
    bool withIds = false;
    bool complex = false;
    bool systems = false;
    Span span; // the values below are read from it for each delivery
    std::vector<int> ids;
    std::vector<float> first;
    std::vector<float> second;      // empty: none
    std::vector<int> systemIds;     // empty: none
    std::vector<int> systemFlags;   // empty: none
};

struct DatasetInfo
{
    H3DDatasetInfoRecord record = {};
    std::vector<DataBlock> blocks;
};

struct Eroded
{
    int simIndex = 0;
    int subcaseId = 0;
    int pool = 0;
    std::vector<int> ids;
};

struct FlexKind
{
    int kind = 0;
    int extra = 0;
    std::vector<int> ids;      // entity ids (elements for kind 59)
    std::vector<float> values; // per entity, the kind's width each
    int width = 1;
};

struct Flexbody
{
    int id = 0;
    int second = 0;
    float value1 = 0, value2 = 0;
    std::vector<FlexKind> kinds;
};

struct Group
{
    int prop = 0;
    int pool = 0;
    std::vector<int> ids;
};

// A property (shell or solid) or material entry; blocks keep file order.
struct PropEntry
{
    int id = 0;
    int nameId = 0;
    std::vector<int> ints;
    std::vector<float> reals;
};

struct PropBlock
{
    std::vector<PropEntry> entries;
    std::vector<Group> groups;
};

enum { PROP_SHELL, PROP_SOLID, MAT_1, MAT_2, MAT_8, MAT_9, PROP_KINDS };

} // namespace h3dfixture

struct H3DFixture
{
    H3DFixture() = default;
    H3DFixture(const H3DFixture&) = delete;
    H3DFixture& operator=(const H3DFixture&) = delete;
    ~H3DFixture()
    {
        if (file)
            std::fclose(file);
    }

    std::string path;
    std::FILE* file = nullptr; // open while the fixture is: block values are read from it
    std::vector<std::string> strings; // name id k is strings[k - 1]
    bool hasFileInfo = false;
    std::string creator;
    std::string source;
    float version = 0;
    int numModels = -1; // -1: the number of models given
    int modelValue = 0;
    int modelToRead = 0;
    std::vector<h3dfixture::Model> models;
    std::vector<h3dfixture::Assembly> assemblies;
    std::vector<h3dfixture::Component> components;
    std::vector<h3dfixture::System> systems;
    std::vector<h3dfixture::PositionPool> positionPools;
    std::vector<std::pair<int, int>> elementPools; // (pool id, name id)
    std::vector<h3dfixture::Positions> positions;
    std::vector<h3dfixture::Elements> elements;
    std::vector<h3dfixture::EntitySet> entitySets;
    std::vector<h3dfixture::ResultInfo> resultInfos;
    std::vector<h3dfixture::Datatype> datatypes;
    std::vector<h3dfixture::Layers> layers;
    std::vector<h3dfixture::Subcase> subcases;
    std::vector<h3dfixture::Simulation> simulations;
    std::vector<h3dfixture::DatasetInfo> datasetInfos;
    std::vector<h3dfixture::Eroded> eroded;
    std::vector<h3dfixture::Flexbody> flexbodies;
    std::vector<h3dfixture::PropBlock> props[h3dfixture::PROP_KINDS];
    H3DReaderFunctionTable table = {};
};

namespace h3dfixture {

// Parses the bytes of a fixture; false with the message text when the file is not one or
// holds a fault.
bool parse(const std::string& path, const std::string& bytes, H3DFixture& fixture, std::string& message);
// The same over the fixture's open file of size bytes, read window by window.
bool parse(const std::string& path, H3DFixture& fixture, std::int64_t size, std::string& message);
// The values per entry of each material kind.
int materialWidth(int kind);
// The values of a block that are not held, read again from the fixture's file into the
// block's arrays; false with the message text when the file no longer holds them.
bool readValues(H3DFixture& fixture, Positions& block, std::string& message);
bool readValues(H3DFixture& fixture, Elements& block, std::string& message);
bool readValues(H3DFixture& fixture, DataBlock& block, std::string& message);
// Frees the values of a block (its record stays).
void dropValues(Positions& block);
void dropValues(Elements& block);
void dropValues(DataBlock& block);

} // namespace h3dfixture
