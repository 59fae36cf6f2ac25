// Where device paths live on this machine: below the device root folder (QZ_DEVICE_ROOT, else
// "qz/device" in the user's data folder), with the device's case-insensitive names.
#pragma once

#include "platform/Types.h"

#include <string>

// The native path of a device path ("\My Documents\a.txt"): each existing component is matched
// ignoring case, the rest kept as written. Empty when the path is not a device path.
PLATFORM_API std::string PlatformCheminNatif(LPCWSTR pszCheminDevice);
// The device path of a native path below the device root; empty when it lies elsewhere.
PLATFORM_API std::u16string PlatformCheminDevice(const std::string& sCheminNatif);
// The device root folder, created when missing.
PLATFORM_API std::string PlatformRacineDevice();
// UTF-16 <-> UTF-8, for the stand-in's own use (native paths, logs).
PLATFORM_API std::string PlatformVersUtf8(const std::u16string_view sTexte);
PLATFORM_API std::u16string PlatformDepuisUtf8(const std::string_view sTexte);
