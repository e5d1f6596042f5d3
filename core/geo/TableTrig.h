#pragma once

// Whole-degree trigonometry from the sine table, for display angles. An
// angle above 900 degrees, or one that is not finite, has no value and gives 0.

void TableSinCosDeg(float degrees, float& sine, float& cosine);
float TableCosDeg(float degrees);

// The angle in whole degrees, 0 to 360, of the unit vector (c, s): with a
// bearing's north part as c and east part as s, its bearing.
float TableAtan2Deg(float c, float s);
