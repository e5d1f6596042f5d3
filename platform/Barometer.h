#pragma once

// The device's barometric pressure sensor. This platform has none: the
// reading is always 0 (no reading) and HasBarometer answers false, so
// altitude modes that need a barometer fall back to the GPS.

// The current pressure in kilopascals; 0 without a reading.
double BarometricPressure();

bool HasBarometer();
