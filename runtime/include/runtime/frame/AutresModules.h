// Calls a component makes into another component module it drives: the other module gets the
// same conversion binding and host services of its own, each looked up by name.
#pragma once

#include <platform/Types.h>

#include <cstdint>

// The other module's bInitQKConvFromVM with this module's binding; 1 without that export.
int32_t nTransmetConversion(HMODULE hAutre);
// The other module's host services, started without a host module so that it keeps its default
// host values; 1 without an Execution export.
int32_t nDemarreServicesAutre(HMODULE hAutre);
// Stops them again; 0 without an Execution export.
int32_t nArreteServicesAutre(HMODULE hAutre);
