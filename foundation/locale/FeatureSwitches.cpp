/*
 * Holds the one shared set of switches, built with its defaults on first use.
 */
#include "foundation/locale/FeatureSwitches.h"

SGameFeatureSwitches& GameFeatureSwitches()
{
    static SGameFeatureSwitches s_switches;
    return s_switches;
}
