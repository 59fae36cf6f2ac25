// Keeps the host character set the module was told about.
#include "runtime/text/JeuCaracteres.h"

#include "runtime/frame/ModuleComposante.h"

void InstalleJeuCaracteresHote(int32_t nJeu, const stTablesCaracteres* pTables,
                               IXJeuCaracteres* pJeu)
{
    gstModule.nJeuCaracteres = nJeu;
    gstModule.pTablesCaracteres = pTables;
    gstModule.pJeuCaracteres = pJeu;
}
