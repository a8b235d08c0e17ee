/*
 * Implements the draw-style lookup, the iso-volume attributes' copy and texture sharing, and the
 * id allocation and item creation shared by the three feature collections. Each collection keeps
 * parameters and attributes in two parallel lists at the same index, and AddItem appends to both
 * and makes the new id current. The template bodies are explicitly instantiated at the end for the
 * three parameter and attribute pairs, so other files can use them without the definitions.
 */
#include "LibUnstructGrid/fem/WqOCutPlaneManager.h"

#include <algorithm>
#include <vector>

#include "LibUnstructGrid/base/WqRGBImage.h"

// Matching is case-insensitive and returns the name's position: "Surface_Mesh" gives 1, while an
// unknown word falls back to 0, the surface style.
int WqDrawStyleFromName(WqString keyword)
{
    keyword.MakeLower();
    static const char* const names[] = {"surface", "surface_mesh", "surface_outline_mesh", "line", "outline"};
    for (int i = 0; i < 5; ++i)
        if (keyword == WqString(names[i]))
            return i;
    return 0;
}

// The base is default-constructed rather than copied, so the new object starts with its own
// reference count and a null texture before assignment.
WqIsoVolumeAttributes::WqIsoVolumeAttributes(const WqIsoVolumeAttributes& other) : WqRefCountClass()
{
    *this = other;
}

WqIsoVolumeAttributes::~WqIsoVolumeAttributes()
{
    WqRefCountClass::ReleaseSafe(m_pTexture);
}

WqIsoVolumeAttributes& WqIsoVolumeAttributes::operator=(const WqIsoVolumeAttributes& other)
{
    if (this == &other)
        return *this;
    m_flag1 = other.m_flag1;
    m_surfaceVisible = other.m_surfaceVisible;
    m_flag2 = other.m_flag2;
    for (int i = 0; i < 3; ++i)
        m_surfaceColor[i] = other.m_surfaceColor[i];
    m_drawStyle = other.m_drawStyle;
    m_specularIntensity = other.m_specularIntensity;
    m_opacity = other.m_opacity;
    SetTexture(other.m_pTexture);
    m_environmentMapping = other.m_environmentMapping;
    return *this;
}

void WqIsoVolumeAttributes::SetTexture(WqRGBImage* pImage)
{
    // The new reference is taken before the old one is released, so the same image is safe.
    WqRefCountClass::AddRefSafe(pImage);
    WqRefCountClass::ReleaseSafe(m_pTexture);
    m_pTexture = pImage;
}

// Returns the lowest unused id at or above start, ignoring null entries: with ids {0, 1, 2, 5},
// start 0 gives 3 and start 4 gives 4.
template <class Parameters, class Attributes>
int WqFeatureItemManager<Parameters, Attributes>::GetNextFreeId(int start) const
{
    std::vector<int> ids;
    ids.reserve(size_t(m_parameters.GetCount()));
    for (int i = 0; i < m_parameters.GetCount(); ++i)
        if (m_parameters[i])
            ids.push_back(m_parameters[i]->GetId());
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    auto at = std::lower_bound(ids.begin(), ids.end(), start);
    int value = start;
    // Walk up the run of consecutive ids that begins at the start value.
    while (at != ids.end() && *at == value)
    {
        ++at;
        ++value;
    }
    return value;
}

template <class Parameters, class Attributes>
int WqFeatureItemManager<Parameters, Attributes>::AddItem(int id, bool copyCurrent)
{
    // An explicit id that already exists is refused before anything is allocated.
    if (id == -1)
        id = GetNextFreeId(0);
    else if (GetItemIndex(id) >= 0)
        return -1;
    Parameters* parameters = new Parameters;
    Attributes* attributes = new Attributes;
    parameters->AddRef();
    attributes->AddRef();
    // Copying needs a valid current item; otherwise the new item keeps default values.
    if (copyCurrent && CountItems() > 0 && m_currentId >= 0)
    {
        const int current = GetItemIndex(m_currentId);
        if (current >= 0 && current < m_attributes.GetCount())
        {
            *parameters = *m_parameters[current];
            *attributes = *m_attributes[current];
        }
    }
    // The id is set after the copy, which would otherwise overwrite it with the current item's id.
    parameters->SetId(id);
    const int index = m_parameters.Add(parameters);
    m_attributes.Add(attributes);
    if (index >= 0)
        m_currentId = id;
    // The lists hold their own references now.
    parameters->Release();
    attributes->Release();
    return index;
}

template class WqFeatureItemManager<WqCutPlaneParameters, WqCutPlaneAttributes>;
template class WqFeatureItemManager<WqIsoSurfaceParameters, WqIsoSurfaceAttributes>;
template class WqFeatureItemManager<WqIsoVolumeParameters, WqIsoVolumeAttributes>;
