// qzrun <component module> <script>: runs a script against a component through ZN140VM.
#include <platform/Module.h>

#include <cstdio>

int main(int argc, char** argv)
{
    // Exit code 2 means a wrong argument count and 3 means the VM module or its entry is missing;
    // any other exit code comes from the script.
    if (argc != 3)
    {
        std::fprintf(stderr, "usage: qzrun <component module path> <script file>\n");
        return 2;
    }
    HMODULE hVM = LoadLibraryW(u"ZN140VM");
    if (hVM == nullptr)
    {
        std::fprintf(stderr, "qzrun: cannot load ZN140VM\n");
        return 3;
    }
    using PFN_EXECUTE_SCRIPT = int32_t (*)(const char*, const char*);
    auto pfnExecute =
        reinterpret_cast<PFN_EXECUTE_SCRIPT>(GetProcAddress(hVM, "nExecuteScriptHote"));
    if (pfnExecute == nullptr)
    {
        std::fprintf(stderr, "qzrun: ZN140VM has no nExecuteScriptHote\n");
        FreeLibrary(hVM);
        return 3;
    }
    // The component path and the script file are passed as typed, and the entry's answer becomes
    // the exit code.
    const int32_t nCode = pfnExecute(argv[1], argv[2]);
    // Freed only after the call returns, because pfnExecute points into the module.
    FreeLibrary(hVM);
    return nCode;
}
