#pragma once

// Collections of cutting planes, iso-surfaces and iso-volumes: per item a definition and
// its draw attributes in two parallel lists, unique ids and a current item.

#include <cstdint>

#include "LibUnstructGrid/fem/WqOCutPlaneParameters.h"
#include "LibUnstructGrid/storage/WqOPtrArray.h"
#include "LibUnstructGrid/base/WqRefCountClass.h"
#include "LibUnstructGrid/base/WqString.h"

class WqRGBImage;

// Draw styles: 0 surface, 1 surface with mesh, 2 surface with outline mesh, 3 lines, 4 outline.
int WqDrawStyleFromName(WqString keyword);

class WqCutPlaneAttributes : public WqRefCountClass
{
public:
    void SetDrawStyleFromName(WqString keyword) { m_drawStyle = WqDrawStyleFromName(keyword); }

    bool m_flag1 = true;
    bool m_flag2 = false;
    bool m_surfaceVisible = true;
    int m_drawStyle = 0;
    float m_opacity = 1.0f;
    float m_specularIntensity = 0.5f;
    uint8_t m_surfaceColor[3] = {255, 255, 255};
    bool m_flag3 = false;
    bool m_useClipping = false;
    bool m_flag4 = false;
    bool m_flag5 = true;
    bool m_gridLinesVisible = false;
    bool m_flag6 = false;
};

class WqIsoSurfaceAttributes : public WqRefCountClass
{
public:
    void SetDrawStyleFromName(WqString keyword) { m_drawStyle = WqDrawStyleFromName(keyword); }

    bool m_flag1 = true;
    bool m_surfaceVisible = true;
    bool m_flag2 = false;
    uint8_t m_surfaceColor[3] = {255, 255, 255};
    int m_drawStyle = 0;
    float m_opacity = 1.0f;
    float m_specularIntensity = 0.5f;
};

class WqIsoVolumeAttributes : public WqRefCountClass
{
public:
    WqIsoVolumeAttributes() {}
    WqIsoVolumeAttributes(const WqIsoVolumeAttributes& other);
    ~WqIsoVolumeAttributes() override;
    // Copies every field; the texture is shared (a new reference is taken).
    WqIsoVolumeAttributes& operator=(const WqIsoVolumeAttributes& other);

    void SetDrawStyleFromName(WqString keyword) { m_drawStyle = WqDrawStyleFromName(keyword); }
    void SetTexture(WqRGBImage* pImage);
    WqRGBImage* GetTexture() const { return m_pTexture; }
    void SetEnvironmentMapping(bool on) { m_environmentMapping = on; }
    bool GetEnvironmentMapping() const { return m_environmentMapping; }

    bool m_flag1 = true;
    bool m_surfaceVisible = true;
    bool m_flag2 = false;
    uint8_t m_surfaceColor[3] = {255, 255, 255};
    int m_drawStyle = 0;
    float m_specularIntensity = 0.5f;
    float m_opacity = 1.0f;

private:
    WqRGBImage* m_pTexture = nullptr;
    bool m_environmentMapping = false;
};

// The shape the three collections share.
template <class Parameters, class Attributes>
class WqFeatureItemManager
{
public:
    virtual ~WqFeatureItemManager() {}

    // Adds an item (id -1: the next free id from 0) and makes it current; with copyCurrent
    // the new item starts as a copy of the current one. Its index, or -1.
    int AddItem(int id, bool copyCurrent);
    Parameters* GetParameters(int index) const { return m_parameters[index]; }
    Attributes* GetAttributes(int index) const { return m_attributes[index]; }
    int GetItemIndex(int id) const { return WqFindDefinitionIndex(m_parameters, id); }
    int GetNextFreeId(int start) const;
    int GetCurrentId() const { return m_currentId; }
    void SetCurrentId(int id) { m_currentId = id; }

protected:
    int CountItems() const { return m_attributes.GetCount(); }

    int m_currentId = -1;
    WqAIP<Parameters*, WqARC> m_parameters;
    WqAIP<Attributes*, WqARC> m_attributes;
};

class WqCutPlaneManager : public WqFeatureItemManager<WqCutPlaneParameters, WqCutPlaneAttributes>
{
public:
    int GetNumPlanes() const { return CountItems(); }
};

class WqIsoSurfaceManager : public WqFeatureItemManager<WqIsoSurfaceParameters, WqIsoSurfaceAttributes>
{
public:
    int GetNumSurfaces() const { return CountItems(); }
};

class WqIsoVolumeManager : public WqFeatureItemManager<WqIsoVolumeParameters, WqIsoVolumeAttributes>
{
public:
    int GetNumVolumes() const { return CountItems(); }
};

// The visualization items of a model: one collection of each kind.
class WqFeatureItems
{
public:
    WqCutPlaneManager& GetCutPlanes() { return m_cutPlanes; }
    WqIsoSurfaceManager& GetIsoSurfaces() { return m_isoSurfaces; }
    WqIsoVolumeManager& GetIsoVolumes() { return m_isoVolumes; }

private:
    WqCutPlaneManager m_cutPlanes;
    WqIsoSurfaceManager m_isoSurfaces;
    WqIsoVolumeManager m_isoVolumes;
};
