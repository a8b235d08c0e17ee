#pragma once
// Extensions of the API that give the materials and the sections (with their beam profiles)
// of a database (odb_Odb::extendApi). Fixtures hold no materials, sections or profiles yet, so
// every container an extension hands out is empty.
#include "platform/odbapi/odbDatabase.h"

class odb_ApiExtension
{
public:
    virtual ~odb_ApiExtension() = default;
    // The API type that extendApi expects with this extension (0 materials, 1 sections).
    virtual int apiType() const = 0;
};

class kmaO_Material
{
public:
    odb_String name() const { return m_name; }

private:
    odb_String m_name;
};

typedef odb_Repository<kmaO_Material> kmaO_MaterialContainer;
typedef odb_RepositoryIT<kmaO_Material> kmaO_MaterialContainerIT;

class kmaO_ApiExtension : public odb_ApiExtension
{
public:
    int apiType() const override { return 0; }
    const kmaO_MaterialContainer& materials() const { return m_materials; }

private:
    kmaO_MaterialContainer m_materials{"material"};
};

class odb_Section
{
public:
    odb_String name() const { return m_name; }
    odb_String subTypeIdentifier() const { return m_subType; }

private:
    odb_String m_name;
    odb_String m_subType;
};

typedef odb_Repository<odb_Section> kseO_SectionContainer;
typedef odb_RepositoryIT<odb_Section> kseO_SectionContainerIT;

class kbpO_Profile
{
public:
    odb_String name() const { return m_name; }
    odb_String subTypeIdentifier() const { return m_subType; }

private:
    odb_String m_name;
    odb_String m_subType;
};

typedef odb_Repository<kbpO_Profile> kbpO_ProfileContainer;

class kseO_ApiExtension : public odb_ApiExtension
{
public:
    int apiType() const override { return 1; }
    const kseO_SectionContainer& sections() const { return m_sections; }
    const kbpO_ProfileContainer& profiles() const { return m_profiles; }

private:
    kseO_SectionContainer m_sections{"section"};
    kbpO_ProfileContainer m_profiles{"profile"};
};
