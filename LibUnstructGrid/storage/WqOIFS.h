#pragma once
// The indexed face set (polygon faces over a node list: the geometry of precomputed cut
// planes, iso-surfaces and iso-volumes) with its conversions into the index arrays of the
// foundation library's drawables, the conversions of node references of input files into
// array positions, and the wall-clock record stamped into output files.

#include "LibCore/gznArray.h"
#include "LibCore/gznObject.h"
#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"

class WqIFS : public WqRefCountClass {
public:
    WqIFS();
    ~WqIFS() override;
    WqIFS(const WqIFS&) = delete;
    WqIFS& operator=(const WqIFS&) = delete;

    // The connectivity becomes a copy of array.
    void SetConnectivity(const WqIntArray& array);
    WqIntArray& GetConnectivity() { return m_connectivity; }
    const WqIntArray& GetConnectivity() const { return m_connectivity; }

    // Takes ownership of the offsets (the previous ones are deleted); the face count becomes
    // their count (0 for null).
    void SetFaceOffsets(WqIntArray* offsets);
    const WqIntArray* GetFaceOffsets() const { return m_faceOffsets; }
    // Takes ownership of the per-face node counts.
    void SetFaceNodeCounts(WqUbyteArray* counts);
    const WqUbyteArray* GetFaceNodeCounts() const { return m_faceNodeCounts; }
    // Takes ownership of the per-face ids.
    void SetFaceIds(WqIntArray* ids);
    const WqIntArray* GetFaceIds() const { return m_faceIds; }
    // Optional per-face data of the block that created the set (slot 0 or 1), owned.
    void SetBlockData(int slot, WqArray* data);
    const WqArray* GetBlockData(int slot) const;

    // Nodes per face when there are no node counts (1 to 4 also give the face starts).
    void SetUniformNodeCount(int n) { m_uniformNodeCount = n; }
    int GetUniformNodeCount() const { return m_uniformNodeCount; }
    // For sets of uniform faces without offsets.
    void SetFaceCount(int n) { m_faceCount = n < 0 ? 0 : n; }
    int GetFaceCount() const { return m_faceCount; }

    // Node counts from the offsets: count[f] = offsets[f + 1] - offsets[f], the last face up
    // to the end of the connectivity. False when the offsets are missing, decrease, or lie
    // outside the connectivity, when a face would have more than 255 nodes, or when memory
    // is short; the set then has no node counts.
    bool ComputeFaceNodeCounts();

    // The first connectivity position and node count of face f; false when the face lies
    // outside the connectivity or its description is missing.
    bool GetFace(int f, int* start, int* nodeCount) const;
    // True when every face lies inside the connectivity and refers to non-negative nodes.
    bool IsValid() const;

private:
    int m_faceCount = 0;
    WqIntArray m_connectivity;
    int m_uniformNodeCount = 0;
    WqIntArray* m_faceOffsets = nullptr;
    WqUbyteArray* m_faceNodeCounts = nullptr;
    WqIntArray* m_faceIds = nullptr;
    WqArray* m_blockData[2] = {nullptr, nullptr};
};

// The two node indices of every two-node face, in face order; null when there is none or the
// set is invalid. lineIds (when given and a line was found) receives the face id of each line,
// 4294967295 when the set has no ids.
gzn::ref<gzn::Array<unsigned int>> WqIFSToLineIndices(const WqIFS* ifs,
                                                      gzn::Array<unsigned int>* lineIds = nullptr);

// Triangles of the faces of three or more nodes (fans for more than three), three node
// indices each; null when there is none or the set is invalid. triangleFaceIds receives the
// face id (or the face index without ids) per triangle, triangleCorners the positions of the
// triangle corners in the face-after-face corner list.
gzn::ref<gzn::Array<unsigned int>> WqIFSToTriangleIndices(
    const WqIFS* ifs, gzn::Array<unsigned int>* triangleFaceIds = nullptr,
    gzn::Array<unsigned int>* triangleCorners = nullptr);

// Subtracts 1 from each value; stops with false at the first value that becomes negative
// (the values up to it are converted).
bool WqArrayOneToZeroBased(int* values, int count);

// Replaces each value, an id of ids, by its position in ids (sortIndex: the ascending
// permutation of ids); stops with false at the first id that is not found.
bool WqConvertIDsToIndices(const int* ids, const int* sortIndex, int idCount, int* values,
                           int valueCount);

struct WqDateTime {
    int year = 0;
    int month = 0;  // 1 .. 12
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int millisecond = 0;
};

// Fills the record from the clock: local time or coordinated universal time.
bool WqGetCurrentDateTime(WqDateTime* dateTime, bool local);
// The record of a moment in milliseconds since 1970-01-01 00:00 UTC.
bool WqGetDateTimeAt(long long unixMilliseconds, WqDateTime* dateTime, bool local);
