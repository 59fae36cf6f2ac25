// Error ids of the replication component, and the location tags it appends after each error.
#pragma once

#include <cstdint>

constexpr uint32_t ERREUR_RPL_DESCRIPTION_REPLICA = 180002;
constexpr uint32_t ERREUR_RPL_MEMOIRE = 180004;
constexpr uint32_t ERREUR_RPL_SENS = 180008;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_9 = 180009;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_10 = 180010;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_11 = 180011;
constexpr uint32_t ERREUR_RPL_MAUVAIS_TYPE_DESCRIPTION = 180012;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_13 = 180013;
constexpr uint32_t ERREUR_RPL_ABONNE_INCONNU = 180015;
constexpr uint32_t ERREUR_RPL_FICHIER_INCONNU = 180016;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_20 = 180020;
constexpr uint32_t ERREUR_RPL_EXTENSION_RPA = 180021;
constexpr uint32_t ERREUR_RPL_REPLICA_TRANSPORTABLE = 180022;
constexpr uint32_t ERREUR_RPL_INTERNE = 180023;
constexpr uint32_t ERREUR_RPL_ENTETE = 180033;
constexpr uint32_t ERREUR_RPL_INCOHERENT = 180034;
constexpr uint32_t ERREUR_RPL_MAUVAIS_COTE = 180035;
constexpr uint32_t ERREUR_RPL_DEUX_ABONNES = 180036;
constexpr uint32_t ERREUR_RPL_STRUCTURE = 180037;
constexpr uint32_t ERREUR_RPL_MODE = 180038;
constexpr uint32_t ERREUR_RPL_SANS_ESTAMPILLE = 180039;
constexpr uint32_t ERREUR_RPL_RUBRIQUE_HORS_FICHIER = 180040;
constexpr uint32_t ERREUR_RPL_CHEMIN_LONG = 180041;
constexpr uint32_t ERREUR_RPL_CYCLE = 180042;
constexpr uint32_t ERREUR_RPL_LISTE_FICHIERS = 180043;
constexpr uint32_t ERREUR_RPL_FICHIER_HORS_CONTEXTE = 180044;
constexpr uint32_t ERREUR_RPL_AVERTISSEMENTS = 180045;
constexpr uint32_t ERREUR_RPL_RECREE_MODE = 180046;
constexpr uint32_t ERREUR_RPL_SANS_GENERATION = 180047;
// Universal replicas: descriptions, links, moveable replicas and synchronisations not made.
constexpr uint32_t ERREUR_RPL_DESCRIPTION_MAITRE = 180051;
constexpr uint32_t ERREUR_RPL_DESCRIPTION_ABONNE = 180052;
constexpr uint32_t ERREUR_RPL_LIAISON_UNIVERSELLE = 180053;
constexpr uint32_t ERREUR_RPL_TRANSPORTABLE_UNIVERSEL = 180054;
constexpr uint32_t ERREUR_RPL_SYNCHRO_UNIVERSELLE = 180055;
constexpr uint32_t ERREUR_RPL_POSITION = 180320;
constexpr uint32_t ERREUR_RPL_LECTURE = 180321;
constexpr uint32_t ERREUR_RPL_ECRITURE = 180322;
constexpr uint32_t ERREUR_RPL_OUVERTURE = 180323;
constexpr uint32_t ERREUR_RPL_CREATION = 180324;
// Exchange files and pass phrases: a plain exchange file met by a receiver with a pass phrase,
// and an exchange file made under another pass phrase than the receiver's.
constexpr uint32_t ERREUR_RPL_ECHANGE_CLAIR = 180057;
constexpr uint32_t ERREUR_RPL_PHRASE_DIFFERENTE = 180058;
// An exchange met again, or after a newer one from the same side: applying it would bring back
// what the newer one replaced.
constexpr uint32_t ERREUR_RPL_DEJA_APPLIQUE = 180059;
constexpr uint32_t ERREUR_RPL_ECHANGE_ANCIEN = 180060;
// A subscriber's first exchange met records its database numbered outside the range it brings.
constexpr uint32_t ERREUR_RPL_IDENTIFIANTS_LOCAUX = 180061;
