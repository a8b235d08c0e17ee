#pragma once
// Stereolithography triangle files (".stl", ".sla"), text and binary. The model is one part of
// triangles in one geometry and one state, without results; every facet has three nodes of its
// own (shared corners are not merged), and facet normals and attribute bytes are not read.
#include "LibUnstructGrid/reader/WqOFEMReader.h"
#include "LibUnstructGrid/base/WqString.h"

class StlReader : public WqFEMReader
{
public:
    StlReader() = default;
    ~StlReader() override = default;

    WqFEMReader* CreateInstance() override;
    bool CanOpen(const WqStringArray& files) override;
    bool GetReaderInfo(WqFEMReaderInfo& info) override;
    bool Init(const WqStringArray& files, WqProgress* progress, WqError* error) override;
    bool Close() override;
    bool GetMetaData(QelRDatabaseInfo& info, WqProgress* progress, WqError* error) override;
    bool GetGeometry(const QelRGeometrySpec& spec, QelRGeometry& geometry, WqProgress* progress,
                     WqError* error) override;

private:
    bool readText(QelRGeometry& geometry);
    bool readBinary(QelRGeometry& geometry);

    WqString m_fileName;
};
