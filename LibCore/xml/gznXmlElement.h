#pragma once
// An element of an XML document: typed attribute access and navigation.
//
// Elements are owned by their document; pointers handed out stay valid while the
// document lives and the element is not removed. Callers never delete them.
#include <cstdint>
#include <vector>

#include "LibCore/gznColor3.h"
#include "LibCore/gznString.h"
#include "LibCore/gznVector3.h"

namespace gzn {

class XmlElement
{
public:
    virtual ~XmlElement();

    // Setters create the attribute (after the existing ones) or replace its value.
    virtual void setAttributeBool(const String& name, bool value) = 0;
    virtual void setAttributeString(const String& name, const String& value) = 0;
    virtual void setAttributeInt(const String& name, int value) = 0;
    virtual void setAttributeInt64(const String& name, std::int64_t value) = 0;
    // The largest float / double is stored as "Undefined".
    virtual void setAttributeFloat(const String& name, float value) = 0;
    virtual void setAttributeDouble(const String& name, double value) = 0;
    virtual void setAttributeVec3d(const String& name, const Vec3d& value) = 0;
    virtual void setAttributeColor3f(const String& name, const Color3f& value) = 0;

    // Getters answer the default when the attribute is missing or unreadable;
    // `found` (optional) tells which happened.
    virtual bool getAttributeBool(const String& name, bool defaultValue, bool* found = nullptr) const = 0;
    virtual String getAttributeString(const String& name, const String& defaultValue = String(),
                                      bool* found = nullptr) const = 0;
    virtual int getAttributeInt(const String& name, int defaultValue, bool* found = nullptr) const = 0;
    virtual std::int64_t getAttributeInt64(const String& name, std::int64_t defaultValue,
                                           bool* found = nullptr) const = 0;
    virtual float getAttributeFloat(const String& name, float defaultValue, bool* found = nullptr) const = 0;
    virtual double getAttributeDouble(const String& name, double defaultValue, bool* found = nullptr) const = 0;
    virtual Vec3d getAttributeVec3d(const String& name, const Vec3d& defaultValue,
                                    bool* found = nullptr) const = 0;
    virtual Color3f getAttributeColor3f(const String& name, const Color3f& defaultValue,
                                        bool* found = nullptr) const = 0;

    // Appends every attribute's name and value, in attribute order (lists not cleared).
    virtual void getAttributes(std::vector<String>& names, std::vector<String>& values) const = 0;

    virtual const XmlElement* firstChildElement(const String& name) const = 0;
    virtual XmlElement* firstChildElement(const String& name) = 0;
    virtual const XmlElement* firstChildElement() const = 0;
    virtual XmlElement* firstChildElement() = 0;
    virtual const XmlElement* nextSiblingElement(const String& name) const = 0;
    virtual XmlElement* nextSiblingElement(const String& name) = 0;
    virtual const XmlElement* nextSiblingElement() const = 0;
    virtual XmlElement* nextSiblingElement() = 0;

    // Appends a child element; a non-empty text becomes its text.
    virtual XmlElement* addChildElement(const String& name, const String& text = String()) = 0;
    // Deletes a direct child with its subtree; false for null or a non-child.
    virtual bool removeChild(XmlElement* child) = 0;

    virtual String name() const = 0;
    // Text of the first text child, decoded from UTF-8; empty when there is none.
    virtual String valueText() const = 0;
    virtual bool setValueText(const String& text) = 0;
};

} // namespace gzn
