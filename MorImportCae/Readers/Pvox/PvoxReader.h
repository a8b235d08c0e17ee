#pragma once
// Pvox surface geometries (".pvox", versions 1, 3 and 4): parts of vertices and primitives
// (points, lines, triangles or quadrilaterals) with one colour each. Beside the file, an optional
// ".pvxr" file holds one scalar per part or per vertex, and an optional ".json" file a tree of
// named nodes that names the parts. The model is one geometry, one state and at most one result.
#include "LibCore/gznLogManager.h"
#include "LibUnstructGrid/reader/QelRContainers.h"
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/base/WqString.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

namespace pvoxjson {
struct Value;
}

class PvoxReader : public WqFEMReader
{
public:
    struct PvoxPart
    {
        int32_t id = -1;
        int32_t index = 0;
        uint32_t color = 0;
        int32_t vertexCount = 0;
        int32_t primitiveCount = 0;
        int32_t verticesPerPrimitive = 3;
        std::vector<float> vertices;
        std::vector<int32_t> indices;
    };

    struct PvoxResult
    {
        int32_t index = 0;
        int32_t vertexCount = 0;
        std::vector<float> values;
    };

    PvoxReader();
    ~PvoxReader() override;

    WqFEMReader* CreateInstance() override;
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    bool Close() override;
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                     WqError* error) override;
    bool GetResults(const QelRResultSpec& spec, QelRResult& result, WqProgress* progress, WqError* error) override;

    // The element type of primitives with that many vertices (21 when unsupported).
    static int elementTypeOf(int verticesPerPrimitive);

private:
    class Input;

    bool load(Input& file, int32_t magic);
    bool readV1(Input& file);
    bool readPart(Input& file, int32_t index, bool withId, int32_t tableCount, PvoxPart& part);
    void readResults(const WqString& name);
    bool joinParts();
    bool joinPartsByColor();
    void readPartTree();
    void readTreeNode(const pvoxjson::Value& node, WqString& name, std::vector<int64_t>& partIndices);
    void assignPartNames(const WqString& prefix, const pvoxjson::Value& node);
    void assignChildNames(const WqString& prefix, const pvoxjson::Value& node);

    std::vector<PvoxPart> m_parts;
    std::vector<PvoxResult> m_results;
    std::unique_ptr<QelRGeometry> m_geometry;
    std::vector<std::array<float, 4>> m_partColors;
    std::vector<WqString> m_partNames;
    std::unique_ptr<QelRResult> m_result;
    WqString m_fileName;
    gzn::Logger* m_logger;
};
