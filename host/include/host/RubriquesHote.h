// An item of a file's current record in the host's database, written from a text or read as one
// through the database context's accessors, for programs that drive the database directly.
#pragma once

#include <string>

namespace hote
{

bool bEcritRubriqueTexte(void* pContexte, const std::u16string& sFichier,
                         const std::u16string& sRubrique, const std::u16string& sValeur);
// "?" when the item cannot be read.
std::string sLitRubriqueTexte(void* pContexte, const std::u16string& sFichier,
                              const std::u16string& sRubrique);

} // namespace hote
