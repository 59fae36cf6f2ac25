// Included by a fuzz target whose input goes through the device's files: under libFuzzer, when no
// device root is given, the device is a folder in memory of this process, removed at exit. The
// stand-ins keep their files durably, and a flush to disk on every input costs many times what
// the readers under test do. The corpus replays of the tests never call this (they give a root).
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    const char* pszRacine = std::getenv("QZ_DEVICE_ROOT");
    if ((pszRacine != nullptr && *pszRacine != 0) || !std::filesystem::is_directory("/dev/shm"))
        return 0;
    static const std::string s_sRacine = "/dev/shm/qz-fuzz-" + std::to_string(getpid());
    setenv("QZ_DEVICE_ROOT", s_sRacine.c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        std::filesystem::remove_all(s_sRacine, ec);
    });
    return 0;
}
