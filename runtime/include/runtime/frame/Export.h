// Marks a function as an entry point of the module, under its plain name.
#pragma once

#define QZ_EXPORT extern "C" __attribute__((visibility("default")))
