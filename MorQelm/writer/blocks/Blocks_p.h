#pragma once
// The private parts of the writer API's blocks: each holds a counted reference to the format
// block it fills, plus what the API keeps beside it.
#include <unordered_map>
#include <vector>

#include "LibUnstructQelm/WqOQelmBlocks.h"
#include "MorQelm/writer/blocks/SetBlock.h"
#include "MorUnstructGrid/WqRef_p.h"

namespace mor {
namespace qelm {

// The format keeps geometry counts as int: a larger count is reported and taken as 0.
int formatGeometryCount(size_t count);

class BlockPrivate
{
public:
    explicit BlockPrivate(int blockId) : m_blockId(blockId) {}
    int m_blockId;
};

class NodeBlockPrivate
{
public:
    ug::WqRef<QelmNodeBlock> m_nodeBlock;
    bool m_withNodeIds = false;
};

class ElementBlockPrivate
{
public:
    ug::WqRef<QelmElementBlock> m_elementBlock;
    bool m_withElementIds = false;
};

class GeometryBlockPrivate
{
public:
    ug::WqRef<QelmGeometryBlock> m_geometryBlock;
    size_t m_geometryCountPerState = 0;
};

class GeometryInfoBlockPrivate
{
public:
    ug::WqRef<QelmGeometryInfoBlock> m_geoInfoBlock;
    size_t m_geometryCountPerState = 0;
};

class StateInfoBlockPrivate
{
public:
    ug::WqRef<QelmStateInfoBlock> m_qelmStateInfoBlock;
    // For each state id named in a group, the last group that named it.
    std::unordered_map<int, int> m_stateToGroup;
    // Every id in use (states and groups), with the position of its record.
    std::unordered_map<int, int> m_recordIndex;
    size_t m_stateCount = 0;
};

class SetItemGroupPrivate
{
public:
    // The record belongs to the set's format block, which this reference keeps alive.
    ug::WqRef<QelmSetBlock> m_setBlock;
    QelmSetItemGroup* m_itemGroup = nullptr;
};

class SetBlockPrivate
{
public:
    ug::WqRef<QelmSetBlock> m_setBlock;
    std::vector<PtrRef<SetItemGroup>> m_itemGroups;
    // The position of the first group of each element block id.
    std::unordered_map<int, size_t> m_groupOfBlock;
};

class ResultValuesBlockPrivate
{
public:
    ug::WqRef<QelmResultValuesBlock> m_resultValuesBlock;
    bool m_mapToItemIds = false;
};

class ResultBlockPrivate
{
public:
    ug::WqRef<QelmResultBlock> m_qelmResultBlock;
    // The per-state entry of each state id (the entries belong to the format block).
    std::unordered_map<int, QelmResultStateEntry*> m_stateEntries;
};

} // namespace qelm
} // namespace mor
