#pragma once
// Beam cross-section shapes: nine parametric profiles (I section, pipe, box, round bar, L
// angle, channel, trapezoidal bar, unsymmetric I, cone), their parameters as one float
// array [OffsetY, OffsetZ, p1, ..., pn], and the solid surface of one beam element built
// from a profile (Tessellate).
#include <cstdint>
#include <vector>

#include "LibCore/gznVector3.h"
#include "LibUnstructGrid/base/WqString.h"
#include "LibUnstructGrid/base/WqVector.h"
#include "LibUnstructGrid/storage/WqOArray.h"

// Anything that expands an element into solid geometry.
class WqElementExpansion
{
public:
    WqElementExpansion() = default;
    virtual ~WqElementExpansion() = default;
    // The shape parameters without the offsets (a new array, owned by the caller).
    virtual WqFloatArray* GetParameters() const = 0;
    // Appends the parameter names and values, offsets first.
    virtual void GetParameterNames(WqStringArray& names, WqFloatArray& values) const = 0;
    // Takes [OffsetY, OffsetZ, p1, ..., pn]; values the array does not have are 0.
    virtual void SetParameters(const WqFloatArray& parameters) = 0;
    virtual void Scale(float factor) = 0;

private:
    WqElementExpansion(const WqElementExpansion&) = delete;
    WqElementExpansion& operator=(const WqElementExpansion&) = delete;
};

enum WqBeamCrossSectionType {
    WQ_BEAM_IORH = 0,
    WQ_BEAM_PIPE = 1,
    WQ_BEAM_BOX = 2,
    WQ_BEAM_CYLINDER = 3,
    WQ_BEAM_L = 4,
    WQ_BEAM_CHANNEL = 5,
    WQ_BEAM_BAR = 6,
    WQ_BEAM_UNSYMMETRIC_I = 7,
    WQ_BEAM_CONE = 8
};

class WqBeamCrossSection : public WqElementExpansion
{
public:
    // A new shape of that type with the parameters set; null for an unknown type.
    static WqBeamCrossSection* Create(int type, const WqFloatArray& parameters);

    WqFloatArray* GetParameters() const override;
    void GetParameterNames(WqStringArray& names, WqFloatArray& values) const override;
    void SetParameters(const WqFloatArray& parameters) override;
    void Scale(float factor) override;
    // A size for round shapes (see each shape); -1 for plate shapes.
    virtual float GetRoundSize() const;
    // Appends the surface of one element: three vertex indices per triangle (offset by the
    // vertices already held), the vertices, and per vertex the node index of its end.
    virtual void Tessellate(const WqVector& node1, const WqVector& node2, const WqVector& direction,
                            const WqVector& endOffset1, const WqVector& endOffset2, float offsetFactor,
                            int nodeIndex1, int nodeIndex2, std::vector<int>& triangles,
                            std::vector<gzn::Vector3<float>>& vertices, std::vector<int>& vertexNodes,
                            bool separateFaces) const = 0;

    int GetType() const { return m_type; }
    float GetOffsetY() const { return m_offsetY; }
    float GetOffsetZ() const { return m_offsetZ; }
    // The shape parameters in their order (Orientation as a float).
    float GetParameter(int i) const;
    int GetNumShapeParameters() const;
    static int GetNumShapeParameters(int type);

protected:
    explicit WqBeamCrossSection(int type) : m_type(type) {}

    int m_type;
    float m_offsetY = 0.0f;
    float m_offsetZ = 0.0f;
    // Dimension parameters in their order; Channel and L keep Orientation apart.
    float m_values[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int m_orientation = 0;
};

// The nine shapes: parameters (after "OffsetY", "OffsetZ") in the order given.
#define WQ_BEAM_SHAPE(Name, Type)                                                              \
    class Name : public WqBeamCrossSection                                                     \
    {                                                                                          \
    public:                                                                                    \
        Name() : WqBeamCrossSection(Type) {}                                                   \
        float GetRoundSize() const override;                                                   \
        void Tessellate(const WqVector& node1, const WqVector& node2, const WqVector& direction, \
                        const WqVector& endOffset1, const WqVector& endOffset2, float offsetFactor, \
                        int nodeIndex1, int nodeIndex2, std::vector<int>& triangles,           \
                        std::vector<gzn::Vector3<float>>& vertices, std::vector<int>& vertexNodes, \
                        bool separateFaces) const override;                                    \
    };
// "Height", "WidthTop", "ThicknessTop", "ThicknessWeb", "WidthBottom", "ThicknessBottom"
WQ_BEAM_SHAPE(WqBeamCrossSectionIORH, WQ_BEAM_IORH)
// "OuterDiameter", "Thickness"
WQ_BEAM_SHAPE(WqBeamCrossSectionPipe, WQ_BEAM_PIPE)
// "Height", "Width", "ThicknessTop", "ThicknessWebs", "ThicknessBottom"
WQ_BEAM_SHAPE(WqBeamCrossSectionBox, WQ_BEAM_BOX)
// "OuterDiameter"
WQ_BEAM_SHAPE(WqBeamCrossSectionCylinder, WQ_BEAM_CYLINDER)
// "Height", "Width", "ThicknessWeb", "ThicknessFlange", "Orientation"
WQ_BEAM_SHAPE(WqBeamCrossSectionL, WQ_BEAM_L)
// "Height", "Width", "ThicknessWeb", "ThicknessFlange", "Orientation"
WQ_BEAM_SHAPE(WqBeamCrossSectionChannel, WQ_BEAM_CHANNEL)
// "Height", "WidthTop", "WidthBottom"
WQ_BEAM_SHAPE(WqBeamCrossSectionBar, WQ_BEAM_BAR)
// "Height", "ThicknessWeb", "WidthTop", "WidthTopPos", "ThicknessTop", "WidthBottom",
// "WidthBottomPos", "ThicknessBottom"
WQ_BEAM_SHAPE(WqBeamCrossSectionUnsymmetricI, WQ_BEAM_UNSYMMETRIC_I)
// "OuterDiameter1", "OuterDiameter2"
WQ_BEAM_SHAPE(WqBeamCrossSectionCone, WQ_BEAM_CONE)
#undef WQ_BEAM_SHAPE
