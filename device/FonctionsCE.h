// Entry points of the device access component's language functions.
#pragma once

#include <runtime/frame/ContexteAppel.h>

#include <cstdint>

// Declared only: every entry takes the component by pointer, so this header can stay free of the
// component class.
class CXComposante;

// All entries share one signature, the one the syntax rows of ProfilCE.cpp pair with a list of
// codes. Every entry declared here is named in at least one of those rows, and rows whose entry is
// null have no function here. AutoLanceAjoute reaches this entry only through its shorter list, 0,
// 8, 18; its longer list, 0, 8, 18, 18, has a null entry.
int32_t EntreeAutoLanceAjoute(stContexteAppel* pContexte, CXComposante* pComposante,
                              void** ppParams);
int32_t EntreeAutoLanceSupprime(stContexteAppel* pContexte, CXComposante* pComposante,
                                void** ppParams);
int32_t EntreeCdbAjoute(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbAnnuleRecherche(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams);
// cdbCol chooses between this entry and EntreeCdbColNumero by the fourth code of the matching row:
// 18 routes here and 8 to the numbered entry. Each form also has a row with one more trailing 8.
int32_t EntreeCdbColNom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbColNumero(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbDateHeureVersEntier(stContexteAppel* pContexte, CXComposante* pComposante,
                                     void** ppParams);
// cdbEcritCol splits the same way, 18 here and 8 for EntreeCdbEcritColNumero. Only the numbered
// entry has a row with a trailing extra 8, so this entry's only row counts four codes after the
// first.
int32_t EntreeCdbEcritColNom(stContexteAppel* pContexte, CXComposante* pComposante,
                             void** ppParams);
int32_t EntreeCdbEcritColNumero(stContexteAppel* pContexte, CXComposante* pComposante,
                                void** ppParams);
int32_t EntreeCdbEnDehors(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbEntierVersDateHeure(stContexteAppel* pContexte, CXComposante* pComposante,
                                     void** ppParams);
int32_t EntreeCdbFerme(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbListeFichier(stContexteAppel* pContexte, CXComposante* pComposante,
                              void** ppParams);
int32_t EntreeCdbLit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbLitDernier(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbLitPrecedent(stContexteAppel* pContexte, CXComposante* pComposante,
                              void** ppParams);
int32_t EntreeCdbLitPremier(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
// cdbLitRecherche sends 18 in that position here and 8 to EntreeCdbLitRechercheNumero. Both
// entries also have a five-parameter row ending in 8.
int32_t EntreeCdbLitRechercheNom(stContexteAppel* pContexte, CXComposante* pComposante,
                                 void** ppParams);
int32_t EntreeCdbLitRechercheNumero(stContexteAppel* pContexte, CXComposante* pComposante,
                                    void** ppParams);
int32_t EntreeCdbLitSuivant(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbModifie(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbNbCol(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbNbEnr(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbNumEnr(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbOuvre(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbRAZ(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbSupprime(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeCdbTrouve(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeClavierListe(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeClavierMode(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeClavierVisible(stContexteAppel* pContexte, CXComposante* pComposante,
                             void** ppParams);
// Named only by EtatAlimentation; ceEtatAlimentation declares the same two code lists with null
// entries.
int32_t EntreeEtatAlimentation(stContexteAppel* pContexte, CXComposante* pComposante,
                               void** ppParams);
// SIMEcrit rows with an 8 right after the leading 0, as in 0, 8, 18, 18, reach this entry, while
// 0, 18, 18 reaches EntreeSIMEcritNom. Each form also has a row with a trailing 8.
int32_t EntreeSIMEcritIndex(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeSIMEcritNom(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeSIMLit(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeSIMNbContact(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
int32_t EntreeSIMSupprime(stContexteAppel* pContexte, CXComposante* pComposante, void** ppParams);
