#pragma once

#include "core/settings/PersistantData.h"
#include "core/units/Units.h"

// The program-wide units record and its settings section "CDefaultUnits".
class CDefaultUnits {
public:
    // Moves the units in both directions under "CDefaultUnits:<key>". On
    // reading, a unit index outside its table keeps the current unit, an
    // unknown position format name selects "Deg,Min", and the small-distance
    // unit follows the distance unit.
    class Persistant : public PersistantData {
    public:
        Persistant();
        void Transfer() override;
    };

    static CUnits& Record();
    static Persistant& Section();

    // After a change made by the user: marks the section changed, saves the
    // settings and publishes the units on the Listener<CUnits> channel.
    static void SaveAndPublish();
};
