#pragma once

// The rotation of a rotating mast against the boat's centre line, published
// on Listener<CMastRotation> by whatever reads a mast sensor. No sensor is
// read yet, so nothing publishes it.
struct CMastRotation {
    float angle = 999.0f; // degrees; 900 or more: none
};
