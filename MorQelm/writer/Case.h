#pragma once
// One case of a Qelm file written through the writer API: the view of one database, with its
// case properties, an optional description and an optional snapshot image. Everything of it is
// written when the file is closed, into the folder "Case<id>".
#include <vector>

#include "MorCore/RefCountedObject.h"
#include "MorCore/Str.h"

namespace mor {

class PropertySetCollection;

namespace qelm {

class File;
class CasePrivate;

class Case : public mor::RefCountedObject
{
public:
    // Prepares the case document and registers the case with the file (a case id already
    // registered is refused). databaseId names the database the case shows; it is not
    // checked against the file's databases. Failures are logged; a case that failed makes
    // the file's close fail.
    Case(File* file, const mor::Str& name, int caseId, int databaseId);
    ~Case() override;

    int caseId() const;
    // Keeps the properties (a null collection: none) and validates them against the
    // case-property schema; each fault is logged and makes the result false, but the
    // collection is kept and written all the same. Refused once the file is no longer open.
    bool setProperties(mor::PropertySetCollection* properties);
    // The case description, an HTML text written as "Description.html"; empty: none.
    bool setDescription(const mor::Str& html);
    // The snapshot image: width * height pixels of 4 bytes (red, green, blue, alpha), row by
    // row; written as a JPEG image "Snapshot.jpeg" (alpha dropped). False for sizes that do
    // not match the pixels.
    bool setSnapshot(int width, int height, const std::vector<unsigned char>& rgbaPixels);

private:
    Case(const Case&) = delete;
    Case& operator=(const Case&) = delete;
    friend class File;
    friend class FilePrivate;

    CasePrivate* m_pimpl;
};

} // namespace qelm
} // namespace mor
