// Test module without resources of its own: its resource file lies beside it.
extern "C" __attribute__((visibility("default"))) int ModuleVide()
{
    return 1;
}
