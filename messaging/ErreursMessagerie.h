// Error ids of the messaging component that its own code sets.
#pragma once

#include <cstdint>

constexpr uint32_t ERREUR_MESS_APPEL_MAPI = 520034;
constexpr uint32_t ERREUR_MESS_IDENTIFIANT_TEXTE = 520039;
constexpr uint32_t ERREUR_MESS_DOSSIER_INCONNU = 520040;
constexpr uint32_t ERREUR_MESS_SUPPRESSION_DOSSIER = 520041;
constexpr uint32_t ERREUR_MESS_OUVERTURE_SESSION = 520045;
constexpr uint32_t ERREUR_MESS_SESSION_INCONNUE = 520058;
constexpr uint32_t ERREUR_MESS_LIAISON = 520165;
constexpr uint32_t ERREUR_MESS_MAGASINS = 520166;
constexpr uint32_t ERREUR_MESS_MAGASIN_INTROUVABLE = 520172;
// "File '%1' cannot be opened": an attachment's target file that could not be made or written.
constexpr uint32_t ERREUR_MESS_FICHIER = 520011;
// The library's "file <%1> could not be created".
constexpr uint32_t MESSAGE_FICHIER_NON_CREE = 28140;
// Contacts, lists, appointments and tasks.
constexpr uint32_t ERREUR_MESS_MEMOIRE = 520003;
constexpr uint32_t ERREUR_MESS_FORMAT_DATE = 520025;
constexpr uint32_t ERREUR_MESS_AUCUN_CONTACT = 520029;
constexpr uint32_t ERREUR_MESS_AUCUN_ELEMENT = 520031;
constexpr uint32_t ERREUR_MESS_AUCUNE_LISTE = 520032;
constexpr uint32_t ERREUR_MESS_TROP_ADRESSES = 520033;
constexpr uint32_t ERREUR_MESS_MEMBRE_INVALIDE = 520037;
constexpr uint32_t ERREUR_MESS_FIN_AVANT_DEBUT = 520053;
constexpr uint32_t ERREUR_MESS_DOSSIER_ELEMENTS = 520171;
constexpr uint32_t ERREUR_MESS_AUCUN_COURRIEL = 520044;
constexpr uint32_t ERREUR_MESS_CREATION_MESSAGE = 520167;
constexpr uint32_t ERREUR_MESS_SOUMISSION = 520168;
constexpr uint32_t ERREUR_MESS_MESSAGE_INCOMPLET = 520169;
// Items of the incomplete message's summary.
constexpr uint32_t ITEM_MESS_DESTINATAIRES = 3826;
constexpr uint32_t ITEM_MESS_SUJET = 3827;
constexpr uint32_t ITEM_MESS_CORPS = 3829;
constexpr uint32_t ITEM_MESS_PIECES = 3830;
