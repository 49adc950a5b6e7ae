// A loadable library that lacks the skin engine's entry point.
extern "C" __attribute__((visibility("default"))) int liaison_not_a_skin_engine()
{
    return 7;
}
