#include "MorImportCae/Readers/tests/VtkTestUtil.h"
#include "MorImportCae/Readers/VtuReader_p.h"

TEST(VtkXmlSmoke, Builds) { SUCCEED(); }
