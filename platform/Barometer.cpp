/*
 * Answers with constants, touching no hardware and keeping no state.
 */
#include "platform/Barometer.h"

double BarometricPressure()
{
    return 0.0;
}

bool HasBarometer()
{
    return false;
}
