#pragma once

// Definitions of cutting planes, iso-surfaces and iso-volumes. Setters count a change only
// when the value really differs, so that holders can tell whether a definition changed.

#include <cstdint>

#include "LibUnstructGrid/storage/WqOArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqValueTypes.h"
#include "LibUnstructGrid/base/WqVector.h"

class WqCutPlaneParameters : public WqRefCountClass
{
public:
    WqCutPlaneParameters();
    WqCutPlaneParameters(const WqCutPlaneParameters& other);
    ~WqCutPlaneParameters() override;
    WqCutPlaneParameters& operator=(const WqCutPlaneParameters& other);

    void SetId(int id);
    int GetId() const { return m_id; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetName() const { return m_name; }
    void SetPoint(const WqVector& point);
    const WqVector& GetPoint() const { return m_point; }
    void SetNormal(const WqVector& normal);
    const WqVector& GetNormal() const { return m_normal; }
    void SetScalarResult(const WqResultID& id);
    const WqResultID& GetScalarResult() const { return m_scalarResult; }
    void SetVectorResult(const WqResultID& id);
    const WqResultID& GetVectorResult() const { return m_vectorResult; }
    void SetGridSpacing(double spacing, bool relative);
    double GetGridSpacing() const { return m_gridSpacing; }
    bool IsGridSpacingRelative() const { return m_relativeSpacing; }
    void SetPrecomputed(bool precomputed) { m_precomputed = precomputed; }
    bool IsPrecomputed() const { return m_precomputed; }
    WqMatrix4Array& GetMatrices() { return m_matrices; }
    int GetModificationCount() const { return m_modificationCount; }

private:
    int m_id = -1;
    WqString m_name;
    WqVector m_point{0, 0, 0};
    WqVector m_normal{0, 0, 1};
    WqResultID m_scalarResult;
    uint8_t m_flag1 = 1;
    WqResultID m_secondResult;
    uint8_t m_flag2 = 0;
    WqResultID m_vectorResult;
    uint8_t m_flag3 = 0;
    double m_gridSpacing = double(0.1f);
    bool m_relativeSpacing = true;
    double m_twoValues[2] = {0.5, 0.5};
    double m_value = 0;
    uint8_t m_fourFlags[4] = {0, 0, 0, 0};
    double m_smallValue = 1e-10;
    uint8_t m_flag4 = 0;
    bool m_precomputed = false;
    WqMatrix4Array m_matrices;
    int m_modificationCount = 0;
};

// The iso-surface and the iso-volume share their layout after the name: the iso value is
// the volume's minimum, and the surface's second to fourth results are the volume's three.
class WqIsoSurfaceParameters : public WqRefCountClass
{
public:
    WqIsoSurfaceParameters();
    WqIsoSurfaceParameters(const WqIsoSurfaceParameters& other);
    ~WqIsoSurfaceParameters() override;
    WqIsoSurfaceParameters& operator=(const WqIsoSurfaceParameters& other);

    void SetId(int id);
    int GetId() const { return m_id; }
    void SetName(const WqString& name) { m_name = name; }
    const WqString& GetName() const { return m_name; }
    // Both return the previous value.
    double SetIsoValue(double value);
    double GetIsoValue() const { return m_value; }
    void SetIsoResult(const WqResultID& id);
    const WqResultID& GetIsoResult() const { return m_results[0]; }
    void SetResult2(const WqResultID& id);
    void SetResult3(const WqResultID& id);
    void SetResult4(const WqResultID& id);
    const WqResultID& GetResult(int index) const { return m_results[index]; }
    void SetPrecomputed(bool precomputed) { m_precomputed = precomputed; }
    bool IsPrecomputed() const { return m_precomputed; }
    int GetModificationCount() const { return m_modificationCount; }

protected:
    WqIsoSurfaceParameters(const char* name);
    void SetResultAt(int index, const WqResultID& id);

    int m_id = -1;
    WqString m_name;
    double m_value = 0;
    // Iso-volumes only: the maximum (kept here so both share one layout of the rest).
    double m_maximum = 0;
    WqResultID m_results[4];
    uint8_t m_flags[6] = {1, 1, 1, 0, 0, 0};
    int m_modificationCount = 0;
    bool m_precomputed = false;
};

class WqIsoVolumeParameters : public WqIsoSurfaceParameters
{
public:
    WqIsoVolumeParameters();
    WqIsoVolumeParameters(const WqIsoVolumeParameters& other);
    WqIsoVolumeParameters& operator=(const WqIsoVolumeParameters& other);

    double GetMinimum() const { return m_value; }
    double SetMaximum(double value);
    double GetMaximum() const { return m_maximum; }
    // The volume's first to third results (the surface's second to fourth).
    const WqResultID& GetVolumeResult(int index) const { return m_results[index + 1]; }
};

// The index of the first definition with the id in a list without null entries, or -1.
template <class List>
int WqFindDefinitionIndex(const List& list, int id)
{
    for (int i = 0; i < list.GetCount(); ++i)
        if (list[i] && list[i]->GetId() == id)
            return i;
    return -1;
}
