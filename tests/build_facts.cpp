// What the build knows of how the tests run, set by its definitions.
#include "system_facts.h"

bool under_emulator()
{
    return ENTROPY_UNDER_EMULATOR;
}

bool under_sanitizer()
{
    return ENTROPY_UNDER_SANITIZER;
}
