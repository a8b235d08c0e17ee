/*
 * Reads one attribute of a dataset found by name: the first real value, or NaN when the attribute
 * is absent, or the text value, or an empty string when absent.
 */
#include "kit/formats/lsdyna/tests/d3plot/D3plotLibFixture.h"

#include <cmath>

#include "kit/datasets/vdm_Attribute.h"

float D3plotLibFixture::attribute(const std::string& name, const char* attribute)
{
    vdm_Attribute* a = KitTestAttribute(dataset(name), attribute);
    if (!a)
        return std::nanf("");
    // The 64 floats start at zero and only the first is returned.
    float values[64] = {0};
    vdm_AttributeFloat(a, values);
    return values[0];
}

std::string D3plotLibFixture::textAttribute(const std::string& name, const char* attribute)
{
    vdm_Attribute* a = KitTestAttribute(dataset(name), attribute);
    if (!a)
        return std::string();
    char text[VDM_ATTRIBUTE_VALUE] = "";
    vdm_AttributeString(a, text);
    return text;
}
