// Where a universal replica's data files lie, the connections and files it adds to the host's
// settings file, and the exchange settings a replica can be opened from.
#pragma once

#include <runtime/strings/CXChaineW.h>

#include <cstdint>

class CDescriptionUniverselle;
class CFichierIniHote;
class CXError;
class IXFichierParametres;
struct stFichierUniversel;

// The file's full path, worked out on first use and kept in the record: without physical path an
// automatic file is "<data directory><logical name>.fic" and any other its logical name; a path
// with a separator is kept, except that a leading ".\" or "./" becomes the data directory; a bare
// name gets the data directory in front.
const CXChaineW& sCheminCompletFichier(stFichierUniversel& Fichier,
                                       const char16_t* pszRepertoireDonnees);

// Adds to section "CONNECT_MASTER_RPL" of the in-memory copy the description's connections and
// files it does not list yet (passwords encoded under the host object's pass phrase) and empties
// the names of files the description no longer has. False with 180056 for a file without
// connection nor directory, after its keys were written.
bool bCompleteSectionMaitre(CDescriptionUniverselle& Description, CFichierIniHote& Copie,
                            IXFichierParametres* pHote, CXError* pErreur);

// Section "RPL_1" of a host settings object.
struct stReglagesEchange
{
    int32_t nAcces = 1; // 1: a local description file; else a replication server
    CXChaineW sDescription;
    CXChaineW sRepertoire; // with a trailing separator
    CXChaineW sNom;
    CXChaineW sAdresse;
    CXChaineW sUtilisateur;
    CXChaineW sMotDePasse; // decoded
};
// False when the password cannot be decoded (it stays empty).
bool bLitReglagesEchange(IXFichierParametres* pHote, stReglagesEchange& Reglages);
