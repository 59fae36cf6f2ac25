// Arguments of a message or debug text with numbered inserts: one word each, a text insert holding
// the text's address, kept with their number so the formatter never reads past them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

class CXListeArguments
{
public:
    static constexpr uint32_t MAX_ARGUMENTS = 16;

    CXListeArguments() = default;

    template <typename... T>
    requires(!(std::is_same_v<std::remove_cvref_t<T>, CXListeArguments> ||
               ...)) explicit CXListeArguments(const T&... tabValeurs)
        : m_nNombre(sizeof...(T)), m_tabMots{__nMot(tabValeurs)...}
    {
        static_assert(sizeof...(T) <= MAX_ARGUMENTS, "too many inserts");
    }

    const uintptr_t* pGetMots() const { return m_tabMots; }
    uint32_t nGetNombre() const { return m_nNombre; }

private:
    template <typename T> static uintptr_t __nMot(const T& v)
    {
        if constexpr (std::is_pointer_v<T> || std::is_null_pointer_v<T>)
            return reinterpret_cast<uintptr_t>(v);
        else if constexpr (std::is_enum_v<T>)
            return static_cast<uintptr_t>(static_cast<std::underlying_type_t<T>>(v));
        else
        {
            static_assert(std::is_integral_v<T>, "inserts are numbers or texts");
            // Signed values widen with their sign so that "%1!d!" and "%1!I64d!" both read them.
            return static_cast<uintptr_t>(static_cast<intmax_t>(v));
        }
    }
    // Arrays of characters (string literals) decay to their address.
    template <typename C, size_t N> static uintptr_t __nMot(const C (&tab)[N])
    {
        return reinterpret_cast<uintptr_t>(&tab[0]);
    }

    uint32_t m_nNombre = 0;
    uintptr_t m_tabMots[MAX_ARGUMENTS] = {};
};
