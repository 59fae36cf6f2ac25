// The compiled library this module carries for universal replication: resource 105 of type
// "RT_QZL", which only the host opens and runs. Here it is the host stand-in's form of a library
// (docs/platform.md), whose procedures the stand-in supplies.
#include "ClientQKE.h"

#include <platform/Resource.h>

namespace
{
constexpr char BIBLIOTHEQUE[] = "QZSCRIPT\x20\0\0\0# universal replication library\n";

const stRessourceModule gtabRessources[] = {
    {u"RT_QZL", MAKEINTRESOURCEW(QKE_RESSOURCE_BIBLIOTHEQUE), BIBLIOTHEQUE,
     sizeof(BIBLIOTHEQUE) - 1},
};

struct stDeclaration
{
    stDeclaration() { DeclareRessourcesModule(gtabRessources, 1); }
} gDeclaration;
} // namespace
