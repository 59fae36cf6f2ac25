// Installation cabinets: the code-signature check the device makes before a downloaded cabinet
// is opened. Opening one is the shell's (ShellExecuteEx, Shell.h).
#pragma once

#include "platform/Types.h"

// The member holding a cabinet's signature: 64 bytes of Ed25519 over the digest of the others.
constexpr char MEMBRE_SIGNATURE_CABINET[] = "SIGNATURE.ED25519";
constexpr DWORD TAILLE_CLE_CABINET = 32;

#define TRUST_E_NOSIGNATURE 0x800B0100u
#define TRUST_E_BAD_DIGEST 0x80096010u

// Where a runtime installation and its recovery act (device paths): every place below each
// folder of ppszRacines, and in the folder pszDossierFichiers only the files ppszFichiers names
// (bare names; a library's name covers the files its module is made of). A root that is the
// device root, or empty, holds nothing: the device root is never a perimeter.
struct PERIMETRE_INSTALLATION
{
    const LPCWSTR* ppszRacines;
    DWORD nRacines;
    LPCWSTR pszDossierFichiers;
    const LPCWSTR* ppszFichiers;
    DWORD nFichiers;
};

// Called once every member is staged and its signature verified, before any is moved in; FALSE
// (with its error set) refuses the installation, which is undone. During the call the version
// resource of a library the installation writes (GetFileVersionInfoW) is read from its staged
// file; a library whose file or resources it does not write has none then.
typedef BOOL (*PFN_VERIFIE_INSTALLATION)(void* pContexte);

extern "C"
{
// TRUE when the cabinet file holds exactly one signature member whose signature over the other
// members verifies with the 32-byte Ed25519 public key. Not a cabinet, a member that cannot be
// unpacked or an unsafe member name: ERROR_BAD_FORMAT; no signature member:
// TRUST_E_NOSIGNATURE; a signature that does not verify: TRUST_E_BAD_DIGEST.
PLATFORM_API BOOL VerifieSignatureCabinet(LPCWSTR pszCabinet, const BYTE* pCle, DWORD nCle);
// The installer with its code-signature check: the cabinet file is opened once, its signature
// verified as above, then that same open file installed below the folder as ShellExecuteEx
// installs a cabinet; renaming another file onto its name meanwhile changes nothing, and bytes
// written into the file after the check are found as they are staged (TRUST_E_BAD_DIGEST, nothing
// installed). With a root
// (a device path; null: the folder), a cabinet with a member whose place is not below it, or
// lies through a link, is refused before its journal is written (ERROR_ACCESS_DENIED). *pbSigne
// (when given) tells whether the signature verified, so a FALSE answer is a refusal (the
// check's error) or a failed installation (the installation's).
PLATFORM_API BOOL InstalleCabinetSigne(LPCWSTR pszCabinet, LPCWSTR pszDossier, LPCWSTR pszRacine,
                                       const BYTE* pCle, DWORD nCle, BOOL* pbSigne);
// InstalleCabinetSigne within a perimeter (null: the folder) rather than below one root; an
// empty folder or a link at a member's place (or at its .~cab or .~old) inside it is removed
// before the member is written, and pfnVerifie (when given) may refuse what was staged. An
// interrupted installation the recovery cannot put right no longer stops it: its journal is
// carried by the new one, whose undo puts it back, and its set-aside files are kept; the
// installation, once done, replaces it.
PLATFORM_API BOOL InstalleCabinetPerimetre(LPCWSTR pszCabinet, LPCWSTR pszDossier,
                                           const PERIMETRE_INSTALLATION* pPerimetre,
                                           const BYTE* pCle, DWORD nCle,
                                           PFN_VERIFIE_INSTALLATION pfnVerifie, void* pContexte,
                                           BOOL* pbSigne);
}
